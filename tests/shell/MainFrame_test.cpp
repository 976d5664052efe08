// The main frame: built from its resources with the menu bar, routing to
// the active page frame, the boss key, the caption marker, and the close
// that keeps the settings and leaves the loop with status 0.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "info/views/DynNewsWnd.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/FrameOptions.h"
#include "shell/ExRightsMode.h"
#include "shell/QKControlApp.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/WinMenu.h"

namespace {

// A page frame that records what reaches it and answers with its own number.
class CRecordingPage : public CMDIChildWnd {
public:
    // Only the message numbers are kept, in order of arrival; the parameters are not recorded.
    std::vector<UINT> received;
    LRESULT answer = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The listed messages end here with the page's own answer; the rest must go on to the base
        // class, or the page could not be created or activated as an MDI child.
        if (message == RWM_PYM_COMM_DATA || message == RWM_COMPILE_DATA || message == RWM_COMPILE_UPDATE_DATA ||
            message == RWM_COMPILE_DRAG_DATA || message == RWM_PYM_ZIXUN_DATA_REQUEST) {
            received.push_back(message);
            return answer;
        }
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    }
};

CRecordingPage* OpenPage(CMainFrame* frame, LRESULT answer)
{
    // The frame object deletes itself with its window, so no test deletes a page, and the returned
    // pointer is good only while that window exists.
    auto* page = new CRecordingPage;
    page->answer = answer;
    EXPECT_TRUE(page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                             frame));
    // Makes the new page the active one, so after several calls the last page opened is the one
    // that routed messages go to.
    frame->MDIActivate(page);
    return page;
}

// The weights are thousandths that add up to 1000, so the result stays within 0 to 255: white
// gives 255, and pure green gives 255 * 587 / 1000 = 149.
int Luminance(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

// Options the public data would give.
std::map<int, std::string>& Options()
{
    static std::map<int, std::string> options;
    return options;
}

BOOL ReadTestOption(int id, CString* value)
{
    // An id that is not in the map answers FALSE and leaves *value untouched, so the caller can
    // tell a missing option from one with a value.
    auto it = Options().find(id);
    if (it == Options().end())
        return FALSE;
    *value = it->second.c_str();
    return TRUE;
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();  // its start-up installs the public data's reader
        // The map is static and outlives each fixture, so options set by an earlier test have to
        // go before this frame is made.
        Options().clear();
        SetFrameOptionReader(&ReadTestOption);
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override
    {
        shell_test::DestroyMainFrame(m_frame);
        SetFrameOptionReader(nullptr);
        // The closing state is not held by the fixture, so what a closing test leaves there would
        // still be seen by the next test's frame.
        SetMainFrameClosing(0);
        // An answer prepared for a message box that never came up would otherwise be given to a
        // box in a later test.
        tidemark::testing::ClearPendingHooks();
    }

    CMainFrame* m_frame = nullptr;
};

TEST_F(MainFrameTest, ShowsItsTitleAndTheMenuBarOfItsMenuResource)
{
    CString caption;
    m_frame->GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "星桥财富终端");
    ASSERT_TRUE(::IsWindow(m_frame->MenuBar().m_hWnd));
    EXPECT_TRUE(m_frame->MenuBar().IsWindowVisible());
    HMENU menu = ::GetMenu(m_frame->m_hWnd);
    ASSERT_NE(menu, nullptr);
    char first[64] = {};
    ::GetMenuStringA(menu, 0, first, sizeof first, MF_BYPOSITION);
    EXPECT_STREQ(first, "报价(&Q)");

    ASSERT_TRUE(tidemark::testing::DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_frame->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("main-frame.png"), true);
    CRect bar;
    m_frame->MenuBar().GetWindowRect(&bar);
    m_frame->ScreenToClient(&bar);
    // The menu titles are dark text on the bar's light face.
    int dark = 0;
    // Each comparison adds 1 or 0, so this counts the pixels darker than 90 in the first 200
    // columns of the bar; an empty light bar would stay below the limit of 30.
    for (int y = bar.top; y < bar.bottom; ++y)
        for (int x = bar.left; x < bar.left + 200; ++x)
            dark += Luminance(grab.at(x, y)) < 90;
    EXPECT_GT(dark, 30);
}

TEST_F(MainFrameTest, SetTextWithoutTheFrameMarkerLeavesTheCaption)
{
    // wParam carries the marker. With 0 there the frame drops the text, so a plain WM_SETTEXT
    // cannot rename the main window.
    m_frame->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("别的标题"));
    CString caption;
    m_frame->GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "星桥财富终端");
    m_frame->SendMessage(WM_SETTEXT, MAINFRAME_TEXT_MARKER, reinterpret_cast<LPARAM>("新标题"));
    m_frame->GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "新标题");
}

TEST_F(MainFrameTest, RegisteredMessagesGoToTheActivePageAndAnswerZeroWithoutOne)
{
    // This has to be sent before a page is opened, as it checks the answer with nobody to route
    // to.
    EXPECT_EQ(m_frame->SendMessage(RWM_PYM_COMM_DATA, 1, 2), 0);
    CRecordingPage* page = OpenPage(m_frame, 77);
    EXPECT_EQ(m_frame->SendMessage(RWM_PYM_COMM_DATA, 1, 2), 77);
    // A wParam of 5 goes to the page and brings back its 77, while the same message with wParam 0
    // below is kept by the frame.
    EXPECT_EQ(m_frame->SendMessage(RWM_COMPILE_DATA, 5, 0), 77);
    // Host links are the frame's own answer; information requests always answer 0.
    m_frame->SendMessage(RWM_COMPILE_DATA, 0, 0);
    // The page answers 77 to this as well, but the frame returns 0; the list below shows that the
    // page did receive it.
    EXPECT_EQ(m_frame->SendMessage(RWM_PYM_ZIXUN_DATA_REQUEST, 0, 0), 0);
    // Five messages were sent and three are expected: the first came before the page existed, and
    // the RWM_COMPILE_DATA with wParam 0 stayed with the frame.
    const std::vector<UINT> expected{RWM_PYM_COMM_DATA, RWM_COMPILE_DATA, RWM_PYM_ZIXUN_DATA_REQUEST};
    EXPECT_EQ(page->received, expected);
}

TEST_F(MainFrameTest, UpdateBroadcastReachesEveryFrameButTheMainFrame)
{
    CRecordingPage* a = OpenPage(m_frame, 1);
    CRecordingPage* b = OpenPage(m_frame, 2);
    // The second page is the active one by now, so the entry in a's list shows that this message
    // is not routed to the active page alone. Each list holds it exactly once.
    m_frame->SendMessage(RWM_COMPILE_UPDATE_DATA, 0, 0);
    EXPECT_EQ(a->received, std::vector<UINT>{RWM_COMPILE_UPDATE_DATA});
    EXPECT_EQ(b->received, std::vector<UINT>{RWM_COMPILE_UPDATE_DATA});
}

TEST_F(MainFrameTest, OutsideShowStockSendsTheStockToThePage)
{
    CRecordingPage* page = OpenPage(m_frame, 0);
    // Two ways in, a plain user message and a registered one, and the page sees the same
    // RWM_COMPILE_DRAG_DATA for both.
    m_frame->SendMessage(WM_USER_6_PLAIN, 1, 0);
    m_frame->SendMessage(RWM_WM_USER_6, 0x600000, 0);
    EXPECT_EQ(page->received, (std::vector<UINT>{RWM_COMPILE_DRAG_DATA, RWM_COMPILE_DRAG_DATA}));
}

TEST_F(MainFrameTest, BossKeyHidesAndBringsBack)
{
    m_frame->SendMessage(WM_HOTKEY, BOSS_KEY_ID, 0);
    EXPECT_FALSE(m_frame->IsWindowVisible());
    // The frame is hidden at this point, so an id that is not the boss key would show itself by
    // bringing the window back.
    m_frame->SendMessage(WM_HOTKEY, 12345, 0);
    EXPECT_FALSE(m_frame->IsWindowVisible());
    m_frame->SendMessage(WM_HOTKEY, BOSS_KEY_ID, 0);
    EXPECT_TRUE(m_frame->IsWindowVisible());
    // The frame must not come back pinned above the other programs' windows.
    EXPECT_EQ(m_frame->GetExStyle() & WS_EX_TOPMOST, 0u);
}

TEST_F(MainFrameTest, CloseAnsweredNoKeepsTheProgramRunning)
{
    Options()[OPTION_CONFIRM_EXIT] = "1";
    tidemark::testing::MessageBoxSeen seen;
    // The answer has to be prepared before WM_CLOSE is sent, because SendMessage does not return
    // until the message box has been answered.
    tidemark::testing::AnswerNextMessageBox(IDNO, &seen);
    m_frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(seen.text, "是否退出系统？");
    EXPECT_EQ(seen.caption, "提示");
    EXPECT_TRUE(::IsWindow(m_frame->m_hWnd));
    EXPECT_EQ(IsMainFrameClosing(), 0);
}

// An update about to be installed closes the program without the question.
TEST_F(MainFrameTest, WithTheQuestionSwitchedOffClosingAsksNothing)
{
    Options()[OPTION_CONFIRM_EXIT] = "1";
    // The switch is static and belongs to the class, not to this frame, so it is set back right
    // after the close, before any check can end the test.
    CMainFrame::SetExitQuestion(false);
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDNO, &seen);
    // The handle is kept apart because the frame object deletes itself with its window; after the
    // close m_frame may no longer be read.
    HWND hWnd = m_frame->m_hWnd;
    m_frame->SendMessage(WM_CLOSE);
    CMainFrame::SetExitQuestion(true);
    tidemark::testing::ClearPendingHooks();
    EXPECT_TRUE(seen.text.empty()) << "asked: " << seen.text;
    EXPECT_FALSE(::IsWindow(hWnd)) << "the program closed";
    // Only a frame that is really gone is forgotten here; one that stayed open is left for
    // TearDown to destroy.
    if (!::IsWindow(hWnd))
        m_frame = nullptr;
    // The end's WM_QUIT leaves the queue with the pending messages.
    MSG msg{};
    for (int i = 0; i < 10000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT; ++i)
        ::DispatchMessageA(&msg);
}

TEST_F(MainFrameTest, CloseWritesTheExRightsModeBackSavesTheLayoutAndQuitsWithZero)
{
    const std::string profile = GetProgramProfilePath();
    const std::string layout = shell_test::App().m_barStateFile.GetString();
    ::DeleteFileA(layout.c_str());
    // The mode as the 后复权 command leaves it.
    FormulaCalcOptions() = CALC_EXRIGHTS_BACKWARD;
    // A value other than the expected one is put in first, so the 1 read after the close can only
    // have been written by it. The default of 99 would show a missing key.
    WritePrivateProfileStringA("system", "除权设置", "5", profile.c_str());
    HWND hWnd = m_frame->m_hWnd;

    m_frame->SendMessage(WM_CLOSE);

    EXPECT_FALSE(::IsWindow(hWnd));
    m_frame = nullptr;
    EXPECT_EQ(GetPrivateProfileIntA("system", "除权设置", 99, profile.c_str()), 1u);
    // The layout file was deleted before the close, so any content found now was saved by it.
    EXPECT_FALSE(shell_test::ReadFile(layout).empty());
    // The loop is left with status 0: WM_QUIT comes once the pending messages are out.
    MSG msg{};
    bool quit = false;
    for (int i = 0; i < 10000 && !quit && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // WM_QUIT is not dispatched, and the loop stops with it still in msg so that its wParam,
        // the exit status, can be read below. If the queue runs empty first, quit stays false.
        quit = msg.message == WM_QUIT;
        if (!quit)
            ::DispatchMessageA(&msg);
    }
    ASSERT_TRUE(quit);
    EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace

namespace {

// A floating ticker belongs to no window of the frame: the close hides it
// with the frame, so it does not stand alone on the screen while the rest
// of the end runs.
TEST_F(MainFrameTest, CloseHidesTheFloatingTicker)
{
    // Settings() refers to values shared by the whole program, so they are copied here and put
    // back at the end.
    const DynNewsSettings saved = DynNewsWnd::Settings();
    DynNewsWnd::Settings().flags = DYNNEWS_SINGLE_LINE | DYNNEWS_FLOATING;
    DynNewsWnd* ticker = CreateDynNewsWnd(m_frame, m_frame, nullptr);
    ASSERT_NE(ticker, nullptr);
    ticker->ShowWindow(SW_SHOW);
    // Without WS_CHILD the ticker is a top-level window, which hiding the frame does not take off
    // the screen by itself.
    ASSERT_EQ(ticker->GetStyle() & WS_CHILD, 0u) << "the ticker is not floating";
    ASSERT_TRUE(ticker->IsWindowVisible());

    m_frame->SendMessage(WM_CLOSE);
    m_frame = nullptr;

    ASSERT_TRUE(::IsWindow(ticker->m_hWnd)) << "the ticker went with the frame";
    EXPECT_FALSE(ticker->IsWindowVisible()) << "the floating ticker stayed on the screen";
    // The close only hid the ticker, so the test destroys it here, before the saved settings
    // return.
    DestroyDynNewsWnds(nullptr);
    DynNewsWnd::Settings() = saved;
    MSG msg{};
    for (int i = 0; i < 10000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT; ++i)
        ::DispatchMessageA(&msg);
}

}  // namespace
