/*
 * Exercises a rich-edit view that sits in a plain popup window: typing and edit commands, find and
 * replace, page-by-page drawing, and whole print jobs to PDF. The fixture creates the host and the
 * view and turns on the control's change notices. Drawing is checked by reading pixels back from a
 * scratch DC, with the character index returned for one page used as the start of the next. Print
 * jobs are checked by counting the page objects in the file they write.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace frame_test;
using tidemark::testing::PixelGrid;
using tidemark::testing::ScratchDC;

namespace {

// A rich-edit view as the formula editor derives it: it hears its own
// changes through reflection.
class CSourceView : public CRichEditView {
public:
    // Counts the EN_CHANGE notices that came back to the view; it goes up only if the control's
    // event mask includes ENM_CHANGE.
    int changes = 0;

protected:
    afx_msg void OnChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSourceView, CRichEditView)
    ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

// Many numbered lines of text.
std::string Lines(int count)
{
    // Each line ends in CR LF, the last one too; Lines(1) gives "第1行 MA(CLOSE,1)" and a line
    // break.
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "第" + std::to_string(i) + "行 MA(CLOSE," + std::to_string(i) + ")\r\n";
    return text;
}

class RichEditViewTest : public ::testing::Test {
protected:
    CWnd host;
    // Not owned: the view deletes itself when the host is destroyed, so the pointer is dead after
    // TearDown.
    CSourceView* view = nullptr;

    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(host.CreateEx(0, nullptr, "编辑", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
        // As a child of a dialog: no frame, no document template.
        view = new CSourceView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 310), &host, 1026));
        // A rich-edit control sends no EN_CHANGE until its event mask asks for it; without this
        // line the count of changes would stay 0.
        view->GetRichEditCtrl().SetEventMask(ENM_CHANGE | ENM_SELCHANGE);
    }
    void TearDown() override
    {
        host.DestroyWindow();  // the view deletes itself, and its document with it
        PumpPending();
    }
};

TEST_F(RichEditViewTest, TheViewIsARichEditWithADocumentOfItsOwn)
{
    char name[32] = {};
    ::GetClassNameA(view->m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, RICHEDIT_CLASSA);
    CRichEditDoc* doc = view->GetDocument();
    ASSERT_NE(doc, nullptr) << "a document of its own";
    EXPECT_EQ(doc->GetView(), view);
    EXPECT_TRUE(view->GetStyle() & ES_MULTILINE);

    // Typing goes to the control; the view hears each change.
    view->SetFocus();
    for (char c : std::string("MA(C,5)"))
        view->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 0);
    CString text;
    view->GetWindowText(text);
    EXPECT_EQ(text, "MA(C,5)");
    // Seven characters were sent one at a time, and each gives exactly one notice.
    EXPECT_EQ(view->changes, 7) << "EN_CHANGE comes back to the view";
    EXPECT_EQ(view->GetTextLength(), 7);

    // The edit commands act on the control.
    view->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), "MA(C,5)");
    // Clear removes only the selection, so the select-all before it is what empties the text. Undo
    // then brings all seven characters back in one step.
    view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR);
    view->GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    view->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    view->GetWindowText(text);
    EXPECT_EQ(text, "MA(C,5)");
}

TEST_F(RichEditViewTest, FindAndReplaceSearchTheText)
{
    view->SetWindowText("MA(CLOSE,5) ma(close,10) EMA");
    CRichEditCtrl& control = view->GetRichEditCtrl();
    control.SetSel(0, 0);
    // The three flags are match case, whole word and search forward. Without case, "ma" matches
    // the "MA" at 0, and the selection end of 2 is exclusive.
    ASSERT_TRUE(view->FindText("ma", FALSE, FALSE, TRUE));
    long start = 0;
    long end = 0;
    control.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    // The search goes on behind the current selection. "MA(CLOSE,5) " takes up positions 0 to 11,
    // so the lower-case "ma" starts at 12.
    ASSERT_TRUE(view->FindText("ma", TRUE, FALSE, TRUE)) << "with case: the lower-case one";
    control.GetSel(start, end);
    EXPECT_EQ(start, 12);
    // The selection now covers 12 to 14. The "MA" at 0 lies behind it and is not returned, and
    // ahead there is only the one inside "EMA".
    EXPECT_FALSE(view->FindText("MA", TRUE, TRUE, TRUE)) << "as a whole word, EMA does not count";
    // Works on the whole text although the selection is past the first word: both "CLOSE" and
    // "close" are replaced, and the "C" goes in exactly as given.
    view->OnReplaceAll("close", "C", FALSE, TRUE);
    CString text;
    view->GetWindowText(text);
    EXPECT_EQ(text, "MA(C,5) ma(C,10) EMA");
}

TEST_F(RichEditViewTest, PagesArePrintedInsideTheMarginsOneAfterAnother)
{
    view->SetWindowText(Lines(60).c_str());
    // A page of 300 x 400 pixels at 96 to the inch (15 twips a pixel), margins of 30 and 40 pixels.
    view->SetPaperSize(CSize(300 * 15, 400 * 15));
    // The four values are widths measured in from each edge, not corners of a rectangle. In pixels
    // the text area is therefore 30 to 300 - 30 = 270 across and 40 to 400 - 40 = 360 down, as in
    // the rectangle below.
    view->SetMargins(CRect(30 * 15, 40 * 15, 30 * 15, 40 * 15));
    const COLORREF paper = RGB(255, 255, 255);
    const CRect inside(30, 40, 270, 360);
    long start = 0;
    int pages = 0;
    const long length = view->GetTextLength();
    // The limit of 20 ends the loop should the text break into far too many pages.
    while (start < length && pages < 20) {
        ScratchDC page(300, 400, paper);
        // Returns the index of the first character that did not fit, which becomes the next start;
        // -1 means up to the end of the text. If it did not move forward, the loop would print the
        // same page again.
        const long next = view->PrintPage(CDC::FromHandle(page.dc()), start, -1);
        ASSERT_GT(next, start) << "page " << pages + 1 << " took some text";
        const PixelGrid printed = page.Pixels();
        int inkInside = 0;
        int inkOutside = 0;
        for (int y = 0; y < printed.height; ++y)
            for (int x = 0; x < printed.width; ++x) {
                if (printed.at(x, y) == paper)
                    continue;
                // PtInRect leaves out the right and bottom edges, so ink at x = 269 is inside and
                // ink at x = 270 already counts as margin.
                ++(inside.PtInRect(CPoint(x, y)) ? inkInside : inkOutside);
            }
        EXPECT_GT(inkInside, 100) << "page " << pages + 1 << " has text";
        EXPECT_EQ(inkOutside, 0) << "nothing in the margins of page " << pages + 1;
        if (pages == 0) {
            // The first line starts at the top-left of the print rectangle.
            int top = -1;
            // Scans downwards for the first row with ink in the leftmost 60 columns. The break
            // leaves only the inner loop; the test on top ends the outer one. Without ink top
            // stays -1 and the first check below fails.
            for (int y = inside.top; y < inside.bottom && top < 0; ++y)
                for (int x = inside.left; x < inside.left + 60; ++x)
                    if (printed.at(x, y) != paper) {
                        top = y;
                        break;
                    }
            EXPECT_GE(top, inside.top);
            // Allows up to 7 pixels of blank space above the glyphs of the first line.
            EXPECT_LT(top, inside.top + 8);
            const std::string path = testing_support::PicturePath("rich_edit_page.png");
            tidemark::testing::SavePng(page.dc(), path);
            std::cout << "printed page: " << path << "\n";
        }
        start = next;
        ++pages;
    }
    EXPECT_GE(pages, 2) << "sixty lines take more than one page";
    EXPECT_EQ(start, length) << "every character was printed";

    // Measuring without drawing gives the same page break.
    ScratchDC blank(300, 400, paper);
    RECT rect{30, 40, 270, 360};
    // FALSE asks only for the measurement. The rectangle equals the one the margins give
    // PrintPage, so both calls must stop at the same character.
    const long measured = view->PrintInsideRect(CDC::FromHandle(blank.dc()), rect, 0, -1, FALSE);
    ScratchDC drawn(300, 400, paper);
    EXPECT_EQ(measured, view->PrintPage(CDC::FromHandle(drawn.dc()), 0, -1));
    EXPECT_EQ(blank.Pixels().Count(paper), 300 * 400) << "measuring draws nothing";
}

// Pages of a PDF file: page objects ("/Type /Page", not "/Pages").
int CountPdfPages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    // A match at 40 looks at byte 51, the one after the 11 characters of the pattern, and an 's'
    // there means the page tree rather than a page.
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (at + 11 >= bytes.size() || bytes[at + 11] != 's')
            ++count;
    return count;
}

TEST_F(RichEditViewTest, APrintJobHasAsManyPagesAsTheTextNeeds)
{
    testing_support::TempDir dir;
    view->SetMargins(CRect(720, 720, 720, 720));  // half an inch, as the formula editor sets them
    int previous = 0;
    // The order matters: five lines set previous to 1, so three hundred lines must then give at
    // least 2 pages.
    for (int lines : {5, 300}) {
        view->SetWindowText(Lines(lines).c_str());
        // Each run has its own file name, so the second count cannot pick up the first job's
        // pages.
        const std::string path = (dir / ("source" + std::to_string(lines) + ".pdf")).string();
        CPrintInfo info;
        info.m_bDirect = TRUE;
        info.m_strDevice = "PDF";
        info.m_strOutput = path.c_str();
        ASSERT_TRUE(view->PrintDocument(info));
        const int pages = CountPdfPages(path);
        if (lines == 5)
            EXPECT_EQ(pages, 1);
        else
            EXPECT_GT(pages, previous) << "three hundred lines need more pages";
        previous = pages;
    }
}

}  // namespace
