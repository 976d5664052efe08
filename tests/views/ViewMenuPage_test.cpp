// The main menu page in a page frame of its template: the root level under
// its title, Enter into a submenu and Esc back to the entry left, a click on
// an entry running it, the index entries opening their index trend, and the
// entries that need a stock opening nothing when no stock is picked.

#include <gtest/gtest.h>

#include "draw/base/DrawList.h"
#include "draw/base/PublicData.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewMenuPage.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

// Any pixel of the colour inside the rectangle.
int CountIn(const tt::PixelGrid& grab, const CRect& r, COLORREF colour)
{
    // A comparison adds 0 or 1, so the result is a number of pixels that callers hold against a
    // threshold. Only exact matches count, so blended edge pixels of text are left out. The right
    // and bottom edges are excluded.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += grab.at(x, y) == colour;
    return n;
}

// Gives each test a new main window and two page templates: the menu page under id 30331 and the
// chart page under -1, which is where the menu actions tried here open their pages. Tests read the
// outcome from the active view or from the number of documents in the chart template.
class MenuPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallMarket();
        // This text is shared by the whole process, so it is emptied to keep an earlier test's
        // typing out.
        ShortcutCodeText().Empty();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(ShowMainWindow(main, 900, 640));
        menu = PageTemplate(RUNTIME_CLASS(CViewMenuPage));
        chart = PageTemplate(RUNTIME_CLASS(CViewCutPage));
        RegisterTemplateId(30331, menu);
        RegisterTemplateId(-1, chart);
    }
    void TearDown() override
    {
        // The picker is static and may hold references to locals of the test that has just ended,
        // so it is dropped before the pages are taken down.
        CViewMenuPage::SetStockPicker(nullptr);
        TakeDownPages(main, {menu, chart});
    }
    // Returns null both when no frame opens and when its active view is of another class, so
    // callers assert on the result before using it. Messages are drained after maximising, so that
    // the page has its final size before a test measures entries.
    CViewMenuPage* OpenMenu()
    {
        CPageFrameBase* frame = OpenPageByTemplateId(30331, TRUE);
        if (!frame)
            return nullptr;
        frame->MDIMaximize();
        tt::DrainMessages();
        auto* page = dynamic_cast<CViewMenuPage*>(frame->GetActiveView());
        if (page)
            page->SetViewActive(TRUE);
        return page;
    }
    // The key goes straight to the page, whatever window has the focus. Draining afterwards lets
    // posted work finish before the test looks at the result.
    void Press(CViewMenuPage* page, UINT key)
    {
        page->SendMessage(WM_KEYDOWN, key, 1);
        tt::DrainMessages();
    }
    // Counts documents, which stand for frames here. GetNextDoc moves the position on by itself;
    // its return value is not needed.
    int FrameCount(CQKMultiDocTemplate* tmpl)
    {
        int n = 0;
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos; tmpl->GetNextDoc(pos))
            ++n;
        return n;
    }

    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* menu = nullptr;
    CQKMultiDocTemplate* chart = nullptr;
};

TEST_F(MenuPageTest, OpensOnTheRootLevelUnderItsTitle)
{
    CViewMenuPage* page = OpenMenu();
    ASSERT_NE(page, nullptr) << "the main menu template makes the menu page";
    EXPECT_EQ(page->GetTitleText(), "智沅行情分析系统");
    ASSERT_NE(page->GetList(), nullptr);
    EXPECT_EQ(page->GetList()->GetItemCount(), 8);
    EXPECT_EQ(page->GetList()->GetCurrentIndex(), 0);
    EXPECT_TRUE(page->IsAtRoot());

    page->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("main-menu-root.png"));
    // The picture is taken from the page rather than the main window, so its pixels line up with
    // the rectangles the page reports.
    const tt::PixelGrid grab = tt::GrabWindow(page->m_hWnd, true);
    CRect client;
    page->GetClientRect(&client);
    const CRect titleBand(0, 10, client.Width(), 50);
    EXPECT_GT(CountIn(grab, titleBand, GetPublicData()->ColorOf(3)), 50) << "the title in its colour";
    const CRect first = page->EntryRect(0);
    const CRect last = page->EntryRect(7);
    // A rectangle's bottom lies one past its last row, so this accepts a last entry that starts
    // exactly at the first one's bottom.
    EXPECT_GT(last.top, first.bottom - 1) << "one column, entries downwards";
    EXPECT_GT(CountIn(grab, last, GetPublicData()->ColorOf(2)), 20) << "the last entry in the list colour";
}

TEST_F(MenuPageTest, EnterDescendsAndEscReturnsToTheEntryLeft)
{
    CViewMenuPage* page = OpenMenu();
    ASSERT_NE(page, nullptr);
    // A fresh menu stands on entry 0, so Enter opens that entry's submenu.
    Press(page, VK_RETURN);
    EXPECT_EQ(page->GetTitleText(), "大盘分析");
    ASSERT_EQ(page->GetList()->GetItemCount(), 19);
    // Two columns of ten, filled column by column.
    EXPECT_EQ(page->GetList()->GetColumns(), 2);
    // With ten entries to a column, 19 entries split into ten and nine, and index 10 is the first
    // of the second column: same top as index 0, and no overlap to its right.
    const CRect first = page->EntryRect(0);
    const CRect eleventh = page->EntryRect(10);
    EXPECT_EQ(eleventh.top, first.top) << "entry 11 heads the second column";
    EXPECT_GT(eleventh.left, first.right - 1);
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("main-menu-index-level.png"));
    Press(page, VK_ESCAPE);
    EXPECT_TRUE(page->IsAtRoot());
    EXPECT_EQ(page->GetTitleText(), "智沅行情分析系统");

    // Going back had restored entry 0, so two steps down land on index 2. Leaving from an entry
    // other than the first is what shows that Esc restores the selection instead of resetting it.
    Press(page, VK_DOWN);
    Press(page, VK_DOWN);
    EXPECT_EQ(page->GetList()->GetCurrentIndex(), 2);
    Press(page, VK_RETURN);
    EXPECT_EQ(page->GetTitleText(), "即时分析");
    Press(page, VK_ESCAPE);
    EXPECT_EQ(page->GetList()->GetCurrentIndex(), 2) << "the submenu's entry stays selected";
    page->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("main-menu-back.png"));
    const tt::PixelGrid grab = tt::GrabWindow(page->m_hWnd, true);
    EXPECT_GT(CountIn(grab, page->EntryRect(2), GetPublicData()->ColorOf(2)), 20) << "the entry left is drawn";
    // At the root there is no level left to return to, and GoBack reports this with 0.
    EXPECT_EQ(page->GoBack(), 0) << "Esc at the root";
}

TEST_F(MenuPageTest, AClickOnTheFirstEntryRunsIt)
{
    CViewMenuPage* page = OpenMenu();
    ASSERT_NE(page, nullptr);
    const CRect first = page->EntryRect(0);
    // The centre of an empty rectangle would send the click somewhere meaningless, so the test
    // stops here instead.
    ASSERT_FALSE(first.IsRectEmpty());
    tt::Click(page->m_hWnd, first.CenterPoint());
    tt::DrainMessages();
    EXPECT_EQ(page->GetTitleText(), "大盘分析");
}

TEST_F(MenuPageTest, AnIndexEntryOpensItsIndexTrend)
{
    CViewMenuPage* page = OpenMenu();
    ASSERT_NE(page, nullptr);
    Press(page, VK_RETURN);  // 大盘分析
    // The first Enter only changed the level; this one runs the submenu's first entry, which opens
    // a page in another frame. That is why the view is then fetched from the active frame and not
    // from the menu page.
    Press(page, VK_RETURN);  // 上证１８０指数, command 28465
    CPageFrameBase* frame = GetActivePageFrame();
    ASSERT_NE(frame, nullptr);
    auto* chartPage = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
    ASSERT_NE(chartPage, nullptr) << "the technical-analysis page opened";
    EXPECT_EQ(chartPage->m_context.m_nPageKind, 16);
    EXPECT_EQ(chartPage->m_context.m_code.GetCode(), "1B0007");
}

TEST_F(MenuPageTest, EntriesThatAskForAStockNeedAPick)
{
    // Each case runs one action string with a picker that accepts or declines. "96;48" opens
    // nothing when declined and one page when accepted, while "17;0" opens its page although the
    // picker would decline.
    struct Case {
        const char* action;
        bool pick;
        int opened;  // frames of the technical-analysis template afterwards
    };
    const Case cases[] = {
        {"96;48", false, 0},
        {"96;48", true, 1},
        {"36;6", true, 1},
        {"17;0", false, 1},
    };
    for (const Case& c : cases) {
        // Starts every case with no chart page left, so the count afterwards belongs to this case
        // alone.
        CloseAllPages();
        ASSERT_NE(OpenMenu(), nullptr);
        int modeAsked = 0;
        // The code is filled in even when the picker declines, so the first case shows that the
        // return value decides and not the contents of the block. The lambda refers to locals of
        // this round and is replaced in the next.
        CViewMenuPage::SetStockPicker([&](int mode, PageStockRecord* block) {
            modeAsked = mode;
            block->m_code.Set(0x1101, "600000");
            return c.pick;
        });
        const int shown = CViewMenuPage::RunMenuAction(c.action);
        tt::DrainMessages();
        EXPECT_EQ(FrameCount(chart), c.opened) << c.action << (c.pick ? " picked" : " not picked");
        EXPECT_EQ(shown, c.opened) << c.action;
        // The first character tells the actions apart: those starting with 9 or 3 must have asked
        // the picker, with mode 0x800. Nothing is claimed about the mode for "17;0".
        if (c.action[0] == '9' || c.action[0] == '3') {
            EXPECT_EQ(modeAsked, 0x800) << c.action;
        }
        // The frame is only looked at when a page was shown. Here "36;6" gives page kind 105, not
        // the 36 written in the action.
        if (shown && c.action[0] == '3') {
            auto* chartPage = dynamic_cast<CViewCutPage*>(GetActivePageFrame()->GetActiveView());
            ASSERT_NE(chartPage, nullptr);
            EXPECT_EQ(chartPage->m_context.m_nPageKind, 105) << "a stock opens in its own kind";
        }
    }
}

}  // namespace

namespace {

// With no picker installed, the action falls back on the stored last selection. It is run once
// with that selection empty, then once with a stock in it.
TEST_F(MenuPageTest, WithoutAPickerAStockEntryTakesTheStockLastChosen)
{
    CViewMenuPage::SetStockPicker(nullptr);
    ASSERT_NE(OpenMenu(), nullptr);
    // The last selection outlives single tests, so it is cleared here for a known start and again
    // at the end for the tests that follow.
    StoreLastSelection(nullptr);
    EXPECT_EQ(CViewMenuPage::RunMenuAction("96;48"), 0) << "nothing chosen yet";
    EXPECT_EQ(FrameCount(chart), 0);

    DragDataRecord chosen{};
    chosen.Reset();
    StockCode code;
    code.Set(0x1101, "600000");
    chosen.SetStock(&code);
    StoreLastSelection(&chosen);
    ASSERT_EQ(CViewMenuPage::RunMenuAction("96;48"), 1);
    auto* page = dynamic_cast<CViewCutPage*>(GetActivePageFrame()->GetActiveView());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_context.m_code.GetCode(), "600000");
    // Unlike "36;6", this action keeps its own first number as the page kind, while the stock
    // comes from the stored selection.
    EXPECT_EQ(page->m_context.m_nPageKind, 96);
    StoreLastSelection(nullptr);
}

}  // namespace
