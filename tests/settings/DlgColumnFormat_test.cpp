// The column format dialog on the catalogue: a column's type, decoration,
// alignment and flags saved into its record and settings file, and with
// 选中以上全部字段 the three checks applied to every listed column while a
// typed caption is not.

#include <gtest/gtest.h>

#include <string>

#include "draw/base/PublicData.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/pickers/DlgColumnFormat.h"

namespace tt = tidemark::testing;
using Dlg = CDlgColumnFormat;

namespace {

CWinApp& App()
{
    static CWinApp app("DlgColumnFormatTest");
    return app;
}

// A mask with one bit set; n must stay from 0 to 30 for the result to be a positive int32_t.
constexpr int32_t Bit(int n) { return int32_t{1} << n; }

// Builds the defaults and then the column catalogue before each test, since the dialog edits the
// catalogue's own records.
class DlgColumnFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        GetPublicData()->InitDefaults();
        BuildColumnCatalogue();
    }
    void TearDown() override { tt::ClearPendingHooks(); }
};

// A type or decoration is kept as bits of the style but shown as a combo index. If the two
// directions disagreed, opening and saving a column would change its format. No fixture is needed,
// as these functions use no catalogue.
TEST(ColumnFormatBits, TypeAndDecorationIndexesComeBackFromTheirBits)
{
    for (int type = 0; type < 8; ++type)
        EXPECT_EQ(Dlg::TypeIndexOf(Dlg::TypeBits(type)), type);
    for (int decoration = 0; decoration < 6; ++decoration)
        EXPECT_EQ(Dlg::DecorationIndexOf(Dlg::DecorationBits(decoration)), decoration);
}

TEST_F(DlgColumnFormatTest, AColumnsFormatIsSavedIntoItsRecord)
{
    ColumnProperty* record = GetColumnProperty(10049);
    ASSERT_NE(record, nullptr);
    // A copy, used both to choose the column when the dialog opens and to check the caption it
    // shows.
    const CString caption = record->Caption;
    Dlg dialog(nullptr);
    dialog.m_strInitialGroup = "股票行情字段";
    dialog.m_strInitialCaption = caption;
    std::string shown;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        shown = d.Text(Dlg::kCaption);
        d.Select(Dlg::kTypeCombo, 2);         // 浮点型
        d.Select(Dlg::kDecorationCombo, 1);   // 上下箭头
        // The alignment buttons have consecutive ids, so an offset picks the choice: 0, 1 or 2
        // from the first button.
        d.Check(Dlg::kFieldAlign + 1);        // 居中
        d.Check(Dlg::kTextAlign + 2);         // 右对齐
        d.Check(Dlg::kFixed);
        d.SetText(Dlg::kWidth, "12");
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, std::string(caption.GetString()));
    // The mask takes in all the type bits, so the comparison also fails if a bit of the previous
    // type was left set next to bit 18.
    EXPECT_EQ(record->ColumnStyle & (Bit(16) | Bit(17) | Bit(18)), Bit(18));
    // The same check for the decoration: of bits 8 to 11, index 1 leaves bit 9 alone.
    EXPECT_EQ(record->ColumnStyle & (Bit(8) | Bit(9) | Bit(10) | Bit(11)), Bit(9));
    EXPECT_TRUE(record->ColumnStyle & Bit(21));
    // The low two bits hold the alignment and equal the offset of the button: 1 for the header, 2
    // for the cells.
    EXPECT_EQ(record->HeaderFormat & 3, 1);
    EXPECT_EQ(record->CellFormat & 3, 2);
    EXPECT_EQ(record->WidthChars, 12);
}

TEST_F(DlgColumnFormatTest, AllFieldsAppliesTheChecksToEveryColumnButNotACaption)
{
    Dlg dialog(nullptr);
    dialog.m_strInitialGroup = "股本数据";
    std::vector<int> ids;
    std::string okText;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The column ids are taken from the list's item data while the dialog is open, as the
        // records are checked after it has closed.
        const HWND list = d.Item(Dlg::kFieldList);
        for (int i = 0; i < static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0)); ++i)
            ids.push_back(static_cast<int>(::SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        d.Check(Dlg::kAllFields);
        okText = d.Text(IDOK);
        d.SetText(Dlg::kCaption, "改名");
        d.Check(Dlg::kSameColor);
        d.Check(Dlg::kAbsoluteSort);
        d.Click(IDOK);  // 保存: saves and stays
        // OK leaves the dialog open in this mode, so Cancel is what ends it. DoModal still returns
        // IDOK, which tells the caller that something was saved.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(okText, "保存");
    ASSERT_FALSE(ids.empty());
    for (int id : ids) {
        const ColumnProperty* record = GetColumnProperty(id);
        // Bits 12 and 23 belong to the two checks set above, and each listed column must have
        // both.
        EXPECT_TRUE(record->ColumnStyle & Bit(12)) << id;
        EXPECT_TRUE(record->ColumnStyle & Bit(23)) << id;
        EXPECT_NE(record->Caption, CString("改名")) << id;
    }
}

}  // namespace
