#include "shell/MainFrame.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/local/PackruneLib.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/ProgramRelease.h"
#include "info/views/DynNewsWnd.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/MemFile.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/DockBar.h"
#include "platform/frame/Shell.h"
#include "platform/window/NestedLoops.h"
#include "platform/window/WinThread.h"
#include "controls/QKDataTip.h"
#include "controls/TimedMessageBox.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TabManagerWnd.h"
#include "shell/ActivePageView.h"
#include "shell/CaptionBand.h"
#include "shell/DlgDailyTip.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/DlgToolBarInfoXiaDan.h"
#include "shell/DlgToolBarStatus.h"
#include "shell/FrameBars.h"
#include "shell/FrameOptions.h"
#include "shell/MainDialogBar.h"
#include "shell/MainFrameShellBars.h"
#include "shell/MainMenu.h"
#include "shell/QKControlApp.h"
#include "shell/SchemeMenu.h"
#include "shell/SkinPaintManager.h"
#include "shell/TopToolButton.h"
#include "shell/SuperTitle.h"
#include "views/ViewDetail.h"
#include "views/ViewCutPage.h"

namespace {

constexpr UINT kWindowClassStyle = CS_DBLCLKS;
constexpr const char* kWindowClass = "CQKMainFrame";
constexpr UINT kVirtualKeyF11 = 122;

// Hot-key modifier flags of option 26228 (bits 16 to 18).
constexpr long kOptionShift = 1;
constexpr long kOptionControl = 2;
constexpr long kOptionAlt = 4;

void RegisterMainFrameClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc{};
    wc.style = kWindowClassStyle;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    if (!::RegisterClassA(&wc))
        AfxThrowResourceException();
    registered = true;
}

}  // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_HOTKEY()
    ON_COMMAND(30658, OnHelpTopics)
    ON_COMMAND(ID_END_ON_REQUEST, OnEndOnRequest)
    ON_COMMAND(57669, OnContextHelp)
    ON_COMMAND(ID_VIEW_ORDER_ENTRY, OnOrderEntry)
    ON_COMMAND(ID_VIEW_INFO_TREE, OnInfoTree)
    ON_COMMAND_RANGE(ID_INFO_BROWSE_PAGE, ID_INFO_BROWSE_PAGE, OnInfoPage)
    ON_COMMAND_RANGE(ID_INFO_TREE_PAGE, ID_INFO_TREE_PAGE, OnInfoPage)
    ON_UPDATE_COMMAND_UI(ID_VIEW_INFO_TREE, OnUpdateInfoTree)
    ON_COMMAND(CDlgDailyTip::ID_DAILY_TIP, OnDailyTip)
    ON_UPDATE_COMMAND_UI(57649, OnUpdateWindowMenu)
    ON_UPDATE_COMMAND_UI(28513, OnUpdateInfoMenu)
    ON_UPDATE_COMMAND_UI(28573, OnUpdateMainMenuAdditions)
    ON_UPDATE_COMMAND_UI(29112, OnUpdateExternalPrograms)
    ON_UPDATE_COMMAND_UI(41122, OnUpdateServiceNotice)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FONT_SCHEME_PLACEHOLDER, ID_COLOR_SCHEME_PLACEHOLDER, OnUpdateSchemeList)
    ON_UPDATE_COMMAND_UI_RANGE(ID_COLOR_SCHEME_FIRST, ID_FONT_SCHEME_LAST, OnUpdateSchemeEntry)
    ON_COMMAND_RANGE(ID_COLOR_SCHEME_FIRST, ID_FONT_SCHEME_LAST, OnSchemeEntry)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnPymCommData)
    ON_REGISTERED_MESSAGE(RWM_PYM_WINDOW_DATA_EXCHANGE, OnPymWindowDataExchange)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_UPDATE_DATA, OnCompileUpdateData)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
    ON_REGISTERED_MESSAGE(RWM_DOWNLOAD_QK_MESSAGE, OnDownloadMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_GET_PYMMAIN, OnGetPymMain)
    ON_REGISTERED_MESSAGE(RWM_QK_MENU_SELECT_MSG, OnMenuSelectMsg)
    ON_REGISTERED_MESSAGE(RWM_PYM_DOWNLOADDATA_OTHER_MSG, OnDownloadOtherMsg)
    ON_REGISTERED_MESSAGE(RWM_PYM_ZIXUN_DATA_REQUEST, OnInformationRequest)
    ON_REGISTERED_MESSAGE(RWM_PYM_ALL_MENU_MSG, OnForwardAllMenu)
    ON_REGISTERED_MESSAGE(RWM_PYM_DOWNLOADDATA_MSG, OnDownloadDataMsg)
    ON_REGISTERED_MESSAGE(RWM_WM_USER_6, OnOutsideShowStock)
    ON_MESSAGE(WM_USER_6_PLAIN, OnOutsideShowStock)
    ON_REGISTERED_MESSAGE(RWM_BCGM_ONCHANGE_ACTIVE_TAB, OnChangeActiveTab)
    ON_REGISTERED_MESSAGE(RWM_BCGM_ONRBUP_ACTIVE_TAB, OnTabRightButtonUp)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    RegisterMainFrameClass();
    // The kit's Office style, with the program's skin bitmaps.
    g_PaintManager.InstallPaintManager(new CSkinPaintManager);
}

CMainFrame::~CMainFrame() { RemoveAllFrameBars(&m_barMap, TRUE); }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.lpszClass = kWindowClass;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CString title;
    if (title.LoadString(nIDResource))
        m_titleText = title;
    return CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    InstallShellBars();
    // The report analysis page's control bar: the shell's title strip.
    CViewReportAnalysis::SetTitleStripMaker([](CWnd* view, UINT templateId, WORD flags, CWnd** slot) -> CWnd* {
        auto* strip = new CSuperTitle(view, templateId, flags);
        if (!::IsWindow(strip->m_hWnd)) {
            delete strip;
            return nullptr;
        }
        *slot = strip;
        strip->SetOwnerLink(slot);
        return strip;
    });
    InstallCellTitleStrips();
    static bool startupTimerSet = false;
    if (!startupTimerSet) {
        startupTimerSet = true;
        SetTimer(StartupTimerId(), 1000, nullptr);
    }
    if (!m_titleText.IsEmpty())
        SendMessage(WM_SETTEXT, MAINFRAME_TEXT_MARKER, reinterpret_cast<LPARAM>(m_titleText.GetString()));
    ApplyFrameOptions();
    if (AfxGetApp()) {
        if (HICON icon = AfxGetApp()->LoadIcon(IDI_MAINFRAME)) {
            SendMessage(WM_SETICON, 1, reinterpret_cast<LPARAM>(icon));
            SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(icon));
        }
    }
    if (!CreateBars())
        return -1;
    InstallDrawingToolBarHooks();
    LoadBarLayout();
    m_options = 5;
    RebuildTabManager();
    // The program-wide allocation and release hooks are the core's own
    // functions, installed by the core at start; nothing to add here.
    return 0;
}

BOOL CMainFrame::CreateBars()
{
    // The main tool bar: hidden, and only when its resource exists (a
    // missing resource is logged and the program goes on).
    if (m_mainToolBar.CreateEx(this, TBSTYLE_FLAT, 0x4040283C, CRect(0, 0, 0, 0), ID_MAIN_TOOLBAR)) {
        if (!m_mainToolBar.LoadToolBar(IDR_MAIN_TOOLBAR))
            WriteErrorLog(MODULE_PROGRAM, "MainFrame", __LINE__, "主工具栏资源缺失");
    }
    m_menuBar.SetInitDesiredSizeHorizontal(CSize(64, 25));
    m_menuBar.m_pfnPaintBand = [this](CDC* dc, const CRect& band) { return PaintCaptionBand(*this, dc, band); };
    m_menuBar.m_pfnBandMouse = [this](UINT message, CPoint point) -> BOOL {
        if (message == WM_LBUTTONDBLCLK) {
            ShowWindow(IsZoomed() ? SW_RESTORE : SW_SHOWMAXIMIZED);
            m_menuBar.Invalidate(FALSE);
            return TRUE;
        }
        if (message == WM_LBUTTONDOWN && !IsZoomed()) {
            m_menuBar.ClientToScreen(&point);
            PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
            return TRUE;
        }
        return FALSE;
    };
    // The "Top" button group in the menu bar's free area on the right.
    m_menuBar.m_pfnPaintGroup = [](CDC* dc, const CRect& free) {
        TopToolButtonGroup& group = MenuBarTopGroup();
        group.SetGroupRect(free.left, free.top, free.right, free.bottom, 1);
        group.PaintRightToLeft(dc, group.settings);
    };
    m_menuBar.m_pfnGroupMouse = [this](UINT message, CPoint point) -> BOOL {
        TopToolButtonGroup& group = MenuBarTopGroup();
        if (message == WM_MOUSEMOVE) {
            group.OnHover(point, &m_menuBar);
            return FALSE;
        }
        TopToolButton* button = group.HitTestButtons(point);
        if (!button)
            return FALSE;
        if (message == WM_LBUTTONDOWN) {
            CPoint corner(button->rect.left, button->rect.bottom);
            m_menuBar.ClientToScreen(&corner);
            button->OnButtonClick(this, corner.x, corner.y, nullptr);
            m_menuBar.Invalidate(FALSE);
        }
        return TRUE;  // a double click on a button is swallowed
    };
    if (!m_menuBar.Create(nullptr, this, static_cast<UINT>(-1), 0x5000281C))
        return FALSE;
    m_menuBar.UpdateMenuBar();
    m_menuBar.EnableDocking(CBRS_ALIGN_TOP);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_menuBar, AFX_IDW_DOCKBAR_TOP);
    if (ReadIniIntOr("选项", "是否显示菜单条", 0, FilterMenuPath().GetString()) != 0)
        ShowControlBar(&m_menuBar, FALSE, FALSE);
    if (auto* status = dynamic_cast<CDlgToolBarStatus*>(CreateFrameBar(&m_barMap, this, nullptr, BAR_STATUS))) {
        status->CreateStatusWindow(&m_statusWindow);
        // First in the layout, so the status bar stays the frame's bottom
        // edge below every docked bar.
        status->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // The main dialog bar across the top; it goes with the frame's window.
    if (auto dialogBar = std::make_unique<CMaindialogbar>(); dialogBar->CreateIn(this)) {
        dialogBar->m_bAutoDelete = TRUE;
        ShowControlBar(dialogBar.release(), TRUE, FALSE);
    }
    return TRUE;
}

void CMainFrame::ApplyFrameOptions()
{
    UINT modifiers = MOD_CONTROL;
    UINT key = kVirtualKeyF11;
    CString value;
    if (ReadFrameOption(OPTION_BOSS_KEY, &value)) {
        ::UnregisterHotKey(m_hWnd, BOSS_KEY_ID);
        const long hotKey = std::strtol(value.GetString(), nullptr, 10);
        const long flags = (hotKey >> 16) & 7;
        modifiers = ((flags & kOptionShift) ? MOD_SHIFT : 0) | ((flags & kOptionControl) ? MOD_CONTROL : 0) |
                    ((flags & kOptionAlt) ? MOD_ALT : 0);
        key = static_cast<UINT>(hotKey & 0xFFFF);
        if (modifiers == 0 && key == kVirtualKeyF11)
            modifiers = MOD_CONTROL;
    }
    ::RegisterHotKey(m_hWnd, BOSS_KEY_ID, modifiers, key);
    // The data tip: lines before its scroll bar, and its show delay.
    if (ReadFrameOption(OPTION_TIP_LINES, &value))
        CQKDataTip::s_maxLines = std::max(1, static_cast<int>(std::strtol(value.GetString(), nullptr, 10)));
    if (ReadFrameOption(OPTION_TIP_DELAY, &value))
        if (const long delay = std::strtol(value.GetString(), nullptr, 10); delay > 0)
            CQKDataTip::s_freeDelay = static_cast<UINT>(delay);
    // A running page turn takes the new interval at once.
    if (ReadFrameOptionNumber(OPTION_AUTO_PAGE_TURN, 0) != 0)
        if (CPageFrameBase* page = GetActivePageFrame())
            if (auto* view = dynamic_cast<CViewCutPage*>(page->GetActiveView()); view && view->IsAutoTurnOn()) {
                view->SetAutoPageTimer(FALSE);
                view->SetAutoPageTimer(TRUE);
            }
}

namespace {

void DestroyTabManager()
{
    if (CTabManagerWnd* manager = GetTabManager()) {
        manager->Detach();
        SetTabManager(nullptr);
        delete manager;
    }
}

}  // namespace

void CMainFrame::RebuildTabManager()
{
    DestroyTabManager();
    if (ReadIniIntOr("Tab设置", "页面管理是否显示", 0, GetAdvanceFilePath().GetString()) == 0)
        return;
    auto* manager = new CTabManagerWnd;
    SetTabManager(manager);
    manager->Attach(this, TRUE);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == StartupTimerId()) {
        KillTimer(nIDEvent);
        // The download part's floating tool windows are made here once they exist.
        return;
    }
    Default();
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    if (IsMainFrameClosing())
        return;
    CMDIFrameWnd::OnSize(nType, cx, cy);
}

void CMainFrame::OnHotKey(UINT nHotKeyId, UINT, UINT)
{
    if (static_cast<int>(nHotKeyId) == BOSS_KEY_ID)
        ToggleBossKey();
}

void CMainFrame::ToggleBossKey()
{
    if (IsWindowVisible()) {
        if (ReadFrameOptionNumber(OPTION_HIDE_NOTICE, 0) == 1)
            TimedMessageBox(0x20, "系统快速隐藏，您可以按下相同的快捷键还原窗口", "等待", 5000, 6,
                            "\n等待时间: %i 秒", m_hWnd);
        ShowWindow(SW_HIDE);
        return;
    }
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(SW_SHOW);
    SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        // Only the frame's own texts change the caption; page names are
        // painted in the caption band instead.
        if (wParam != MAINFRAME_TEXT_MARKER)
            return 0;
        return CMDIFrameWnd::WindowProc(message, 0, lParam);
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        return 0;
    default:
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    }
}

namespace {
bool g_askBeforeExit = true;
}  // namespace

void CMainFrame::SetExitQuestion(bool ask) { g_askBeforeExit = ask; }

void CMainFrame::OnClose()
{
    if (g_askBeforeExit && ReadFrameOptionNumber(OPTION_CONFIRM_EXIT, 0) != 0 &&
        ::MessageBoxA(m_hWnd, "是否退出系统？", "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    EndProgram();
}

void CMainFrame::OnEndOnRequest()
{
    if (IsMainFrameClosing())
        return;
    // Reached from a menu, a dialog or a drag running inside another
    // handler: ending now would free the windows those handlers return
    // into. Their loops end as Esc would, then the request comes back.
    if (tidemark::window::InsideNestedLoop()) {
        tidemark::window::CancelNestedLoops();
        PostMessage(WM_COMMAND, ID_END_ON_REQUEST, 0);
        return;
    }
    EndProgram();
}

void CMainFrame::EndProgram()
{
    // A report's or screening's threads still compute with the pages'
    // formulas and the outside libraries freed below: they end first.
    StopProgramCalculations();
    DestroyTabManager();
    SetMainFrameClosing(1);
    // With the program closing even the last page closes, and every page is saved.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    SaveBarLayout();
    if (auto* app = dynamic_cast<CQKControlApp*>(AfxGetApp()))
        app->WriteBackSettings();
    // The orderly end: the process leaves through its message loop with
    // status 0 rather than being terminated, so every setting above is kept.
    ShowWindow(SW_HIDE);
    // A floating ticker is no child of this window: it would stand alone on
    // the screen while the rest of the end runs.
    for (DynNewsWnd* ticker : DynNewsWnd::Windows())
        if (ticker && ::IsWindow(ticker->m_hWnd))
            ticker->ShowWindow(SW_HIDE);
    // The program's one data tip goes with the windows it floats over.
    DestroyDataTip();
    GetCommDataManager()->CloseAll();
    ::UnregisterHotKey(m_hWnd, BOSS_KEY_ID);
    FreePackruneLib();
    // As the application's main window, its end posts WM_QUIT with status 0.
    DestroyWindow();
}

void CMainFrame::SaveBarLayout()
{
    auto* app = dynamic_cast<CQKControlApp*>(AfxGetApp());
    if (!app || app->m_barStateFile.IsEmpty())
        return;
    try {
        CMemFile memory;
        {
            CArchive archive(&memory, CArchive::store, 4096);
            CDockState state;
            GetDockState(state);
            state.Serialize(archive);
            archive.Close();
        }
        // Written whole or not at all: a failed save keeps the last layout.
        if (!ReplaceFileContent(app->m_barStateFile.GetString(), memory.GetData(),
                                static_cast<size_t>(memory.GetLength())))
            WriteErrorLog(MODULE_PROGRAM, "MainFrame", __LINE__, "保存工具栏布局失败");
    } catch (...) {
        WriteErrorLog(MODULE_PROGRAM, "MainFrame", __LINE__, "保存工具栏布局失败");
    }
}

BOOL CMainFrame::LoadBarLayout()
{
    auto* app = dynamic_cast<CQKControlApp*>(AfxGetApp());
    if (!app || app->m_barStateFile.IsEmpty())
        return FALSE;
    try {
        CFile file;
        if (!file.Open(app->m_barStateFile.GetString(), CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        CArchive archive(&file, CArchive::load, 4096);
        CDockState state;
        state.Serialize(archive);
        archive.Close();
        SetDockState(state);
        return TRUE;
    } catch (...) {
        WriteErrorLog(MODULE_PROGRAM, "MainFrame", __LINE__, "工具栏布局文件无法读取");
        return FALSE;
    }
}

void CMainFrame::OnInfoTree() { ToggleInfoTreeBar(); }

void CMainFrame::OnUpdateInfoTree(CCmdUI* pCmdUI) { pCmdUI->SetCheck(IsInfoTreeBarVisible()); }

// 资料浏览 shows the information of the active page's stock, as its keys
// "10" do; 信息树浏览 (and 资料浏览 without a page) opens the page of its
// template.
void CMainFrame::OnInfoPage(UINT id)
{
    if (id == ID_INFO_BROWSE_PAGE)
        if (auto* page = dynamic_cast<CViewCutPage*>(ActivePageViewOf(MDIGetActive()))) {
            page->ShowStockInfo();
            return;
        }
    OpenPageByTemplateId(static_cast<int>(id), TRUE);
}

void CMainFrame::OnDailyTip()
{
    CDlgDailyTip tip(this);
    tip.DoModal();
}

void CMainFrame::ToggleOrderEntryBar()
{
    if (CControlBar* bar = FindFrameBar(&m_barMap, BAR_ORDER_ENTRY); bar && bar->m_hWnd) {
        ShowControlBar(bar, !bar->IsVisible(), FALSE);
        return;
    }
    if (CControlBar* bar = CreateFrameBar(&m_barMap, this, nullptr, BAR_ORDER_ENTRY))
        ShowControlBar(bar, TRUE, FALSE);
}

void CMainFrame::CloseAllFrames(CWnd* except)
{
    std::vector<HWND> targets;
    for (CFrameWnd* frame = AfxGetModuleThreadState()->m_frameList.GetHead(); frame; frame = frame->m_pNextFrameWnd) {
        if (frame != this && frame != except && ::IsWindow(frame->m_hWnd))
            targets.push_back(frame->m_hWnd);
    }
    for (HWND target : targets)
        if (::IsWindow(target))
            ::SendMessageA(target, WM_CLOSE, 0, 0);
}

HMENU CMainFrame::GetWindowMenuPopup(HMENU hMenuBar)
{
    if (!hMenuBar)
        return nullptr;
    for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; --i) {
        HMENU popup = ::GetSubMenu(hMenuBar, i);
        if (!popup)
            continue;
        for (int k = 0, n = ::GetMenuItemCount(popup); k < n; ++k) {
            const UINT id = ::GetMenuItemID(popup, k);
            if (id > 57647 && id < 57664)
                return popup;
        }
    }
    return nullptr;
}

void CMainFrame::OnUpdateWindowMenu(CCmdUI* pCmdUI)
{
    // The window popup keeps the class library's list but not its first two entries.
    if (pCmdUI->m_pMenu && pCmdUI->m_nIndex == 0 && pCmdUI->m_pMenu->GetMenuItemCount() > 2) {
        pCmdUI->m_pMenu->DeleteMenu(0, MF_BYPOSITION);
        pCmdUI->m_pMenu->DeleteMenu(0, MF_BYPOSITION);
        pCmdUI->m_nIndexMax = pCmdUI->m_pMenu->GetMenuItemCount();
    }
}
