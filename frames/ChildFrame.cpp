/*
 * Builds an MDI page frame around the view class it is asked to hold. OnCreateClient looks the
 * class up in a table and keeps the ids in m_ids, which then decide the pane layout and, through
 * ApplyFrameMenus, the main frame's menu. A closing frame asks the frame now in front to put its
 * menu up, so menus follow the pages. A file-wide pointer to the frame constructed last serves as
 * fallback when no active page can be found. The popup handlers share one window property, set in
 * OnCreate, that turns on owner-drawn menus.
 */
#include "frames/ChildFrame.h"

#include <cstring>

#include "core/ControlPaintTools.h"
#include "draw/base/PublicData.h"
#include "frames/FrameUtilities.h"
#include "platform/base/Archive.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/CreateContext.h"
#include "platform/window/WinUser.h"
#include "controls/MenuXP.h"
#include "pages/QKSplitterWnd.h"
#include "pages/ShellBars.h"

namespace {

// Borrowed pointer, not an owner: each constructor overwrites it, and the destructor and
// DetachLastFrame clear it.
CChildFrame* g_lastFrame = nullptr;

// Has to equal the CViewLevel2Quote row below, because OnCreateClient compares the looked-up id
// with it.
constexpr int kLevel2Template = 30112;
constexpr int kDataSearchTemplate = 26041;
constexpr int kSplitterColor = 21;
constexpr UINT kLevel2Bar = 4105;
constexpr UINT kModeBitsQuery = 0x80EA;

// A templateId of -1 marks a quote view without a template of its own; OnCreateClient then builds
// it as the frame's single main view.
struct PageRow {
    const char* viewClass;
    int templateId;
    int menuId;
    int toolBarId;
};

// First match wins: a row takes every class derived from the one it names.
constexpr PageRow kPageRows[] = {
    {"CViewNewSplit", 28497, 26018, 26031},      {"CViewSuperStock", 28495, 26018, 26031},
    {"CViewCompare", 30109, 26018, 26031},       {"CViewTLFX", 30268, 26018, 26031},
    {"CViewLevel2Quote", 30112, 26018, 26031},   {"CViewQuote", -1, 26018, 26031},
    {"CViewXHSSmall", -1, 26018, 26031},         {"CViewSzbSmall", -1, 26018, 26031},
    {"CViewReport", 26201, 26019, 26019},        {"CViewMulti", 30066, 26020, 26020},
    {"CViewMenuPage", 30331, 26021, 26021},      {"CQKHtmlView", 30331, 24101, 26021},
    {"CViewInfo", 28491, 26022, 26022},          {"CViewSpecial", 26040, 26022, 7003},
    {"CViewDetail", 26023, 26022, 26023},        {"CViewReportAnalysis", 26024, 26024, 26024},
    {"CQKGraphicFinanceView", 30859, 26022, 26024}, {"CViewFinanceAnalysis", 26025, 26022, 26013},
    {"CFLHomeView", 26043, 26022, 26013},        {"CInfoTreeDisp", 28496, 26022, 26013},
    {"CViewSearch", 26041, 26022, 26013},        {"CQKSplitViewBase", 26043, 26043, 26043},
};

}  // namespace

IMPLEMENT_DYNCREATE(CChildFrame, CQKChildFrame)

BEGIN_MESSAGE_MAP(CChildFrame, CQKChildFrame)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_INITMENUPOPUP()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_MENUCHAR()
    ON_MESSAGE(kModeBitsQuery, OnModeBitsQuery)
END_MESSAGE_MAP()

CChildFrame::CChildFrame() { g_lastFrame = this; }

CChildFrame::~CChildFrame()
{
    // With frames A and then B made, destroying A leaves B known; destroying B leaves NULL even
    // while A lives, as no older frame is remembered.
    if (g_lastFrame == this)
        g_lastFrame = nullptr;
}

CChildFrame* CChildFrame::GetLastFrame() { return g_lastFrame; }

CFrameWnd* GetActiveChildFrameOf(CFrameWnd* main)
{
    if (!main)
        main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!main || !::IsWindow(main->m_hWnd))
        return nullptr;
    // An MDI main frame without a page returns itself here, hence the comparison with main.
    CFrameWnd* active = main->GetActiveFrame();
    if (active && active != main && ::IsWindow(active->m_hWnd))
        return active;
    return CChildFrame::GetLastFrame();
}

int CChildFrame::DetachLastFrame()
{
    // Both pointers are cleared without a check, so the last-frame pointer goes even when it names
    // another frame.
    m_pCurrentView = nullptr;
    g_lastFrame = nullptr;
    return 0;
}

BOOL CChildFrame::LookupPageIds(const CRuntimeClass* viewClass, PageIds* out)
{
    if (!viewClass)
        return FALSE;
    for (const PageRow& row : kPageRows) {
        // A class that is not registered in the program gives NULL, and its row is skipped.
        const CRuntimeClass* named = CRuntimeClass::FromName(row.viewClass);
        if (named && viewClass->IsDerivedFrom(named)) {
            if (out)
                *out = {row.templateId, row.menuId, row.toolBarId};
            return TRUE;
        }
    }
    // Here *out is untouched, so the caller's defaults stand.
    return FALSE;
}

WINDOWPLACEMENT CChildFrame::ClampPlacement(WINDOWPLACEMENT placement, bool smallScreen)
{
    const LONG width = smallScreen ? 800 : 1024;
    const LONG height = smallScreen ? 600 : 768;
    RECT& r = placement.rcNormalPosition;
    // Only the left and top edges are tested. On a large screen left = -8 gives 0 to 984, while
    // left = 1024 is still inside and keeps its right edge.
    if (r.left < 0 || r.left > width) {
        r.left = 0;
        r.right = width - 40;
    }
    if (r.top < 0 || r.top > height) {
        r.top = 0;
        r.bottom = smallScreen ? 470 : 638;
    }
    return placement;
}

void CChildFrame::Serialize(CArchive& ar)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    int32_t values[11] = {};
    if (ar.IsStoring()) {
        GetWindowPlacement(&placement);
        // WINDOWPLACEMENT is eleven 32-bit fields (three numbers, two points of two, one rectangle
        // of four), 44 bytes, so it copies to and from the array whole.
        std::memcpy(values, &placement, sizeof values);
        for (int32_t value : values)
            ar << static_cast<int>(value);
        return;
    }
    // Page files written before frames kept their placement end here; the
    // page then opens in the default place.
    try {
        // Read into an int first and in the order of storing; the placement is touched only once
        // all eleven values have arrived.
        for (int32_t& value : values) {
            int read = 0;
            ar >> read;
            value = read;
        }
    } catch (const CArchiveException&) {
        return;
    }
    std::memcpy(&placement, values, sizeof values);
    placement = ClampPlacement(placement, IsSmallScreen() != 0);
    // Without a window the values are still read, which keeps the archive at the right position
    // for what follows.
    if (m_hWnd)
        SetWindowPlacement(&placement);
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~(WS_BORDER | WS_THICKFRAME);
    if (!CQKChildFrame::PreCreateWindow(cs))
        return FALSE;
    // Set after the base class has run, so nothing it does to the style can take the maximised bit
    // away.
    cs.style |= WS_MAXIMIZE;
    return TRUE;
}

int CChildFrame::CurrentMarketClass() { return GetCurrentMarketClass(-1); }

void CChildFrame::ApplyFrameMenus(int)
{
    if (IsProgramClosing())
        return;
    IShellBars* bars = GetShellBars();
    if (!bars)
        return;
    // Without a menu of the page's own the frame menu's id stands; the shell
    // falls back to the main menu when no resource has that id.
    constexpr int kFrameMenu = 26028;
    // A menuId of 0 is the default of a view that no row names.
    bars->RebuildMainMenu(m_ids.menuId ? m_ids.menuId : kFrameMenu);
}

void CChildFrame::ActivateFrame(int)
{
    // The caller's show command is dropped here; focus and the page record follow once the frame
    // is up.
    CQKChildFrame::ActivateFrame(SW_SHOWMAXIMIZED);
    RefocusAfterActivate();
    PageInfo copy;
    copy.CopyFrom(&m_pageInfo);
    SetPageRecord(&copy, FALSE);
}

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // A successful lookup fills m_ids as a side effect, and the menu and tool-bar getters depend
    // on it later.
    if (pContext && pContext->m_pNewViewClass && LookupPageIds(pContext->m_pNewViewClass, &m_ids)) {
        m_nTemplateId = m_ids.templateId;
        if (m_ids.templateId == kDataSearchTemplate)
            return CreateSearchPanes(pContext);
        // CViewReport (26201) leaves here for the base class, while CViewQuote (-1) and
        // CViewLevel2Quote (30112) go on to the single-view code below.
        if (m_ids.templateId != -1 && m_ids.templateId != kLevel2Template)
            return CQKChildFrame::OnCreateClient(lpcs, pContext);
    }
    // Quote pages and views no row names: the view is the frame's main view.
    if (!pContext || !pContext->m_pNewViewClass)
        return TRUE;
    // The first-pane id makes the frame's layout give this view the client area left over by the
    // bars.
    CWnd* view = CreateView(pContext, AFX_IDW_PANE_FIRST);
    m_pClientView = DYNAMIC_DOWNCAST(CView, view);
    m_pCurrentView = m_pClientView;
    // The page's right chart bar and level-2 bar come with its main view.
    if (IShellBars* bars = GetShellBars(); bars && m_pClientView) {
        bars->CreateFrameBar(&m_barMap, this, m_pClientView, 4096);
        // The simple level-2 bar waits hidden on the other quote pages.
        if (CControlBar* level2 = bars->CreateFrameBar(&m_barMap, this, m_pClientView, kLevel2Bar))
            level2->ShowWindow(SW_HIDE);
    }
    // The level-2 page shows its panel with the fund-flow tab.
    if (m_ids.templateId == kLevel2Template)
        ShowLevel2Panel(TRUE, TRUE);
    // A view that could not be created fails the frame's creation as well.
    return view != nullptr;
}

BOOL CChildFrame::CreateSearchPanes(CCreateContext* pContext)
{
    // The panes are web views: without the browser the page cannot be made.
    CRuntimeClass* index = CRuntimeClass::FromName("CViewSearchIndex");
    // Looked up by name, so this code links without the two classes.
    CRuntimeClass* content = CRuntimeClass::FromName("CViewSearchContent");
    if (!index || !content)
        return FALSE;
    auto splitter = std::make_unique<CQKSplitterWnd>();
    // The splitter gets the colour's address; a static stays valid after this call, and each new
    // search page refreshes it.
    static COLORREF bar;
    bar = GetPublicData() ? GetPublicData()->ColorOf(kSplitterColor) : RGB(255, 255, 255);
    splitter->SetSplitMode(3, &bar);
    if (!splitter->CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    if (!splitter->CreateView(0, 0, index, CSize(100, 100), pContext) ||
        !splitter->CreateView(1, 0, content, CSize(100, 100), pContext)) {
        // Destroying the splitter window also takes down a first pane that was already created.
        splitter->DestroyWindow();
        return FALSE;
    }
    splitter->RecalcLayout();
    m_pClientView = DYNAMIC_DOWNCAST(CView, splitter->GetPaneWnd(0, 0));
    // Ownership passes to the frame only after both panes exist, so GetSplitContainer does not
    // hand out a half-built splitter.
    m_pSearchSplitter = std::move(splitter);
    return TRUE;
}

int CChildFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CQKChildFrame::OnCreate(lpCreateStruct) == -1)
        return -1;
    // OnInitMenuPopup tests for this property before it prepares a popup.
    SetMenuXPProp(this, true);
    // A page shows no icon of its own: the main window's stands for all.
    SetIcon(nullptr, FALSE);
    SetIcon(nullptr, TRUE);
    return 0;
}

void CChildFrame::OnDestroy()
{
    // The page coming to the front puts its own menus up on the main frame.
    if (!IsProgramClosing()) {
        if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()); main && main->m_hWndMDIClient) {
            auto next = reinterpret_cast<HWND>(::SendMessageA(main->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
            // The closing page may still be reported as active, and a frame of another class has
            // no menu to put up this way.
            if (next && next != m_hWnd)
                if (auto* frame = DYNAMIC_DOWNCAST(CChildFrame, CWnd::FromHandlePermanent(next)))
                    frame->ApplyFrameMenus(0);
        }
    }
    CQKChildFrame::OnDestroy();
}

void CChildFrame::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    // The base class goes first because it updates the items' state, which the owner-drawn look
    // then builds on.
    CQKChildFrame::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (pPopupMenu && HasMenuXPProp(this))
        MenuXP_Prepare(this, pPopupMenu->m_hMenu, true);
}

void CChildFrame::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    MenuXP_MeasureItem(lpMeasureItemStruct);
}

void CChildFrame::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (!MenuXP_DrawItem(lpDrawItemStruct, m_hWnd))
        CQKChildFrame::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CChildFrame::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    // Windows cannot match a letter against owner-drawn items, so the menu code has to find the
    // entry itself.
    if (pMenu && IsOwnerDrawMenu(pMenu->m_hMenu))
        return MenuXP_MenuChar(pMenu->m_hMenu, nChar, nFlags);
    return CQKChildFrame::OnMenuChar(nChar, nFlags, pMenu);
}

LRESULT CChildFrame::OnModeBitsQuery(WPARAM, LPARAM) { return static_cast<LRESULT>(m_dwModeBits); }

// The frame keeps ownership; the pointer is valid as long as the frame is.
CSplitterWnd* CChildFrame::GetSplitContainer() const { return m_pSearchSplitter.get(); }
