/*
 * Drives an MDI frame through making, activating, maximising and closing its pages, and checks the
 * active page, the frame's menu and the order of activation messages. The fixture makes a fresh
 * frame for each test and leaves it hidden; AddChild gives it logging pages, which write to
 * g_events when they gain or lose activation. A page deletes itself with its window, so the tests
 * go by window handles once a page may be gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/WinMenu.h"
#include "tests/platform/frame/FrameTestSupport.h"

using namespace frame_test;

namespace {

// One list for all pages, so it keeps the order between them; SetUp empties it for each test.
std::vector<std::string> g_events;

// A page frame that records its activation.
class CLoggingChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CLoggingChild)
public:
    std::string name;

protected:
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
    {
        g_events.push_back(name + (bActivate ? " on" : " off"));
        CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    }
    DECLARE_MESSAGE_MAP()
};

// OnMDIActivate is reached through this map; without the entry a page would still be activated but
// would log nothing.
IMPLEMENT_DYNCREATE(CLoggingChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CLoggingChild, CMDIChildWnd)
    ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

class MdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        frameMenu = MakeMenu("文件", {{ID_FILE_NEW, "新建"}, {ID_APP_EXIT, "退出"}});
        frame = MakeMdiFrame(800, 600, frameMenu);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped at its assertion, so frame may be null here.
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        PumpPending();
    }

    CLoggingChild* AddChild(const char* name, HMENU menu)
    {
        auto* child = new CLoggingChild;
        // Name and menu are set before Create, because the page is activated during it: the log
        // needs the name, and the frame takes over the menu.
        child->name = name;
        child->SetHandles(menu, nullptr);
        EXPECT_TRUE(child->Create(nullptr, name, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                  frame));
        return child;
    }

    HWND Active() const { return frame->MDIGetActive() ? frame->MDIGetActive()->m_hWnd : nullptr; }

    HMENU frameMenu = nullptr;
    CMDIFrameWnd* frame = nullptr;
};

TEST_F(MdiTest, FrameCreatesItsClientFillingTheClientArea)
{
    ASSERT_TRUE(::IsWindow(frame->m_hWndMDIClient));
    char cls[32] = {};
    ::GetClassNameA(frame->m_hWndMDIClient, cls, sizeof cls);
    EXPECT_STREQ(cls, "mdiclient");
    EXPECT_EQ(::GetDlgCtrlID(frame->m_hWndMDIClient), AFX_IDW_PANE_FIRST);
    // The menu bar takes the top band; the client has the rest.
    ASSERT_NE(frame->m_pMenuBar, nullptr);
    CRect bar;
    ::GetWindowRect(frame->m_pMenuBar->m_hWnd, &bar);
    CRect client;
    ::GetWindowRect(frame->m_hWndMDIClient, &client);
    // Rectangles leave out their bottom edge, so equal values mean that the two touch without gap
    // or overlap: a bar with bottom 50 has its last row at 49, and the client starts at 50.
    EXPECT_EQ(client.top, bar.bottom);
    CRect frameClient;
    frame->GetClientRect(&frameClient);
    frame->ClientToScreen(&frameClient);
    EXPECT_EQ(client.bottom, frameClient.bottom);
    EXPECT_EQ(client.Width(), frameClient.Width());
}

TEST_F(MdiTest, ActivationOrderAndNext)
{
    HMENU menuA = MakeMenu("甲", {{100, "甲命令"}});
    HMENU menuB = MakeMenu("乙", {{200, "乙命令"}});
    CLoggingChild* a = AddChild("A", menuA);
    CLoggingChild* b = AddChild("B", menuB);
    // The child made last is active, and its menu is the frame's.
    EXPECT_EQ(Active(), b->m_hWnd);
    EXPECT_EQ(::GetMenu(frame->m_hWnd), menuB);
    // Making B first turns A off and then B on.
    EXPECT_EQ(g_events, (std::vector<std::string>{"A on", "A off", "B on"}));

    g_events.clear();
    frame->MDIActivate(a);
    EXPECT_EQ(Active(), a->m_hWnd);
    EXPECT_EQ(::GetMenu(frame->m_hWnd), menuA);
    EXPECT_EQ(g_events, (std::vector<std::string>{"B off", "A on"}));

    // WM_MDINEXT steps through every child and back.
    CLoggingChild* c = AddChild("C", menuA);
    std::vector<HWND> visited;
    // The active page is noted before each step, so visited holds the start and the two pages
    // after it, and the third step must lead back to the start. The order in between is left open.
    for (int i = 0; i < 3; ++i) {
        visited.push_back(Active());
        frame->MDINext();
    }
    EXPECT_EQ(Active(), visited.front()) << "three steps over three children come back";
    std::vector<HWND> sorted = visited;
    // unique only sees equal neighbours, so the handles are sorted first; it returns the end only
    // when no handle occurs twice.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each child visited once";
    EXPECT_NE(std::find(visited.begin(), visited.end(), c->m_hWnd), visited.end());
    // MDIPrev goes back to the one left last.
    const HWND before = Active();
    frame->MDINext();
    frame->MDIPrev();
    EXPECT_EQ(Active(), before);
}

TEST_F(MdiTest, ClosingActivatesNextAndRestoresFrameMenu)
{
    HMENU menuA = MakeMenu("甲", {{100, "甲命令"}});
    HMENU menuB = MakeMenu("乙", {{200, "乙命令"}});
    CLoggingChild* a = AddChild("A", menuA);
    CLoggingChild* b = AddChild("B", menuB);
    // Closing a page deletes its object, so the handles are taken while a and b can still be used.
    const HWND hA = a->m_hWnd;
    const HWND hB = b->m_hWnd;

    b->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(hB));
    EXPECT_EQ(Active(), hA);
    EXPECT_EQ(::GetMenu(frame->m_hWnd), menuA);

    a->MDIDestroy();
    EXPECT_FALSE(::IsWindow(hA));
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(::GetMenu(frame->m_hWnd), frameMenu) << "the frame's own menu comes back with the last child";
}

TEST_F(MdiTest, MaximisedChildKeepsNewChildrenMaximised)
{
    CLoggingChild* a = AddChild("A", nullptr);
    frame->MDIMaximize(a);
    BOOL maximized = FALSE;
    EXPECT_EQ(frame->MDIGetActive(&maximized), a);
    EXPECT_TRUE(maximized);
    // The maximised child's client area is the MDI client's.
    CRect childClient;
    a->GetClientRect(&childClient);
    CRect mdiClient;
    ::GetClientRect(frame->m_hWndMDIClient, &mdiClient);
    EXPECT_EQ(childClient.Size(), mdiClient.Size());

    CLoggingChild* b = AddChild("B", nullptr);
    EXPECT_EQ(frame->MDIGetActive(&maximized), b);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(b->IsZoomed());
    EXPECT_FALSE(a->IsZoomed()) << "the previous child is restored behind the new one";

    frame->MDIRestore(b);
    // maximized is still TRUE from the call above, so a FALSE can only have been written by this
    // one.
    frame->MDIGetActive(&maximized);
    EXPECT_FALSE(maximized);
}

TEST_F(MdiTest, WindowMenuListsChildrenAndActivatesThem)
{
    HMENU windowBar = MakeMenu("窗口", {{ID_WINDOW_CASCADE, "层叠"}, {ID_WINDOW_TILE_HORZ, "平铺"}});
    HMENU windowPopup = ::GetSubMenu(windowBar, 0);
    CLoggingChild* a = AddChild("甲页", windowBar);
    CLoggingChild* b = AddChild("乙页", windowBar);
    // Two command items, a separator and one item per child.
    ASSERT_EQ(::GetMenuItemCount(windowPopup), 5);
    char text[64] = {};
    ::GetMenuStringA(windowPopup, AFX_IDM_FIRST_MDICHILD, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 甲页");
    // The page made last is the active one, so the second entry carries the mark.
    EXPECT_TRUE(::GetMenuState(windowPopup, AFX_IDM_FIRST_MDICHILD + 1, MF_BYCOMMAND) & MF_CHECKED);

    // Choosing the first entry activates its child.
    frame->SendMessage(WM_COMMAND, AFX_IDM_FIRST_MDICHILD, 0);
    EXPECT_EQ(Active(), a->m_hWnd);
    EXPECT_TRUE(::GetMenuState(windowPopup, AFX_IDM_FIRST_MDICHILD, MF_BYCOMMAND) & MF_CHECKED);
    (void)b;
}

TEST_F(MdiTest, ClientCanBeSubclassed)
{
    // A program may take the client's messages over and still get its MDI behaviour.
    struct CClientHook : public CWnd {
        std::vector<UINT> seen;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // Only the MDI messages are noted, but every message goes on to the base class, which
            // keeps the client working as before.
            if (message >= WM_MDICREATE && message <= WM_MDISETMENU)
                seen.push_back(message);
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } hook;
    ASSERT_TRUE(hook.SubclassWindow(frame->m_hWndMDIClient));
    CLoggingChild* a = AddChild("A", nullptr);
    EXPECT_EQ(Active(), a->m_hWnd);
    EXPECT_NE(std::find(hook.seen.begin(), hook.seen.end(), WM_MDICREATE), hook.seen.end());
    a->MDIDestroy();
    EXPECT_NE(std::find(hook.seen.begin(), hook.seen.end(), WM_MDIDESTROY), hook.seen.end());
    // The hook is a local object and the client window lives until TearDown, so the hook must let
    // go of it first.
    hook.UnsubclassWindow();
}

}  // namespace
