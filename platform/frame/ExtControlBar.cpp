/*
 * Implements a control bar with separate sizes for docked horizontally, docked vertically and
 * floating, whose docked extent the user changes by dragging an edge. ResizeEdge says where that
 * edge lies, and painting, cursor, mouse press and content layout all ask it, so they agree. A
 * press on the edge runs TrackResize, which stores the new extent and has the frame lay out its
 * bars again; CalcFixedLayout and CalcDynamicLayout report the stored sizes. The last functions
 * write a frame's bar layout to an archive or a file and restore it through CDockState.
 */
#include "platform/frame/ExtControlBar.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/MemFile.h"
#include "platform/frame/DockBar.h"
#include "platform/frame/ExtPaintManager.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"

namespace {

constexpr int kEdge = 5;           // the resize edge along the inner side
constexpr int kCaptionHeight = 16;  // the caption strip of a docked bar
constexpr int kMinExtent = 16;

}  // namespace

IMPLEMENT_DYNCREATE(CExtControlBar, CControlBar)

BEGIN_MESSAGE_MAP(CExtControlBar, CControlBar)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CExtControlBar::CExtControlBar()
{
    m_cxLeftBorder = m_cxRightBorder = 0;
    m_cyTopBorder = m_cyBottomBorder = 0;
}

CExtControlBar::~CExtControlBar() = default;

BOOL CExtControlBar::Create(LPCSTR lpszWindowName, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    const DWORD windowStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return CWnd::CreateEx(0, nullptr, lpszWindowName, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CExtControlBar::FrameEnableDocking(CFrameWnd* pFrame, DWORD dwDockStyle)
{
    if (!pFrame || !pFrame->m_hWnd)
        return FALSE;
    pFrame->EnableDocking(dwDockStyle);
    return TRUE;
}

// Uses the given frame or, without one, the bar's own docking frame, and returns FALSE when no
// dock bar is found there. A caller docking several bars can pass false for recalcLayout and lay
// out the frame once at the end.
BOOL DockKitBar(CControlBar* bar, UINT dockBarId, CFrameWnd* site, bool recalcLayout)
{
    CFrameWnd* frame = site ? site : bar->GetDockingFrame();
    CDockBar* dock = frame ? frame->GetDockBar(dockBarId) : nullptr;
    if (!dock)
        return FALSE;
    dock->DockControlBar(bar, nullptr);
    if (recalcLayout)
        frame->RecalcLayout();
    return TRUE;
}

BOOL CExtControlBar::DockControlBar(UINT nDockBarID, CFrameWnd* pDockSite, bool bRecalcLayout)
{
    return DockKitBar(this, nDockBarID, pDockSite, bRecalcLayout);
}

void CExtControlBar::FloatControlBar(CPoint ptFloat, UINT)
{
    if (CFrameWnd* frame = GetDockingFrame())
        frame->FloatControlBar(this, ptFloat, m_dwStyle & CBRS_ALIGN_ANY ? m_dwStyle & CBRS_ALIGN_ANY : CBRS_ALIGN_TOP);
}

CSize CExtControlBar::CalcDynamicLayout(int, DWORD dwMode)
{
    // Floating wins over the requested mode. The length argument is ignored, because these bars do
    // not wrap their content to fit a length.
    if ((dwMode & LM_MRUWIDTH) || IsFloating())
        return m_sizeFloated;
    return (dwMode & LM_HORZ) || (dwMode & LM_HORZDOCK) ? m_sizeDockedH : m_sizeDockedV;
}

CSize CExtControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size = bHorz ? m_sizeDockedH : m_sizeDockedV;
    // 32767 means as long as there is room, and the other dimension stays: a docked size of 200 by
    // 80 becomes 32767 by 80 when stretched horizontally.
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

BOOL CExtControlBar::SaveBarSizes(tidemark::frame::BarSizes& sizes) const
{
    sizes.dockedH = m_sizeDockedH;
    sizes.dockedV = m_sizeDockedV;
    sizes.floated = m_sizeFloated;
    return TRUE;
}

void CExtControlBar::LoadBarSizes(const tidemark::frame::BarSizes& sizes)
{
    // Sizes from a saved layout are taken only when they make sense.
    auto usable = [](CSize s) { return s.cx > 0 && s.cy > 0 && s.cx < 32767 && s.cy < 32767; };
    // Each size is judged alone: 0 by 80 is dropped and the current size stays, while a good
    // floating size beside it is still taken. 32767 is refused because it is the stretch value,
    // not a real extent.
    if (usable(sizes.dockedH))
        m_sizeDockedH = sizes.dockedH;
    if (usable(sizes.dockedV))
        m_sizeDockedV = sizes.dockedV;
    if (usable(sizes.floated))
        m_sizeFloated = sizes.floated;
}

void CExtControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const
{
    CControlBar::CalcInsideRect(rect, bHorz);
    // A docked bar with a caption shows it above its content.
    if (!IsFloating() && (m_dwStyle & CBRS_GRIPPER) && !(m_dwStyle & CBRS_ORIENT_HORZ))
        rect.top += kCaptionHeight - 8;  // the gripper band was taken already
    // Only whether the edge is empty matters here. Its 5 pixels are kept free of the child window,
    // which would otherwise receive the mouse messages there, and no drag could start.
    const CRect edge = ResizeEdge();
    if (!edge.IsRectEmpty()) {
        if (m_dwStyle & CBRS_ALIGN_LEFT)
            rect.right -= kEdge;
        else if (m_dwStyle & CBRS_ALIGN_RIGHT)
            rect.left += kEdge;
        else if (m_dwStyle & CBRS_ALIGN_TOP)
            rect.bottom -= kEdge;
        else if (m_dwStyle & CBRS_ALIGN_BOTTOM)
            rect.top += kEdge;
    }
}

// Gives the strip on the side facing the frame's middle, in client coordinates: a bar docked left
// and 200 wide has it from x = 195 to 200. An empty rectangle means no resizing, and PtInRect is
// then false for any point.
CRect CExtControlBar::ResizeEdge() const
{
    if (IsFloating() || !m_hWnd || !m_pDockBar)
        return CRect();
    CRect client;
    GetClientRect(&client);
    if (m_dwStyle & CBRS_ALIGN_LEFT)
        return CRect(client.right - kEdge, client.top, client.right, client.bottom);
    if (m_dwStyle & CBRS_ALIGN_RIGHT)
        return CRect(client.left, client.top, client.left + kEdge, client.bottom);
    if (m_dwStyle & CBRS_ALIGN_TOP)
        return CRect(client.left, client.bottom - kEdge, client.right, client.bottom);
    if (m_dwStyle & CBRS_ALIGN_BOTTOM)
        return CRect(client.left, client.top, client.right, client.top + kEdge);
    return CRect();
}

void CExtControlBar::DrawGripper(CDC* pDC, const CRect& rect)
{
    if (!(m_dwStyle & CBRS_GRIPPER) || IsFloating())
        return;
    if (m_dwStyle & CBRS_ORIENT_HORZ) {
        CControlBar::DrawGripper(pDC, rect);
        return;
    }
    // A vertical bar shows its caption in a strip across its top.
    CRect caption(rect.left, rect.top, rect.right, rect.top + kCaptionHeight);
    // The strip's 16 pixels match CalcInsideRect, which adds 16 - 8 = 8 to the gripper band
    // already taken.
    pDC->FillSolidRect(&caption, ::GetSysColor(COLOR_INACTIVECAPTION));
    CString text;
    GetWindowText(text);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(COLOR_INACTIVECAPTIONTEXT));
    HGDIOBJ old = ::SelectObject(pDC->GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
    caption.left += 4;
    ::DrawTextA(pDC->GetSafeHdc(), text.GetString(), -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    ::SelectObject(pDC->GetSafeHdc(), old);
}

void CExtControlBar::DoPaint(CDC* pDC)
{
    const CRect edge = ResizeEdge();
    if (!edge.IsRectEmpty())
        pDC->Draw3dRect(&edge, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
}

// Gives the whole inside area to the topmost child window; any other children stay where they are.
void CExtControlBar::LayoutContent()
{
    HWND child = ::GetTopWindow(m_hWnd);
    if (!child)
        return;
    CRect inside;
    GetClientRect(&inside);
    CalcInsideRect(inside, (m_dwStyle & CBRS_ORIENT_HORZ) != 0);
    tidemark::frame::detail::MoveChild(child, inside);
}

void CExtControlBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    // A floating bar's size is its floating size.
    if (IsFloating() && cx > 0 && cy > 0)
        m_sizeFloated = CSize(cx, cy);
    LayoutContent();
    Invalidate();
}

void CExtControlBar::OnMouseMove(UINT nFlags, CPoint point)
{
    const CRect edge = ResizeEdge();
    if (edge.PtInRect(point))
        ::SetCursor(::LoadCursorA(nullptr, (m_dwStyle & CBRS_ORIENT_HORZ) ? IDC_SIZENS : IDC_SIZEWE));
    CControlBar::OnMouseMove(nFlags, point);
}

BOOL CExtControlBar::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    // Returning TRUE keeps the default handling from putting the window's own cursor back over the
    // edge.
    if (nHitTest == HTCLIENT && ResizeEdge().PtInRect(point))
        return TRUE;  // the move sets the sizing cursor
    return CControlBar::OnSetCursor(pWnd, nHitTest, message);
}

void CExtControlBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (ResizeEdge().PtInRect(point)) {
        TrackResize(point);
        return;
    }
    CControlBar::OnLButtonDown(nFlags, point);
}

// Runs its own message loop until the button is released, Escape is pressed or the capture is
// lost, and changes the size once at the end. The drag itself does not move the bar, so its client
// coordinates stay comparable with the starting point.
void CExtControlBar::TrackResize(CPoint point)
{
    CFrameWnd* frame = GetDockingFrame();
    if (!frame)
        return;
    ::SetCapture(m_hWnd);
    CPoint last = point;
    MSG msg;
    while (::GetCapture() == m_hWnd && ::GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.hwnd == m_hWnd && msg.message == WM_MOUSEMOVE) {
            // The casts to short keep the sign: under capture, a point left of the bar can arrive
            // as 0xFFF6, which is -10 and not 65526.
            last = CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
            continue;
        }
        if (msg.message == WM_LBUTTONUP) {
            if (msg.hwnd == m_hWnd)
                last = CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            // With the end back at the start, dx and dy are 0 and nothing is added to the size.
            last = point;
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The docked extent across the side grows by what the edge moved.
    const int dx = last.x - point.x;
    const int dy = last.y - point.y;
    // Right and bottom bars have their edge on the opposite side, so they subtract. Docked right
    // and 200 wide, a drag 30 to the left gives dx = -30 and a width of 230. Docked left and 40
    // wide, dx = -60 would give -20, which is held at kMinExtent, 16.
    if (m_dwStyle & CBRS_ALIGN_LEFT)
        m_sizeDockedV.cx = std::max(kMinExtent, static_cast<int>(m_sizeDockedV.cx) + dx);
    else if (m_dwStyle & CBRS_ALIGN_RIGHT)
        m_sizeDockedV.cx = std::max(kMinExtent, static_cast<int>(m_sizeDockedV.cx) - dx);
    else if (m_dwStyle & CBRS_ALIGN_TOP)
        m_sizeDockedH.cy = std::max(kMinExtent, static_cast<int>(m_sizeDockedH.cy) + dy);
    else if (m_dwStyle & CBRS_ALIGN_BOTTOM)
        m_sizeDockedH.cy = std::max(kMinExtent, static_cast<int>(m_sizeDockedH.cy) - dy);
    frame->RecalcLayout();
}

// ---------------------------------------------------------------------------
// The frame's bar layout

bool CExtControlBar::ProfileBarStateSerialize(CArchive& ar, CFrameWnd* pFrame)
{
    if (!pFrame || !pFrame->m_hWnd)
        return false;
    CDockState state;
    if (ar.IsStoring()) {
        pFrame->GetDockState(state);
        state.Serialize(ar);
        return true;
    }
    // The layout is read completely into the local state before SetDockState touches the frame.
    try {
        state.Serialize(ar);
    } catch (CException&) {
        return false;  // a damaged layout changes nothing
    }
    pFrame->SetDockState(state);
    return true;
}

bool CExtControlBar::ProfileBarStateSaveToFile(CFrameWnd* pFrame, LPCSTR lpszPath)
{
    // Written whole in memory, then replacing the file: a failed write keeps
    // the old layout.
    CMemFile file;
    try {
        CArchive ar(&file, CArchive::store, 4096);
        const bool saved = ProfileBarStateSerialize(ar, pFrame);
        // Close writes out what is still in the archive's buffer, so it must come before GetData
        // and GetLength below.
        ar.Close();
        if (!saved)
            return false;
    } catch (CException&) {
        return false;
    }
    return ReplaceFileContent(lpszPath, file.GetData(), static_cast<size_t>(file.GetLength())) != FALSE;
}

bool CExtControlBar::ProfileBarStateLoadFromFile(CFrameWnd* pFrame, LPCSTR lpszPath)
{
    try {
        // The constructor throws when the file cannot be opened, so a missing layout returns false
        // and leaves the frame as it was. Declared before the archive, the file also outlives it.
        CFile file(lpszPath, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&file, CArchive::load, 4096);
        const bool loaded = ProfileBarStateSerialize(ar, pFrame);
        ar.Close();
        return loaded;
    } catch (CException&) {
        return false;
    }
}
