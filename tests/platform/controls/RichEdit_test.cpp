/*
 * Drives a rich edit control inside a recording parent window and checks its text, formatting,
 * notifications and pixels. Before each test the fixture creates the parent, installs a
 * notification handler and then creates the control, because the control needs a living parent to
 * report to. Requests to change protected text reach that handler, which stores them and answers
 * according to a flag the test can switch. Positions in the tests count characters, so a Chinese
 * character is one position and a line break is one as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/RichEditCtrl.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/Pictures.h"

using namespace controls_test;

namespace {

constexpr int kRichId = 700;

// Plain copy of the fields of an EN_PROTECTED notification. The structure behind the header
// belongs to the sender and is good only during the call, so the handler copies what the tests
// read later.
struct ProtectedNotice {
    UINT msg;
    WPARAM wParam;
    LONG cpMin;
    LONG cpMax;
};

class RichEditTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    CRichEditCtrl rich;
    std::vector<ProtectedNotice> protectedNotices;
    // The answer to the next protected-text request. True, the starting value, refuses the change;
    // a test that wants it to go through clears the flag before acting.
    bool refuse = true;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(420, 240));
        parent.onNotify = [this](NMHDR* header) -> LRESULT {
            if (header->code != EN_PROTECTED)
                return 0;
            const auto* nm = reinterpret_cast<ENPROTECTED*>(header);
            protectedNotices.push_back({nm->msg, nm->wParam, nm->chrg.cpMin, nm->chrg.cpMax});
            // A nonzero result from EN_PROTECTED makes the control drop the change, zero lets it
            // proceed. The request is recorded either way, so tests can count allowed changes too.
            return refuse ? 1 : 0;
        };
        ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                                CRect(0, 0, 400, 220), &parent, kRichId));
        rich.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)));
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is taken off before the windows go down;
        // notifications sent during destruction then no longer reach it.
        parent.onNotify = nullptr;
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }

    // Appends text in a colour the way report controls do: caret to the
    // end, the selection's format without automatic colour, then ReplaceSel.
    void Append(const char* text, COLORREF color)
    {
        rich.SetSel(-1, -1);
        CHARFORMAT cf{};
        rich.GetSelectionCharFormat(cf);
        cf.dwMask |= CFM_COLOR;
        // While CFE_AUTOCOLOR is set the control uses the system text colour and ignores
        // crTextColor, so the effect has to be cleared along with setting the colour.
        cf.dwEffects &= ~CFE_AUTOCOLOR;
        cf.crTextColor = color;
        rich.SetSelectionCharFormat(cf);
        // The new text takes the format just given to the empty selection at the end, which is why
        // the format is set before the insertion. Without the second argument the insertion cannot
        // be undone.
        rich.ReplaceSel(text);
    }

    // Reads the whole content back with line breaks as "\r\n". String offsets here are bytes and
    // differ from the character positions that SetSel takes.
    std::string Text()
    {
        CString text;
        rich.GetWindowText(text);
        return text.GetString();
    }

    // Marks characters a up to but not including b as protected and leaves them selected, so
    // callers set their own selection afterwards. The mask names protection alone, so other
    // formatting stays. A failed assertion here returns from this helper, not from the calling
    // test.
    void Protect(long a, long b)
    {
        rich.SetSel(a, b);
        CHARFORMAT cf{};
        cf.dwMask = CFM_PROTECTED;
        cf.dwEffects = CFE_PROTECTED;
        ASSERT_TRUE(rich.SetSelectionCharFormat(cf));
    }

    // "代码:" protected, then "600000" free: positions 0-3 and 3-9.
    void LabelAndValue()
    {
        rich.SetWindowText("代码:600000");
        Protect(0, 3);
        // Notifications are switched on after the text and its protection are in place, and both
        // records are then emptied, so tests count from zero. ENM_CHANGE is needed as well, since
        // a rich edit sends EN_CHANGE only when asked to.
        rich.SetEventMask(ENM_PROTECTED | ENM_CHANGE);
        protectedNotices.clear();
        parent.notices.clear();
    }
};

TEST_F(RichEditTest, ColoursAndBoldPerRange)
{
    Append("红色", RGB(255, 0, 0));
    Append("蓝色\r\n", RGB(0, 0, 255));
    Append("黑", RGB(0, 0, 0));
    EXPECT_EQ(Text(), "红色蓝色\r\n黑");
    EXPECT_EQ(rich.GetTextLengthEx(GTL_NUMCHARS), 6);  // the line break is one character
    // This length is compared with the byte size of the string, unlike the character count above,
    // and only as a lower bound.
    EXPECT_GE(rich.GetTextLength(), static_cast<long>(std::string("红色蓝色\r\n黑").size()));
    EXPECT_EQ(rich.GetLineCount(), 2);
    EXPECT_EQ(rich.LineFromChar(5), 1);
    // Two red characters, two blue ones and one line break fill positions 0 to 4, so the second
    // line starts at 5.
    EXPECT_EQ(rich.LineIndex(1), 5);

    CHARFORMAT cf{};
    rich.SetSel(0, 2);
    rich.GetSelectionCharFormat(cf);
    // On return the mask tells which attributes are the same across the whole selection; a value
    // such as crTextColor means something only when its bit is set.
    EXPECT_TRUE(cf.dwMask & CFM_COLOR);
    EXPECT_EQ(cf.crTextColor, RGB(255, 0, 0));
    EXPECT_FALSE(cf.dwEffects & CFE_AUTOCOLOR);
    rich.SetSel(2, 4);
    rich.GetSelectionCharFormat(cf);
    EXPECT_EQ(cf.crTextColor, RGB(0, 0, 255));
    // A selection over both colours reports no single colour.
    rich.SetSel(1, 3);
    rich.GetSelectionCharFormat(cf);
    EXPECT_FALSE(cf.dwMask & CFM_COLOR);

    // Bold on one character; the mixed range has no single weight.
    rich.SetSel(2, 3);
    CHARFORMAT bold{};
    // Only weight and character set are named in the mask, so the zero colour in this structure is
    // not applied.
    bold.dwMask = CFM_BOLD | CFM_CHARSET;
    bold.dwEffects = CFE_BOLD;
    bold.bCharSet = GB2312_CHARSET;
    EXPECT_TRUE(rich.SetSelectionCharFormat(bold));
    rich.GetSelectionCharFormat(cf);
    EXPECT_TRUE(cf.dwMask & CFM_BOLD);
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
    EXPECT_EQ(cf.bCharSet, GB2312_CHARSET);
    EXPECT_EQ(cf.crTextColor, RGB(0, 0, 255));  // the colour stayed
    rich.SetSel(2, 4);
    rich.GetSelectionCharFormat(cf);
    EXPECT_FALSE(cf.dwMask & CFM_BOLD);

    // The colours reach the screen.
    rich.SetSel(0, 0);
    // The selection was collapsed first, so no highlight covers the coloured characters when the
    // pixels are taken.
    const tidemark::testing::PixelGrid grid = Repainted(rich.GetSafeHwnd());
    ASSERT_GT(grid.width, 0);
    int red = 0;
    int blue = 0;
    for (COLORREF pixel : grid.pixels) {
        // Each comparison adds 0 or 1. The limits are loose so that blended glyph edges close to
        // the pure colour count too.
        red += GetRValue(pixel) > 150 && GetGValue(pixel) < 100 && GetBValue(pixel) < 100;
        blue += GetBValue(pixel) > 150 && GetRValue(pixel) < 100 && GetGValue(pixel) < 100;
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 10);
    SavePicture(rich.GetSafeHwnd(), "richedit_colours.png");
}

TEST_F(RichEditTest, TypingIntoProtectedTextAsksFirstAndRefusalKeepsText)
{
    LabelAndValue();
    rich.SetSel(1, 1);
    rich.SendMessage(WM_CHAR, 'x', 1);
    ASSERT_EQ(protectedNotices.size(), 1u);
    EXPECT_EQ(protectedNotices[0].msg, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(protectedNotices[0].wParam, static_cast<WPARAM>('x'));
    // The caret sits between the two characters of the label with nothing selected, so the
    // reported range is empty: 1 to 1.
    EXPECT_EQ(protectedNotices[0].cpMin, 1);
    EXPECT_EQ(protectedNotices[0].cpMax, 1);
    EXPECT_EQ(Text(), "代码:600000");
    // A refused change sends no EN_CHANGE, so the parent never hears of an edit that did not
    // happen.
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 0);

    // Typing in the free part does not ask.
    rich.SetSel(9, 9);
    rich.SendMessage(WM_CHAR, '1', 1);
    EXPECT_EQ(protectedNotices.size(), 1u);
    EXPECT_EQ(Text(), "代码:6000001");
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 1);

    // An allowed change goes through.
    refuse = false;
    // Position 0 lies in front of the first protected character, yet typing there still asks,
    // which raises the count to two.
    rich.SetSel(0, 0);
    rich.SendMessage(WM_CHAR, '#', 1);
    EXPECT_EQ(protectedNotices.size(), 2u);
    EXPECT_EQ(Text(), "#代码:6000001");
}

TEST_F(RichEditTest, EveryKindOfChangeOverProtectedTextIsAnnounced)
{
    LabelAndValue();
    // Backspace just after the label deletes a protected character.
    rich.SetSel(3, 3);
    // The selection is empty at 3, but the range reported is the character about to go, 2 to 3.
    // Since each request in this test is refused, the text and its positions stay the same for the
    // next step.
    rich.SendMessage(WM_KEYDOWN, VK_BACK, 1);
    // Delete inside the label.
    rich.SetSel(0, 0);
    rich.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    // Replacing a selection that overlaps it.
    rich.SetSel(2, 5);
    // Only position 2 of this selection is protected, yet the notice carries the full range 2 to
    // 5.
    rich.ReplaceSel("=", TRUE);
    // Cutting and pasting over it.
    rich.SetSel(0, 4);
    rich.Cut();
    rich.Paste();
    // Colouring it.
    CHARFORMAT cf{};
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = RGB(0, 128, 0);
    // A refused format change shows up as a false result, so the caller can tell without looking
    // at the notice.
    EXPECT_FALSE(rich.SetSelectionCharFormat(cf));

    // Each notice names the message that caused it: key presses give WM_KEYDOWN, calls from code
    // give the edit message. The size is asserted first because the loop indexes both lists.
    const std::vector<UINT> expected = {WM_KEYDOWN, WM_KEYDOWN, EM_REPLACESEL, WM_CUT, WM_PASTE, EM_SETCHARFORMAT};
    ASSERT_EQ(protectedNotices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(protectedNotices[i].msg, expected[i]) << i;
    EXPECT_EQ(protectedNotices[0].wParam, static_cast<WPARAM>(VK_BACK));
    EXPECT_EQ(protectedNotices[0].cpMin, 2);
    EXPECT_EQ(protectedNotices[0].cpMax, 3);
    EXPECT_EQ(protectedNotices[2].cpMin, 2);
    EXPECT_EQ(protectedNotices[2].cpMax, 5);
    EXPECT_EQ(Text(), "代码:600000");
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 0);

    // Lifting the protection itself needs no permission.
    rich.SetSel(0, 3);
    CHARFORMAT lift{};
    lift.dwMask = CFM_PROTECTED;
    // The protection bit is in the mask but not in the effects, which clears it. The same three
    // characters can then be replaced without a new notice.
    EXPECT_TRUE(rich.SetSelectionCharFormat(lift));
    EXPECT_EQ(protectedNotices.size(), expected.size());
    rich.ReplaceSel("编号:");
    EXPECT_EQ(Text(), "编号:600000");
    EXPECT_EQ(protectedNotices.size(), expected.size());
}

// The handler would refuse here, since the flag keeps its starting value, but without
// ENM_PROTECTED it is not asked and the character goes in.
TEST_F(RichEditTest, ProtectionWithoutTheEventMaskIsNotEnforced)
{
    rich.SetWindowText("代码:600000");
    Protect(0, 3);
    rich.SetSel(0, 0);
    rich.SendMessage(WM_CHAR, 'x', 1);
    EXPECT_TRUE(protectedNotices.empty());
    EXPECT_EQ(Text(), "x代码:600000");
}

// Positions in the sample text: the first match is at 0, the second at 6, "Buy" at 9, "buy" at 13,
// and the text ends at 16. A cpMax of -1 means up to the end.
TEST_F(RichEditTest, FindAndReplace)
{
    rich.SetWindowText("买入 卖出 买入 Buy buy");
    FINDTEXTEX find{};
    find.chrg = {0, -1};
    find.lpstrText = "买入";
    EXPECT_EQ(rich.FindText(FR_DOWN, &find), 0);
    EXPECT_EQ(find.chrgText.cpMin, 0);
    EXPECT_EQ(find.chrgText.cpMax, 2);
    find.chrg = {1, -1};
    EXPECT_EQ(rich.FindText(FR_DOWN, &find), 6);
    find.chrg = {7, -1};
    EXPECT_EQ(rich.FindText(FR_DOWN, &find), -1);
    // Backwards from the end.
    find.chrg = {static_cast<LONG>(rich.GetTextLengthEx(GTL_NUMCHARS)), 0};
    // Without FR_DOWN the search runs from cpMin back towards cpMax, here from 16 to 0, so it
    // meets the match at 6 before the one at 0.
    EXPECT_EQ(rich.FindText(0, &find), 6);

    find.lpstrText = "buy";
    find.chrg = {0, -1};
    EXPECT_EQ(rich.FindText(FR_DOWN, &find), 9);
    EXPECT_EQ(rich.FindText(FR_DOWN | FR_MATCHCASE, &find), 13);

    // Replace every "买入" with "卖空".
    find.lpstrText = "买入";
    find.chrg = {0, -1};
    int replaced = 0;
    while (rich.FindText(FR_DOWN, &find) >= 0) {
        rich.SetSel(find.chrgText);
        rich.ReplaceSel("卖空", TRUE);
        // Continue behind the two characters just inserted, so the replacement is not searched
        // again. The starts are 0, 2 and 8; the last finds nothing and ends the loop.
        find.chrg.cpMin = find.chrgText.cpMin + 2;
        ++replaced;
    }
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(Text(), "卖空 卖出 卖空 Buy buy");

    CString range;
    EXPECT_EQ(rich.GetTextRange(3, 5, range), 2);
    EXPECT_EQ(std::string(range.GetString()), "卖出");
    rich.SetSel(6, 8);
    EXPECT_EQ(std::string(rich.GetSelText().GetString()), "卖空");
}

TEST_F(RichEditTest, UndoableAndPlainReplace)
{
    rich.SetWindowText("甲乙丙");
    EXPECT_FALSE(rich.CanUndo());
    rich.SetSel(1, 2);
    rich.ReplaceSel("一", TRUE);
    EXPECT_EQ(Text(), "甲一丙");
    EXPECT_TRUE(rich.CanUndo());
    EXPECT_TRUE(rich.Undo());
    EXPECT_EQ(Text(), "甲乙丙");
    EXPECT_TRUE(rich.CanRedo());
    EXPECT_TRUE(rich.Redo());
    EXPECT_EQ(Text(), "甲一丙");

    // A plain replace cannot be undone, and nothing before it can be either.
    rich.SetSel(0, 1);
    rich.ReplaceSel("二");
    EXPECT_EQ(Text(), "二一丙");
    EXPECT_FALSE(rich.CanUndo());
    // With nothing to undo the call reports false and leaves the text alone.
    EXPECT_FALSE(rich.Undo());
    EXPECT_EQ(Text(), "二一丙");

    // Typed characters undo as one step.
    rich.SetSel(-1, -1);
    for (char c : std::string("abc"))
        rich.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(Text(), "二一丙abc");
    // One undo removes all three letters and stops at the text the plain replace left.
    EXPECT_TRUE(rich.Undo());
    EXPECT_EQ(Text(), "二一丙");
}

TEST_F(RichEditTest, TabStopsPlaceTheTextAfterATab)
{
    rich.SetWindowText("A\tB\tC");
    rich.SetSel(0, -1);
    PARAFORMAT pf{};
    pf.dwMask = PFM_TABSTOPS;
    pf.cTabCount = 2;
    pf.rgxTabs[0] = 1440;  // one inch: 96 pixels
    pf.rgxTabs[1] = 2880;
    EXPECT_TRUE(rich.SetParaFormat(pf));

    PARAFORMAT back{};
    rich.GetParaFormat(back);
    ASSERT_EQ(back.cTabCount, 2);
    EXPECT_EQ(back.rgxTabs[0], 1440);
    EXPECT_EQ(back.rgxTabs[1], 2880);

    // Each tab is a character of its own, so A, B and C stand at 0, 2 and 4.
    const CPoint a = rich.GetCharPos(0);
    const CPoint b = rich.GetCharPos(2);
    const CPoint c = rich.GetCharPos(4);
    // Distances are taken from A, which cancels the control's left margin; 2880 twips are two
    // inches, or 192 pixels. Three pixels of slack allow for rounding and glyph placement.
    EXPECT_NEAR(b.x - a.x, 96, 3);
    EXPECT_NEAR(c.x - a.x, 192, 3);
    EXPECT_EQ(b.y, a.y);
}

TEST_F(RichEditTest, SelectionChangeAndStreams)
{
    rich.SetEventMask(ENM_SELCHANGE);
    rich.SetWindowText("第一行\r\n第二行");
    parent.notices.clear();
    rich.SetSel(0, 3);
    rich.SetSel(0, 3);
    // The second SetSel chooses the range already selected, so it sends no further notice.
    EXPECT_EQ(parent.Count(WM_NOTIFY, EN_SELCHANGE), 1);

    struct Sink {
        std::string data;
        // The cookie carries the address of the object to fill. The control may call this several
        // times, so each block is appended; returning 0 means no error.
        static DWORD Write(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* written)
        {
            reinterpret_cast<Sink*>(cookie)->data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(cb));
            *written = cb;
            return 0;
        }
    } sink;
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(&sink), 0, &Sink::Write};
    rich.StreamOut(SF_TEXT, out);
    EXPECT_EQ(sink.data, "第一行\r\n第二行");

    struct Source {
        std::string data;
        size_t at = 0;
        static DWORD Read(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* got)
        {
            auto* self = reinterpret_cast<Source*>(cookie);
            // Hand out no more than is left. At the end this gives 0 bytes, which tells the
            // control the stream is finished; at never passes the size, so the subtraction cannot
            // wrap.
            const size_t n = std::min(static_cast<size_t>(cb), self->data.size() - self->at);
            std::copy_n(self->data.data() + self->at, n, buffer);
            self->at += n;
            *got = static_cast<LONG>(n);
            return 0;
        }
    } source{"{\\rtf1\\ansi{\\fonttbl{\\f0 SimSun;}}\\f0 \\'b9\\'c9 stock\\par next}", 0};
    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&source), 0, &Source::Read};
    // Without SFF_SELECTION the stream replaces the whole content. The \par in the source makes
    // the second of the two lines.
    rich.StreamIn(SF_RTF, in);
    EXPECT_EQ(rich.GetLineCount(), 2);
    CString line;
    rich.GetLine(1, line);
    // Only the first four characters are compared, so anything that follows the word on its line
    // does not matter.
    EXPECT_EQ(std::string(line.GetString()).substr(0, 4), "next");
}

}  // namespace

namespace {

TEST_F(RichEditTest, ReadOnlyStopsTypingButNotTheProgramsReplacement)
{
    rich.SetReadOnly(TRUE);
    rich.SetFocus();
    tidemark::testing::TypeText(rich, "typed");
    // The typed keys have to be handled before the text is read; otherwise an empty control would
    // prove nothing.
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    CString text;
    rich.GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "");
    rich.SetSel(0, 0);
    // Read-only blocks input from the user, while EM_REPLACESEL from code still changes the text,
    // as a log window needs.
    rich.ReplaceSel("日志");
    rich.GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "日志");
}

}  // namespace
