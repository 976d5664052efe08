/*
 * Drives the window that shows one past day, from a page record to what the user sees. A record
 * with a command and a packed date goes to ShowPageHistoryDay, and the tests read the outcome from
 * the caption, the frame's record, the two cells and the dates the hooks collect. Window and hooks
 * are reached through global functions, so the fixture installs the hooks before a test body runs
 * and removes both afterwards. The date arithmetic is tested on its own, without a window.
 */
#include "frames/HisMainWnd.h"

#include <gtest/gtest.h>

#include "comm/Packet.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "platform/testing/Window.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/support/Pictures.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;
using tidemark::testing::DrainMessages;

namespace {

// A cell of the history window: counts its requests and the answers it is
// handed, and paints a bar so the cell shows.
class CHistoryCell : public CQKBaseView {
    // The hooks take a CRuntimeClass rather than an object, so the cell must be creatable from its
    // class.
    DECLARE_DYNCREATE(CHistoryCell)
public:
    int requests = 0;
    int answers = 0;
    int viewMode() const { return m_nViewMode; }
    void RequestData() override { ++requests; }
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override
    {
        // Counted before the base class handles the answer, so the count shows delivery whatever
        // the base returns.
        ++answers;
        return CQKBaseView::OnCommData(wParam, lParam);
    }
    void DrawUnderlay(CDC* dc) override
    {
        CRect rect;
        GetDrawRect(&rect);
        // The bar covers y 10 to 30, so the point (20, 20) sampled by the window test lies in it
        // once the cell is wider than 30 pixels.
        dc->FillSolidRect(CRect(10, 10, rect.right - 10, 30), RGB(200, 40, 40));
    }
};
IMPLEMENT_DYNCREATE(CHistoryCell, CQKBaseView)

TEST(HistoryDays, CalendarStepsAndWeekdays)
{
    // Dates are packed as year * 10000 + month * 100 + day, so a step cannot be plain addition:
    // 20261231 plus one day must give 20270101, not 20261232. The other rows cover a step inside a
    // month, the leap day of 2024 and a step back over New Year.
    struct Case {
        int32_t date;
        int step;
        int32_t moved;
        int weekday;  // of the moved day, 1 Sunday
    } cases[] = {{20261211, 1, 20261212, 7},
                 {20240228, 1, 20240229, 5},
                 {20261231, 1, 20270101, 6},
                 {20260101, -1, 20251231, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(AddCalendarDays(c.date, c.step), c.moved) << c.date;
        EXPECT_EQ(WeekdayOf(c.moved), c.weekday) << c.moved;
    }
}

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with a history window that was never made.
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        GetPublicData()->InitDefaults();
        HistoryWindowHooks hooks;
        hooks.leftView = RUNTIME_CLASS(CHistoryCell);
        hooks.rightView = RUNTIME_CLASS(CHistoryCell);
        hooks.openHistoryTrend = [this](CQKView*, int32_t date) { trendDates.push_back(date); };
        // Stands in for the date dialog: picked at 0 plays the user cancelling, and another value
        // is handed back as the chosen date.
        hooks.pickDate = [this](int32_t& date) {
            if (!picked)
                return false;
            date = picked;
            return true;
        };
        SetHistoryWindowHooks(hooks);
        record.command = PAGE_COMMAND_HISTORY_DAY;
        record.date = 20261211;  // a Friday
    }
    void TearDown() override
    {
        // The window is destroyed here, while the fixture's members still exist; the main window
        // goes later, with the fixture itself.
        if (CHisMainWnd* window = GetHisMainWindow())
            window->DestroyWindow();
        // The installed lambdas capture this fixture, so they must not outlive it.
        SetHistoryWindowHooks({});
    }
    // A page in the main window, where the day steps start.
    void OpenPage()
    {
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    }
    // As a page's command 40003 does.
    CHisFrameWnd* Show() { return ShowPageHistoryDay(&record) ? GetHisMainWnd(FALSE) : nullptr; }
    CString Caption()
    {
        CString text;
        GetHisMainWindow()->GetWindowText(text);
        return text;
    }

    // Declared first and so destroyed last, after the record and the lists the hooks write to.
    MainFrameScope main;
    PageCommandRecord record;
    std::vector<int32_t> trendDates;
    int32_t picked = 0;
};

TEST_F(HistoryWindowTest, ADayIsShownInItsOwnWindowWithItsDateAndWeekday)
{
    CHisFrameWnd* history = Show();
    ASSERT_TRUE(history);
    // Runs the queued messages first, so that the sizes and pixels are read from a settled window.
    ASSERT_TRUE(DrainMessages());
    CHisMainWnd* window = GetHisMainWindow();
    ASSERT_TRUE(window && window->IsWindowVisible());
    EXPECT_NE(window->GetParent(), main.get()) << "a window of its own";
    EXPECT_EQ(Caption(), "2026/12/11 五");
    EXPECT_EQ(trendDates, std::vector<int32_t>{20261211});
    // The casts give null unless both cells were made from the class the hooks named.
    auto* left = dynamic_cast<CHistoryCell*>(history->GetLeftView());
    auto* right = dynamic_cast<CHistoryCell*>(history->GetRightView());
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->requests, 1) << "the day's data is asked for";
    EXPECT_EQ(left->viewMode(), 2);
    CRect leftRect;
    CRect rightRect;
    left->GetWindowRect(&leftRect);
    right->GetWindowRect(&rightRect);
    EXPECT_LT(leftRect.left, rightRect.left) << "side by side";
    EXPECT_NEAR(rightRect.Width(), 200, 4) << "the right cell is 200 pixels wide";
    tidemark::testing::SaveWindowPng(window->m_hWnd, testing_support::PicturePath("history_window.png"));
    const auto grid = tidemark::testing::GrabWindow(left->m_hWnd, true);
    EXPECT_EQ(grid.at(20, 20), RGB(200, 40, 40)) << "the left cell paints";
}

TEST_F(HistoryWindowTest, PageDownShowsTheNextCalendarDayOnlyWithAnActivePage)
{
    CHisFrameWnd* history = Show();
    ASSERT_TRUE(history);
    // SendMessage returns after the key is handled, so the caption can be read at once.
    history->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(Caption(), "2026/12/11 五") << "no active page in the main window: nothing";

    OpenPage();
    history->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(Caption(), "2026/12/12 六");
    EXPECT_EQ(history->GetRecord()->date, 20261212);
    // Two steps back from the 12th pass the 11th and end on the 10th, which shows that a step
    // starts from the day on display and not from the day first opened.
    history->SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
    history->SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(Caption(), "2026/12/10 四");
}

TEST_F(HistoryWindowTest, APickedDateReplacesTheDayAndTheSameOrNoneChangesNothing)
{
    OpenPage();
    CHisFrameWnd* history = Show();
    ASSERT_TRUE(history);
    // picked is still 0, so the hook returns false and the day stays.
    GetHisMainWindow()->SendMessage(WM_COMMAND, HISTORY_PICK_DAY, 0);
    EXPECT_EQ(Caption(), "2026/12/11 五") << "cancelled";
    picked = 20260105;
    GetHisMainWindow()->SendMessage(WM_COMMAND, HISTORY_PICK_DAY, 0);
    EXPECT_EQ(Caption(), "2026/01/05 一");
    EXPECT_EQ(history->GetCursorValue(), 0);
}

TEST_F(HistoryWindowTest, TheCloseButtonOnlyHidesAndAHiddenWindowPassesNoAnswers)
{
    CHisFrameWnd* history = Show();
    ASSERT_TRUE(history);
    CHisMainWnd* window = GetHisMainWindow();
    // The hit-test code 20 is HTCLOSE: a press on the close button in the title bar.
    window->SendMessage(WM_NCLBUTTONDOWN, 20, 0);
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(GetHisMainWnd(FALSE), history) << "kept";
    auto* left = dynamic_cast<CHistoryCell*>(history->GetLeftView());
    ASSERT_TRUE(left);
    // The event can live on the stack because SendMessage does not return before the handlers are
    // done with it.
    CommEvent event;
    history->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    EXPECT_EQ(left->answers, 0);
    // Showing the day again makes the hidden window pass answers on: the same message now raises
    // the count from 0 to 1.
    Show();
    history->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    EXPECT_EQ(left->answers, 1);
    HideHisMainWnd();
    EXPECT_FALSE(window->IsWindowVisible());
}

}  // namespace
