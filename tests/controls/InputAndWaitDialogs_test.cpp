// The shared input dialog's refusals and the please-wait window: what its
// stop button does for each kind of work, its report to a worker, its log,
// and the centring on the screen.

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/Dialogs.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "controls/DlgPublicInput.h"
#include "controls/DlgWaitProgress.h"

namespace {

using namespace controls_test;
using tidemark::testing::DialogDriver;

class InputAndWaitDialogsTest : public ControlsTest {
protected:
    // Hooks, recorded message boxes, the calculation stopper and the busy flag are shared by the
    // whole process, so they are reset here even when a test stopped half-way. The stopper matters
    // most: it refers to a local counter of a test that has ended.
    void TearDown() override
    {
        tidemark::testing::ClearPendingHooks();
        tidemark::testing::TakeShownMessageBoxes();
        if (wait)
            wait->DestroyWindow();
        CDlgWaitProgress::SetBatchCalcStopper({});
        CDlgWaitProgress::BusyFlag() = 0;
        ControlsTest::TearDown();
    }

    // The window is given the address of this pointer and sets it to null when it is destroyed.
    // Non-null therefore means that there is still a window to destroy.
    CDlgWaitProgress* wait = nullptr;
};

TEST_F(InputAndWaitDialogsTest, TheInputRefusesWhatItsCallerForbidsAndKeepsTheDialogOpen)
{
    struct Case {
        const char* name;
        const char* typed;
        int flags;
        const char* refusal;  // null: accepted
    };
    // With flags 0 only an empty text and a name already in the list are refused. The last case
    // extends the listed name by one letter and is accepted, so whole names are compared.
    const Case cases[] = {
        {"digits only", "600000", CDlgPublicInput::kDigitsOnly, nullptr},
        {"GBK text where digits are asked for", "浦发", CDlgPublicInput::kDigitsOnly, "请输入数字"},
        {"a letter among digits", "60a0", CDlgPublicInput::kDigitsOnly, "请输入数字"},
        {"empty", "", 0, "不允许空字符串"},
        {"a name the caller has", "工作区一", 0, "该命名已经存在，请重新输入"},
        {"another case of that name", "工作区一X", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray names;
        names.Add("工作区一");
        std::string refusal;
        tidemark::testing::OnNextDialog([&](DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "命名");
            EXPECT_EQ(d.Text(CDlgPublicInput::IDC_PROMPT), "名称：");
            d.SetText(CDlgPublicInput::IDC_TEXT, c.typed);
            tidemark::testing::MessageBoxSeen seen;
            // The answer is registered before the click, because a refusal shows its message box
            // while the click is still being handled.
            tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
            d.Click(IDOK);
            // A refusal keeps the dialog: it is left with Cancel.
            if (!seen.text.empty()) {
                // A recorded text means that the input was refused and the dialog is still open.
                // An accepted input has already ended it, and `refusal` stays empty.
                refusal = seen.text;
                d.End(IDCANCEL);
            }
        });
        CDlgPublicInput dialog;
        const int result = dialog.Run("命名", "名称：", "默认", &names, c.flags);
        // An accepted input shows no message box, so its prepared answer is still waiting. Left in
        // place it would answer a later box and write to `seen`, which no longer exists.
        tidemark::testing::ClearPendingHooks();
        if (c.refusal) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(refusal, c.refusal);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(std::string(dialog.m_strText.GetString()), c.typed);
        }
    }
}

TEST_F(InputAndWaitDialogsTest, TheStopButtonActsByTheKindOfWork)
{
    // One press of the stop button: the kind of work, the two flags that influence it, the reply
    // to a question, and what must follow. `closes` means that the window is destroyed, `hides`
    // that it lives on unseen.
    struct Case {
        const char* name;
        int kind;
        int busy;
        int noConfirm;
        int answer;  // to a question; 0: none expected
        bool stopsCalc;
        bool closes;
        bool hides;
    };
    const Case cases[] = {
        {"kind 4 while idle closes without asking", 4, 0, 0, 0, false, true, false},
        {"kind 4 while busy, No keeps working", 4, 1, 0, IDNO, false, false, false},
        {"kind 4 while busy, Yes ends the work", 4, 1, 0, IDYES, false, true, false},
        {"kind 3 stops the calculation at once", 3, 0, 0, 0, true, true, false},
        {"kind 6 warns, No keeps running", 6, 0, 0, IDNO, false, false, false},
        {"kind 6 warns, Yes stops", 6, 0, 0, IDYES, true, true, false},
        {"kind 6 marked stops without a question", 6, 0, 1, 0, true, true, false},
        {"kind 5 closes", 5, 0, 0, 0, false, true, false},
        {"kind 999 is kept for reuse", 999, 0, 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int stops = 0;
        CDlgWaitProgress::SetBatchCalcStopper([&] { ++stops; });
        wait = new CDlgWaitProgress(0, &wait, nullptr, 0);
        ASSERT_TRUE(wait && ::IsWindow(wait->m_hWnd));
        // The handle is kept apart because `wait` may be null after the press, and IsWindow can
        // still be asked about the handle.
        const HWND window = wait->m_hWnd;
        wait->m_nKind = c.kind;
        wait->m_bNoStopConfirm = c.noConfirm;
        CDlgWaitProgress::BusyFlag() = c.busy;
        tidemark::testing::MessageBoxSeen seen;
        // An answer is prepared only where a question is expected, so none is left over for the
        // next case.
        if (c.answer)
            tidemark::testing::AnswerNextMessageBox(c.answer, &seen);
        ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(window, IDCANCEL)));
        const std::vector<tidemark::testing::MessageBoxSeen> boxes = tidemark::testing::TakeShownMessageBoxes();
        // The number of boxes is checked as well: one where an answer was given, none elsewhere. A
        // question in the wrong place therefore fails even if the outcome is right.
        EXPECT_EQ(boxes.size(), c.answer ? 1u : 0u);
        if (c.answer && c.kind == 4)
            EXPECT_EQ(seen.text, "当前正在处理，是否终止？");
        if (c.answer && c.kind == 6)
            EXPECT_EQ(seen.text, "这将导致计算结果不完整甚至错误!\n确实要停止吗?");
        EXPECT_EQ(stops, c.stopsCalc ? 1 : 0);
        EXPECT_EQ(!::IsWindow(window), c.closes);
        EXPECT_EQ(wait == nullptr, c.closes) << "the creator's pointer goes with the window";
        if (c.hides)
            EXPECT_FALSE(::IsWindowVisible(window));
        if (c.closes)
            EXPECT_EQ(CDlgWaitProgress::BusyFlag(), 0);
        // Kinds that stay open or only hide are destroyed here, and they too must clear the
        // creator's pointer.
        if (wait)
            wait->DestroyWindow();
        EXPECT_EQ(wait, nullptr);
        CDlgWaitProgress::BusyFlag() = 0;
    }
}

TEST_F(InputAndWaitDialogsTest, AHiddenStopButtonStopsNothingAndTheBarAndLogFollowTheWorker)
{
    // The last argument is 1 here and 0 in the test before. The caption of the button and the
    // visible details button are checked for this setting.
    wait = new CDlgWaitProgress(0, &wait, nullptr, 1);
    CDlgWaitProgress* window = wait;
    CString stopText;
    wait->GetDlgItem(IDCANCEL)->GetWindowText(stopText);
    EXPECT_EQ(std::string(stopText.GetString()), "关闭");
    EXPECT_TRUE(wait->GetDlgItem(CDlgWaitProgress::IDC_DETAILS)->GetStyle() & WS_VISIBLE);

    // This kind would simply close on the stop command, so a window that survives shows that the
    // hidden button was respected.
    wait->m_nKind = CDlgWaitProgress::kJustClose;
    wait->ShowStopButton(0);
    EXPECT_FALSE(wait->GetDlgItem(IDCANCEL)->GetStyle() & WS_VISIBLE);
    // The command is sent directly, since a hidden button can't be clicked, but a dialog still
    // receives IDCANCEL from the Escape key.
    wait->SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(wait, window) << "a hidden stop button stops nothing";

    // The first two arguments are the steps done and the total: 1 of 4 sets the bar to 0.25. The
    // text replaces the status line and is added to the log after a line break, so the log begins
    // with one.
    EXPECT_EQ(wait->Progress(1, 4, 0, "第一步"), 1);
    EXPECT_FLOAT_EQ(wait->m_progress.GetFraction(), 0.25f);
    EXPECT_EQ(wait->Progress(2, 4, 0, "第二步"), 1);
    CString status;
    wait->GetDlgItem(CDlgWaitProgress::IDC_STATUS)->GetWindowText(status);
    EXPECT_EQ(std::string(status.GetString()), "第二步");
    CString log;
    wait->GetDlgItem(CDlgWaitProgress::IDC_LOG)->GetWindowText(log);
    EXPECT_EQ(std::string(log.GetString()), "\r\n第一步\r\n第二步");
    // The third argument reports the end of the work. The bar then goes to 0, although 4 of 4
    // would fill it.
    EXPECT_EQ(wait->Progress(4, 4, 1, ""), 1);
    EXPECT_FLOAT_EQ(wait->m_progress.GetFraction(), 0.0f) << "a finished worker empties the bar";

    // The log shows and hides with the details button.
    CRect before;
    // The height is compared before, between and after two presses of the details button: the
    // first must enlarge the window and the second shrink it again.
    wait->GetWindowRect(&before);
    wait->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgWaitProgress::IDC_DETAILS, BN_CLICKED),
                      reinterpret_cast<LPARAM>(wait->GetDlgItem(CDlgWaitProgress::IDC_DETAILS)->m_hWnd));
    CRect opened;
    wait->GetWindowRect(&opened);
    EXPECT_GT(opened.Height(), before.Height());
    wait->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgWaitProgress::IDC_DETAILS, BN_CLICKED),
                      reinterpret_cast<LPARAM>(wait->GetDlgItem(CDlgWaitProgress::IDC_DETAILS)->m_hWnd));
    CRect closed;
    wait->GetWindowRect(&closed);
    EXPECT_LT(closed.Height(), opened.Height());

    // The two keys differ only in their first byte. A key matches only while the window is marked
    // as waiting; then `other` is still turned down, and so is a null pointer.
    const uint8_t quote[4] = {0x01, 0x02, 0, 0};
    const uint8_t other[4] = {0x02, 0x02, 0, 0};
    EXPECT_FALSE(wait->IsWaitingForQuotes(quote));
    wait->m_bWaitQuotes = 1;
    EXPECT_TRUE(wait->IsWaitingForQuotes(quote));
    EXPECT_FALSE(wait->IsWaitingForQuotes(other));
    EXPECT_FALSE(wait->IsWaitingForQuotes(nullptr));

    wait->DestroyWindow();
    EXPECT_EQ(wait, nullptr) << "the window clears its creator's pointer";
}

TEST_F(InputAndWaitDialogsTest, CentringUsesHalfSizesByIntegerDivision)
{
    CWnd window;
    // The odd size makes the rounding visible: 301 / 2 = 150 and 101 / 2 = 50.
    ASSERT_TRUE(window.CreateEx(0, nullptr, "centre", WS_POPUP, 0, 0, 301, 101, nullptr, nullptr));
    CenterWindowOnScreen(&window);
    CRect rect;
    window.GetWindowRect(&rect);
    // Each half is cut to a whole number before the subtraction. On a width of 1920 this gives 960
    // - 150 = 810, while (1920 - 301) / 2 would give 809.
    EXPECT_EQ(rect.left, ::GetSystemMetrics(SM_CXFULLSCREEN) / 2 - 150);
    EXPECT_EQ(rect.top, ::GetSystemMetrics(SM_CYFULLSCREEN) / 2 - 50);
    EXPECT_EQ(rect.Width(), 301);
    // A null window must be accepted without any effect.
    CenterWindowOnScreen(nullptr);
    window.DestroyWindow();
}

}  // namespace
