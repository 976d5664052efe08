/*
 * Creates the frame windows that the frame tests work on and checks pictures grabbed from them.
 * Both makers run EnsureGui first, put the frame on the heap, have it set as the application's
 * main window and return a plain pointer that stays good until the window is destroyed. For the
 * full frame the bars are built and docked first, then the pages are added, and only then is the
 * window shown and the queue pumped. The picture check asks the live windows for their positions,
 * so the frame must still have the layout it was grabbed with.
 */
#include "tests/platform/frame/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "platform/controls/WinMenu.h"
#include "tests/support/MessageLoop.h"

namespace frame_test {

namespace {

// How many pixels of the area have the colour, and how many differ from it.
struct AreaCount {
    int same = 0;
    int other = 0;
};

// The right and bottom edges are left out, so an area 3 wide and 2 high gives counts that add up
// to 6, and an empty area gives two zeros.
AreaCount CountIn(const tidemark::testing::PixelGrid& picture, const CRect& area, COLORREF color)
{
    AreaCount count;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x)
            ++(picture.at(x, y) == color ? count.same : count.other);
    }
    return count;
}

// A window's rectangle in the coordinates of the grab, which starts at origin.
CRect InGrab(CWnd& wnd, CPoint origin)
{
    CRect rect;
    wnd.GetWindowRect(&rect);
    rect.OffsetRect(-origin.x, -origin.y);
    return rect;
}

class CFrameTestApp : public CWinApp {
public:
    CFrameTestApp() : CWinApp("FrameTest") {}
};

}  // namespace

CWinApp& App()
{
    static CFrameTestApp app;
    return app;
}

void EnsureGui()
{
    // Called for its side effect: the application object has to exist before AfxWinInit runs.
    App();
    AfxWinInit();
}

void PumpPending()
{
    testing_support::PumpPending();
}

CMDIFrameWnd* MakeMdiFrame(int cx, int cy, HMENU menu)
{
    EnsureGui();
    auto* frame = new CMDIFrameWnd;
    // The menu goes in through the frame's default menu.
    if (!frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, cx, cy), nullptr, nullptr))
        return nullptr;
    // m_hMenuDefault is the menu the frame goes back to when its last page closes, while SetMenu
    // shows it now. The layout is redone because the menu bar takes a band from the MDI client.
    if (menu) {
        frame->m_hMenuDefault = menu;
        ::SetMenu(frame->m_hWnd, menu);
        frame->RecalcLayout();
    }
    App().m_pMainWnd = frame;
    return frame;
}

void RunIdleUpdate(CWnd* frame)
{
    ::SendMessageA(frame->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
    // This call does not reach the frame itself, hence the separate send before it. The last two
    // arguments ask for the whole depth of children, but only those with a permanent CWnd object.
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
}

HMENU MakeMenu(const char* popupText, const std::vector<std::pair<UINT, const char*>>& items)
{
    HMENU bar = ::CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    // An id of 0 makes a separator, whose text is not used. Once the popup is appended, destroying
    // the bar destroys it too.
    for (const auto& [id, text] : items)
        ::AppendMenuA(popup, id ? MF_STRING : MF_SEPARATOR, id, text);
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), popupText);
    return bar;
}

BOOL CKitFrame::Build(HMENU menu)
{
    if (!Create(nullptr, "Tidemark 行情分析", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 620)))
        return FALSE;
    App().m_pMainWnd = this;
    static const UINT indicators[] = {ID_SEPARATOR, kClockPane};
    status.Create(this);
    // This makes the two panes, so it comes before the calls that address them by index: 0 for the
    // text, 1 for the clock.
    status.SetIndicators(indicators, 2);
    status.SetPaneInfo(1, kClockPane, SBPS_NORMAL, 60);
    status.SetPaneText(0, "就绪");
    status.SetPaneText(1, "10:30:00");
    CExtControlBar::FrameEnableDocking(this);
    if (!menuBar.Create("菜单", this))
        return FALSE;
    ::SetMenu(m_hWnd, menu);
    m_hMenuDefault = menu;
    menuBar.SetInitDesiredSizeHorizontal(CSize(64, 25));
    menuBar.UpdateMenuBar();
    DockControlBar(&menuBar, AFX_IDW_DOCKBAR_TOP);
    if (!toolBar.Create("工具", this, AFX_IDW_TOOLBAR))
        return FALSE;
    // The main tool bar's pictures: 24 x 24 images on silver.
    static const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT};
    toolBar.SetSizes(CSize(31, 30), CSize(24, 24));
    toolBar.LoadBitmap(28598);
    toolBar.SetButtons(buttons, 5);
    // The index counts separators too: the separator in buttons is 2, so the print button is 3.
    // The last button, 4, gets no text.
    toolBar.SetButtonText(0, "新建");
    toolBar.SetButtonText(1, "打开");
    toolBar.SetButtonText(3, "打印");
    toolBar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&toolBar, AFX_IDW_DOCKBAR_TOP);
    for (auto [bar, id, name] : {std::tuple{&infoBar, kInfoBar, "资讯"}, std::tuple{&treeBar, kTreeBar, "袖里匣"}}) {
        if (!bar->Create(name, this, id, WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_GRIPPER | CBRS_SIZE_DYNAMIC))
            return FALSE;
        bar->EnableDocking(CBRS_ALIGN_ANY);
    }
    infoBar.SetInitDesiredSizeVertical(CSize(180, 900));
    treeBar.SetInitDesiredSizeHorizontal(CSize(300, 120));
    infoBar.DockControlBar(AFX_IDW_DOCKBAR_LEFT, this);
    treeBar.DockControlBar(AFX_IDW_DOCKBAR_BOTTOM, this);
    infoContent.CreateEx(WS_EX_CLIENTEDGE, "ListBox", nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &infoBar, 1);
    infoContent.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("我的资讯"));
    infoContent.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("公司公告"));
    infoBar.LayoutContent();
    RecalcLayout();
    return TRUE;
}

CKitFrame* ShowFullMdiFrame()
{
    EnsureGui();
    auto* frame = new CKitFrame;
    HMENU menu = MakeMenu("文件(&F)", {{ID_FILE_NEW, "新建"}});
    ::AppendMenuA(menu, MF_STRING, ID_APP_ABOUT, "帮助(&H)");
    if (!frame->Build(menu)) {
        ADD_FAILURE() << "the kit frame was not built";
        // Build can fail before or after the window exists. Destroying the window also deletes the
        // object; without a window a plain delete is needed. Build may have set the main window
        // already, so that pointer is cleared either way.
        if (frame->m_hWnd)
            frame->DestroyWindow();
        else
            delete frame;
        App().m_pMainWnd = nullptr;
        return nullptr;
    }
    // Two pages in the MDI area.
    for (const char* title : {"技术分析", "动态显示牌"}) {
        auto* child = new CMDIChildWnd;
        EXPECT_TRUE(child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                  frame));
    }
    frame->ShowWindow(SW_SHOW);
    PumpPending();
    return frame;
}

void CheckFullFrameGrab(CKitFrame& frame, const tidemark::testing::PixelGrid& picture)
{
    // A grab of the whole window, or of the client areas composed.
    CRect outer;
    frame.GetWindowRect(&outer);
    CRect client;
    frame.GetClientRect(&client);
    CPoint origin = outer.TopLeft();
    // The picture's size tells which kind of grab it is, and the origin follows from that. With
    // the wrong corner, every rectangle looked up below would be shifted by the width of the
    // borders and caption.
    if (CSize(picture.width, picture.height) == client.Size()) {
        origin = CPoint(0, 0);
        frame.ClientToScreen(&origin);
    } else {
        ASSERT_EQ(CSize(picture.width, picture.height), outer.Size()) << "neither the window nor its client area";
    }
    ASSERT_GT(picture.width, 800);
    ASSERT_GT(picture.height, 550);
    // The bars' face and the MDI area's colour are both there.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_GT(picture.Count(face), 5000);
    EXPECT_GT(picture.Count(::GetSysColor(COLOR_APPWORKSPACE)), 5000);

    // Each bar where the frame put it: mostly face, with its texts and
    // pictures drawn on it.
    struct Bar {
        const char* name;
        CWnd* wnd;
    };
    for (const Bar& bar : {Bar{"menu bar", &frame.menuBar}, Bar{"tool bar", &frame.toolBar}, Bar{"status bar", &frame.status}}) {
        SCOPED_TRACE(bar.name);
        const CRect rect = InGrab(*bar.wnd, origin);
        ASSERT_FALSE(rect.IsRectEmpty());
        const AreaCount count = CountIn(picture, rect, face);
        // A bar of 1000 pixels passes with 900 face pixels and 100 others, but fails with 980 and
        // 20, because then hardly anything was drawn on it.
        EXPECT_GT(count.same, count.other) << "the bar's face";
        EXPECT_GT(count.other, 40) << "the bar's texts and pictures";
    }
    // The MDI area: its colour shows around the pages.
    CWnd* mdiArea = CWnd::FromHandle(frame.m_hWndMDIClient);
    ASSERT_NE(mdiArea, nullptr);
    EXPECT_GT(CountIn(picture, InGrab(*mdiArea, origin), ::GetSysColor(COLOR_APPWORKSPACE)).same, 5000);
}

}  // namespace frame_test
