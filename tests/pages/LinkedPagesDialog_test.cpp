/*
 * Opens the dialog that links cells of a split page to another cell, scripts its buttons, and
 * checks both the list texts and what is stored in the page settings. The fixture builds a named
 * active page, a host window with three cells, and a separate owner cell whose unit number is the
 * settings key. A test writes links under that key, sends the owner unit command 40509 to run the
 * dialog, and reads the links back. The script must be registered before the command, since its
 * results are read as soon as the command returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/testing/Dialogs.h"
#include "tests/support/ListBoxTexts.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/AnalysisUnitTable.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PageViewBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKSplitViewBase.h"

using namespace pages_test;
namespace tt = tidemark::testing;

namespace {

std::vector<std::string> ListTexts(HWND list) { return testing_support::ListBoxTexts(list); }

std::string Numbered(const char* format, int number)
{
    CString text;
    text.Format(format, number);
    return text.GetString();
}

// Three cells of a split page (the third without a unit) on the active
// page "拆分测试页".
class LinkedPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        GetPublicData()->InitDefaults();
        BuildAnalysisUnitTable();
        pageTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CPageFrameBase),
                                               RUNTIME_CLASS(CPageViewBase));
        PageInfo page;
        page.m_strName = kPage;
        pageTemplate->OpenDocumentFile(nullptr, TRUE, &page);
        ASSERT_TRUE(GetActivePageFrame());

        host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 480, 200)));
        // The cells stand side by side, 160 wide: id 2 spans 160 to 320. Ids start at 1, while
        // cells counts from 0.
        for (UINT id = 1; id <= 3; ++id) {
            auto* cell = new CQKSplitViewBase;
            ASSERT_TRUE(cell->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(160 * (id - 1), 0, 160 * id, 200), host, id));
            cells.push_back(cell);
        }
        cells[0]->OnUnitCommand(40533, FALSE);
        cells[1]->OnUnitCommand(40536, FALSE);
        // The owner is a fourth cell in the same host, kept out of cells. It is given its unit by
        // its own command, and key is formed from the unit number only afterwards.
        owner = new CQKSplitViewBase;
        ASSERT_TRUE(owner->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 200), host, 9));
        owner->OnUnitCommand(40533, FALSE);
        key = Numbered("%i", owner->GetUnitNumber());
    }
    void TearDown() override
    {
        // The page settings are shared beyond one fixture, so the entry is written over while key
        // and kPage still name it.
        GetPageSettings().WritePageString(key.c_str(), nullptr, kPage);
        host->DestroyWindow();
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        PumpPending();
        delete pageTemplate;
        FreeAnalysisUnitTable();
    }
    // Joins the stored parts with a comma after each one, the last included, and skips empty
    // parts. Links to 3 and 5 read as "3,5,", and a list of nothing but empty parts reads as an
    // empty string.
    std::string Stored()
    {
        CStringArray parts;
        GetPageSettings().ReadPageList(key.c_str(), parts, kPage);
        std::string joined;
        for (int i = 0; i < parts.GetSize(); ++i) {
            if (!parts[i].IsEmpty())
                joined += std::string(parts[i].GetString()) + ",";
        }
        return joined;
    }
    static constexpr const char* kPage = "拆分测试页";
    MainFrameScope main;
    CQKMultiDocTemplate* pageTemplate = nullptr;
    CFrameWnd* host = nullptr;
    std::vector<CQKSplitViewBase*> cells;
    CQKSplitViewBase* owner = nullptr;
    std::string key;
};

TEST_F(LinkedPagesTest, LinksAreChosenOrderedAndKeptUnderTheCellsNumber)
{
    const int first = cells[0]->GetUnitNumber();
    const int second = cells[1]->GetUnitNumber();
    // The second cell is linked beforehand, so the dialog must open with it chosen and marked.
    ASSERT_TRUE(GetPageSettings().WritePageString(key.c_str(), Numbered("%i,", second).c_str(), kPage));

    std::string caption;
    std::vector<std::string> available;
    std::vector<std::string> chosen;
    std::vector<std::string> reordered;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        available = ListTexts(d.Item(10004));
        chosen = ListTexts(d.Item(10008));
        d.Select(10004, 0);
        d.Click(10009);  // 添加
        d.Click(10010);  // 上移: the added cell goes first
        reordered = ListTexts(d.Item(10008));
        d.GrabPng(testing_support::PicturePath("linked_pages.png"));
        d.Click(IDOK);
    });
    ASSERT_EQ(owner->OnUnitCommand(40509, FALSE), 1);

    // While the dialog is open every cell is titled with its unit number; a
    // cell without a unit has no title and is not offered.
    EXPECT_EQ(caption, Numbered("请给分析单元：%i设定关联页面", owner->GetUnitNumber()));
    // The leading number is the cell's place in the host, not its place in a list: b keeps its 2
    // even as the sole entry of the chosen list.
    const std::string a = Numbered("1、分析单元：%i", first);
    const std::string b = Numbered("2、分析单元：%i", second);
    EXPECT_EQ(available, (std::vector<std::string>{a, b + "*"})) << "a linked cell is marked";
    EXPECT_EQ(chosen, (std::vector<std::string>{b}));
    EXPECT_EQ(reordered, (std::vector<std::string>{a, b}));
    EXPECT_EQ(Stored(), Numbered("%i,", first) + Numbered("%i,", second));
}

TEST_F(LinkedPagesTest, RemovingUnmarksAndCancelKeepsTheStoredLinks)
{
    const std::string before = Numbered("%i,", cells[1]->GetUnitNumber());
    ASSERT_TRUE(GetPageSettings().WritePageString(key.c_str(), before.c_str(), kPage));
    std::vector<std::string> availableAfterRemove;
    std::vector<std::string> chosenAfterRemove;
    std::vector<std::string> chosenAfterAddAll;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.Select(10008, 0);
        d.Click(1218);  // <- 删除
        availableAfterRemove = ListTexts(d.Item(10004));
        chosenAfterRemove = ListTexts(d.Item(10008));
        d.Click(10139);  // 全部添加
        chosenAfterAddAll = ListTexts(d.Item(10008));
        d.Click(IDCANCEL);
    });
    owner->OnUnitCommand(40509, FALSE);
    ASSERT_EQ(availableAfterRemove.size(), 2u);
    EXPECT_NE(availableAfterRemove[1].back(), '*') << "a removed cell loses its mark";
    EXPECT_TRUE(chosenAfterRemove.empty());
    // Adding all after the removal brings both cells in, so cancel has a real change to discard:
    // two chosen against the one stored.
    EXPECT_EQ(chosenAfterAddAll.size(), 2u);
    EXPECT_EQ(Stored(), before) << "cancel stores nothing";

    // Remove all and OK: no links left.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.Click(1219);  // <- 全部删除
        d.Click(IDOK);
    });
    owner->OnUnitCommand(40509, FALSE);
    // Cancel left one link stored, so an empty result here shows that OK wrote the emptied list.
    EXPECT_EQ(Stored(), "");
}

}  // namespace
