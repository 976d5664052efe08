/*
 * Checks a property sheet that restyles its push buttons and offers help from its caption. Each
 * test registers page templates, queues a callback with OnNextDialog and then calls DoModal, which
 * runs the callback while the sheet is open. The callback copies what it sees into local variables
 * and cancels the sheet, and most expectations follow once DoModal has returned. The help test
 * also reads back the text file that the sheet looks keys up in and extends.
 */
#include <gtest/gtest.h>

#include "tests/controls/DialogBaseTestSupport.h"
#include "controls/PymPropertyPage.h"
#include "controls/QKDataTip.h"
#include "controls/QKPropertySheetBase.h"

using namespace ui_test;
using tidemark::testing::DialogDriver;

namespace {

// The first page has one check box and one push button, the second just an edit field. The first
// page's skin map should therefore hold a single entry.
class PropertySheetBaseTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        controls_test::UseTemplate(R"(
DIALOG 30955 0 0 200 90
CAPTION "行情"
STYLE WS_CHILD | WS_CAPTION
CONTROL Button 1001 "自动刷新" 10 10 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 1002 "恢复默认" 10 30 60 14 WS_TABSTOP
)");
        controls_test::UseTemplate(R"(
DIALOG 30956 0 0 200 90
CAPTION "交易"
STYLE WS_CHILD | WS_CAPTION
CONTROL Edit 1001 "" 10 10 50 12 WS_TABSTOP, WS_EX_CLIENTEDGE
)");
    }
    void TearDown() override
    {
        ShowDataTip(0, 0, "", "", 0, nullptr, TRUE);
        UiTest::TearDown();
    }
};

// Button types are numbers within the low style bits, not separate flags. BS_OWNERDRAW is 0xB and
// contains the bits of BS_AUTOCHECKBOX, 3, so the whole masked value has to be compared.
bool OwnerDrawn(HWND button) { return (::GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW; }

TEST_F(PropertySheetBaseTest, SheetAndPageButtonsAreSkinnedAndCheckBoxesAreNot)
{
    CQKPropertySheetBase sheet("系统设置");
    CPymPropertyPage quote(30955);
    CPymPropertyPage trade(30956);
    sheet.AddPage(&quote);
    sheet.AddPage(&trade);
    // Each flag starts with the value that fails its expectation, so a callback that never ran
    // cannot pass.
    bool okSkinned = false, cancelSkinned = false, applySkinned = false, pageButtonSkinned = false, checkSkinned = true;
    bool contextHelp = false;
    size_t pageMap = 0;
    std::string picture;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        okSkinned = OwnerDrawn(d.Item(IDOK)) && sheet.GetSkinMap().Lookup(d.Item(IDOK));
        cancelSkinned = OwnerDrawn(d.Item(IDCANCEL));
        applySkinned = OwnerDrawn(d.Item(ID_APPLY_NOW));
        pageButtonSkinned = OwnerDrawn(::GetDlgItem(quote.m_hWnd, 1002));
        checkSkinned = OwnerDrawn(::GetDlgItem(quote.m_hWnd, 1001));
        pageMap = quote.GetSkinMap().GetCount();
        contextHelp = (::GetWindowLongA(d.hwnd(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
        picture = testing_support::PicturePath("skinned-sheet.png");
        d.GrabPng(picture);
        const auto grab = d.Grab();
        // The grabbed picture starts at the window's corner while these rectangles are in screen
        // coordinates, so the window's origin is subtracted. Four pixels down the left edge keeps
        // clear of the corner.
        RECT ok{}, win{};
        ::GetWindowRect(d.Item(IDOK), &ok);
        ::GetWindowRect(d.hwnd(), &win);
        EXPECT_EQ(grab.at(ok.left - win.left, ok.top - win.top + 4), RGB(0, 0, 0)) << "the OK button's black frame";
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(okSkinned);
    EXPECT_TRUE(cancelSkinned);
    EXPECT_TRUE(applySkinned);
    EXPECT_TRUE(pageButtonSkinned);
    EXPECT_FALSE(checkSkinned);
    EXPECT_EQ(pageMap, 1u);
    EXPECT_TRUE(contextHelp);
    // The maps must be empty once the windows are gone, or they would keep entries for dead window
    // handles.
    EXPECT_TRUE(sheet.GetSkinMap().IsEmpty());
    EXPECT_TRUE(quote.GetSkinMap().IsEmpty());
}

TEST_F(PropertySheetBaseTest, CaptionHelpIsKeyedBySheetAndActivePage)
{
    const std::string helpFile = SettingsPath("HelpID.cfg");
    // The last entry deliberately has no line break at its end. The key added by the first click
    // starts with one, and that break then counts as part of this entry's text.
    WriteFile(helpFile, "[系统设置]\r\n整个设置\r\n[系统设置-交易]\r\n交易页的说明");
    CQKPropertySheetBase sheet("系统设置");
    CPymPropertyPage quote(30955);
    CPymPropertyPage trade(30956);
    sheet.AddPage(&quote);
    sheet.AddPage(&trade);
    CString keyOnQuote, keyOnTrade, shownOnTrade, shownOnQuote;
    bool modeEntered = true;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        keyOnQuote = sheet.GetHelpKey();
        ::SendMessageA(d.hwnd(), WM_NCLBUTTONDOWN, HTHELP, MAKELPARAM(5, 5));
        shownOnQuote = CQKDataTip::Current() ? CQKDataTip::Current()->GetText() : CString("(none)");
        sheet.SetActivePage(1);
        keyOnTrade = sheet.GetHelpKey();
        // The first click carried HTHELP. This one says HTCAPTION, so the sheet has to recognise
        // the help button by position, 74 pixels left of the right edge and 5 below the top.
        RECT win{};
        ::GetWindowRect(d.hwnd(), &win);
        ::SendMessageA(d.hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(win.right - 74, win.top + 5));
        shownOnTrade = CQKDataTip::Current() ? CQKDataTip::Current()->GetText() : CString("(none)");
        // The system's own context help would capture the mouse, so a capture held here would mean
        // that the click had been passed on.
        modeEntered = ::GetCapture() != nullptr;
        d.Click(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(keyOnQuote, "[系统设置-行情]");
    EXPECT_EQ(keyOnTrade, "[系统设置-交易]");
    EXPECT_EQ(shownOnQuote, "这是什么?");
    // The key appended by the first click now follows the entry: its line
    // break belongs to the text.
    EXPECT_EQ(shownOnTrade, "交易页的说明\r\n");
    EXPECT_FALSE(modeEntered) << "a help click never reaches the default processing";
    // The quote page had no entry, so its click showed the default text and added a bare key with
    // nothing under it. The sheet's own entry, keyed without a page, was not used in its place.
    EXPECT_EQ(ReadFile(helpFile), "[系统设置]\r\n整个设置\r\n[系统设置-交易]\r\n交易页的说明\r\n[系统设置-行情]\r\n");
}

}  // namespace
