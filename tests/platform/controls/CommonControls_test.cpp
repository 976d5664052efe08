/*
 * Drives spin, slider, progress, date picker, tooltip, animation, combo and tab controls with
 * synthetic messages, and checks both their own state and what their parent hears. The fixture
 * supplies the parent window: its hooks store scroll messages in a list and pass notifications to
 * a handler that a test may install, whose result goes back to the sender. A test creates its
 * control, sets it up through the class, sends keys or mouse messages to the window, and then
 * compares text, positions, recorded notices or repainted pixels. The fixture detaches its hooks
 * before it destroys the parent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/controls/AnimateCtrl.h"
#include "platform/controls/ComboBoxEx.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ProgressCtrl.h"
#include "platform/controls/SliderCtrl.h"
#include "platform/controls/SpinButtonCtrl.h"
#include "platform/controls/TabCtrl.h"
#include "platform/controls/ToolTipCtrl.h"
#include "platform/gdi/ImageList.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace controls_test;

namespace {

// One scroll message as the parent got it, unpacked: code is the low word of wParam, pos the high
// word, and from the sending control's window out of lParam.
struct Scroll {
    UINT message;
    int code;
    int pos;
    HWND from;
};

class CommonControlsTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    // Filled in order of arrival and not emptied between steps, so a test that checks a second
    // gesture clears it first.
    std::vector<Scroll> scrolls;
    // May stay empty, in which case notifications are answered with 0. Otherwise its result is the
    // answer, which matters for notices that can be refused.
    std::function<LRESULT(NMHDR*)> onNotify;

    void SetUp() override
    {
        ControlsTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can rely on a
        // working parent.
        ASSERT_TRUE(parent.CreateFrame(420, 300));
        parent.onNotify = [this](NMHDR* header) { return onNotify ? onNotify(header) : 0; };
        // Just the two scroll messages are answered here; nullopt leaves others, such as
        // WM_COMMAND, to the recorder's own handling.
        parent.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_HSCROLL || message == WM_VSCROLL) {
                // The cast to short keeps the sign of a 16-bit position: 0xFFFB becomes -5 and not
                // 65531.
                scrolls.push_back({message, LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)});
                return 0;
            }
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        // Handlers installed by tests capture locals by reference, and those are gone by now. They
        // must be dropped before DestroyWindow, which can still cause messages.
        onNotify = nullptr;
        parent.onNotify = nullptr;
        parent.onMessage = nullptr;
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }

    static std::string TextOf(const CWnd& wnd)
    {
        CString text;
        wnd.GetWindowText(text);
        return text.GetString();
    }

    // pt is in client coordinates of wnd. Both messages are sent, not posted, so the press and the
    // release have been handled when this returns.
    static void Click(CWnd& wnd, CPoint pt)
    {
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
};

TEST_F(CommonControlsTest, SpinStepsItsBuddyAndAsksFirst)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 32), &parent, 300));
    CSpinButtonCtrl spin;
    // UDS_AUTOBUDDY picks the window before the spin in z-order, so the edit has to exist first.
    // UDS_SETBUDDYINT then makes the spin write its position into the edit as text.
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                            CRect(0, 0, 16, 22), &parent, 301));
    EXPECT_EQ(spin.GetBuddy()->GetSafeHwnd(), edit.GetSafeHwnd());
    // Placed inside the right edge of the buddy, which became narrower.
    CRect editRect;
    CRect spinRect;
    edit.GetWindowRect(&editRect);
    spin.GetWindowRect(&spinRect);
    EXPECT_LT(editRect.Width(), 100);
    EXPECT_EQ(spinRect.top, editRect.top);
    EXPECT_EQ(spinRect.Height(), editRect.Height());
    // The spin overlaps the shortened edit by about two pixels, so the two look like one field.
    EXPECT_NEAR(spinRect.left, editRect.right - 2, 1);

    int lower = 0;
    int upper = 0;
    spin.GetRange(lower, upper);
    EXPECT_EQ(lower, 100);  // the system's default runs downwards
    EXPECT_EQ(upper, 0);

    // With the lower limit below the upper one, the up arrow adds: 500 goes to 501 below.
    spin.SetRange(0, 1000);
    spin.SetPos(500);
    EXPECT_EQ(TextOf(edit), "500");

    std::vector<NMUPDOWN> asked;
    bool refuse = false;
    // UDN_DELTAPOS comes before the position changes. Returning nonzero forbids the step, zero
    // allows it.
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code != UDN_DELTAPOS)
            return 0;
        // NMUPDOWN begins with its NMHDR, which is what makes the cast work. The structure is
        // copied because the sender's one need not outlive the call.
        asked.push_back(*reinterpret_cast<NMUPDOWN*>(header));
        return refuse ? 1 : 0;
    };
    CRect client;
    spin.GetClientRect(&client);
    Click(spin, CPoint(client.CenterPoint().x, 2));  // the up arrow
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].hdr.idFrom, 301u);
    // iPos still holds the old position and iDelta the proposed step, so 500 and 1 lead to 501.
    EXPECT_EQ(asked[0].iPos, 500);
    EXPECT_EQ(asked[0].iDelta, 1);
    EXPECT_EQ(TextOf(edit), "501");
    // GetPos packs two values: the position in the low word and an error flag in the high word.
    EXPECT_EQ(LOWORD(spin.GetPos()), 501);
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.front().message, static_cast<UINT>(WM_VSCROLL));
    // A step reports SB_THUMBPOSITION with the new position, and the release ends with
    // SB_ENDSCROLL. Looking at front and back leaves room for repeats in between.
    EXPECT_EQ(scrolls.front().code, SB_THUMBPOSITION);
    EXPECT_EQ(scrolls.front().pos, 501);
    EXPECT_EQ(scrolls.front().from, spin.GetSafeHwnd());
    EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);

    // Refused: nothing moves.
    refuse = true;
    // The bottom of the spin is its down arrow. The question is still asked, with -1, but the
    // answer 1 leaves 501 in place.
    Click(spin, CPoint(client.CenterPoint().x, client.bottom - 2));
    EXPECT_EQ(asked.back().iDelta, -1);
    EXPECT_EQ(TextOf(edit), "501");

    // The buddy's arrow keys step too; a typed number is read back.
    refuse = false;
    // The key goes to the edit, not to the spin: UDS_ARROWKEYS lets the spin act on its buddy's
    // arrow keys.
    edit.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(TextOf(edit), "500");
    edit.SetWindowText("1,234");
    BOOL error = FALSE;
    // The thousands separator is understood, so the text reads as 1234, which is cut to the upper
    // limit 1000 and flagged.
    EXPECT_EQ(spin.GetPos32(&error), 1000);
    EXPECT_TRUE(error);  // beyond the range
    edit.SetWindowText("77");
    EXPECT_EQ(spin.GetPos32(&error), 77);
    EXPECT_FALSE(error);
    edit.SetWindowText("x");
    // Text that is no number shows up as a nonzero high word.
    EXPECT_NE(HIWORD(spin.GetPos()), 0);
}

TEST_F(CommonControlsTest, SliderReportsTheUsersMoves)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_AUTOTICKS, CRect(10, 10, 210, 40), &parent, 310));
    slider.SetRange(0, 100);
    slider.SetPos(50);
    EXPECT_TRUE(scrolls.empty());  // set by the program: no notice
    // The default page is a fifth of the range: 100 / 5 = 20.
    EXPECT_EQ(slider.GetPageSize(), 20);
    // From 50, Right goes one line to 51, Next a page of 20 to 71, and End to 100. Each key press
    // gives one notice and the single key release adds TB_ENDTRACK, which makes four.
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
    slider.SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    slider.SendMessage(WM_KEYDOWN, VK_END, 1);
    slider.SendMessage(WM_KEYUP, VK_END, 1);
    ASSERT_EQ(scrolls.size(), 4u);
    EXPECT_EQ(scrolls[0].code, TB_LINEDOWN);
    EXPECT_EQ(scrolls[1].code, TB_PAGEDOWN);
    EXPECT_EQ(scrolls[1].pos, 71);
    EXPECT_EQ(scrolls[2].code, TB_BOTTOM);
    EXPECT_EQ(scrolls[3].code, TB_ENDTRACK);
    EXPECT_EQ(scrolls[0].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(slider.GetPos(), 100);

    // Dragging the thumb to the middle.
    scrolls.clear();
    CRect thumb;
    slider.GetThumbRect(&thumb);
    CRect channel;
    slider.GetChannelRect(&channel);
    // The thumb still stands at the right end after VK_END. Grabbing it by its centre means that
    // the mouse and the thumb's middle coincide during the drag.
    const CPoint grab = thumb.CenterPoint();
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y));
    const int middle = channel.CenterPoint().x;
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(middle, grab.y));
    slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(middle, grab.y));
    // This check also protects the index size() - 2 below, which would wrap round on a shorter
    // list.
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0].code, TB_THUMBTRACK);
    // The number of TB_THUMBTRACK notices is left open, so the final two are taken from the back:
    // the release reports the resting position, then the end of tracking.
    EXPECT_EQ(scrolls[scrolls.size() - 2].code, TB_THUMBPOSITION);
    EXPECT_EQ(scrolls.back().code, TB_ENDTRACK);
    // Turning pixels into positions rounds, hence the tolerance of 2.
    EXPECT_NEAR(slider.GetPos(), 50, 2);
}

TEST_F(CommonControlsTest, ProgressStepsAndWraps)
{
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(10, 10, 210, 30), &parent, 320));
    progress.SetRange32(0, 50);
    progress.SetStep(20);
    // StepIt returns the position before the step: 0, then 20, which leaves the bar at 40.
    EXPECT_EQ(progress.StepIt(), 0);
    EXPECT_EQ(progress.StepIt(), 20);
    EXPECT_EQ(progress.GetPos(), 40);
    progress.StepIt();  // 60 is past the end: starts again
    // The overshoot is carried over: 60 is 10 beyond the end at 50, so the bar goes on at 10 and
    // not at 0.
    EXPECT_EQ(progress.GetPos(), 10);
    // SetPos also returns the old position, and it limits 500 to the end of the range.
    EXPECT_EQ(progress.SetPos(500), 10);
    EXPECT_EQ(progress.GetPos(), 50);
    int low = 0;
    int high = 0;
    progress.GetRange(low, high);
    EXPECT_EQ(high, 50);

    // 25 of 50 fills the left half, so the pixel at a quarter of the width has the bar colour and
    // the one at three quarters does not. PBS_SMOOTH avoids gaps between blocks that a sample
    // could hit.
    progress.SetPos(25);
    progress.SetBarColor(RGB(0, 160, 0));
    const tidemark::testing::PixelGrid grid = Repainted(progress.GetSafeHwnd());
    ASSERT_GT(grid.width, 0);
    EXPECT_EQ(grid.at(grid.width / 4, grid.height / 2), RGB(0, 160, 0));
    EXPECT_NE(grid.at(grid.width * 3 / 4, grid.height / 2), RGB(0, 160, 0));
}

TEST_F(CommonControlsTest, DatePickerFormatsRangesAndEdits)
{
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 260, 34), &parent, 330));
    // Characters that are not field letters are shown as they stand; dddd gives the full weekday
    // name and ddd, used further down, the short one.
    picker.SetFormat("yyyy年MM月dd日 dddd");
    const CTime low(1978, 1, 1, 0, 0, 0);
    const CTime high(2038, 1, 1, 0, 0, 0);
    EXPECT_TRUE(picker.SetRange(&low, &high));
    EXPECT_TRUE(picker.SetTime(CTime(2024, 5, 17, 9, 30, 0)));
    EXPECT_EQ(TextOf(picker), "2024年05月17日 星期五");
    CTime back;
    ASSERT_EQ(picker.GetTime(back), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(back.GetYear(), 2024);
    EXPECT_EQ(back.GetDay(), 17);
    // The time of day is kept although this format does not show it.
    EXPECT_EQ(back.GetHour(), 9);

    // Outside the range a time is refused.
    EXPECT_FALSE(picker.SetTime(CTime(1977, 12, 31, 0, 0, 0)));
    EXPECT_FALSE(picker.SetTime(CTime(2038, 1, 2, 0, 0, 0)));
    // A refused time leaves the earlier one in place.
    EXPECT_EQ(TextOf(picker), "2024年05月17日 星期五");
    CTime from;
    CTime to;
    // Both flags come back because both limits were given.
    EXPECT_EQ(picker.GetRange(&from, &to), static_cast<DWORD>(GDTR_MIN | GDTR_MAX));
    EXPECT_EQ(from.GetYear(), 1978);
    EXPECT_EQ(to.GetYear(), 2038);

    // Past 2038.
    const CTime far(2100, 12, 31, 0, 0, 0);
    // The range has to grow first, since 2050 lies beyond the old upper limit and would be
    // refused.
    picker.SetRange(&low, &far);
    EXPECT_TRUE(picker.SetTime(CTime(2050, 3, 1, 0, 0, 0)));
    EXPECT_EQ(TextOf(picker), "2050年03月01日 星期二");
    picker.SetFormat("yyyy-MM-dd ddd");
    EXPECT_EQ(TextOf(picker), "2050-03-01 周二");
    // The quotes keep the letters of the word from being read as fields. Single d and M drop the
    // leading zero, and tt gives the half of the day, here the morning for 00:00.
    picker.SetFormat("'Date:' d/M/yy HH:mm tt");
    EXPECT_EQ(TextOf(picker), "Date: 1/3/50 00:00 上午");

    // The user's edits: the year field first, arrows step, Right moves on,
    // digits type; each change is announced.
    picker.SetFormat("yyyy年MM月dd日 dddd");
    picker.SetTime(CTime(2024, 5, 17, 0, 0, 0));
    std::vector<SYSTEMTIME> changes;
    // Installed after SetTime, so the list holds just what the keys below cause.
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code == DTN_DATETIMECHANGE)
            changes.push_back(reinterpret_cast<NMDATETIMECHANGE*>(header)->st);
        return 0;
    };
    picker.SetFocus();
    picker.SendMessage(WM_KEYDOWN, VK_UP, 1);
    // The weekday follows the new date: 17 May is a Friday in 2024 and a Saturday in 2025.
    EXPECT_EQ(TextOf(picker), "2025年05月17日 星期六");
    picker.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
    // The first digit takes effect at once as month 1, and the second turns it into 12. Both are
    // announced.
    picker.SendMessage(WM_CHAR, '1', 1);
    picker.SendMessage(WM_CHAR, '2', 1);
    EXPECT_EQ(TextOf(picker), "2025年12月17日 星期三");
    // After two digits the day is next.
    picker.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(TextOf(picker), "2025年12月16日 星期二");
    ASSERT_EQ(changes.size(), 4u);  // 2025, month 1, month 12, day 16
    EXPECT_EQ(changes.back().wDay, 16);
    // Days of the week count from Sunday as 0, so 2 is Tuesday.
    EXPECT_EQ(changes.back().wDayOfWeek, 2);

    // The calendar drops down; Enter takes the day moved to.
    picker.SendMessage(WM_KEYDOWN, VK_F4, 1);
    // The calendar exists just while it is dropped down; after Enter the same call gives null.
    ASSERT_NE(picker.GetMonthCalCtrl(), nullptr);
    SavePicture(picker.GetMonthCalCtrl()->GetSafeHwnd(), "datepicker_calendar.png");
    // The keys still go to the picker, which moves the day in the calendar: Right from 16 to 17,
    // Down by a week to 24.
    picker.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
    picker.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    picker.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(picker.GetMonthCalCtrl(), nullptr);
    EXPECT_EQ(TextOf(picker), "2025年12月24日 星期三");
    EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(DTN_DROPDOWN)), 1);
    EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(DTN_CLOSEUP)), 1);
    SavePicture(picker.GetSafeHwnd(), "datepicker.png");
}

TEST_F(CommonControlsTest, DatePickerWithoutADate)
{
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE | DTS_UPDOWN | DTS_TIMEFORMAT, CRect(10, 10, 200, 34), &parent, 331));
    // The third member is the day of the week, given as 0 here; 17 is the day, followed by
    // 14:05:09.
    SYSTEMTIME st{2024, 5, 0, 17, 14, 5, 9, 0};
    EXPECT_TRUE(picker.SetTime(&st));
    EXPECT_EQ(TextOf(picker), "14:05:09");
    // A null time means no date. The cast chooses among the pointer overloads, since a bare
    // nullptr would fit more than one.
    EXPECT_TRUE(picker.SetTime(static_cast<const CTime*>(nullptr)));
    SYSTEMTIME out{};
    EXPECT_EQ(picker.GetTime(&out), static_cast<DWORD>(GDT_NONE));
    picker.SendMessage(WM_KEYDOWN, VK_SPACE, 1);  // ticks the box
    EXPECT_EQ(picker.GetTime(&out), static_cast<DWORD>(GDT_VALID));
    // The hour set before the date was cleared comes back with the tick.
    EXPECT_EQ(out.wHour, 14);
    // The one notice is for the space key; the two SetTime calls made by the program send none.
    EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(DTN_DATETIMECHANGE)), 1);
}

TEST_F(CommonControlsTest, ToolTipShowsForTheToolUnderTheMouse)
{
    CWnd target;
    ASSERT_TRUE(target.Create("Static", "target", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 340));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    tip.SetDelayTime(TTDT_INITIAL, 10);
    // This tool is a whole window with fixed text. The next one is a rectangle of the parent with
    // id 7, whose text is asked for when it is needed.
    ASSERT_TRUE(tip.AddTool(&target, "目标窗口"));
    const CRect area(0, 0, 100, 50);
    ASSERT_TRUE(tip.AddTool(&parent, LPSTR_TEXTCALLBACK, &area, 7));
    EXPECT_EQ(tip.GetToolCount(), 2);
    CString text;
    tip.GetText(text, &target);
    EXPECT_EQ(std::string(text.GetString()), "目标窗口");

    std::vector<UINT> codes;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->hwndFrom != tip.GetSafeHwnd())
            return 0;
        codes.push_back(header->code);
        if (header->code == TTN_NEEDTEXTA) {
            // Writing into szText puts the text inside the notice itself, so no other string has
            // to outlive the handler.
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
            EXPECT_EQ(header->idFrom, 7u);
            std::snprintf(info->szText, sizeof info->szText, "%s", "区域提示");
        }
        return 0;
    };

    // RelayEvent takes hand-made messages, so the test does not depend on the real mouse. The
    // point in lParam is relative to the client area of hwnd.
    MSG move{};
    move.hwnd = target.GetSafeHwnd();
    move.message = WM_MOUSEMOVE;
    move.lParam = MAKELPARAM(5, 5);
    tip.RelayEvent(&move);
    // The initial delay must pass before the tip shows, so messages are pumped until then, for
    // three seconds at most.
    ASSERT_TRUE(PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, 3s));
    TOOLINFOA current{};
    current.cbSize = sizeof current;
    char buffer[80] = {};
    // The text is copied to wherever lpszText points, so a buffer must be in place before the
    // message is sent.
    current.lpszText = buffer;
    ASSERT_TRUE(tip.SendMessage(TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&current)));
    // A tool that is a whole window is identified by its handle, not by a small number.
    EXPECT_EQ(current.uId, reinterpret_cast<UINT_PTR>(target.GetSafeHwnd()));
    EXPECT_EQ(std::string(buffer), "目标窗口");
    // Fixed text needs no question, so TTN_SHOW is the sole notice.
    EXPECT_EQ(codes, std::vector<UINT>{TTN_SHOW});
    SavePicture(tip.GetSafeHwnd(), "tooltip.png");

    // A click hides it.
    MSG click = move;
    click.message = WM_LBUTTONDOWN;
    tip.RelayEvent(&click);
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_EQ(codes.back(), TTN_POP);

    // The rectangle tool asks its window for the text.
    codes.clear();
    move.hwnd = parent.GetSafeHwnd();
    move.lParam = MAKELPARAM(200, 20);  // outside the tool: nothing
    tip.RelayEvent(&move);
    // (50, 45) is inside the 100 by 50 rectangle, yet below the target window, which ends at y =
    // 40.
    move.lParam = MAKELPARAM(50, 45);
    tip.RelayEvent(&move);
    ASSERT_TRUE(PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, 3s));
    ASSERT_GE(codes.size(), 2u);
    // The text is requested before the tip appears.
    EXPECT_EQ(codes[0], TTN_NEEDTEXTA);
    EXPECT_EQ(codes[1], TTN_SHOW);
    tip.Pop();
    EXPECT_FALSE(tip.IsWindowVisible());
    // codes is declared after tip and so is destroyed before it. Destroying the window here keeps
    // late notices from reaching a handler whose captures are gone.
    tip.DestroyWindow();
}

TEST_F(CommonControlsTest, AnimationPlaysAFrameStrip)
{
    // Three 16x16 frames: red, green, blue.
    tidemark::testing::ScratchDC scratch(48, 16, RGB(255, 0, 0));
    // The strip starts out red all over, so just the second and third frames need filling.
    const RECT green{16, 0, 32, 16};
    const RECT blue{32, 0, 48, 16};
    HBRUSH g = ::CreateSolidBrush(RGB(0, 255, 0));
    HBRUSH b = ::CreateSolidBrush(RGB(0, 0, 255));
    ::FillRect(scratch.dc(), &green, g);
    ::FillRect(scratch.dc(), &blue, b);
    ::DeleteObject(g);
    ::DeleteObject(b);
    const testing_support::TempDir folder;
    const std::string path = folder.str() + "strip.png";
    ASSERT_TRUE(tidemark::testing::SavePng(scratch.dc(), path));

    CAnimateCtrl animate;
    ASSERT_TRUE(animate.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 100), &parent, 350));
    ASSERT_TRUE(animate.Open(path.c_str()));
    CRect rect;
    animate.GetClientRect(&rect);
    // Open is told nothing about the frame width; the 48 by 16 picture still yields frames 16
    // wide.
    EXPECT_EQ(rect.Width(), 16);  // sized to one frame
    EXPECT_EQ(Repainted(animate.GetSafeHwnd()).at(8, 8), RGB(255, 0, 0));
    animate.Seek(2);
    EXPECT_EQ(Repainted(animate.GetSafeHwnd()).at(8, 8), RGB(0, 0, 255));
    // Plays from frame 0 to the last one, which 0xFFFF stands for, a single time.
    ASSERT_TRUE(animate.Play(0, 0xFFFF, 1));
    // ACN_START has arrived by the time Play returns, while ACN_STOP needs the message loop to
    // run.
    EXPECT_EQ(parent.Count(WM_COMMAND, ACN_START), 1);
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(WM_COMMAND, ACN_STOP) == 1; }, 3s));
    // After playing, the control stays on the last frame.
    EXPECT_EQ(Repainted(animate.GetSafeHwnd()).at(8, 8), RGB(0, 0, 255));
}

TEST_F(CommonControlsTest, ExtendedComboKeepsImagesAndValues)
{
    CComboBoxEx combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 260, 200), &parent, 360));
    CRect rect;
    combo.GetWindowRect(&rect);
    // The 190 pixels of height passed to Create include the drop-down list, which is not part of
    // the closed control.
    EXPECT_LT(rect.Height(), 40);  // as high as the field
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1));
    combo.SetImageList(&images);
    EXPECT_EQ(combo.GetImageList()->GetSafeHandle(), images.GetSafeHandle());

    COMBOBOXEXITEMA item{};
    // The mask names the members that count; others would be ignored.
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM;
    item.iItem = 0;
    item.pszText = const_cast<LPSTR>("http://www.example.com/");
    item.iImage = 1;
    item.iSelectedImage = 0;
    item.iIndent = 1;
    item.lParam = 42;
    EXPECT_EQ(combo.InsertItem(&item), 0);
    // Index -1 appends. Members not set again, such as the image and indent, keep the first item's
    // values.
    item.iItem = -1;
    item.pszText = const_cast<LPSTR>("http://second/");
    item.lParam = 43;
    EXPECT_EQ(combo.InsertItem(&item), 1);
    EXPECT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetItemData(1), 43u);

    COMBOBOXEXITEMA back{};
    char text[64] = {};
    back.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_INDENT | CBEIF_LPARAM;
    back.iItem = 0;
    back.pszText = text;
    // Tells the control how much it may write into text.
    back.cchTextMax = sizeof text;
    ASSERT_TRUE(combo.GetItem(&back));
    EXPECT_EQ(std::string(text), "http://www.example.com/");
    EXPECT_EQ(back.iImage, 1);
    EXPECT_EQ(back.iIndent, 1);
    EXPECT_EQ(back.lParam, 42);

    // Drops what the setup caused, so the checks below see just the key press.
    parent.notices.clear();
    ASSERT_NE(combo.GetComboBoxCtrl(), nullptr);
    // The key goes to the inner combo box. Nothing was selected, so Down picks item 0.
    combo.GetComboBoxCtrl()->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_GE(parent.Count(WM_COMMAND, CBN_SELCHANGE), 1);
    // The change happens in the inner box, but the parent must see the outer control's id.
    for (const Notice& notice : parent.notices)
        EXPECT_EQ(notice.id, 360);
    EXPECT_EQ(TextOf(combo), "http://www.example.com/");
    ASSERT_NE(combo.GetEditCtrl(), nullptr);
    combo.SetWindowText("http://typed/");
    EXPECT_EQ(TextOf(*combo.GetEditCtrl()), "http://typed/");
    // DeleteItem returns how many items are left. The second item then moves to index 0 and brings
    // its value 43 along.
    EXPECT_EQ(combo.DeleteItem(0), 1);
    EXPECT_EQ(combo.GetItemData(0), 43u);
}

TEST_F(CommonControlsTest, MultiLineTabsWrapIntoRows)
{
    const char* names[] = {"分时走势", "技术分析", "个股资料", "财务数据", "板块监测", "资金流向",
                           "龙虎榜", "大宗交易", "融资融券", "机构评级", "公告新闻", "自选股"};
    auto make = [&](CTabCtrl& tabs, DWORD style) {
        // A failed ASSERT leaves just this lambda, not the test, and it compiles because the
        // lambda returns void.
        ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 290, 200), &parent, 1100));
        for (int i = 0; i < 12; ++i)
            tabs.InsertItem(i, names[i]);
    };
    CTabCtrl single;
    make(single, 0);
    EXPECT_EQ(single.GetRowCount(), 1) << "without TCS_MULTILINE one row that scrolls";
    single.DestroyWindow();

    CTabCtrl tabs;
    make(tabs, TCS_MULTILINE);
    const int rows = tabs.GetRowCount();
    ASSERT_GT(rows, 1);
    CRect client;
    tabs.GetClientRect(&client);
    // Every tab is on a row inside the control; full rows reach the right edge.
    std::vector<int> rowTops;
    int rightmost = 0;
    for (int i = 0; i < 12; ++i) {
        CRect rect;
        ASSERT_TRUE(tabs.GetItemRect(i, &rect));
        EXPECT_GE(rect.left, client.left);
        EXPECT_LE(rect.right, client.right) << "tab " << i << " is not cut off";
        if (std::find(rowTops.begin(), rowTops.end(), rect.top) == rowTops.end())
            rowTops.push_back(rect.top);
        rightmost = std::max<int>(rightmost, rect.right);
        TCHITTESTINFO hit{};
        hit.pt = rect.CenterPoint();
        // The centre of a tab must lead back to its own index, so drawing positions and hit
        // testing agree.
        EXPECT_EQ(tabs.HitTest(&hit), i);
    }
    EXPECT_EQ(static_cast<int>(rowTops.size()), rows);
    EXPECT_EQ(rightmost, client.right - 2) << "rows are stretched to the width";

    // The display area lies below every row.
    CRect display = client;
    // FALSE asks for the display area that belongs to a given window rectangle; TRUE would go the
    // other way.
    tabs.AdjustRect(FALSE, &display);
    CRect last;
    tabs.GetItemRect(11, &last);
    EXPECT_GE(display.top, *std::max_element(rowTops.begin(), rowTops.end()) + last.Height());

    // The selected tab's row moves next to the display area.
    CRect first;
    tabs.GetItemRect(0, &first);
    // The row with the largest top is the lowest, next to the display area.
    const int nearest = *std::max_element(rowTops.begin(), rowTops.end());
    EXPECT_EQ(first.top, nearest) << "tab 0, selected, sits in the row next to the area";
    tabs.SetCurSel(11);
    // A selection can move whole rows, so rectangles read earlier no longer hold and both are
    // fetched again.
    tabs.GetItemRect(11, &last);
    tabs.GetItemRect(0, &first);
    EXPECT_EQ(last.top, nearest) << "the last tab's row came down";
    EXPECT_NE(first.top, nearest);

    // What a person sees: the rows of tabs, each with its label, over the area.
    const std::string path = SavePicture(tabs.GetSafeHwnd(), "tabs_multiline.png");
    std::cout << "multi-line tabs: " << path << "\n";
    const tidemark::testing::PixelGrid picture = Repainted(tabs.GetSafeHwnd());
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (int i : {0, 5, 11}) {
        CRect rect;
        tabs.GetItemRect(i, &rect);
        // Counts the pixels that differ from the face colour. The loops stay 2 rows and 4 columns
        // inside the tab, so its border is not taken for a label.
        int ink = 0;
        for (int y = rect.top + 2; y < rect.bottom - 2; ++y)
            for (int x = rect.left + 4; x < rect.right - 4; ++x)
                ink += picture.at(x, y) != face ? 1 : 0;
        EXPECT_GT(ink, 20) << "tab " << i << "'s label";
    }
    EXPECT_EQ(picture.at(display.CenterPoint().x, display.CenterPoint().y), face) << "the display area";

    // Ragged rows keep the tabs' own widths.
    tabs.ModifyStyle(0, TCS_RAGGEDRIGHT);
    rightmost = 0;
    for (int i = 0; i < 12; ++i) {
        CRect rect;
        tabs.GetItemRect(i, &rect);
        rightmost = std::max<int>(rightmost, rect.right);
    }
    EXPECT_LT(rightmost, client.right - 2);
}

}  // namespace
