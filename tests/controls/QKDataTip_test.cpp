/*
 * Checks the data tip, one popup that ShowDataTip fills and GetDataTip hands out: its size, fonts,
 * delay, place, buttons, control texts and owning thread. A test asks for a tip, brings it up by
 * advancing a manual clock or by FireShowTimer, and then reads the window back. The tip is shared
 * between the tests, so the fixture ends each with a closing ShowDataTip call, and tests that need
 * a new tip call DestroyDataTip first. DialogThread adds a second thread with its own window and
 * message loop, to show that the tip belongs to the test's thread whoever asks first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/base/Profile.h"
#include "platform/controls/Button.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinThread.h"
#include "platform/testing/TimerClock.h"
#include "tests/controls/DialogBaseTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "controls/PymBaseDialog.h"
#include "controls/QKDataTip.h"

using namespace ui_test;
using namespace std::chrono_literals;
using tidemark::testing::DialogDriver;

namespace {

class QKDataTipTest : public UiTest {
protected:
    void TearDown() override
    {
        // Empty texts, no window and TRUE as the last argument, where the tests' own calls pass
        // FALSE. It runs before the base class takes down what the test used.
        ShowDataTip(0, 0, "", "", 0, nullptr, TRUE);
        UiTest::TearDown();
    }
    static CQKDataTip& Tip()
    {
        CQKDataTip* tip = GetDataTip();
        // ASSERT_NE returns without a value and so cannot stand in a function that returns a
        // reference.
        EXPECT_NE(tip, nullptr);
        return *tip;
    }
};

// The breaks go between the lines and not after the last, so Lines(3) has two breaks and exactly
// three lines; a count of 0 gives an empty string.
std::string Lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? "\r\n" : "") + std::string("第") + std::to_string(i) + "行";
    return text;
}

TEST_F(QKDataTipTest, BodyShowsEightLinesThenScrollsAndIsAtLeast130Wide)
{
    ShowDataTip(100, 100, "标题", Lines(12).c_str(), DATATIP_STICKY, nullptr, FALSE);
    CQKDataTip& tip = Tip();
    // Size and scroll style are copied after each show, because the next ShowDataTip refills the
    // same tip.
    const CSize twelve = tip.GetBodySize();
    const bool scrollsAt12 = (tip.GetBody().GetStyle() & WS_VSCROLL) != 0;
    ShowDataTip(100, 100, "标题", Lines(3).c_str(), DATATIP_STICKY, nullptr, FALSE);
    const CSize three = tip.GetBody().GetSafeHwnd() ? tip.GetBodySize() : CSize();
    const bool scrollsAt3 = (tip.GetBody().GetStyle() & WS_VSCROLL) != 0;
    ShowDataTip(100, 100, "标题", "短", DATATIP_STICKY, nullptr, FALSE);
    EXPECT_EQ(tip.GetBodySize().cx, CQKDataTip::kMinWidth) << "one short line";
    // The line height is worked back from the three-line tip, so no font size is assumed. Were it
    // 16, twelve lines would have to measure 8 * 16 = 128 plus the title, not 192.
    const int cell = (three.cy - CQKDataTip::kTitleHeight) / 3;
    EXPECT_GT(cell, 0);
    EXPECT_EQ(twelve.cy, 8 * cell + CQKDataTip::kTitleHeight);
    EXPECT_TRUE(scrollsAt12);
    EXPECT_FALSE(scrollsAt3);
}

TEST_F(QKDataTipTest, AStyleSetBeforeAnyTipIsTheFirstTipsAsItWasWhenSet)
{
    DestroyDataTip();
    ASSERT_NE(GetDataTip(), nullptr);
    // A check of the method: a hidden tip can be found by its class name, so the empty result
    // after SetDataTipStyle really means that no window exists.
    ASSERT_NE(::FindWindowA("CQKDataTip", nullptr), nullptr) << "a hidden tip's window is found";
    DestroyDataTip();
    CFont text;
    CFont title;
    ASSERT_TRUE(text.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"));
    ASSERT_TRUE(title.CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"));
    SetDataTipStyle(&text, &title, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(::FindWindowA("CQKDataTip", nullptr), nullptr) << "the style alone made the tip's window";
    // The fonts given go before the first tip shows: it keeps the copies.
    text.DeleteObject();
    title.DeleteObject();

    ShowDataTip(100, 100, "标题", Lines(3).c_str(), DATATIP_STICKY, nullptr, FALSE);
    LOGFONT shown{};
    ASSERT_NE(Tip().GetBody().GetFont(), nullptr);
    ASSERT_TRUE(Tip().GetBody().GetFont()->GetLogFont(&shown));
    // A negative height is the character height without internal leading, so a line in this font
    // takes at least 20 pixels, which the measured cell must show too.
    EXPECT_EQ(shown.lfHeight, -20);
    const int cell = (Tip().GetBodySize().cy - CQKDataTip::kTitleHeight) / 3;
    EXPECT_GE(cell, 20) << "the lines are not measured in the style's font";
    DestroyDataTip();  // the next tests start from a tip of the default style
}

TEST_F(QKDataTipTest, AnchoredTipShowsAfterItsDelayAndAKeyHidesIt)
{
    // In place before the tip is asked for, so that the delay runs on this clock and not on real
    // time.
    tidemark::testing::ManualTimerClock clock;
    ASSERT_EQ(AfxGetMainWnd(), nullptr) << "the screen bounds the tip";
    controls_test::CRecorderWnd focused;
    ASSERT_TRUE(focused.CreateFrame(100, 100));
    focused.SetFocus();
    CQKDataTip* tip = ShowDataTip(300, 200, "提示", "锚定的提示", DATATIP_ANCHORED, nullptr, FALSE);
    ASSERT_NE(tip, nullptr);
    controls_test::DrainQueue();
    EXPECT_FALSE(tip->IsWindowVisible()) << "pending";
    // 249 ms and then 1 more pin the delay to 250 ms exactly.
    clock.Advance(249ms);
    controls_test::DrainQueue();
    EXPECT_FALSE(tip->IsWindowVisible());
    clock.Advance(1ms);
    controls_test::DrainQueue();
    EXPECT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(CQKDataTip::Current(), tip);
    CRect rect;
    tip->GetWindowRect(&rect);
    // The corner sits 4 left of and 2 above the anchor: (300, 200) gives (296, 198).
    EXPECT_EQ(rect.left, 300 - 4);
    EXPECT_EQ(rect.top, 200 - 2);
    const std::string picture = controls_test::SavePicture(tip->m_hWnd, "anchored-tip.png");
    EXPECT_FALSE(picture.empty());
    const auto grab = tidemark::testing::GrabWindow(tip->m_hWnd, true);
    EXPECT_EQ(grab.at(grab.width / 2, 20), tip->GetBackColor()) << "body background";

    // Any key but F1 and Shift hides it.
    tidemark::testing::KeyDown(focused, VK_SHIFT);
    controls_test::DrainQueue();
    EXPECT_TRUE(tip->IsWindowVisible());
    tidemark::testing::KeyUp(focused, VK_SHIFT);
    // The key goes to the focused window and not to the tip, which must notice it all the same.
    tidemark::testing::Key(focused, 'A');
    controls_test::DrainQueue();
    EXPECT_FALSE(tip->IsWindowVisible());
    EXPECT_EQ(CQKDataTip::Current(), nullptr);
    focused.DestroyWindow();
}

TEST_F(QKDataTipTest, PinAndCloseButtons)
{
    CQKDataTip* tip = ShowDataTip(300, 200, "提示", "文字", DATATIP_ANCHORED, nullptr, FALSE);
    ASSERT_NE(tip, nullptr);
    // Shows the pending tip at once, so the test needs no clock.
    tip->FireShowTimer();
    ASSERT_TRUE(tip->IsWindowVisible());
    // The high word of wParam is 0, which is BN_CLICKED, so this looks like a click on the button.
    tip->SendMessage(WM_COMMAND, CQKDataTip::kPinButton);
    EXPECT_TRUE(tip->IsPinned());
    tip->SendMessage(WM_COMMAND, CQKDataTip::kPinButton);
    EXPECT_FALSE(tip->IsPinned());
    // The third toggle pins the tip again, so that the close button meets a pinned tip and has to
    // unpin it as well as hide it.
    tip->SendMessage(WM_COMMAND, CQKDataTip::kPinButton);
    tip->SendMessage(WM_COMMAND, CQKDataTip::kCloseButton);
    EXPECT_FALSE(tip->IsPinned());
    EXPECT_FALSE(tip->IsWindowVisible());
}

TEST_F(QKDataTipTest, FreeTipNearTheRightEdgeOpensLeftOfTheCursor)
{
    controls_test::CRecorderWnd owner;
    ASSERT_TRUE(owner.CreateFrame(400, 300));
    CRect ownerRect;
    owner.GetWindowRect(&ownerRect);
    struct Case {
        const char* name;
        int x;
        bool flipped;
    };
    // At 20 pixels from the owner's right edge there is less room than the tip's least width, so
    // it must open on the other side.
    const Case cases[] = {{"room on the right", ownerRect.left + 20, false},
                          {"near the right edge", ownerRect.right - 20, true}};
    for (const Case& c : cases) {
        const int y = ownerRect.top + 40;
        ::SetCursorPos(c.x, y);
        // The point passed is (0, 0): a free tip takes its place from the cursor set just before.
        CQKDataTip* tip = ShowDataTip(0, 0, "", "自由提示", 0, &owner, FALSE);
        ASSERT_NE(tip, nullptr);
        tip->FireShowTimer();
        ASSERT_TRUE(tip->IsWindowVisible()) << c.name;
        CRect rect;
        tip->GetWindowRect(&rect);
        // One comparison serves both cases: a flipped tip ends at or before the cursor, any other
        // reaches past it.
        EXPECT_EQ(rect.right <= c.x, c.flipped) << c.name << " " << rect.left << ".." << rect.right << " at " << c.x;
        tip->Hide();
    }
    owner.DestroyWindow();
}

TEST_F(QKDataTipTest, ControlTipComesFromDialogTipFileWhichLearnsCaptions)
{
    controls_test::UseTemplate(R"(
DIALOG 30960 0 0 160 60
CAPTION "提示测试"
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Button 1201 "刷新" 10 10 50 14 WS_TABSTOP
)");
    const std::string tipFile = SettingsPath("DialogTip.cfg");
    // A file left by an earlier run could already hold a text for the control.
    RemoveFile(tipFile);
    CPymBaseDialog dialog(30960, nullptr);
    // Starts as a pointer that is not null and is never followed, so the null expected later
    // proves that the callback ran. The second pointer starts null for the same reason.
    CQKDataTip* first = reinterpret_cast<CQKDataTip*>(1);
    CQKDataTip* second = nullptr;
    CString secondText;
    // Registered before DoModal, which does not return until the callback has ended the dialog.
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CWnd* button = CWnd::FromHandle(d.Item(1201));
        first = ShowDataTip(5, 5, "", "", DATATIP_CONTROL_TIP, button, FALSE);
        ::WritePrivateProfileStringA("Tidemark.exe-30960", "1201", "立即刷新行情", tipFile.c_str());
        ::SetCursorPos(417, 313);  // a free tip follows the cursor, and a new point shows a new text
        second = ShowDataTip(6, 6, "", "", DATATIP_CONTROL_TIP, button, FALSE);
        // The text is copied while the dialog is up, since the pointer just leads to the shared
        // tip.
        if (second)
            secondText = second->GetText();
        d.End(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(first, nullptr) << "the caption is no tip";
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(secondText, "立即刷新行情");
    char value[64] = {};
    // Without the file the control is unknown again, so the caption read at the end must have been
    // written during the second dialog.
    RemoveFile(tipFile);
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        ShowDataTip(5, 5, "", "", DATATIP_CONTROL_TIP, CWnd::FromHandle(d.Item(1201)), FALSE);
        d.End(IDOK);
    });
    CPymBaseDialog again(30960, nullptr);
    again.DoModal();
    ::GetPrivateProfileStringA("Tidemark.exe-30960", "1201", "", value, sizeof value, tipFile.c_str());
    EXPECT_STREQ(value, "刷新") << "a control met the first time leaves its caption";
}

// A dialog with a thread of its own (the download dialog's bar editor): a
// window of that thread asks for the tip with WM_APP, the thread ends at
// WM_QUIT with its windows.
class DialogThread {
public:
    DialogThread()
    {
        // Started in the constructor's body, when the atomics declared after the thread already
        // have their first values.
        m_thread = std::thread([this] {
            Run();
            // Set after Run has returned, so the frame is gone by then; it is also set when the
            // frame could not be created.
            m_ended = true;
        });
    }
    ~DialogThread() { End(); }
    // Messages are handled during the wait, so the new thread can send to this one while it
    // starts.
    bool WaitUntilUp() { return testing_support::PumpUntil([this] { return m_window.load() != nullptr; }); }
    HWND window() const { return m_window; }
    CQKDataTip* asked() const { return m_asked; }
    bool End()
    {
        // After a successful end the thread is no longer joinable, so the destructor may call this
        // again without effect.
        if (m_thread.joinable()) {
            // The id is 0 until the thread can take messages, and then there is nothing to post
            // to.
            if (const DWORD id = m_threadId.load())
                ::PostThreadMessageA(id, WM_QUIT, 0, 0);
            // Its windows' end may send to this thread: it answers meanwhile.
            if (!testing_support::PumpUntil([this] { return m_ended.load(); }))
                return false;
            // Joining blocks without handling messages, so it waits until the thread has nothing
            // left to do but return.
            m_thread.join();
        }
        return true;
    }

private:
    void Run()
    {
        controls_test::CRecorderWnd frame;
        frame.onMessage = [this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_APP)
                return std::nullopt;
            m_asked = GetDataTip();
            // The value the sending case expects, which shows that this handler answered.
            return 1;
        };
        if (!frame.CreateFrame(200, 100))
            return;
        // PostThreadMessageA fails for a thread without a message queue. The peek makes sure there
        // is one before the id is published.
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        m_threadId = ::GetCurrentThreadId();
        // Published after the id, so whoever sees the window can also end the thread.
        m_window = frame.m_hWnd;
        // GetMessageA gives 0 for WM_QUIT and -1 for an error; the loop ends on both.
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }

    std::thread m_thread;
    // This and the members below are written by the dialog thread and read by the test's thread,
    // hence atomic.
    std::atomic<DWORD> m_threadId{0};
    std::atomic<HWND> m_window{nullptr};
    std::atomic<CQKDataTip*> m_asked{nullptr};
    std::atomic<bool> m_ended{false};
};

TEST_F(QKDataTipTest, TipAskedFirstByADialogThreadIsTheGuiThreadsAndOutlivesThatThread)
{
    struct Case {
        const char* name;
        bool guiWaitsInSend;  // the GUI thread is blocked in a send to the asking thread meanwhile
    };
    for (const Case c : {Case{"asked on its own", false}, Case{"asked while the GUI thread sends to it", true}}) {
        // Without a tip in place, the dialog thread's request is the one that creates it.
        DestroyDataTip();
        DialogThread dialog;
        ASSERT_TRUE(dialog.WaitUntilUp()) << c.name;
        // The send blocks this thread until the tip has been obtained, whereas the post returns at
        // once and leaves the message pump below running meanwhile.
        if (c.guiWaitsInSend)
            EXPECT_EQ(::SendMessageA(dialog.window(), WM_APP, 0, 0), 1) << c.name;
        else
            ::PostMessageA(dialog.window(), WM_APP, 0, 0);
        ASSERT_TRUE(testing_support::PumpUntil([&] { return dialog.asked() != nullptr; })) << c.name;
        CQKDataTip* tip = dialog.asked();
        // Windows destroys a thread's windows when the thread ends, so the tip's window has to
        // belong to this thread to survive dialog.End().
        EXPECT_EQ(::GetWindowThreadProcessId(tip->m_hWnd, nullptr), ::GetCurrentThreadId()) << c.name;
        ASSERT_TRUE(dialog.End()) << c.name;

        // The thread is gone, the tip is not: the same tip shows.
        ASSERT_TRUE(::IsWindow(tip->m_hWnd)) << c.name;
        EXPECT_EQ(GetDataTip(), tip) << c.name;
        EXPECT_EQ(ShowDataTip(300, 200, "提示", "线程结束后", DATATIP_ANCHORED, nullptr, FALSE), tip) << c.name;
        tip->FireShowTimer();
        controls_test::DrainQueue();
        EXPECT_TRUE(tip->IsWindowVisible()) << c.name;
        const auto grab = tidemark::testing::GrabWindow(tip->m_hWnd, true);
        EXPECT_EQ(grab.at(grab.width / 2, 20), tip->GetBackColor()) << c.name << ": body background";
        tip->Hide();
    }
}

TEST_F(QKDataTipTest, ControlWithoutDialogSectionHasNoTip)
{
    controls_test::CRecorderWnd parent;  // answers nothing to "Open DataTip"
    ASSERT_TRUE(parent.CreateFrame());
    CButton button;
    ASSERT_TRUE(button.Create("按钮", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &parent, 77));
    // A null result, and no tip with an empty text, is how a caller learns that the control has
    // none.
    EXPECT_EQ(ShowDataTip(1, 1, "", "", DATATIP_CONTROL_TIP, &button, FALSE), nullptr);
    parent.DestroyWindow();
}

}  // namespace
