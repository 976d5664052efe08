// The drop colour palette as an owner sees it: where it opens beside the
// anchor, where its 48 cells lie, which message a click or a key posts to
// the owner, and what it paints.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/window/SystemParameters.h"
#include "platform/testing/Dialogs.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/controls/UiTestSupport.h"
#include "controls/FODropColorPaletteWnd.h"

namespace {

using controls_test::CRecorderWnd;

// One recorded notification: the message number and the colour that came with it in wParam.
struct Posted {
    UINT message;
    COLORREF colour;
};

// An owner window records what the palette posts, and each test opens its palettes through Open.
// The order of the members in `posted` is the order of arrival, so the first entry is the answer
// to the click or key under test.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::TestApp();
        // The range test relies on the WM_FO_ messages being numbered in one run from
        // WM_FO_COLORCHOSEN to WM_FO_LINESTYLE, with "more colours" and "cancel" between them. A
        // notification numbered outside that run would never be recorded. The handler returns
        // nullopt, so it only listens and supplies no result of its own.
        owner.onMessage = [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message >= WM_FO_COLORCHOSEN && message <= WM_FO_LINESTYLE)
                posted.push_back({message, static_cast<COLORREF>(wParam)});
            return std::nullopt;
        };
        ASSERT_TRUE(owner.CreateFrame(100, 100));
    }
    void TearDown() override
    {
        // The palette goes before its owner window. The queue is drained last, so that nothing
        // posted while the windows went down is left for the next test.
        palette.reset();
        owner.DestroyWindow();
        testing_support::DrainQueue();
    }

    // Each call replaces the former palette, so a reference or control pointer taken from an
    // earlier call is dead afterwards. The failure check is EXPECT and not ASSERT, because ASSERT
    // returns without a value and this function must return a reference.
    CFODropColorPaletteWnd& Open(COLORREF colour, bool lineStyle, CRect anchor = CRect(100, 100, 160, 120))
    {
        palette = std::make_unique<CFODropColorPaletteWnd>();
        EXPECT_TRUE(palette->Create(0x90000001, anchor, &owner, colour, 300, 200, 0));
        palette->ShowLineStyleRow(lineStyle, TRUE);
        return *palette;
    }
    // A press and release at a client point of the palette.
    void Click(int x, int y)
    {
        // The palette posts its notification instead of sending it, so the queue is pumped after
        // the release. When Click returns, `posted` is complete and can be checked at once.
        palette->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        palette->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        testing_support::PumpPending();
    }
    void Key(UINT key)
    {
        palette->SendMessage(WM_KEYDOWN, key, 0);
        testing_support::PumpPending();
    }

    // After the first notification only the deactivation's choice of the
    // current colour may follow (a hide deactivates the popup).
    bool OnlyRepeats() const
    {
        // The current colour is read from the palette open now, so this must be called before the
        // next Open. With no entry or a single entry the loop does not run and the answer is true;
        // the caller checks the first entry itself.
        const COLORREF current = palette->GetPalette()->GetCurrentColor();
        for (size_t i = 1; i < posted.size(); ++i)
            if (posted[i].message != WM_FO_COLORCHOSEN || posted[i].colour != current)
                return false;
        return true;
    }

    CRecorderWnd owner;
    std::unique_ptr<CFODropColorPaletteWnd> palette;
    std::vector<Posted> posted;
};

// Cells are numbered row by row, eight to a row. Cell 17 is therefore row 17 / 8 = 2, column 17 %
// 8 = 1, with its top at 67 and its bottom at 94.
TEST_F(PaletteTest, TheCellsFillTheGridOfAThreeHundredByTwoHundredPopup)
{
    CFODropColorPaletteControl& control = *Open(RGB(255, 0, 0), true).GetPalette();
    // Seven edges bound six rows, and the bottom of one row is the top of the next. The 160 pixels
    // from 14 to 174 do not divide by six, so the rows are 26 or 27 pixels high, as when 14 + k *
    // 160 / 6 is cut to a whole number: 40, 67, 94, 120.
    const int rows[] = {14, 40, 67, 94, 120, 147, 174};
    for (int k = 0; k < CFODropColorPaletteControl::kCells; ++k) {
        const CRect cell = control.Cell(k).GetBoundsRect();
        EXPECT_EQ(cell.top, rows[k / 8]) << k;
        EXPECT_EQ(cell.bottom, rows[k / 8 + 1]) << k;
        EXPECT_EQ(control.Cell(k).GetColor(), CFODropColorPaletteControl::TableColor(k));
    }
    // Eight columns of 37 pixels fill the 296 pixels from 2 to 298 exactly, so unlike the rows
    // they need no rounding.
    EXPECT_EQ(control.Cell(0).GetBoundsRect().left, 2);
    EXPECT_EQ(control.Cell(7).GetBoundsRect().right, 298);
    EXPECT_EQ(control.Cell(1).GetBoundsRect().left, 39) << "cells 37 pixels wide";
    EXPECT_EQ(CFODropColorPaletteControl::TableColor(17), RGB(255, 0, 0));
    EXPECT_EQ(CFODropColorPaletteControl::TableColor(40), RGB(0, 0, 0));
}

TEST_F(PaletteTest, EachPlaceOfThePalettePostsItsOwnMessage)
{
    struct Case {
        const char* where;
        int x, y;
        bool lineStyle;
        std::vector<UINT> messages;
        COLORREF colour;
    };
    // The points follow from the grid above: (49, 77) lies ten pixels inside cell 17, y = 190 is
    // below the last cell edge at 174, y = 177 is just under that edge, and y = 5 is above the
    // first row at 14. The point (40, 190) appears twice, and only the line-style switch changes
    // its meaning.
    const std::vector<Case> cases = {
        {"cell 17, red", 39 + 10, 67 + 10, true, {WM_FO_COLORCHOSEN}, RGB(255, 0, 0)},
        {"line-style half of the buttons", 40, 190, true, {WM_FO_LINESTYLE}, RGB(1, 2, 3)},
        {"more colours, right half", 220, 190, true, {WM_FO_MORECOLORS}, RGB(1, 2, 3)},
        {"more colours, the whole row without line style", 40, 190, false, {WM_FO_MORECOLORS}, RGB(1, 2, 3)},
        {"the separator", 150, 177, true, {}, 0},
        {"the top margin", 150, 5, true, {}, 0},
    };
    for (const Case& c : cases) {
        posted.clear();
        Open(RGB(1, 2, 3), c.lineStyle);
        Click(c.x, c.y);
        // Only the first message is compared with the table, since repeats from the deactivation
        // may follow. An empty expected list means that nothing at all may be posted, and its
        // colour 0 is then never compared.
        std::vector<UINT> first;
        if (!posted.empty())
            first.push_back(posted.front().message);
        EXPECT_EQ(first, c.messages) << c.where;
        if (!posted.empty()) {
            EXPECT_EQ(posted.front().colour, c.colour) << c.where;
            EXPECT_TRUE(OnlyRepeats()) << c.where;
        }
    }
}

TEST_F(PaletteTest, AfterTheLineStyleButtonTheDeactivationChoosesNoColour)
{
    Open(RGB(255, 0, 0), true);
    Click(40, 190);
    palette->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    testing_support::PumpPending();
    // Exactly one entry is demanded here, stricter than OnlyRepeats: after the line-style button
    // not even a repeat of the current colour may follow.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_FO_LINESTYLE);
    EXPECT_FALSE(palette->IsWindowVisible()) << "the popup hides itself";

    // The counterpart without a click: the same deactivation now does choose a colour, which shows
    // that the silence above came from the button.
    posted.clear();
    Open(RGB(0, 255, 0), true);
    palette->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    testing_support::PumpPending();
    // Hiding deactivates the popup once more: the same colour may come again.
    ASSERT_GE(posted.size(), 1u) << "clicking outside chooses the highlighted colour";
    EXPECT_TRUE(OnlyRepeats());
    EXPECT_EQ(posted[0].message, WM_FO_COLORCHOSEN);
    EXPECT_EQ(posted[0].colour, RGB(0, 255, 0));
}

TEST_F(PaletteTest, ArrowsWrapAroundTheTableAndEnterChoosesTheHighlight)
{
    struct Case {
        COLORREF start;
        UINT key;
        int cell;
    };
    // The expected cell is the start cell moved by 1 or by 8, modulo 48. Up from cell 0 gives 0 -
    // 8 + 48 = 40, and down from cell 40 gives 48, which wraps to 0.
    const Case cases[] = {
        {RGB(1, 2, 3), VK_RIGHT, 1},           // not in the table: from cell 0
        {RGB(1, 2, 3), VK_DOWN, 8},
        {RGB(255, 255, 255), VK_LEFT, 47},     // first cell to the last
        {RGB(64, 0, 64), VK_RIGHT, 0},         // last cell to the first
        {RGB(255, 255, 255), VK_UP, 40},       // row 0 to the last row
        {RGB(0, 0, 0), VK_DOWN, 0},            // cell 40, last row, to row 0
        {RGB(255, 255, 192), VK_LEFT, 2},
    };
    for (const Case& c : cases) {
        posted.clear();
        Open(c.start, true);
        Key(c.key);
        // The arrow must post nothing by itself, so that the colour seen after Enter can only come
        // from the moved highlight.
        EXPECT_TRUE(posted.empty()) << "arrows only move the highlight";
        Key(VK_RETURN);
        ASSERT_GE(posted.size(), 1u);
        EXPECT_TRUE(OnlyRepeats());
        EXPECT_EQ(posted[0].message, WM_FO_COLORCHOSEN);
        EXPECT_EQ(posted[0].colour, CFODropColorPaletteControl::TableColor(c.cell)) << "key " << c.key;
    }
    posted.clear();
    // Escape must hand back the colour the palette was opened with, even one that is not in the
    // table.
    Open(RGB(9, 9, 9), true);
    Key(VK_ESCAPE);
    ASSERT_GE(posted.size(), 1u);
    EXPECT_TRUE(OnlyRepeats());
    EXPECT_EQ(posted[0].message, WM_FO_PALETTECANCEL);
    EXPECT_EQ(posted[0].colour, RGB(9, 9, 9));
}

TEST_F(PaletteTest, APopupThatWouldPassTheWorkAreaOpensAboveOrRightAligned)
{
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The work area is read at run time, so the test fits any screen size. A popup 300 wide and
    // 200 high, opened below and left-aligned with this anchor, would pass the right edge by 250
    // pixels and the bottom by 190.
    Open(0, true, CRect(work.right - 50, work.bottom - 30, work.right - 10, work.bottom - 10));
    CRect placed;
    palette->GetWindowRect(&placed);
    EXPECT_EQ(placed.bottom, work.bottom - 30) << "above the anchor";
    EXPECT_EQ(placed.right, work.right - 10) << "right-aligned with the anchor";
    // With room on both sides the popup starts at the left of the anchor, and its top is the
    // bottom of the anchor, 120.
    Open(0, true, CRect(100, 100, 160, 120));
    palette->GetWindowRect(&placed);
    EXPECT_EQ(placed.left, 100);
    EXPECT_EQ(placed.top, 120);
}

TEST_F(PaletteTest, AColourOutsideTheTableShowsAsASwatchAtTheRightOfTheButtonRow)
{
    Open(RGB(10, 200, 30), true);
    testing_support::PumpPending();
    tidemark::testing::DialogDriver(palette->m_hWnd).GrabPng(testing_support::PicturePath("palette.png"));
    CClientDC screen(palette.get());
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    // The bitmap is made for the window's DC, because a fresh memory DC holds a monochrome bitmap
    // and one compatible with it would lose the colours. At 300 by 200 its pixels match the
    // palette's client points.
    bitmap.CreateCompatibleBitmap(&screen, 300, 200);
    CBitmap* old = memory.SelectObject(&bitmap);
    palette->GetPalette()->Draw(&memory);
    const CRect row = palette->GetPalette()->ButtonRowRect();
    // Ten pixels from the right edge lies in the swatch and forty pixels lies outside it, so the
    // pair also bounds its width.
    EXPECT_EQ(memory.GetPixel(row.right - 10, row.top + 9), RGB(10, 200, 30)) << "the swatch";
    EXPECT_NE(memory.GetPixel(row.right - 40, row.top + 9), RGB(10, 200, 30));
    // A colour of the table selects its cell instead: no swatch.
    Open(RGB(255, 0, 0), true);
    palette->GetPalette()->Draw(&memory);
    EXPECT_NE(memory.GetPixel(row.right - 10, row.top + 9), RGB(255, 0, 0));
    // The former bitmap is selected back before the function ends: `bitmap` is destroyed before
    // `memory`, and GDI does not delete a bitmap that is still selected into a DC.
    memory.SelectObject(old);
}

}  // namespace
