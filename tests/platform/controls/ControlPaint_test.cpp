#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/frame/ToolBarCtrl.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;
using tidemark::testing::PixelGrid;
using tidemark::testing::ScratchDC;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

class ControlPaintTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(400, 300));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    HWND Make(const char* className, DWORD style, const char* text, int width = 160, int height = 100)
    {
        return ::CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(700)), nullptr, nullptr);
    }
};

// ---------------------------------------------------------------------------
// WM_PAINT with a DC in wParam: the control paints into that DC. A parent
// composing a child off screen sends WM_ERASEBKGND and WM_PAINT with its
// memory DC, as the outlook bar does.

struct PaintCase {
    const char* name;
    const char* className;
    DWORD style;
    std::function<void(HWND)> fill;
};

class PaintIntoDcTest : public ControlPaintTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintIntoDcTest, TheControlPaintsIntoTheDcGivenInWParam)
{
    const PaintCase& c = GetParam();
    tidemark::frame::RegisterToolBarClass();
    HWND control = Make(c.className, c.style, "六百零零零零");
    ASSERT_NE(control, nullptr);
    if (c.fill)
        c.fill(control);
    testing_support::DrainQueue();
    RECT client{};
    ::GetClientRect(control, &client);
    ScratchDC scratch(client.right, client.bottom, kMagenta);
    ::SendMessageA(control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(scratch.dc()), 0);
    ::SendMessageA(control, WM_PAINT, reinterpret_cast<WPARAM>(scratch.dc()), 0);
    const PixelGrid drawn = scratch.Pixels();
    EXPECT_LT(drawn.Count(kMagenta), drawn.width * drawn.height / 10)
        << c.name << " covered the DC it was given:\n"
        << tidemark::testing::Sketch(drawn, client, kMagenta);
    // The same picture as on screen, where no child window (a list view's
    // header) covers the control: children paint themselves.
    const PixelGrid shown = Repainted(control);
    int same = 0;
    int compared = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            POINT pt{x, y};
            ::ClientToScreen(control, &pt);
            RECT child{};
            bool covered = false;
            for (HWND h = ::GetWindow(control, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
                if (::IsWindowVisible(h) && ::GetWindowRect(h, &child) && ::PtInRect(&child, pt))
                    covered = true;
            if (covered)
                continue;
            ++compared;
            same += drawn.at(x, y) == shown.at(x, y) ? 1 : 0;
        }
    EXPECT_GT(compared, drawn.width * drawn.height / 2);
    EXPECT_GT(same, compared * 9 / 10) << c.name << " drew what it shows";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PaintIntoDcTest,
    ::testing::Values(
        PaintCase{"Button", WC_BUTTON, BS_PUSHBUTTON, nullptr}, PaintCase{"Edit", WC_EDIT, WS_BORDER | ES_MULTILINE, nullptr},
        PaintCase{"Static", WC_STATIC, SS_LEFT, nullptr},
        PaintCase{"ListView", WC_LISTVIEW, LVS_REPORT,
                  [](HWND h) {
                      auto* list = reinterpret_cast<CListCtrl*>(CWnd::FromHandle(h));
                      list->InsertColumn(0, "名称", LVCFMT_LEFT, 120);
                      list->InsertItem(0, "浦发银行");
                  }},
        PaintCase{"TreeView", WC_TREEVIEW, TVS_HASLINES,
                  [](HWND h) { reinterpret_cast<CTreeCtrl*>(CWnd::FromHandle(h))->InsertItem("上海", TVI_ROOT); }},
        PaintCase{"Tab", WC_TABCONTROL, 0,
                  [](HWND h) {
                      TCITEMA item{};
                      item.mask = TCIF_TEXT;
                      item.pszText = const_cast<LPSTR>("行情");
                      ::SendMessageA(h, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
                  }},
        PaintCase{"Progress", PROGRESS_CLASSA, 0, [](HWND h) { ::SendMessageA(h, PBM_SETPOS, 50, 0); }},
        PaintCase{"ToolBar", TOOLBARCLASSNAMEA, 0, nullptr}),
    [](const ::testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The scroll bar's thumb

// The rows the thumb spans in a grab of a vertical bar: from the first to
// the last row of the track (between the arrows) whose middle pixel is not
// the track's colour (the thumb's face is that colour too, its edges are not).
int ThumbRows(const PixelGrid& bar)
{
    const int x = bar.width / 2;
    const int arrow = std::min(bar.width, bar.height / 2);
    const COLORREF track = ::GetSysColor(COLOR_SCROLLBAR);
    int first = -1;
    int last = -1;
    for (int y = arrow; y < bar.height - arrow; ++y)
        if (bar.at(x, y) != track) {
            first = first < 0 ? y : first;
            last = y;
        }
    return first < 0 ? 0 : last - first + 1;
}

TEST_F(ControlPaintTest, TheScrollThumbKeepsItsMinimumSize)
{
    HWND bar = Make(WC_SCROLLBAR, SBS_VERT, "", 16, 200);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99999;
    info.nPage = 10;
    ::SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    // (The thumb's outer top edge has the track's colour: 8 rows show as 7.)
    EXPECT_GE(ThumbRows(Repainted(bar)), 7) << "a page of a hundred thousand is still a thumb to grab";

    // The thumb at the end of the track still fits it.
    ::SendMessageA(bar, SBM_SETPOS, 99990, TRUE);
    const PixelGrid atEnd = Repainted(bar);
    EXPECT_GE(ThumbRows(atEnd), 7);
    EXPECT_NE(atEnd.at(8, 200 - 16 - 1), ::GetSysColor(COLOR_SCROLLBAR)) << "the thumb's edge at the end of the track";

    // A page as large as a third of the range gives a third of the track.
    info.nMax = 299;
    info.nPage = 100;
    info.nPos = 0;
    ::SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    EXPECT_NEAR(ThumbRows(Repainted(bar)), (200 - 32) / 3 - 1, 2);

    // A track too short for the smallest thumb shows none; a click in it pages.
    ::MoveWindow(bar, 10, 10, 16, 36, TRUE);
    info.nMax = 99999;
    info.nPage = 10;
    ::SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(ThumbRows(Repainted(bar)), 0);
}

}  // namespace
