/*
 * Runs one cell of a split page: it numbers itself on creation, turns menu picks into hosted
 * analysis units or lock flags, and paints a prompt or a header. A right-button release opens the
 * cell menu; the choice comes back through OnCommand, and OnUnitCommand either changes the cell or
 * makes a view from the unit table. Locks, header and edit marking are bits in m_dwViewStyle,
 * shared by the title, painting and command code. Cells find one another by walking the frame's
 * child windows, so no list of cells is kept.
 */
#include "ui/pages/QKSplitViewBase.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/HostLinks.h"
#include "draw/base/QKView.h"
#include "platform/base/Archive.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/gdi/DC.h"
#include "ui/pages/AnalysisUnitTable.h"
#include "ui/pages/LinkedPagesDialog.h"
#include "ui/pages/PageColors.h"
#include "ui/pages/PageFrameBase.h"
#include "ui/pages/PymCoolTab.h"

namespace {

// Gives each new cell a provisional number; OnCreate replaces it when the cell has a parent frame.
uint16_t g_unitCounter = 1;

constexpr int kCloseUnit = 40508;
constexpr int kLinkSettings = 40509;
constexpr int kLockUnit = 40510;
constexpr int kLockWidth = 40511;
constexpr int kLockHeight = 40512;
constexpr int kHeaderHeight = 21;

// Depth-first walk over the descendants of parent. FromHandlePermanent finds only windows that
// already have a C++ object and makes no temporary wrappers; other windows are passed over, but
// their children are still searched. self is left out because its provisional number would push
// the result up.
void LargestUnitNumber(HWND parent, const CQKSplitViewBase* self, int& largest)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        auto* cell = DYNAMIC_DOWNCAST(CQKSplitViewBase, CWnd::FromHandlePermanent(child));
        if (cell && cell != self)
            largest = std::max(largest, cell->GetUnitNumber());
        LargestUnitNumber(child, self, largest);
    }
}

}  // namespace

IMPLEMENT_DYNCREATE(CQKSplitViewBase, CQKTabManagerView)

BEGIN_MESSAGE_MAP(CQKSplitViewBase, CQKTabManagerView)
    ON_WM_CREATE()
    ON_WM_CONTEXTMENU()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CQKSplitViewBase::CQKSplitViewBase() : m_nUnitNumber(g_unitCounter++) { m_dwViewStyle = kCellTitleTop; }

int CQKSplitViewBase::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CQKTabManagerView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // One more than the largest number of the frame's cells (they sit in
    // splitters at any depth).
    int largest = m_nUnitNumber - 1;
    // Without a frame, largest stays one below the provisional number, so the addition further
    // down gives that same number back.
    if (CFrameWnd* frame = GetParentFrame()) {
        largest = 0;
        LargestUnitNumber(frame->m_hWnd, this, largest);
    }
    // Cells numbered 1, 2 and 4 make this one 5: the gap at 3 is not refilled. The first cell of a
    // frame starts from 0 and becomes 1.
    m_nUnitNumber = static_cast<uint16_t>(largest + 1);
    // The units a cell offers come from the one table of analysis units:
    // it is there once any cell is (a second build does nothing).
    BuildAnalysisUnitTable();
    return 0;
}

CString CQKSplitViewBase::GetTitle()
{
    if (!GetActiveWnd())
        return CString();
    if (m_dwViewStyle & kCellHeader) {
        CString title;
        title.Format("分析单元：%i", m_nUnitNumber);
        return title;
    }
    CString title;
    GetActiveWnd()->GetWindowText(title);
    // A view without window text takes its tab label instead; a negative index has no label to
    // fetch.
    if (title.IsEmpty() && GetStrip() && GetActiveIndex() >= 0)
        title = GetStrip()->GetItemText(GetActiveIndex());
    return title;
}

// The cells of this cell's frame (itself when it has none).
std::vector<CQKSplitViewBase*> CQKSplitViewBase::FrameCells()
{
    std::vector<CQKSplitViewBase*> cells;
    CFrameWnd* frame = GetParentFrame();
    // A std::function, since the lambda has to call itself; parents are listed before their
    // descendants.
    std::function<void(HWND)> walk = [&](HWND parent) {
        for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (auto* cell = DYNAMIC_DOWNCAST(CQKSplitViewBase, CWnd::FromHandlePermanent(child)))
                cells.push_back(cell);
            walk(child);
        }
    };
    if (frame)
        walk(frame->m_hWnd);
    // Callers can count on this cell being in the list, even when it is not in the frame's window
    // tree.
    if (std::find(cells.begin(), cells.end(), this) == cells.end())
        cells.push_back(this);
    return cells;
}

void CQKSplitViewBase::RunLinkSettingsDialog()
{
    CLinkedPagesDialog dialog(this);
    dialog.DoModal();
}

void CQKSplitViewBase::RunLinkSettings()
{
    const std::vector<CQKSplitViewBase*> cells = FrameCells();
    for (CQKSplitViewBase* cell : cells) {
        cell->m_dwViewStyle |= kCellHeader | kCellLinkMarking;
        cell->Invalidate(FALSE);
    }
    // Only this cell gets the edited mark, so DrawHeader paints it in tooltip colours while the
    // others use the highlight colours. The dialog is modal, so the marks stay on until it
    // returns.
    m_dwViewStyle |= kCellEdited;
    RunLinkSettingsDialog();
    m_dwViewStyle &= ~kCellEdited;
    for (CQKSplitViewBase* cell : cells) {
        cell->m_dwViewStyle &= ~(kCellHeader | kCellLinkMarking);
        cell->Invalidate(FALSE);
    }
}

void CQKSplitViewBase::OnDraw(CDC* pDC)
{
    if (GetActiveWnd()) {
        if (m_dwViewStyle & kCellHeader)
            DrawHeader(*pDC);
        return;
    }
    CQKTabManagerView::OnDraw(pDC);
    CRect client;
    GetClientRect(&client);
    const COLORREF back = PublicColor(PageColorIds::kBackground, RGB(0, 0, 0));
    pDC->SetBkMode(TRANSPARENT);
    // Flips all 24 colour bits of the background: black 0x000000 gives white 0xFFFFFF text.
    pDC->SetTextColor(back ^ 0x00FFFFFFu);
    pDC->DrawText(kEmptyPrompt, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CQKSplitViewBase::DrawHeader(CDC& dc)
{
    CRect header;
    GetClientRect(&header);
    header.bottom = header.top + kHeaderHeight;
    const bool edited = (m_dwViewStyle & kCellEdited) != 0;
    dc.FillSolidRect(&header, edited ? ::GetSysColor(COLOR_INFOBK)
                                     : PublicColor(PageColorIds::kHighlightBackground, RGB(0, 0, 128)));
    dc.SetTextColor(edited ? ::GetSysColor(COLOR_INFOTEXT)
                           : PublicColor(PageColorIds::kHighlightText, RGB(255, 255, 0)));
    dc.SetBkMode(TRANSPARENT);
    CFont* old = nullptr;
    if (CFont* font = PublicFont(kIndexBarFontId))
        old = dc.SelectObject(font);
    dc.DrawText(GetTitle(), &header, DT_VCENTER | DT_SINGLELINE);
    if (old)
        dc.SelectObject(old);
}

int CQKSplitViewBase::OnUnitCommand(int id, BOOL addBeside)
{
    switch (id) {
    case kCloseUnit:
        CloseActiveTab();
        Invalidate();
        return 1;
    case kLinkSettings:
        RunLinkSettings();
        return 1;
    case kLockUnit:
        // XOR makes each lock a toggle: choosing the same command again releases it.
        m_dwViewStyle ^= kCellUnitLocked;
        Invalidate();
        return 1;
    case kLockWidth:
        m_dwViewStyle ^= kCellWidthLocked;
        return 1;
    case kLockHeight:
        m_dwViewStyle ^= kCellHeightLocked;
        return 1;
    default:
        break;
    }
    const AnalysisUnitRecord* record = FindUnitRecord(id);
    if (!record)
        return 0;
    if (GetActiveWnd() && !addBeside)
        CloseActiveTab();
    // A unit whose view class is not part of the program yet shows as an
    // empty page view under its name.
    CRuntimeClass* viewClass = record->GetViewClass();
    if (!viewClass || !viewClass->m_pfnCreateObject)
        viewClass = RUNTIME_CLASS(CPageViewBase);
    CView* unit = CreateNamedView(viewClass, record->menuText, TRUE, -1);
    if (!unit)
        return 0;
    if (auto* view = dynamic_cast<CQKView*>(unit)) {
        view->AddViewStyle(0x2, TRUE);
        // A unit opens on the stock last shown, except the quote boards and
        // the market analysis, which keep their own market.
        PageStockRecord link = record->link;
        // link is a copy, so putting the last stock's code in it leaves the unit table's record
        // unchanged.
        if (link.m_nPageKind != 130 && link.m_nPageKind != 17)
            if (const CStockInfo* last = FindStockOrDefault(nullptr, FALSE))
                link.m_code = last->m_code;
        view->ChangeStock(&link, 1, 1, 0, 0);
    }
    UpdateTabStrip(kViewStyleTabsShown);
    if (CPageFrameBase* frame = GetActivePageFrame())
        frame->RequestAllCells();
    Invalidate();
    return 1;
}

BOOL CQKSplitViewBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // lParam is 0 for menu and accelerator commands and holds a window handle for control
    // notifications, which go on to the base class. A negative key state means Ctrl is down.
    if (lParam == 0 && (FindUnitRecord(id) || (id >= kCloseUnit && id <= kLockHeight)))
        return OnUnitCommand(id, ::GetKeyState(VK_CONTROL) < 0) != 0 || TRUE;
    return CQKTabManagerView::OnCommand(wParam, lParam);
}

// The release of the right button is the cell's context menu request (the
// default handling does not make one here).
void CQKSplitViewBase::OnRButtonUp(UINT, CPoint point)
{
    // Mouse messages carry client coordinates, while OnContextMenu and TrackPopupMenu work in
    // screen coordinates.
    ClientToScreen(&point);
    OnContextMenu(this, point);
}

void CQKSplitViewBase::OnContextMenu(CWnd*, CPoint point)
{
    CMenu* cell = GetCellMenu();
    CMenu* popup = cell ? cell->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    // Passing this as owner brings the chosen command back as WM_COMMAND to OnCommand.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CQKSplitViewBase::Serialize(CArchive& ar)
{
    // The shown unit first (the strip keeps only the others), then the
    // tab manager's part.
    if (ar.IsStoring()) {
        CWnd* active = GetActiveWnd();
        // The flag byte tells the loading branch whether a label, class name and view data follow.
        ar << static_cast<BYTE>(active ? 1 : 0);
        if (active) {
            ar << GetStrip()->GetItemText(GetActiveIndex());
            SerializeHostedPage(ar, active);
        }
        CQKTabManagerView::Serialize(ar);
        return;
    }
    BYTE hasActive = 0;
    ar >> hasActive;
    if (hasActive) {
        CString text;
        CString className;
        ar >> text >> className;
        // The class name comes from the archive, so it must name a known, creatable CView class
        // before an object is made; otherwise loading stops with an archive exception.
        CRuntimeClass* viewClass = CRuntimeClass::FromName(className);
        if (!viewClass || !viewClass->IsDerivedFrom(RUNTIME_CLASS(CView)) || !viewClass->m_pfnCreateObject)
            AfxThrowArchiveException(CArchiveException::badClass);
        if (CView* view = CreateNamedView(viewClass, text, TRUE, -1))
            view->Serialize(ar);
    }
    CQKTabManagerView::Serialize(ar);
}
