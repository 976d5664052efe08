// A grid's line style, and other option items, written into the current
// colour scheme.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "GridTestSupport.h"
#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "grid/control/PublicDataGridStyle.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/base/Profile.h"
#include "tests/support/TempDir.h"

namespace {

class FinanceGrid : public CQKGridCtrl {
public:
    // Supplies the option id under which SaveOptionValue stores the line style. The plain grid in
    // the last test lacks this override and writes nothing.
    FinanceGrid() : CQKGridCtrl(3, 3, 1, 1) { m_deleteOnDestroy = 0; }
    int GetGridLineOptionID() override { return 26190; }
};

class GridSchemeOptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AfxGetApp(), nullptr) << "the grid tests run without an application object";
        // The option items must be loaded before the grids are pointed at them and before any test
        // looks one up.
        ASSERT_TRUE(GetPublicData()->InitDefaults());
        UsePublicDataForGrids();
        m_app = std::make_unique<grid_test::ScopedProfileApp>((m_dir / "profile.ini").string());
        // A scheme section of this process's own in the shared settings file.
        m_scheme = "测试方案" + std::to_string(::getpid());
        m_file = (GetFolderPath(FOLDER_SETTING) + "ColorTempl.cfg").GetString();
    }
    void TearDown() override
    {
        ::WritePrivateProfileStringA(m_scheme.c_str(), nullptr, nullptr, m_file.c_str());
        m_app.reset();
        // The style source is shared by the whole process, so it is taken away again for the tests
        // that follow.
        SetGridStyleSource(nullptr);
    }
    // The name of the current scheme is itself a profile entry. Until this is called there is no
    // current scheme, and saving has nowhere to write.
    void UseScheme() { ASSERT_TRUE(AfxGetApp()->WriteProfileString("system", "ColorTempl.cfg", m_scheme.c_str())); }
    std::string Entry(const COptionItem& option)
    {
        const std::string key = std::string(option.m_strName.GetString()) + "-" + std::to_string(option.m_nId);
        char value[512] = {};
        ::GetPrivateProfileStringA(m_scheme.c_str(), key.c_str(), "<none>", value, sizeof(value), m_file.c_str());
        return value;
    }

    testing_support::TempDir m_dir;
    std::unique_ptr<grid_test::ScopedProfileApp> m_app;
    std::string m_scheme;
    std::string m_file;
};

TEST_F(GridSchemeOptionTest, LineStyleGoesIntoTheCurrentScheme)
{
    COptionItem* option = GetPublicData()->FindOptionItem(26190);
    ASSERT_NE(option, nullptr);
    // An item of type 1 would store a bit of the option word and not the text passed in.
    ASSERT_NE(option->m_byType, 1) << "the line style is a value option";
    FinanceGrid grid;

    grid.SaveOptionValue("3,双向表格线");
    EXPECT_EQ(Entry(*option), "<none>") << "no current scheme: nothing written";

    UseScheme();
    grid.SaveOptionValue("3,双向表格线");
    // An entry is four fields parted by semicolons: 8, the id, the type and the value. The value
    // is written as given, with its own comma.
    EXPECT_EQ(Entry(*option), "8;" + std::to_string(option->m_nId) + ";" + std::to_string(option->m_byType) +
                                  ";3,双向表格线");
}

TEST_F(GridSchemeOptionTest, BitOptionStoresItsBitOfTheOptionWord)
{
    UseScheme();
    CPublicData* data = GetPublicData();
    COptionItem* bit = nullptr;
    // GridSaveOption gets the item's m_dwKey, so the test needs a bit option that a lookup by that
    // key leads back to. If another item answered to the number, that one would be saved instead.
    for (const auto& option : data->GetOptionList())
        if (option->m_byType == 1 && option->m_dwKey != 0 && data->FindOptionItem(option->m_dwKey) == option.get()) {
            bit = option.get();
            break;
        }
    ASSERT_NE(bit, nullptr);
    // The option word belongs to data shared by the process, so it is kept here and put back at
    // the end.
    const uint32_t word = data->m_dwOptionLow;
    const std::string head = "8;" + std::to_string(bit->m_nId) + ";1;";
    data->m_dwOptionLow = word | bit->m_dwKey;
    EXPECT_TRUE(GridSaveOption(static_cast<int>(bit->m_dwKey), "ignored"));
    // The stored value is the masked bit and not 1: a key of 4 would give 4 when set and 0 when
    // clear. The text passed in has no effect.
    EXPECT_EQ(Entry(*bit), head + std::to_string(static_cast<int>(bit->m_dwKey)));
    data->m_dwOptionLow = word & ~bit->m_dwKey;
    EXPECT_TRUE(GridSaveOption(static_cast<int>(bit->m_dwKey), "ignored"));
    EXPECT_EQ(Entry(*bit), head + "0");
    data->m_dwOptionLow = word;
}

TEST_F(GridSchemeOptionTest, PlainGridHasNoLineOptionToSave)
{
    UseScheme();
    CQKGridCtrl plain(2, 2);
    plain.m_deleteOnDestroy = 0;
    plain.SaveOptionValue("3,双向表格线");
    EXPECT_FALSE(GridSaveOption(0, "x")) << "no option item 0";
    char sections[64] = {};
    // A length of 0 means that the scheme's section has no entry at all, so neither call wrote
    // under some other key.
    EXPECT_EQ(::GetPrivateProfileSectionA(m_scheme.c_str(), sections, sizeof(sections), m_file.c_str()), 0u);
}

}  // namespace
