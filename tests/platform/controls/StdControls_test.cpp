/*
 * Exercises buttons, edits, list boxes and combo boxes as children of a recording frame window.
 * The fixture creates the frame first, each test adds its controls to it, sends them messages as a
 * user or scroll bar would, and then checks state, recorded notifications or painted pixels.
 * Scroll bars are looked up as child windows, and their thumb is compared with the position the
 * control itself reports. Line wrapping runs as a parameterized test over several edit styles.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListBox.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/Pictures.h"

using namespace controls_test;

namespace {

class StdControlsTest : public ControlsTest {
protected:
    CRecorderWnd parent;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(420, 300));
    }
    void TearDown() override
    {
        // Any message hook a test has set is removed before the frame is destroyed, so the
        // messages of destruction do not run it.
        parent.onMessage = nullptr;
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }

    // The scroll bar a control shows inside itself, if any.
    static HWND InnerScrollBar(HWND control)
    {
        // Looks at direct children only and skips hidden bars, so a null result means that no bar
        // is showing, not that none exists.
        for (HWND child = ::GetWindow(control, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char name[32] = {};
            ::GetClassNameA(child, name, sizeof name);
            if (std::string(name) == "ScrollBar" && ::IsWindowVisible(child))
                return child;
        }
        return nullptr;
    }

    static int ThumbPos(HWND bar)
    {
        SCROLLINFO info{};
        // The structure's size must be filled in before the message is sent; the receiver uses it
        // to recognise the layout.
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        ::SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
        return info.nPos;
    }
};

// Paints its whole rectangle red and counts the calls, so a test can tell being asked to draw from
// the colour reaching the window.
class CRedButton : public CButton {
public:
    int drawn = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++drawn;
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        ::FillRect(dis->hDC, &dis->rcItem, red);
        ::DeleteObject(red);
    }
};

TEST_F(StdControlsTest, OwnerDrawnButtonDrawsItselfThroughReflection)
{
    CRedButton button;
    ASSERT_TRUE(button.Create("红", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 90, 40), &parent, 400));
    // The repaint comes before the checks, because the counter and the centre pixel depend on a
    // WM_DRAWITEM having gone round through the parent.
    const tidemark::testing::PixelGrid grid = Repainted(button.GetSafeHwnd());
    EXPECT_GT(button.drawn, 0);
    ASSERT_GT(grid.width, 0);
    EXPECT_EQ(grid.at(grid.width / 2, grid.height / 2), RGB(255, 0, 0));
    // Press and release both fall inside the button, which together make one click; an owner-drawn
    // button still reports it to the parent.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
}

// A group box made before the controls it frames lies over them; a click
// inside it still lands on the control under the point, or on the parent.
TEST_F(StdControlsTest, AGroupBoxLetsTheMouseThroughToWhatItFrames)
{
    CButton group;
    CEdit edit;
    ASSERT_TRUE(group.Create("买卖计算", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 10, 300, 150), &parent, 401));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(40, 40, 140, 60), &parent, 402));
    // WindowFromPoint takes screen coordinates, so the point is converted from those of the
    // parent, in which the controls were placed.
    const auto at = [&](int x, int y) {
        POINT p{x, y};
        parent.ClientToScreen(&p);
        return ::WindowFromPoint(p);
    };
    EXPECT_EQ(at(90, 50), edit.GetSafeHwnd()) << "over the edit";
    // The point is within the box (10 to 300 by 10 to 150) but below the edit, which ends at y =
    // 60, so the search falls through to the parent.
    EXPECT_EQ(at(200, 100), parent.GetSafeHwnd()) << "inside the box, over no control";
}

TEST_F(StdControlsTest, EditStylesAndLimit)
{
    CEdit number;
    ASSERT_TRUE(number.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(10, 10, 110, 30), &parent, 410));
    // The characters go in one by one as WM_CHAR, since ES_NUMBER filters typing; the letter is
    // dropped and the digits around it stay.
    for (char c : std::string("12a3"))
        number.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    CString text;
    number.GetWindowText(text);
    EXPECT_EQ(std::string(text.GetString()), "123");

    CEdit upper;
    ASSERT_TRUE(upper.Create(WS_CHILD | WS_VISIBLE | ES_UPPERCASE, CRect(10, 40, 110, 60), &parent, 411));
    upper.LimitText(4);
    parent.notices.clear();
    for (char c : std::string("sz000"))
        upper.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    upper.GetWindowText(text);
    EXPECT_EQ(std::string(text.GetString()), "SZ00");
    // With a limit of 4 the first four characters each cause a change. The fifth is refused and
    // gives EN_MAXTEXT instead, which is why the text ends after "SZ00".
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 4);
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_MAXTEXT), 1);

    CEdit password;
    ASSERT_TRUE(password.Create(WS_CHILD | WS_VISIBLE | ES_PASSWORD, CRect(10, 70, 110, 90), &parent, 412));
    password.SetWindowText("secret");
    EXPECT_EQ(password.GetPasswordChar(), '*');
    // The mask concerns only what is drawn; reading the text returns the real characters.
    password.GetWindowText(text);
    EXPECT_EQ(std::string(text.GetString()), "secret");
}

TEST_F(StdControlsTest, ListBoxShowsAScrollBarWhenItemsDoNotFit)
{
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, CRect(10, 10, 150, 110), &parent, 420));
    EXPECT_FALSE(list.GetStyle() & WS_VSCROLL) << "the frame's own bar is replaced";
    list.AddString("600000");
    // A single item fits, so no bar may show yet. The loop below brings the list to 50 items,
    // numbered 600000 to 600049.
    EXPECT_EQ(InnerScrollBar(list.GetSafeHwnd()), nullptr);
    for (int i = 1; i < 50; ++i)
        list.AddString(std::to_string(600000 + i).c_str());
    HWND bar = InnerScrollBar(list.GetSafeHwnd());
    ASSERT_NE(bar, nullptr);
    CRect item;
    list.GetItemRect(0, &item);
    CRect barRect;
    ::GetWindowRect(bar, &barRect);
    // Item rectangles are in the list's client coordinates while the bar's was read in screen
    // coordinates, so it is converted before the two are compared.
    list.ScreenToClient(&barRect);
    EXPECT_LE(item.right, barRect.left) << "the items leave room for the bar";

    // The bar scrolls the list; the keys move the thumb.
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_GT(list.GetTopIndex(), 0);
    // The thumb position equals the index of the top item, so list and bar can be compared
    // directly after scrolling by either route.
    EXPECT_EQ(ThumbPos(bar), list.GetTopIndex());
    list.SendMessage(WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(list.GetCurSel(), 49);
    EXPECT_EQ(ThumbPos(bar), list.GetTopIndex());
    // The last item, 49, is in view at the bottom; a top index above 40 means that at most nine
    // rows are showing.
    EXPECT_GT(list.GetTopIndex(), 40);
}

TEST_F(StdControlsTest, DroppedListScrollsWithItsBarAndStaysOpen)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(10, 10, 160, 120), &parent, 430));
    EXPECT_FALSE(combo.GetStyle() & WS_VSCROLL);
    for (int i = 0; i < 40; ++i)
        combo.AddString(("第" + std::to_string(i) + "项").c_str());
    combo.ShowDropDown(TRUE);
    ASSERT_TRUE(combo.GetDroppedState());
    HWND drop = nullptr;
    ::EnumWindows(
        [](HWND w, LPARAM out) -> BOOL {
            char name[32] = {};
            ::GetClassNameA(w, name, sizeof name);
            if (std::string(name) == "ComboLBox" && ::IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                // Returning FALSE ends the enumeration at the first visible match. The dropped
                // list is a top-level window, so it is looked for here and not among the combo's
                // children.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&drop));
    ASSERT_NE(drop, nullptr);
    HWND bar = InnerScrollBar(drop);
    ASSERT_NE(bar, nullptr);
    // A click on the bar's down arrow (the list has the mouse and passes it on).
    CRect barRect;
    ::GetWindowRect(bar, &barRect);
    // Three pixels above the bottom of the bar and halfway across lies on the down arrow. The
    // point is in screen coordinates and is then converted for the list, which receives the press.
    POINT arrow{barRect.left + barRect.Width() / 2, barRect.bottom - 3};
    ::ScreenToClient(drop, &arrow);
    ::SendMessageA(drop, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(arrow.x, arrow.y));
    // The release goes straight to the bar, so the same spot is given in the bar's own
    // coordinates.
    POINT inBar{barRect.Width() / 2, barRect.Height() - 3};
    ::SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(inBar.x, inBar.y));
    EXPECT_TRUE(combo.GetDroppedState()) << "scrolling keeps the list down";
    // The list must still hold the mouse after the bar was used, otherwise it would not see the
    // next click outside itself.
    EXPECT_EQ(::GetCapture(), drop);
    EXPECT_EQ(combo.GetTopIndex(), 1);
    EXPECT_EQ(ThumbPos(bar), 1);
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
}

TEST_F(StdControlsTest, MultiLineEditScrollsWithItsBar)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                            CRect(10, 10, 210, 110), &parent, 440));
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "第" + std::to_string(i) + "行\r\n";
    edit.SetWindowText(text.c_str());
    HWND bar = InnerScrollBar(edit.GetSafeHwnd());
    ASSERT_NE(bar, nullptr);
    edit.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(edit.GetFirstVisibleLine(), 10);
    edit.SetSel(0, 0);  // the caret at the top brings the first line back
    EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
    EXPECT_EQ(ThumbPos(bar), 0);
    SavePicture(edit.GetSafeHwnd(), "edit_scroll.png");
}

// One edit style to try: the bits added to a plain multi-line edit, and whether its lines should
// then wrap. The name becomes part of the test's name.
struct WrapCase {
    const char* name;
    DWORD style;
    bool wraps;
};

// Adds a parameter to the ordinary fixture, so each style gets a new frame window and GetParam()
// returns its case.
class EditWrapTest : public StdControlsTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(EditWrapTest, AMultiLineEditWrapsAtTheEdgeUnlessItScrollsSideways)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | GetParam().style, CRect(10, 10, 170, 150), &parent, 441));
    const std::string words = "The quick brown fox jumps over the lazy dog again and again";
    const std::string chinese = "上海证券交易所和深圳证券交易所的股票行情每三秒刷新一次";
    edit.SetWindowText((words + "\r\n" + chinese).c_str());
    const int lines = edit.GetLineCount();
    if (!GetParam().wraps) {
        // The text holds one line break, so an edit that scrolls sideways shows exactly two lines.
        // The checks below are about wrapped lines and are skipped.
        EXPECT_EQ(lines, 2) << "one line per paragraph";
        return;
    }
    ASSERT_GT(lines, 4) << "both paragraphs wrap";
    CRect client;
    edit.GetClientRect(&client);
    // The lines put together give the text back; each fits; the English
    // lines end after a blank, the wrapped Chinese ones anywhere.
    std::string joined;
    // True while the loop is in the English paragraph; the first paragraph end turns it off,
    // because the rule about blanks does not hold for Chinese text.
    bool inWords = true;
    for (int line = 0; line < lines; ++line) {
        // LineLength expects a character index and not a line number, so the index of the line's
        // first character is looked up first and passed on.
        const int start = edit.LineIndex(line);
        const int length = edit.LineLength(start);
        char buffer[256] = {};
        // EM_GETLINE does not add a terminating zero, so the string is built from the count
        // returned.
        const int got = edit.GetLine(line, buffer, sizeof buffer - 1);
        const std::string text(buffer, static_cast<size_t>(got));
        EXPECT_EQ(edit.LineFromChar(start), line);
        if (length > 0) {
            // An empty line has no last character to ask about, hence the check on the length
            // before this.
            const CPoint last = edit.PosFromChar(static_cast<UINT>(start + length - 1));
            EXPECT_LT(last.x, client.right) << "line " << line << " \"" << text << "\" fits";
        }
        // A wrapped line is followed directly by the next one, at start + length. A paragraph's
        // line break is not part of the length, so the next line begins later: the English text is
        // 59 characters long, and the line after it starts beyond 59.
        const bool endsParagraph = line + 1 < lines && edit.LineIndex(line + 1) > start + length;
        // The last line of the paragraph is exempt, as it ends with the final word and has no
        // blank after it.
        if (inWords && !endsParagraph && line + 1 < lines) {
            EXPECT_EQ(text.back(), ' ') << "a word is never cut: \"" << text << "\"";
        }
        joined += text;
        if (endsParagraph) {
            // GetLine leaves the break out, so it is put back as a single "\n", matching the
            // string compared after the loop.
            joined += "\n";
            inWords = false;
        }
    }
    EXPECT_EQ(joined, words + "\n" + chinese) << "no character lost or doubled";

    // The keys follow the lines shown: Down goes to the wrapped line below.
    edit.SetFocus();
    edit.SetSel(2, 2);
    edit.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(edit.LineFromChar(start), 1);

    // A word wider than the edit is cut at the edge.
    edit.SetWindowText("600000600036000001000002000063000069000100");
    EXPECT_GT(edit.GetLineCount(), 1);

    // What a person sees: text on the second line, none past the right margin.
    edit.SetWindowText(words.c_str());
    const tidemark::testing::PixelGrid picture = Repainted(edit.GetSafeHwnd());
    const std::string path = SavePicture(edit.GetSafeHwnd(), "edit_wrapped.png");
    std::cout << "wrapped edit: " << path << "\n";
    // The area examined starts at the first character of the second line and is 40 by 12 pixels.
    // Of these 480 pixels more than 20 must differ from the window colour.
    const CPoint second = edit.PosFromChar(static_cast<UINT>(edit.LineIndex(1)));
    int ink = 0;
    for (int x = second.x; x < second.x + 40; ++x)
        for (int y = second.y; y < second.y + 12; ++y)
            ink += picture.at(x, y) != ::GetSysColor(COLOR_WINDOW) ? 1 : 0;
    EXPECT_GT(ink, 20) << "the second line is drawn";
}

// A vertical bar leaves wrapping on, while either horizontal style turns it off. The function at
// the end names each test after its case, so a failure shows the style and not just an index.
INSTANTIATE_TEST_SUITE_P(Styles, EditWrapTest,
                         ::testing::Values(WrapCase{"Plain", 0, true}, WrapCase{"WithVerticalBar", WS_VSCROLL, true},
                                           WrapCase{"AutoHScroll", ES_AUTOHSCROLL, false},
                                           WrapCase{"HorizontalBar", WS_HSCROLL, false}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

}  // namespace
