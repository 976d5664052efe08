// The right bars: one width per market class of the shown stock, kept in
// the profile's "右小图宽度" between runs; the display bit they set while
// collapsed; the hosted view and the simple level-2 bar's top panel room.

#include <gtest/gtest.h>

#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "info/views/StarRatingPanel.h"
#include "shell/DlgToolBarRight.h"
#include "shell/FrameBars.h"

// A stand-in for the right-panel view: a plain green window.
class CTestRightView : public CWnd {
    // The bar makes its view from a class name, so this class needs run-time creation; the name
    // given to SetViewClassName must match the one registered here.
    DECLARE_DYNCREATE(CTestRightView)
protected:
    // The green comes from the erase step, and TRUE tells Windows that the background is done. The
    // picture tests look for exactly RGB(20, 160, 40).
    afx_msg BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(&client, RGB(20, 160, 40));
        return TRUE;
    }
    // Constructing the CPaintDC validates the update region. Without it Windows would keep sending
    // WM_PAINT to this window.
    afx_msg void OnPaint() { CPaintDC dc(this); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestRightView, CWnd)
BEGIN_MESSAGE_MAP(CTestRightView, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

using tidemark::testing::DrainMessages;

// Returns a copy, because the string behind GetString may belong to a temporary that ends with
// this statement.
std::string Profile() { return CDlgToolBarRightBase::SizeProfilePath().GetString(); }

// Gives each test a fresh main frame with a known client size. The profile section, view class
// name, last page kind and display flags outlive a frame, so they are reset around each test.
class RightBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        // Must come before a bar is made: the tests count on the default width of 226, which a
        // stored width would replace.
        WriteIniString(RIGHT_BAR_SIZE_SECTION, nullptr, nullptr, Profile().c_str());
        CDlgToolBarRightBase::SetViewClassName("CTestRightView");
        m_frame = shell_test::MakeMainFrame();
        // A fatal failure here makes googletest skip the test body, but TearDown still runs.
        ASSERT_NE(m_frame, nullptr);
        CRect window, client;
        m_frame->GetWindowRect(&window);
        m_frame->GetClientRect(&client);
        // Adds the borders to the wanted size so that the client area is 1000 x 700. A window of
        // 816 x 639 with a client of 800 x 600 would become 1016 x 739. The share commands then
        // give round widths.
        m_frame->MoveWindow(0, 0, 1000 + window.Width() - client.Width(), 700 + window.Height() - client.Height());
        CDlgToolBarBase::SetLastPageKind(-1);
    }
    void TearDown() override
    {
        // The frame goes first, so that whatever its bars store on their way out is still removed
        // by the section write below.
        shell_test::DestroyMainFrame(m_frame);
        CDlgToolBarRightBase::SetViewClassName("CViewRight");
        WriteIniString(RIGHT_BAR_SIZE_SECTION, nullptr, nullptr, Profile().c_str());
        GetPublicData()->ClearStyleFlags(DISPLAY_RIGHT_BAR_HIDDEN | DISPLAY_RIGHT_BAR_KEEP, 0);
        tidemark::testing::ClearPendingHooks();
    }

    // Makes the bar through the frame's bar map, where RemoveFrameBar later finds it by the same
    // type. The result is null if the factory makes nothing or another kind of bar, so callers
    // assert on it first.
    CDlgToolBarRightBase* MakeBar(UINT type)
    {
        return dynamic_cast<CDlgToolBarRightBase*>(CreateFrameBar(&m_frame->BarMap(), m_frame, nullptr, type));
    }

    static bool HiddenBit() { return GetPublicData()->TestOption(DISPLAY_RIGHT_BAR_HIDDEN) != FALSE; }

    CMainFrame* m_frame = nullptr;
};

TEST_F(RightBarTest, EachMarketClassKeepsItsOwnWidth)
{
    CDlgToolBarRightBase* bar = MakeBar(BAR_RIGHT_CHART);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->DockSide(), DLGBAR_DOCK_RIGHT);
    EXPECT_EQ(bar->m_sizeDefault, CSize(226, 200));
    bar->OnStockMarketChange(0x1101);  // Shanghai
    // 30 per cent of the 1000-pixel client width set up by the fixture gives 300.
    bar->ExecuteBarCommand(BARCMD_SHARE30);
    EXPECT_EQ(bar->m_sizeDefault.cx, 300);
    bar->OnStockMarketChange(0x2001);  // Hong Kong: the current width the first time
    EXPECT_EQ(bar->m_sizeDefault.cx, 300);
    bar->ExecuteBarCommand(BARCMD_SHARE50);
    EXPECT_EQ(bar->m_sizeDefault.cx, 500);
    // 0x1102 differs from 0x1101 but falls in the same class, 0x1000, so the 300 chosen for 0x1101
    // applies.
    bar->OnStockMarketChange(0x1102);
    EXPECT_EQ(bar->m_sizeDefault.cx, 300) << "back to the Shanghai width";
    // The market switch changes the current width only; the saved size still holds the 500 of the
    // last command.
    EXPECT_EQ(bar->SavedSize().cx, 500);
    bar->OnStockMarketChange(0x2002);
    EXPECT_EQ(bar->m_sizeDefault.cx, 500);
    // The key is the class, not the full market code: 0x2002 gives 0x2000.
    EXPECT_EQ(bar->CurrentSizeKey(), 0x2000);
}

TEST_F(RightBarTest, WidthsComeBackFromTheProfileAndAZeroKeyIsIgnored)
{
    CDlgToolBarRightBase* bar = MakeBar(BAR_RIGHT_CHART);
    ASSERT_NE(bar, nullptr);
    bar->OnStockMarketChange(0x1101);
    bar->ExecuteBarCommand(BARCMD_SHARE30);
    // A new bar is made below, so the 300 cannot come from this object's own members.
    RemoveFrameBar(&m_frame->BarMap(), BAR_RIGHT_CHART, TRUE);
    // 300 x 200 as 8 bytes in the profile's letter form (a byte of 0x80 or
    // more counts as negative, as the stored files have it).
    CString stored;
    // The key is 0x1000 in decimal. Each byte is two letters counted from 'A', low half first: 300
    // is 0x12C, so byte 0x2C gives "MC" and 0x01 gives "BA". In 200 the byte 0xC8 counts as -56,
    // which splits into -8 and -3 and gives "9>".
    ReadIniString(RIGHT_BAR_SIZE_SECTION, "4096", stored, Profile().c_str());
    EXPECT_STREQ(stored.GetString(), "MCBAAAAA9>AAAAAA");
    // By the same letters this is 200 x 200, a width that matches neither expectation below, so it
    // would show if the zero key were taken up.
    WriteIniString(RIGHT_BAR_SIZE_SECTION, "0", "IMAAAAAAIMAAAAAA", Profile().c_str());

    bar = MakeBar(BAR_LEVEL2_RIGHT);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetSizeForKey(0x1000), CSize(300, 200)) << "all right bars share the stored widths";
    EXPECT_EQ(bar->GetSizeForKey(0x8000), CSize(226, 200)) << "an unknown class gets the current size";
}

TEST_F(RightBarTest, CollapsingSetsTheDisplayBitAndPageKindsSetOrClearIt)
{
    CDlgToolBarRightBase* bar = MakeBar(BAR_RIGHT_CHART);
    ASSERT_NE(bar, nullptr);
    // Minus one toggles: the first call collapses the bar to one pixel and sets the bit, the
    // second opens it and clears the bit.
    bar->SetExpandMode(-1);
    EXPECT_EQ(bar->m_sizeDefault.cx, 1);
    EXPECT_TRUE(HiddenBit());
    bar->SetExpandMode(-1);
    EXPECT_FALSE(HiddenBit());

    // The mode and kind go to OnPageKind, keep is the flag set beforehand, and hidden is the bit
    // expected afterwards.
    struct Row {
        const char* name;
        int mode;
        UINT kind;
        bool keep;
        bool hidden;
    };
    // The order matters, since the rows share one bar and one bit. The bit starts clear and each
    // row expects the opposite of the row before, so a call that leaves it alone fails.
    const Row rows[] = {
        {"chart page shown", 1, 3, false, true},
        {"chart page hidden", 0, 4, false, false},
        {"chart page hidden, kept", 0, 15, true, true},
        {"kind 8", 1, 8, false, false},
        {"kind 8, kept", 1, 8, true, true},
    };
    for (const Row& row : rows) {
        // The flag lasts from row to row, so it is written both ways.
        if (row.keep)
            GetPublicData()->SetStyleFlags(DISPLAY_RIGHT_BAR_KEEP, 0);
        else
            GetPublicData()->ClearStyleFlags(DISPLAY_RIGHT_BAR_KEEP, 0);
        bar->OnPageKind(row.mode, row.kind, nullptr);
        EXPECT_EQ(HiddenBit(), row.hidden) << row.name;
    }
    // This test is finer than the width class: 0x1100 and 0x110E pass, while 0x1101 and 0x1000
    // fail despite the same leading digit.
    EXPECT_TRUE(IsAShareLike(0x1101) == false);
    EXPECT_TRUE(IsAShareLike(0x1100));
    EXPECT_TRUE(IsAShareLike(0x110E));
    EXPECT_FALSE(IsAShareLike(0x1000));
    EXPECT_FALSE(IsAShareLike(0x2100));
}

TEST_F(RightBarTest, TheSimpleLevel2BarKeepsSixtyPixelsAboveItsView)
{
    CDlgToolBarRightBase* bar = MakeBar(BAR_LEVEL2_SIMPLE);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->HostedView(), nullptr);
    // The second height makes the layout run again on a smaller frame, so the view's bottom must
    // follow the bar while its top stays put.
    for (int height : {700, 400}) {
        CRect window, client;
        m_frame->GetWindowRect(&window);
        m_frame->GetClientRect(&client);
        m_frame->MoveWindow(0, 0, window.Width(), height + window.Height() - client.Height());
        m_frame->RecalcLayout();
        CRect view;
        bar->HostedView()->GetWindowRect(&view);
        // GetWindowRect gives screen coordinates; they must be turned into the bar's own before
        // they are compared with its client area.
        bar->ScreenToClient(&view);
        CRect barClient;
        bar->GetClientRect(&barClient);
        EXPECT_EQ(view.top, CLvl2Simple::kPanelHeight) << height;
        EXPECT_EQ(view.bottom, barClient.bottom) << height;
        EXPECT_EQ(view.left, 1) << "the separator stays visible";
    }
}

// The star-rating panel of the information views (linked here by naming its
// class) stands in the simple level-2 bar's top sixty pixels, black as it
// paints itself, over the bar's view.
TEST_F(RightBarTest, TheSimpleLevel2BarShowsTheStarRatingPanelAboveItsView)
{
    // Held in a volatile so an optimised build still refers to the class and
    // links its registration.
    CRuntimeClass* volatile panelClass = RUNTIME_CLASS(CSpecialDialog);
    ASSERT_NE(panelClass, nullptr);
    auto* bar = dynamic_cast<CLvl2Simple*>(MakeBar(BAR_LEVEL2_SIMPLE));
    ASSERT_NE(bar, nullptr);
    // FALSE for the delay argument shows the bar at once rather than at the next idle time.
    m_frame->ShowControlBar(bar, TRUE, FALSE);
    m_frame->RecalcLayout();
    ASSERT_TRUE(DrainMessages());
    CWnd* panel = bar->StarPanel();
    ASSERT_NE(panel, nullptr) << "the panel is made by its class name";
    ASSERT_TRUE(::IsWindow(panel->m_hWnd));
    EXPECT_EQ(panel->GetParent(), bar);
    CRect place;
    panel->GetWindowRect(&place);
    bar->ScreenToClient(&place);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.Height(), CLvl2Simple::kPanelHeight);
    // Paints the bar and its children before returning, so the grab below does not catch a
    // half-drawn window.
    bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(DrainMessages());
    tidemark::testing::SaveWindowPng(bar->m_hWnd, testing_support::PicturePath("level2-star-panel.png"), true);
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(bar->m_hWnd, true);
    EXPECT_EQ(grab.at(place.CenterPoint().x, CLvl2Simple::kPanelHeight - 4), RGB(0, 0, 0)) << "the panel's face";
    int frames = 0;  // the red frames of its buttons
    // Each pure red pixel adds one, as the comparison counts as 0 or 1. The right and bottom edges
    // of the rectangle lie outside it, hence the strict comparisons.
    for (int y = place.top; y < place.bottom; ++y)
        for (int x = place.left; x < place.right; ++x)
            frames += grab.at(x, y) == RGB(255, 0, 0);
    EXPECT_GT(frames, 100) << "the panel's buttons";
    EXPECT_EQ(grab.at(place.CenterPoint().x, CLvl2Simple::kPanelHeight + 20), RGB(20, 160, 40)) << "the view below";
}

TEST_F(RightBarTest, TheRightChartBarShowsItsViewBesideThePages)
{
    CDlgToolBarRightBase* bar = MakeBar(BAR_RIGHT_CHART);
    ASSERT_NE(bar, nullptr);
    m_frame->RecalcLayout();
    ASSERT_TRUE(DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_frame->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("right-bar.png"), true);
    CRect rect;
    bar->GetWindowRect(&rect);
    // Both rectangles are now in the frame's client coordinates, so equal right edges mean that
    // the bar sits flush with the frame.
    m_frame->ScreenToClient(&rect);
    CRect client;
    m_frame->GetClientRect(&client);
    EXPECT_EQ(rect.right, client.right);
    EXPECT_EQ(rect.Width(), 226);
    EXPECT_EQ(grab.at(rect.left, rect.top + 50), GetPublicData()->ColorOf(18)) << "the separator line";
    EXPECT_EQ(grab.at(rect.left + 100, rect.top + 100), RGB(20, 160, 40)) << "the hosted view";
}

}  // namespace
