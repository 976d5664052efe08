// The chat log: lines as given or time-stamped, each in its own colour,
// the bound on its length, the focus left where it was, link clicks.

#include "controls/ChatRichEd.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/controls/UiTestSupport.h"

namespace {

using namespace controls_test;

// Tests the chat log as a real rich edit control in a parent window that reflects notifications
// back to it, which is how link clicks arrive. LinkRecorder replaces OpenLink, so a click is noted
// in a list and nothing is launched. The fixture also has a plain edit control, used to hold the
// focus while lines are added. Positions count characters as the control does, with a line break
// as one, whereas Text returns bytes with breaks as the window text gives them.
class LinkRecorder : public CChatRichEd {
public:
    std::vector<std::string> opened;

protected:
    void OpenLink(const CString& link) override { opened.emplace_back(link.GetString()); }
};

class ChatRichEdTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(320, 200));
        ASSERT_TRUE(log.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, CRect(5, 5, 305, 150),
                               &parent, 1309));
        ASSERT_TRUE(other.CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 5, 160, 100, 20, parent, nullptr));
    }
    void TearDown() override
    {
        // The children are destroyed before their parent, and the base fixture is torn down last,
        // the reverse of SetUp.
        log.DestroyWindow();
        other.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    std::string Text()
    {
        CString text;
        log.GetWindowText(text);
        return text.GetString();
    }
    COLORREF ColourAt(long position)
    {
        // A character's format can be read only through the selection, so this moves it; a test
        // that cares about the selection must set it afterwards.
        log.SetSel(position, position + 1);
        CHARFORMAT format{};
        // The control tells the versions of this structure apart by its size, so the field must be
        // filled before the message is sent.
        format.cbSize = sizeof format;
        log.SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return format.crTextColor;
    }

    ReflectingParent parent;
    LinkRecorder log;
    CWnd other;
};

TEST_F(ChatRichEdTest, LineFormatDefaults)
{
    const CHARFORMAT& format = log.GetLineFormat();
    EXPECT_EQ(format.cbSize, 60u);
    EXPECT_EQ(format.dwMask, 0xF800002Fu);
    EXPECT_EQ(format.yHeight, 200);
    EXPECT_EQ(format.bCharSet, 134);
    EXPECT_EQ(format.bPitchAndFamily, 0x31);
    EXPECT_STREQ(format.szFaceName, "宋体");
}

TEST_F(ChatRichEdTest, LinesAreAddedAsGivenOrTimeStampedInTheirColour)
{
    log.SetTimeStamp(false);
    log.AddLine("委托已发送\r\n", RGB(200, 0, 0));
    EXPECT_EQ(Text(), "委托已发送\r\n") << "exactly the caller's text";
    log.SetTimeStamp(true);
    log.AddLine("成交\r\n", RGB(0, 0, 200));
    const std::string text = Text();
    // The stamp must directly follow the first line's break and be separated from the text by one
    // space. The pattern checks its shape, not the time.
    EXPECT_TRUE(std::regex_search(text, std::regex("\n[0-2][0-9]:[0-5][0-9]:[0-5][0-9] 成交\r?\n$"))) << text;

    EXPECT_EQ(ColourAt(0), RGB(200, 0, 0));
    // The last three characters are the two of the text and one for the break, so this is the
    // first character of the second line's text.
    const long second = log.GetTextLengthEx(GTL_NUMCHARS) - 3;
    EXPECT_EQ(ColourAt(second), RGB(0, 0, 200)) << "the caller's colour, not the previous line's";
    SavePicture(parent, "chat.png");
}

TEST_F(ChatRichEdTest, LongLogLosesItsHeadOnlyPastTheBound)
{
    log.SetTimeStamp(false);
    // Lines of 100 characters (a break is one): one unbroken line that long
    // takes the layout minutes.
    std::string body;
    for (long i = 0; i < CChatRichEd::kTrimAbove / 100; ++i)
        body += std::string(99, 'x') + "\n";
    // Marks the head, so that a trim can be seen by this letter disappearing.
    body[0] = 'A';
    log.SetWindowText(body.c_str());
    // Guards the setup: the bound must be a multiple of 100 for the whole lines to reach it
    // exactly.
    ASSERT_EQ(log.GetTextLengthEx(GTL_NUMCHARS), CChatRichEd::kTrimAbove);
    log.AddLine("y", RGB(0, 0, 0));
    // The length is compared before the new line goes in. It was at the bound, not above it, so
    // the log may end up one character over.
    EXPECT_EQ(log.GetTextLengthEx(GTL_NUMCHARS), CChatRichEd::kTrimAbove + 1) << "exactly at the bound: kept";
    EXPECT_EQ(Text()[0], 'A');

    log.AddLine("z", RGB(0, 0, 0));
    // This time the length before adding was kTrimAbove + 1, so kTrimCount characters leave the
    // head and then "z" is appended.
    EXPECT_EQ(log.GetTextLengthEx(GTL_NUMCHARS), CChatRichEd::kTrimAbove + 2 - CChatRichEd::kTrimCount);
    const std::string after = Text();
    EXPECT_EQ(after.substr(after.size() - 2), "yz");
    EXPECT_EQ(after[0], 'x') << "the head went";
}

TEST_F(ChatRichEdTest, AddingKeepsTheFocusWhereItWas)
{
    // The focus sits in another control, as when the user is typing elsewhere; a new line must not
    // pull it into the log.
    other.SetFocus();
    log.AddLine("行情\r\n", RGB(0, 0, 0));
    EXPECT_EQ(::GetFocus(), other.m_hWnd);
}

TEST_F(ChatRichEdTest, LinkClickOpensTheLinkAndKeepsTheSelection)
{
    log.SetTimeStamp(false);
    log.AddLine("see http://example.test/x now", RGB(0, 0, 0));
    // Selects "see", so that the handler's own use of the selection to fetch the link text would
    // show if it were not restored.
    log.SetSel(0, 3);
    ENLINK link{};
    link.nmhdr.hwndFrom = log.m_hWnd;
    link.nmhdr.idFrom = 1309;
    link.nmhdr.code = EN_LINK;
    link.msg = WM_LBUTTONDOWN;
    // The link starts after the four characters of "see " and is 21 long, so it ends before
    // position 25.
    link.chrg = {4, 25};
    // A result of 1 tells the control that the message is dealt with, so the press does not go on
    // to move the caret or selection.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 1309, reinterpret_cast<LPARAM>(&link)), 1);
    EXPECT_EQ(log.opened, (std::vector<std::string>{"http://example.test/x"}));
    long start = -1;
    long end = -1;
    log.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    link.msg = WM_LBUTTONUP;
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 1309, reinterpret_cast<LPARAM>(&link)), 1) << "release swallowed";
    link.msg = WM_MOUSEMOVE;
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 1309, reinterpret_cast<LPARAM>(&link)), 0);
    // Neither the release nor the move opened the link again.
    EXPECT_EQ(log.opened.size(), 1u);

    log.Clear();
    EXPECT_EQ(Text(), "");
}

}  // namespace
