/*
 * Keeps a hosted view fitted into a side bar and remembers a bar size per market class, the top
 * four bits of the market type. The constructor reads the sizes from the profile, layouts record
 * the current m_sizeDefault once a market type is known, and the destructor writes them back. A
 * stock of another class reaches OnStockMarketChange, which brings in that class's size and lays
 * the bar out again. Mode changes, page changes and layouts also update the hidden bit in the
 * public data.
 */
#include "shell/DlgToolBarRight.h"

#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "platform/controls/Dialog.h"
#include "platform/controls/MessageBox.h"
#include "platform/frame/FrameDefs.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"

IMPLEMENT_DYNAMIC(CDlgToolBarRightBase, CDlgToolBarBase)
IMPLEMENT_DYNAMIC(CDlgToolBarRight, CDlgToolBarRightBase)
IMPLEMENT_DYNAMIC(CLvl2Right, CDlgToolBarRightBase)
IMPLEMENT_DYNAMIC(CLvl2Simple, CDlgToolBarRightBase)

BEGIN_MESSAGE_MAP(CDlgToolBarRightBase, CDlgToolBarBase)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

CString g_viewClassName = "CViewRight";
RightBarViewLinker g_viewLinker = nullptr;
constexpr int kColorBackground = 4;
constexpr int kColorSeparator = 18;

#pragma pack(push, 1)
// The packed layout fixes the profile value at 8 bytes, which is 16 hex letters. LoadSizes relies
// on that length to reject short entries.
struct StoredSize {
    int32_t cx;
    int32_t cy;
};
#pragma pack(pop)
static_assert(sizeof(StoredSize) == 8);

CPublicData* Data() { return GetPublicData(); }

void SetHiddenBit(bool set)
{
    if (CPublicData* data = Data()) {
        if (set)
            data->SetStyleFlags(DISPLAY_RIGHT_BAR_HIDDEN, 0);
        else
            data->ClearStyleFlags(DISPLAY_RIGHT_BAR_HIDDEN, 0);
    }
}

bool KeepFlag() { return Data() && Data()->TestOption(DISPLAY_RIGHT_BAR_KEEP); }

COLORREF ColorItem(int id)
{
    return Data() ? Data()->ColorOf(id) : RGB(0, 0, 0);
}

}  // namespace

// The top nibble must be 1, the second nonzero and the lowest 0 or 0xE. So 0x1100 and 0x110E pass,
// while 0x1000 fails on the second nibble and 0x1101 on the lowest.
bool IsAShareLike(WORD marketType)
{
    const WORD low = marketType & 0xF;
    return (marketType & 0xF000) == 0x1000 && (marketType & 0x0F00) != 0 && (low == 0 || low == 0xE);
}

// The name is read in OnCreate, so a change affects only bars created afterwards. NULL becomes an
// empty name, which gives a bar without a view.
void CDlgToolBarRightBase::SetViewClassName(const char* name) { g_viewClassName = name ? name : ""; }

void CDlgToolBarRightBase::SetViewLinker(RightBarViewLinker linker) { g_viewLinker = linker; }

void CDlgToolBarRightBase::LinkPageView(CView* pageView)
{
    if (g_viewLinker && pageView && m_view)
        g_viewLinker(pageView, m_view);
}

CString CDlgToolBarRightBase::SizeProfilePath()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszProfileName && *app->m_pszProfileName)
        return app->m_pszProfileName;
    return GetFolderPath(FOLDER_SETTING) + "LumoStrat.ini";
}

CDlgToolBarRightBase::CDlgToolBarRightBase()
{
    SetInitialSize(CSize(226, 200), CSize(226, 200));
    LoadSizes();
}

// The sizes live in m_sizes, apart from the view, so they can still be written after the view is
// gone.
CDlgToolBarRightBase::~CDlgToolBarRightBase()
{
    ReleaseContent();
    SaveSizes();
}

int CDlgToolBarRightBase::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDlgToolBarBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The view class lives with the page views; without it the bar stays empty.
    CObject* made = g_viewClassName.IsEmpty() ? nullptr : CRuntimeClass::CreateObject(g_viewClassName.GetString());
    auto* view = dynamic_cast<CWnd*>(made);
    if (!view) {
        delete made;
        return 0;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST, nullptr)) {
        delete view;
        return -1;
    }
    // The member must be set before the layout below, which skips the view while m_view is NULL.
    m_view = view;
    // The bar may get its size before the view exists: fit the view now too.
    LayoutContent();
    return 0;
}

void CDlgToolBarRightBase::ReleaseContent()
{
    if (!m_view)
        return;
    CWnd* view = m_view;
    // Cleared before the window is destroyed, so a layout that runs during the teardown finds no
    // view to move.
    m_view = nullptr;
    // A view deletes itself when its window goes; any other window is ours to delete.
    const bool deletesItself = dynamic_cast<CView*>(view) != nullptr && view->m_hWnd;
    if (view->m_hWnd)
        view->DestroyWindow();
    if (!deletesItself)
        delete view;
}

// Part 0 turns the rectangle into a square of the given width at its bottom right corner: width 8
// in a 226 by 200 area gives left 218 and top 192. Part 2 ignores the width and cuts off the
// one-pixel separator that OnEraseBkgnd draws, on the side facing away from the docked edge. Part
// 1 is left to the base class.
HCURSOR CDlgToolBarRightBase::GetEdgeRect(RECT* rect, int width, int part) const
{
    if (part == 1)
        return CDlgToolBarBase::GetEdgeRect(rect, width, part);
    const DWORD side = DockSide();
    if (part == 0) {
        rect->left = rect->right - width;
        rect->top = rect->bottom - width;
    } else if (part == 2) {
        if (side == DLGBAR_DOCK_LEFT)
            rect->right -= 1;
        else if (side == DLGBAR_DOCK_TOP)
            rect->bottom -= 1;
        else if (side == DLGBAR_DOCK_RIGHT)
            rect->left += 1;
        else if (side == DLGBAR_DOCK_BOTTOM)
            rect->top += 1;
    }
    return nullptr;
}

void CDlgToolBarRightBase::LayoutContent()
{
    if (m_view && ::IsWindow(m_view->m_hWnd)) {
        CRect area;
        GetClientRect(&area);
        GetEdgeRect(&area, 0, 2);
        area.top += TopPartHeight();
        m_view->MoveWindow(&area);
    }
    if (Extent() <= 1 || !DockSide())
        SetHiddenBit(false);
    // Key 0 stands for the class of the current stock. Before the first stock m_marketType is 0
    // and nothing is stored.
    const SIZE size = m_sizeDefault;
    SetSizeForKey(0, &size);
}

// During the base destructor virtual calls no longer reach this class, so the panel has to be
// released here.
CLvl2Simple::~CLvl2Simple() { ReleaseContent(); }

void CLvl2Simple::CreateStarPanel()
{
    // Set before the attempt, so that a failure is not repeated, with its message box, on each
    // later layout.
    m_panelTried = true;
    CObject* made = CRuntimeClass::CreateObject("CSpecialDialog");
    auto* panel = dynamic_cast<CDialog*>(made);
    if (!panel) {
        delete made;
        return;
    }
    if (!panel->Create(10312, this)) {
        delete panel;
        AfxMessageBox("Error creating Dialog");
        return;
    }
    panel->ShowWindow(SW_SHOWNORMAL);
    m_panel = panel;
}

// Unlike the view, the panel is deleted here in either case, with or without a window. Both
// pointers end up NULL, so a repeated call does nothing. m_panelTried stays set, so a later layout
// does not make the panel again.
void CLvl2Simple::ReleaseContent()
{
    CDlgToolBarRightBase::ReleaseContent();
    if (m_panel) {
        if (::IsWindow(m_panel->m_hWnd))
            m_panel->DestroyWindow();
        delete m_panel;
        m_panel = nullptr;
    }
}

void CLvl2Simple::LayoutContent()
{
    if (!m_panelTried && ::IsWindow(m_hWnd))
        CreateStarPanel();
    CDlgToolBarRightBase::LayoutContent();
    if (m_panel && ::IsWindow(m_panel->m_hWnd)) {
        CRect area;
        GetClientRect(&area);
        GetEdgeRect(&area, 0, 2);
        m_panel->MoveWindow(0, 0, area.right, kPanelHeight);
    }
}

// Without DLGBAR_FILL_BACKGROUND only a one-pixel column at the bottom right is filled, as high as
// the text plus 8 pixels; with the fallback height of 12 that is 20 pixels. The separator is drawn
// last so that the background cannot cover it. TRUE tells Windows that no further erasing is
// needed.
BOOL CDlgToolBarRightBase::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    const COLORREF background = ColorItem(kColorBackground);
    if (m_flags & DLGBAR_FILL_BACKGROUND) {
        pDC->FillSolidRect(&client, background);
    } else {
        int textHeight = 12;
        if (CPublicData* data = Data())
            if (CFont* font = data->FontOf(2003)) {
                CFont* old = pDC->SelectObject(font);
                textHeight = pDC->GetTextExtent("A").cy;
                pDC->SelectObject(old);
            }
        pDC->FillSolidRect(client.right - 1, client.bottom - (textHeight + 8), 1, textHeight + 8, background);
    }
    const COLORREF line = ColorItem(kColorSeparator);
    switch (DockSide()) {
    case DLGBAR_DOCK_TOP:
        pDC->FillSolidRect(client.left, client.bottom - 1, client.Width(), 1, line);
        break;
    case DLGBAR_DOCK_LEFT:
        pDC->FillSolidRect(client.right - 1, client.top, 1, client.Height(), line);
        break;
    case DLGBAR_DOCK_RIGHT:
        pDC->FillSolidRect(client.left, client.top, 1, client.Height(), line);
        break;
    case DLGBAR_DOCK_BOTTOM:
        pDC->FillSolidRect(client.left, client.top, client.Width(), 1, line);
        break;
    default:
        break;
    }
    return TRUE;
}

void CDlgToolBarRightBase::SetExpandMode(int mode)
{
    CDlgToolBarBase::SetExpandMode(mode);
    // IsExpanded is asked after the base class has handled the new mode.
    SetHiddenBit(!IsExpanded());
}

// The market type is taken over even in mode 2, since later size lookups with key 0 depend on it.
// On page kinds 3, 4 and 15 any other nonzero mode sets the hidden bit, while mode 0 sets it only
// when the keep option is on. Kind 8 follows the keep option alone, and other kinds leave the bit
// as it is.
void CDlgToolBarRightBase::OnPageKind(int mode, UINT pageKind, const CStockInfo* record)
{
    if (record)
        m_marketType = record->m_code.m_wMarket;
    if (mode == 2)
        return;  // the view's tabs follow the stock kind (IsAShareLike) there
    CDlgToolBarBase::OnPageKind(mode, pageKind, record);
    if (pageKind == 3 || pageKind == 4 || pageKind == 15)
        SetHiddenBit(mode != 0 || KeepFlag());
    else if (pageKind == 8)
        SetHiddenBit(KeepFlag());
}

BOOL CDlgToolBarRightBase::SetSizeForKey(WORD key, const SIZE* size)
{
    if (key == 0)
        key = m_marketType;
    if (key == 0 || !size)
        return FALSE;
    // Types of one class share an entry: 0x1100 and 0x110E both end up under 0x1000.
    key &= 0xF000;
    m_sizes[key] = CSize(size->cx, size->cy);
    return TRUE;
}

// A class seen for the first time takes over the current bar size, and that size is stored as its
// own entry. This is why the method is not const.
CSize CDlgToolBarRightBase::GetSizeForKey(WORD key)
{
    if (key == 0)
        key = m_marketType;
    if (key == 0)
        return m_sizeDefault;
    key &= 0xF000;
    const auto found = m_sizes.find(key);
    if (found != m_sizes.end())
        return found->second;
    m_sizes[key] = m_sizeDefault;
    return m_sizeDefault;
}

void CDlgToolBarRightBase::LoadSizes()
{
    const CString path = SizeProfilePath();
    CStringArray keys;
    if (!ReadIniSectionKeys(RIGHT_BAR_SIZE_SECTION, keys, path.GetString()))
        return;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        // Key names are decimal, as SaveSizes writes them: class 0x1000 appears as "4096".
        const WORD key = static_cast<WORD>(std::atoi(keys[i].GetString()) & 0xFFFF);
        if (key == 0)
            continue;
        StoredSize stored{};
        // The reader answers the length of the text: two letters a byte.
        if (ReadIniHex(RIGHT_BAR_SIZE_SECTION, keys[i].GetString(), &stored, sizeof stored, path.GetString()) <
            static_cast<int>(2 * sizeof stored))
            continue;
        const SIZE size{stored.cx, stored.cy};
        SetSizeForKey(key, &size);
    }
}

void CDlgToolBarRightBase::SaveSizes() const
{
    const CString path = SizeProfilePath();
    for (const auto& [key, size] : m_sizes) {
        const StoredSize stored{size.cx, size.cy};
        WriteIniHex(RIGHT_BAR_SIZE_SECTION, std::to_string(key).c_str(), &stored, sizeof stored, path.GetString());
    }
}

void CDlgToolBarRightBase::OnStockMarketChange(WORD marketType)
{
    if (marketType == 0)
        marketType = m_marketType;
    if (marketType == 0)
        return;
    // Must be set before ApplyLayout: LayoutContent files m_sizeDefault under this type, so a
    // stale value would store the new size under the previous class.
    m_marketType = marketType;
    const WORD key = marketType & 0xF000;
    // Going from 0x1100 to 0x110E stays in class 0x1000 and keeps the size, while a step to 0x2100
    // looks up class 0x2000.
    if (key == m_sizeKey)
        return;
    m_sizeKey = key;
    const CSize size = GetSizeForKey(key);
    if (size == m_sizeDefault)
        return;
    m_savedSize = m_sizeDefault;
    m_sizeDefault = size;
    ApplyLayout();
}

LRESULT CDlgToolBarRight::ToggleColumn(int mode, int, int)
{
    if (!::IsWindow(m_hWnd))
        return 0;
    // The bar's own style bit is tested, so a hidden parent does not make a shown bar count as
    // hidden.
    const bool shown = (GetStyle() & WS_VISIBLE) != 0;
    const bool show = mode == 2 ? !shown : mode == 1;
    if (show != shown) {
        ShowWindow(show ? SW_SHOW : SW_HIDE);
        if (CFrameWnd* frame = GetParentFrame())
            frame->RecalcLayout();
    }
    return show ? 1 : 0;
}
