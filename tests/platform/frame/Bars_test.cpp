/*
 * Builds real frame windows with docked bars and checks their layout, their commands and the
 * saving of their places. CBarFrame::Build sets up a status bar, two tool bars, a dialog bar and a
 * pane; the BarsTest fixture makes a new one for each test and destroys it afterwards. The frame's
 * handlers write what reaches them into two file-level lists, which SetUp empties, and the tests
 * compare those lists with the clicks they sent. Button states and pane texts follow the update
 * handlers, so tests run an idle update before they read them. The KitBarsTest cases use frames
 * from the shared test support instead and clean up after themselves.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <tuple>
#include <string>
#include <vector>

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/controls/Dialog.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace frame_test;

namespace {

// The number after it, 31902, is taken too: the dialog with its own tool bar registers its
// template there.
constexpr UINT kDialogBarTemplate = 31901;
// Has to differ from the ids of the other bars, because a saved dock state finds each bar again by
// its id.
constexpr UINT kToolBar2 = 0xE812;

// Command ids in order of arrival, repeats included; both lists are shared by the whole file, so
// SetUp has to clear them.
std::vector<UINT> g_commands;
// Holds the command ids of the buttons, not their positions on the bar.
std::vector<int> g_dropDowns;

// Runs again for every frame built, so registering the same id repeatedly has to work. The
// button's id, 1001, must match the entry in CBarFrame's message map.
void RegisterBarTemplate()
{
    tidemark::controls::DialogTemplate t;
    t.resourceId = kDialogBarTemplate;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 120;
    t.cy = 20;
    tidemark::controls::DialogItemTemplate button;
    button.className = "Button";
    button.id = 1001;
    button.text = "转到";
    button.x = 4;
    button.y = 3;
    button.cx = 40;
    button.cy = 14;
    button.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    t.items.push_back(button);
    tidemark::controls::RegisterDialogTemplate(t);
}

// A frame with a pane, a status bar with a clock, two tool bars and a dialog bar.
class CBarFrame : public CFrameWnd {
public:
    CStatusBar status;
    CToolBar tools;
    CToolBar tools2;
    CDialogBar dialogBar;
    CWnd pane;
    // Read by OnUpdateSave, so a change shows on the Save button only after the next idle update.
    bool saveEnabled = false;

    // The order of creation decides the layout: the status bar takes its strip before the dock
    // bars, which EnableDocking makes, and the pane gets the remainder. Returns FALSE at the first
    // step that fails.
    BOOL Build()
    {
        if (!Create(nullptr, "行情", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)))
            return FALSE;
        // The empty rectangle is enough, since the frame's layout sizes the window with this id to
        // the room the bars leave.
        if (!pane.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST))
            return FALSE;
        static const UINT indicators[] = {ID_SEPARATOR, kClockPane};
        if (!status.Create(this))
            return FALSE;
        status.SetIndicators(indicators, 2);  // the clock has no string: its width is set below
        status.SetPaneInfo(1, kClockPane, SBPS_NORMAL, 60);
        // Has to come before any DockControlBar call, as it creates the dock bars on the four
        // sides.
        EnableDocking(CBRS_ALIGN_ANY);
        static const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_SEPARATOR, ID_FILE_SAVE, ID_FILE_PRINT};
        if (!tools.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(1, 1, 1, 1),
                            AFX_IDW_TOOLBAR) ||
            !tools.SetButtons(buttons, 5))
            return FALSE;
        tools.SetButtonText(0, "新建");
        tools.SetButtonText(1, "打开");
        // The separator counts as a button: New is 0, Open 1, the separator 2, Save 3 and Print 4,
        // so index 2 gets no text.
        tools.SetButtonText(3, "保存");
        tools.SetButtonText(4, "打印");
        tools.EnableDocking(CBRS_ALIGN_ANY);
        // No dock bar is named, so the bar goes to the side its CBRS_TOP style gives.
        DockControlBar(&tools);
        static const UINT more[] = {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ};
        if (!tools2.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(1, 1, 1, 1),
                             kToolBar2) ||
            !tools2.SetButtons(more, 2))
            return FALSE;
        tools2.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&tools2);
        // The template has to be registered before the dialog bar is created from it.
        RegisterBarTemplate();
        if (!dialogBar.Create(this, kDialogBarTemplate, CBRS_LEFT, AFX_IDW_DIALOGBAR))
            return FALSE;
        dialogBar.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&dialogBar, AFX_IDW_DOCKBAR_LEFT);
        RecalcLayout();
        return TRUE;
    }

protected:
    afx_msg void OnUpdateClock(CCmdUI* pCmdUI) { pCmdUI->SetText("10:30:00"); }
    afx_msg void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(saveEnabled); }
    afx_msg void OnUpdateNew(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    // Serves both mapped ids, as ON_COMMAND_EX passes the id along; returning TRUE ends the
    // routing, so each command is recorded once.
    afx_msg BOOL OnCommandSeen(UINT nID)
    {
        g_commands.push_back(nID);
        return TRUE;
    }
    // The cast holds because the map sends only TBN_DROPDOWN here, and only from the first tool
    // bar. iItem carries the button's command id.
    afx_msg void OnDropDown(NMHDR* header, LRESULT* result)
    {
        g_dropDowns.push_back(reinterpret_cast<NMTOOLBARA*>(header)->iItem);
        *result = TBDDRET_DEFAULT;
    }
    DECLARE_MESSAGE_MAP()
};

// ID_FILE_OPEN has no entry on purpose of the idle test, which expects a button without a handler
// to be disabled.
BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
    ON_UPDATE_COMMAND_UI(kClockPane, OnUpdateClock)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateNew)
    ON_COMMAND_EX(ID_FILE_NEW, OnCommandSeen)
    ON_COMMAND_EX(1001, OnCommandSeen)
    ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, OnDropDown)
END_MESSAGE_MAP()

CRect ScreenRect(CWnd& wnd)
{
    CRect rect;
    // Screen coordinates let bars with different parent windows be compared directly.
    wnd.GetWindowRect(&rect);
    return rect;
}

class BarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        g_commands.clear();
        g_dropDowns.clear();
        // Allocated with new because a frame window deletes itself once its window is destroyed;
        // nothing here may delete it.
        frame = new CBarFrame;
        ASSERT_TRUE(frame->Build());
    }
    // Destroying the window also frees the frame and the bars that are its members, so the tests
    // of this fixture leave that to this method.
    void TearDown() override
    {
        if (::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        PumpPending();
    }
    // The frame's client area moved to screen coordinates, to match what ScreenRect returns for
    // the bars.
    CRect FrameClient() const
    {
        CRect client;
        frame->GetClientRect(&client);
        frame->ClientToScreen(&client);
        return client;
    }
    CBarFrame* frame = nullptr;
};

TEST_F(BarsTest, BarsTakeTheirSidesAndThePaneTheRest)
{
    const CRect client = FrameClient();
    const CRect status = ScreenRect(frame->status);
    const CRect tools = ScreenRect(frame->tools);
    const CRect dialog = ScreenRect(frame->dialogBar);
    const CRect pane = ScreenRect(frame->pane);
    // The status bar, made before the dock bars, spans the whole bottom.
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.Width(), client.Width());
    // Both tool bars share the top dock bar, one row each.
    EXPECT_EQ(tools.top, client.top);
    const CRect tools2 = ScreenRect(frame->tools2);
    EXPECT_EQ(tools2.top, tools.bottom);
    // The dialog bar keeps its template's width on the left.
    EXPECT_EQ(dialog.left, client.left);
    EXPECT_EQ(dialog.Width(), frame->dialogBar.m_sizeDefault.cx);
    EXPECT_EQ(dialog.top, tools2.bottom);
    // The pane has what is left.
    EXPECT_EQ(pane.left, dialog.right);
    EXPECT_EQ(pane.top, tools2.bottom);
    EXPECT_EQ(pane.bottom, status.top);
    EXPECT_EQ(pane.right, client.right);

    // Hiding a bar gives its room to the pane.
    frame->ShowControlBar(&frame->dialogBar, FALSE, FALSE);
    // The last FALSE above asks for no delay, so the pane already has its new place here, without
    // an idle update.
    EXPECT_EQ(ScreenRect(frame->pane).left, client.left);
}

TEST_F(BarsTest, IdleUpdatesDriveButtonsAndPanes)
{
    // Nothing has called the update handlers on behalf of this test yet; this pass fills the clock
    // pane and sets the buttons.
    RunIdleUpdate(frame);
    EXPECT_EQ(frame->status.GetPaneText(1), "10:30:00") << "the clock pane follows its update handler";
    CToolBarCtrl& ctrl = frame->tools.GetToolBarCtrl();
    EXPECT_TRUE(ctrl.IsButtonEnabled(ID_FILE_NEW));
    EXPECT_FALSE(ctrl.IsButtonEnabled(ID_FILE_SAVE)) << "the handler disables it";
    EXPECT_FALSE(ctrl.IsButtonEnabled(ID_FILE_OPEN)) << "no handler: disabled";
    frame->saveEnabled = true;
    // The changed flag alone does nothing to the button; the handler has to run again to pass it
    // on.
    RunIdleUpdate(frame);
    EXPECT_TRUE(ctrl.IsButtonEnabled(ID_FILE_SAVE));

    // The message pane shows the frame's texts.
    frame->SetMessageText("连接成功");
    EXPECT_EQ(frame->status.GetPaneText(0), "连接成功");
}

TEST_F(BarsTest, ButtonsSendCommandsAndDropDownsNotify)
{
    RunIdleUpdate(frame);
    CRect rect;
    frame->tools.GetItemRect(0, &rect);
    // GetItemRect answers in the tool bar's client coordinates, which is what the mouse messages
    // carry.
    const LPARAM at = MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y);
    frame->tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    frame->tools.SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(g_commands, std::vector<UINT>{ID_FILE_NEW});

    // A control of the dialog bar reaches the frame too.
    frame->dialogBar.SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(frame->dialogBar.GetDlgItem(1001)->m_hWnd));
    // The list was not cleared, so the New command from the click above still stands in front.
    EXPECT_EQ(g_commands, (std::vector<UINT>{ID_FILE_NEW, 1001}));

    // A drop-down button's arrow asks the frame for its menu.
    frame->tools.GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    // Adds the drop-down bit to the style the button already has instead of replacing it.
    frame->tools.SetButtonStyle(0, frame->tools.GetButtonStyle(0) | TBBS_DROPDOWN);
    // Read again because the arrow can change the button's size; 4 pixels in from the right edge
    // lies on the arrow, not on the button's face.
    frame->tools.GetItemRect(0, &rect);
    const LPARAM arrow = MAKELPARAM(rect.right - 4, rect.CenterPoint().y);
    frame->tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    frame->tools.SendMessage(WM_LBUTTONUP, 0, arrow);
    EXPECT_EQ(g_dropDowns, std::vector<int>{ID_FILE_NEW});
    EXPECT_EQ(g_commands.size(), 2u) << "the arrow does not run the command";
}

// A real click (press and release through the window system) on a tool-bar
// button reaches the command, in a frame as in a dialog holding its own bar.
TEST_F(BarsTest, ARealClickOnAButtonRunsItsCommand)
{
    // Build creates the frame hidden, and a click given through the window system needs a visible
    // window to land on.
    frame->ShowWindow(SW_SHOW);
    RunIdleUpdate(frame);
    tidemark::testing::DrainMessages();
    CRect rect;
    frame->tools.GetItemRect(0, &rect);
    tidemark::testing::MouseMove(frame->tools.m_hWnd, rect.CenterPoint());
    tidemark::testing::Click(frame->tools.m_hWnd, rect.CenterPoint());
    tidemark::testing::DrainMessages();
    EXPECT_EQ(g_commands, std::vector<UINT>{ID_FILE_NEW});
}

// A dialog holding its own tool bar, as the information browser does.
class CToolDialog : public CDialog {
public:
    CToolBar tools;
    // The dialog keeps its own list, which shows that the command came to it and not to the frame
    // that owns it.
    std::vector<UINT> commands;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        static const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN};
        if (!tools.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP) || !tools.SetButtons(buttons, 2))
            return FALSE;
        // A dialog has no frame layout to place its bars, so the tool bar is positioned by hand.
        tools.SetWindowPos(nullptr, 0, 0, 200, 30, SWP_NOZORDER);
        return TRUE;
    }
    // Records each command first, then ends ID_FILE_NEW here; others, such as ID_FILE_OPEN, go on
    // to CDialog.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return LOWORD(wParam) == ID_FILE_NEW || CDialog::OnCommand(wParam, lParam);
    }
};

TEST_F(BarsTest, ARealClickOnADialogsToolBarButtonReachesTheDialog)
{
    RegisterBarTemplate();
    tidemark::controls::DialogTemplate t;
    t.resourceId = kDialogBarTemplate + 1;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT;
    t.cx = 200;
    t.cy = 100;
    tidemark::controls::RegisterDialogTemplate(t);
    CToolDialog dialog;
    ASSERT_TRUE(dialog.Create(kDialogBarTemplate + 1, frame));
    dialog.ShowWindow(SW_SHOW);
    tidemark::testing::DrainMessages();
    CRect rect;
    dialog.tools.GetItemRect(0, &rect);
    tidemark::testing::MouseMove(dialog.tools.m_hWnd, rect.CenterPoint());
    tidemark::testing::Click(dialog.tools.m_hWnd, rect.CenterPoint());
    tidemark::testing::DrainMessages();
    EXPECT_EQ(dialog.commands, std::vector<UINT>{ID_FILE_NEW});
    // The dialog is modeless and lives on the stack, so its window has to go before the object
    // does.
    dialog.DestroyWindow();
}

// Saves a rearranged layout, puts the first one back by hand and then loads. Without the step in
// between, the checks would pass even if loading did nothing.
TEST_F(BarsTest, LayoutSavedAndRestored)
{
    // Move things about: a tool bar to the right, the other floating, the
    // dialog bar wider and hidden.
    frame->DockControlBar(&frame->tools, AFX_IDW_DOCKBAR_RIGHT);
    frame->FloatControlBar(&frame->tools2, CPoint(300, 250));
    ASSERT_TRUE(frame->tools2.IsFloating());
    frame->dialogBar.m_sizeDefault.cx += 40;
    frame->ShowControlBar(&frame->dialogBar, FALSE, FALSE);
    // Taken after the widening, so it is the size the loaded layout has to bring back.
    const CSize dialogSize = frame->dialogBar.m_sizeDefault;

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CDockState state;
        frame->GetDockState(state);
        state.Serialize(ar);
        // Closing flushes the archive's buffer into the file, which outlives both archives.
        ar.Close();
    }

    // Back to the first layout.
    frame->DockControlBar(&frame->tools, AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(&frame->tools2, AFX_IDW_DOCKBAR_TOP);
    frame->dialogBar.m_sizeDefault.cx -= 40;
    frame->ShowControlBar(&frame->dialogBar, TRUE, FALSE);
    ASSERT_FALSE(frame->tools2.IsFloating());

    // Writing left the position at the end, where loading would find nothing to read.
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        CDockState state;
        state.Serialize(ar);
        frame->SetDockState(state);
    }
    // The id of the dock bar that holds a tool bar tells which side it is docked on.
    EXPECT_EQ(::GetDlgCtrlID(frame->tools.m_pDockBar->m_hWnd), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_TRUE(frame->tools2.IsFloating());
    // A floating bar sits in a dock bar inside a small frame of its own; that outer frame is the
    // window placed at (300, 250), hence the GetParent.
    CRect floating;
    ::GetWindowRect(::GetParent(frame->tools2.m_pDockBar->m_hWnd), &floating);
    EXPECT_EQ(floating.TopLeft(), CPoint(300, 250));
    EXPECT_FALSE(frame->dialogBar.IsVisible());
    EXPECT_EQ(frame->dialogBar.m_sizeDefault, dialogSize);
    // The right-docked tool bar stands on the right edge.
    EXPECT_EQ(ScreenRect(frame->tools).right, FrameClient().right);
}

TEST_F(BarsTest, DamagedLayoutChangesNothing)
{
    BYTE junk[] = {7, 0, 0, 0, 200, 0, 0, 0, 1};
    // The file works directly on the junk array, so the array has to outlive it.
    CMemFile file(junk, sizeof junk);
    CArchive ar(&file, CArchive::load);
    CDockState state;
    EXPECT_THROW(state.Serialize(ar), CArchiveException);
    // The failed read must leave no half-filled entries that a later SetDockState could apply.
    EXPECT_EQ(state.m_arrBarInfo.GetSize(), 0);
}

// Has no fixture, so it starts the GUI, destroys its frame and clears the application's main
// window itself.
TEST(KitBarsTest, ResizableBarsKeepTheirSizesAndPlacesInTheLayoutFile)
{
    EnsureGui();
    auto* frame = new CKitFrame;
    HMENU menu = MakeMenu("文件(&F)", {{ID_FILE_NEW, "新建"}, {ID_APP_EXIT, "退出"}});
    ASSERT_TRUE(frame->Build(menu));
    EXPECT_EQ(frame->m_pMenuBar, &frame->menuBar) << "the kit's menu bar replaces the automatic one";

    CRect info;
    frame->infoBar.GetWindowRect(&info);
    EXPECT_EQ(info.Width(), 180) << "a left-docked bar is as wide as its vertical size";
    CRect tree;
    frame->treeBar.GetWindowRect(&tree);
    EXPECT_EQ(tree.Height(), 120);
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_EQ(tree.Width(), client.Width()) << "a docked resizable bar fills its row";

    testing_support::TempDir dir;
    const std::string layout = (dir / "Lumo.UIstate").string();
    frame->infoBar.m_sizeDockedV.cx = 240;
    frame->FloatControlBar(&frame->treeBar, CPoint(200, 200));
    frame->treeBar.m_sizeFloated = CSize(320, 160);
    ASSERT_TRUE(CExtControlBar::ProfileBarStateSaveToFile(frame, layout.c_str()));

    // Width and docking are changed after saving, so the 240 and the floating state found below
    // can only come from the file.
    frame->infoBar.m_sizeDockedV.cx = 100;
    frame->treeBar.DockControlBar(AFX_IDW_DOCKBAR_BOTTOM, frame);
    ASSERT_TRUE(CExtControlBar::ProfileBarStateLoadFromFile(frame, layout.c_str()));
    frame->infoBar.GetWindowRect(&info);
    EXPECT_EQ(info.Width(), 240);
    EXPECT_TRUE(frame->treeBar.IsFloating());
    CRect floating;
    frame->treeBar.GetWindowRect(&floating);
    // The size is that of the bar's own window, without the frame that floats around it.
    EXPECT_EQ(floating.Size(), CSize(320, 160));

    // A file that is not a layout leaves the bars alone.
    const std::string bad = dir.write("bad.UIstate", "not a layout");
    EXPECT_FALSE(CExtControlBar::ProfileBarStateLoadFromFile(frame, bad.c_str()));
    EXPECT_TRUE(frame->treeBar.IsFloating());
    frame->DestroyWindow();
    // The application object outlives the frame, so its pointer to the destroyed window has to be
    // cleared.
    App().m_pMainWnd = nullptr;
    PumpPending();
}

TEST(KitBarsTest, GrabOfAFullFrameForAPersonToLookAt)
{
    CKitFrame* frame = ShowFullMdiFrame();
    ASSERT_NE(frame, nullptr);
    const std::string path = testing_support::PicturePath("mdi_frame.png");
    const tidemark::testing::PixelGrid picture = tidemark::testing::GrabWindow(frame->m_hWnd);
    // Saved before the checks, so that the picture exists for a look when one of them fails.
    ASSERT_TRUE(tidemark::testing::SaveWindowPng(frame->m_hWnd, path)) << path;
    std::cout << "frame picture: " << path << " (kept when TIDEMARK_TEST_PICTURES names a folder)\n";
    CheckFullFrameGrab(*frame, picture);
    frame->DestroyWindow();
    App().m_pMainWnd = nullptr;
    PumpPending();
}

}  // namespace
