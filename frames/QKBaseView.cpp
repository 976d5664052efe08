#include "frames/QKBaseView.h"

#include <utility>
#include <vector>

#include "comm/Packet.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "core/ControlPaintTools.h"
#include "platform/controls/Menu.h"
#include "controls/MenuXP.h"
#include "controls/PymPrintWnd.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinUser.h"

namespace {

// Logical units per inch of every page view on paper.
constexpr int kLogicalPerInch = 100;
// Painting reaches a little past the clip box, so the edges of objects
// that straddle it are whole.
constexpr int kPaintMargin = 5;
// The current pane's style while it pans.
constexpr UINT kPanStyle = 0x8000;
// View styles of pan tracking: toggled by a press on the pan handle; the
// cursor is clipped while the second is set.
constexpr UINT kPanTrackStyle = 0x100000;
constexpr UINT kPanClipStyle = 0x200000;
// Object styles: follows the mouse while a handle is tracked; moves with
// the selection.
constexpr UINT kTracksMouseStyle = 1;
constexpr UINT kMovableStyle = 2;
// The main menu page's right-button menu.
constexpr UINT kMenuPageMenu = 26037;
// The public data's pan cursors: the open hand, the closed one while a
// button is down.
constexpr int kOpenHandCursor = 10;
constexpr int kGrabCursor = 11;

HCURSOR PanCursor(bool pressed)
{
    HCURSOR cursor = GetPublicData()->GetCursor(pressed ? kGrabCursor : kOpenHandCursor);
    return cursor ? cursor : ::LoadCursor(nullptr, IDC_ARROW);
}

// The objects of a list whose style has the bit, in list order (a copy: an
// object may leave the list while it takes the mouse).
std::vector<CQKBase*> ObjectsWithStyle(CPtrList& list, UINT bit)
{
    std::vector<CQKBase*> objects;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* object = static_cast<CQKBase*>(list.GetNext(pos));
        if (object->GetStyle() & bit)
            objects.push_back(object);
    }
    return objects;
}

}  // namespace

IMPLEMENT_DYNCREATE(CQKBaseView, CScrollView)

BEGIN_MESSAGE_MAP(CQKBaseView, CScrollView)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SYSKEYDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommDataMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_PRINT_ONPRINT, OnPrintPageMessage)
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
    ON_COMMAND_RANGE(30291, 30321, OnDrawingToolCommand)
END_MESSAGE_MAP()

CQKBaseView::CQKBaseView()
{
    m_pSelf = this;
    m_nDrawingTool = 0;
    m_nStockIndex = -1;
}

CQKBaseView::~CQKBaseView()
{
    ReleaseContent();
    m_pCachedImage = nullptr;
}

CQKChildFrame* CQKBaseView::GetPageFrame() const
{
    for (CWnd* parent = GetParent(); parent; parent = parent->GetParent()) {
        if (auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, parent))
            return frame;
    }
    return nullptr;
}

BOOL CQKBaseView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~WS_BORDER;
    return CScrollView::PreCreateWindow(cs);
}

BOOL CQKBaseView::IsSelected(const CObject* item) const
{
    const CPtrList& selection = m_selection;
    for (POSITION pos = selection.GetHeadPosition(); pos;) {
        if (static_cast<const CObject*>(static_cast<CQKBase*>(selection.GetNext(pos))) == item)
            return TRUE;
    }
    return FALSE;
}

void CQKBaseView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CScrollView::OnPrepareDC(pDC, pInfo);
    // On paper 100 logical units are an inch; on screen a logical unit is a
    // pixel (the page views and panes lay themselves out in pixels).
    if (!pDC->IsPrinting())
        return;
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetViewportExt(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
    pDC->SetWindowExt(kLogicalPerInch, kLogicalPerInch);
}

void CQKBaseView::LogicalToDevicePoint(POINT* point)
{
    if (!point || !m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.LPtoDP(point);
}

void CQKBaseView::LogicalToDeviceRect(RECT* rect)
{
    if (!rect || !m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.LPtoDP(rect);
}

void CQKBaseView::DeviceToLogicalRect(RECT* rect)
{
    if (!rect || !m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(rect);
}

void CQKBaseView::DeviceToLogicalPoint(POINT* point)
{
    if (!point || !m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(point);
}

void CQKBaseView::GetDrawRect(RECT* out)
{
    if (!out)
        return;
    *out = RECT{};
    if (!m_hWnd)
        return;
    GetClientRect(out);
    DeviceToLogicalRect(out);
}

void CQKBaseView::OnInitialUpdate()
{
    CRect client;
    GetClientRect(&client);
    SetScrollSizes(MM_TEXT, client.Size());
    // A page's views register with their frame when they first show.
    if (CQKChildFrame* frame = GetPageFrame()) {
        frame->AddViewToDocument(this, FALSE);
        frame->AddViewToList(this);
    }
}

BOOL CQKBaseView::IsActiveInFrame()
{
    CFrameWnd* frame = GetParentFrame();
    return frame && frame->GetActiveView() == this;
}

void CQKBaseView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    m_bActive = bActivate;
}

void CQKBaseView::DrawObjects(CDC* dc)
{
    const bool marks = m_bActive && !dc->IsPrinting();
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        auto* object = static_cast<CQKBase*>(m_objects.GetNext(pos));
        auto* drawn = dynamic_cast<CQKDrawObj*>(object);
        if (!drawn || !object->IsVisible())
            continue;
        RECT rect{};
        object->GetRect(&rect);
        drawn->Draw(dc, &rect);
        if (marks && drawn->IsSelected())
            drawn->DrawTracker(dc, 1, &rect);
    }
}

void CQKBaseView::DrawAll(CDC* dc, const RECT& drawRect)
{
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    DrawBackground(dc, drawRect);
    OnDrawStart(dc);
    DrawUnderlay(dc);
    DrawObjects(dc);
    DrawOverlay(dc, drawRect);
    DrawTopLayer(dc, drawRect);
    dc->SetBkMode(oldMode);
}

void CQKBaseView::OnDraw(CDC* pDC)
{
    CRect drawRect;
    GetDrawRect(&drawRect);
    CRect clip;
    pDC->GetClipBox(&clip);
    if (!CRect().IntersectRect(&drawRect, &clip)) {
        m_cachedImage.reset();
        m_pCachedImage = nullptr;
        return;
    }
    if (pDC->IsPrinting()) {
        PrintPicture(pDC, CRect(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES)));
        return;
    }
    // One off-screen image of the clip box (a little more, in device units),
    // drawn in the view's own mapping and copied to the window pixel for
    // pixel, so a repaint never flickers.
    CRect area = clip;
    area.InflateRect(kPaintMargin, kPaintMargin);
    pDC->LPtoDP(&area);
    area.NormalizeRect();
    CRect client;
    GetClientRect(&client);
    if (!area.IntersectRect(&area, &client))
        return;
    CDC memDC;
    auto image = std::make_unique<CBitmap>();
    if (!memDC.CreateCompatibleDC(pDC) || !image->CreateCompatibleBitmap(pDC, area.Width(), area.Height())) {
        DrawAll(pDC, drawRect);
        return;
    }
    CBitmap* old = memDC.SelectObject(image.get());
    OnPrepareDC(&memDC);
    const CPoint origin = memDC.GetViewportOrg();
    memDC.SetViewportOrg(origin.x - area.left, origin.y - area.top);
    memDC.SetBrushOrg(area.left % 8, area.top % 8);
    memDC.IntersectClipRect(&clip);
    DrawAll(&memDC, drawRect);

    // The image is copied from its first pixel: the drawing mapping (which
    // puts the clip box's corner there) is dropped before the blit, so a
    // repaint of less than the whole view lands in place.
    memDC.SetMapMode(MM_TEXT);
    memDC.SetViewportOrg(0, 0);
    memDC.SetWindowOrg(0, 0);
    const int saved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    pDC->BitBlt(area.left, area.top, area.Width(), area.Height(), &memDC, 0, 0, SRCCOPY);
    pDC->RestoreDC(saved);
    memDC.SelectObject(old);
    // The image stays for DrawCachedImage.
    m_cachedImage = std::move(image);
    m_pCachedImage = m_cachedImage.get();
    m_cachedImageRect = area;
}

void CQKBaseView::DrawCachedImage(CDC* dc)
{
    if (!dc || !m_cachedImage || ::IsRectEmpty(&m_cachedImageRect))
        return;
    const CRect area = m_cachedImageRect;
    CDC memDC;
    if (!memDC.CreateCompatibleDC(dc))
        return;
    CBitmap* old = memDC.SelectObject(m_cachedImage.get());
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetViewportOrg(0, 0);
    dc->SetWindowOrg(0, 0);
    dc->BitBlt(area.left, area.top, area.Width(), area.Height(), &memDC, 0, 0, SRCCOPY);
    dc->RestoreDC(saved);
    memDC.SelectObject(old);
}

std::unique_ptr<CBitmap> CQKBaseView::PaintToBitmap(const CRect& area)
{
    if (!m_hWnd || area.IsRectEmpty())
        return nullptr;
    CClientDC window(this);
    CDC memDC;
    auto image = std::make_unique<CBitmap>();
    if (!memDC.CreateCompatibleDC(&window) || !image->CreateCompatibleBitmap(&window, area.Width(), area.Height()))
        return nullptr;
    CBitmap* old = memDC.SelectObject(image.get());
    OnPrepareDC(&memDC);
    const CPoint origin = memDC.GetViewportOrg();
    memDC.SetViewportOrg(origin.x - area.left, origin.y - area.top);
    CRect drawRect;
    GetDrawRect(&drawRect);
    DrawAll(&memDC, drawRect);
    memDC.SelectObject(old);
    return image;
}

BOOL CQKBaseView::SaveBitmapFile(const CString& fileName, int, int)
{
    if (fileName.IsEmpty() || !m_hWnd)
        return FALSE;
    CRect client;
    GetClientRect(&client);
    std::unique_ptr<CBitmap> image = PaintToBitmap(client);
    if (!image)
        return FALSE;
    HGLOBAL dib = BitmapToDIB(static_cast<HBITMAP>(image->GetSafeHandle()), BI_RGB, nullptr);
    if (!dib)
        return FALSE;
    const int written = SaveDIBToFile(fileName.GetString(), dib);
    ::GlobalFree(dib);
    return written ? TRUE : FALSE;
}

int CQKBaseView::RenderToBitmap(CBitmap* out)
{
    CRect area;
    GetDrawRect(&area);
    LogicalToDeviceRect(&area);
    area.InflateRect(kPaintMargin, kPaintMargin);
    std::unique_ptr<CBitmap> image = PaintToBitmap(area);
    if (!image || !out)
        return 1;
    CClientDC window(this);
    CDC memDC;
    if (memDC.CreateCompatibleDC(&window)) {
        CBitmap* old = memDC.SelectObject(image.get());
        window.BitBlt(area.left, area.top, area.Width(), area.Height(), &memDC, 0, 0, SRCCOPY);
        memDC.SelectObject(old);
    }
    out->DeleteObject();
    out->Attach(image->Detach());
    return 1;
}

BOOL CQKBaseView::OnEraseBkgnd(CDC*)
{
    // OnDraw paints the whole area.
    return TRUE;
}

CQKBase* CQKBaseView::HitObject(CPoint devicePoint)
{
    CPoint logical = devicePoint;
    DeviceToLogicalPoint(&logical);
    const CRect probe(logical, CSize(1, 1));
    for (POSITION pos = m_objects.GetTailPosition(); pos;) {
        auto* object = static_cast<CQKBase*>(m_objects.GetPrev(pos));
        if (!object->IsVisible())
            continue;
        auto* drawn = dynamic_cast<CQKDrawObj*>(object);
        if (drawn && drawn->Intersects(&probe))
            return object;
    }
    return nullptr;
}

void CQKBaseView::SelectOnly(CQKBase* object, BOOL add)
{
    if (!add) {
        for (POSITION pos = m_selection.GetHeadPosition(); pos;) {
            if (auto* drawn = dynamic_cast<CQKDrawObj*>(static_cast<CQKBase*>(m_selection.GetNext(pos))))
                drawn->Deselect();
        }
        m_selection.RemoveAll();
    }
    if (object && !m_selection.Find(object)) {
        m_selection.AddTail(object);
        if (auto* drawn = dynamic_cast<CQKDrawObj*>(object))
            drawn->Select();
    }
    Invalidate(FALSE);
}

BOOL CQKBaseView::IsPanning()
{
    CQKDrawObj* pane = GetCurrentPane();
    return pane && pane->TestStyle(kPanStyle);
}

CQKDrawObj* CQKBaseView::SingleSelection()
{
    if (m_selection.GetCount() != 1)
        return nullptr;
    return dynamic_cast<CQKDrawObj*>(static_cast<CQKBase*>(m_selection.GetHead()));
}

void CQKBaseView::DrawBand(const CRect& band)
{
    CRect outline = band;
    outline.NormalizeRect();
    CClientDC dc(this);
    dc.DrawFocusRect(&outline);
}

void CQKBaseView::EraseBand(const CRect& band)
{
    // The last paint's image takes the outline away even when a repaint
    // since has covered it, where drawing the outline again would put it
    // back; an image of less than the band leaves that to the outline.
    CRect outline = band;
    outline.NormalizeRect();
    outline.InflateRect(1, 1);
    CRect covered;
    if (m_cachedImage && covered.IntersectRect(&outline, &m_cachedImageRect) && covered == outline) {
        CClientDC dc(this);
        DrawCachedImage(&dc);
        return;
    }
    DrawBand(band);
}

void CQKBaseView::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!m_bActive)
        return;
    SetLastMouseMessage(WM_LBUTTONDOWN);
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    if (IsPanning())
        ::SetCursor(PanCursor(true));
    else
        SetCapture();
    m_nPressFlags = nFlags;
    m_bandStart = m_bandEnd = point;
    m_lastLogical = logical;
    m_nDragMode = kDragNone;

    CQKBase* hit = HitObject(point);
    if (CQKDrawObj* only = SingleSelection(); only && only == hit) {
        if (const int handle = only->HitTestHandle(logical.x, logical.y, this, 1, static_cast<int>(nFlags))) {
            m_nHandle = handle;
            m_nDragMode = kDragHandle;
            if (handle == kPanHandle) {
                if (HasViewStyle(kPanTrackStyle))
                    RemoveViewStyle(kPanTrackStyle);
                else
                    AddViewStyle(kPanTrackStyle);
            }
        }
    }
    if (m_nDragMode == kDragNone && hit && hit->IsVisible()) {
        m_nDragMode = kDragMove;
        if (!IsSelected(hit))
            SelectOnly(hit, (nFlags & MK_SHIFT) != 0);
        if (auto* drawn = dynamic_cast<CQKDrawObj*>(hit)) {
            if (const int handle = drawn->HitTestHandle(logical.x, logical.y, this, 1, static_cast<int>(nFlags))) {
                m_nHandle = handle;
                m_nDragMode = kDragHandle;
            }
        }
    }
    if (m_nDragMode == kDragNone && m_nDrawingTool == 0) {
        if (!(nFlags & MK_SHIFT))
            SelectOnly(nullptr, FALSE);
        m_nDragMode = kDragBand;
        DrawBand(CRect(point, point));
    }
}

void CQKBaseView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (point == m_lastMove)
        return;
    m_lastMove = point;
    SetLastMouseMessage(WM_MOUSEMOVE);
    if (!m_bActive) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        return;
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);

    // Nothing selected: the object under the mouse is, and its own move
    // handling says whether it tracks the mouse.
    if (m_selection.IsEmpty()) {
        if (CQKBase* hit = HitObject(point); hit && hit->IsVisible()) {
            SelectOnly(hit, (nFlags & MK_SHIFT) != 0);
            if (const int handle = hit->OnMouseMove(nFlags, logical.x, logical.y, nullptr)) {
                m_nHandle = handle;
                m_nDragMode = kDragHandle;
            }
        }
    }
    if (IsPanning()) {
        ::SetCursor(PanCursor((nFlags & (MK_LBUTTON | MK_RBUTTON)) != 0));
        CQKDrawObj* only = SingleSelection();
        if (only)
            only->OnMouseMove(nFlags, logical.x, logical.y, &m_nHandle);
        for (CQKBase* object : ObjectsWithStyle(m_objects, kTracksMouseStyle)) {
            if (object != only)
                object->OnMouseMove(nFlags, logical.x, logical.y, &m_nHandle);
        }
        return;
    }
    if (SetToolCursor(nFlags, point.x, point.y))
        return;
    if (::GetCapture() != m_hWnd) {
        CQKDrawObj* only = SingleSelection();
        const int handle = only ? only->HitTestHandle(logical.x, logical.y, this) : 0;
        HCURSOR cursor = handle ? only->GetHandleCursor(handle) : nullptr;
        ::SetCursor(cursor ? cursor : ::LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    switch (m_nDragMode) {
    case kDragBand:
        EraseBand(CRect(m_bandStart, m_bandEnd));
        m_bandEnd = point;
        DrawBand(CRect(m_bandStart, m_bandEnd));
        return;
    case kDragMove: {
        const CSize delta = logical - m_lastLogical;
        m_lastLogical = logical;
        for (CQKBase* object : ObjectsWithStyle(m_selection, kMovableStyle)) {
            CRect rect;
            object->GetRect(&rect);
            rect.OffsetRect(delta);
            object->SetRect(&rect, this);
        }
        Invalidate(FALSE);
        return;
    }
    case kDragHandle:
        m_lastLogical = logical;
        for (CQKBase* object : ObjectsWithStyle(m_objects, kTracksMouseStyle))
            object->OnMouseMove(nFlags, logical.x, logical.y, &m_nHandle);
        return;
    default:
        return;
    }
}

void CQKBaseView::OnLButtonUp(UINT nFlags, CPoint point)
{
    SetLastMouseMessage(WM_LBUTTONUP);
    if (!m_bActive)
        return;
    if (IsPanning()) {
        ::SetCursor(PanCursor(false));
        return;
    }
    if (::GetCapture() == m_hWnd && m_nDragMode == kDragBand) {
        EraseBand(CRect(m_bandStart, m_bandEnd));
        CRect band(m_bandStart, point);
        band.NormalizeRect();
        DeviceToLogicalRect(&band);
        for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
            auto* object = static_cast<CQKBase*>(m_objects.GetNext(pos));
            auto* drawn = dynamic_cast<CQKDrawObj*>(object);
            if (drawn && object->IsVisible() && drawn->Intersects(&band))
                SelectOnly(object, TRUE);
        }
    }
    m_nDrawingTool = 0;
    m_nDragMode = kDragNone;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_nHandle == kPanHandle) {
        ::ClipCursor(nullptr);
        RemoveViewStyle(kPanClipStyle);
        if (!m_selection.IsEmpty())
            static_cast<CQKBase*>(m_selection.GetHead())->Invalidate(this);
    }
}

void CQKBaseView::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // The next move is handled even at the same point.
    m_lastMove = CPoint(-1, -1);
    CQKDrawObj* only = m_bActive ? SingleSelection() : nullptr;
    if (!only) {
        Default();
        return;
    }
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    m_nHandle = only->HitTestHandle(logical.x, logical.y, this, 1, static_cast<int>(nFlags));
    only->OnLButtonDblClk(nFlags, logical.x, logical.y, &m_nHandle);
}

void CQKBaseView::OnRButtonUp(UINT, CPoint point)
{
    if (!m_bActive || !IsKindOfClassName(this, "CViewMenuPage"))
        return;
    CMenu menu;
    if (!menu.LoadMenu(kMenuPageMenu))
        return;
    ViewMenuRecord record;
    record.view = this;
    record.x = point.x;
    record.y = point.y;
    record.owner = GetPageFrame();
    record.menu = menu.GetSubMenu(0);
    TrackMenu(&record);
}

BOOL CQKBaseView::TrackMenu(ViewMenuRecord* record)
{
    if (!record || !record->menu || !m_hWnd)
        return FALSE;
    CPoint screen(record->x, record->y);
    ClientToScreen(&screen);
    CWnd* owner = record->owner && ::IsWindow(record->owner->m_hWnd) ? record->owner : this;
    return record->menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner);
}

BOOL CQKBaseView::DispatchKeyToObjects(UINT flags, UINT key, UINT repeat, UINT keyFlags)
{
    auto offer = [&](CPtrList& list) {
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            auto* object = static_cast<CQKBase*>(list.GetNext(pos));
            auto* drawn = dynamic_cast<CQKDrawObj*>(object);
            if (drawn && object->IsVisible() && drawn->OnObjectKey(key, repeat, keyFlags, this))
                return TRUE;
        }
        return FALSE;
    };
    return offer(m_selection) || offer(m_objects);
}

int CQKBaseView::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (DispatchKeyToObjects(0, key, repeat, flags))
        return 0;
    CQKChildFrame* frame = GetPageFrame();
    if (!frame || !::IsWindow(frame->m_hWnd))
        return 0;
    // A key that reached another view of the frame (a cell that is not the
    // page in front) brings the frame's page view forward with the focus.
    auto* page = DYNAMIC_DOWNCAST(CQKBaseView, frame->GetActiveView());
    if (page && page != this && ::IsWindow(page->m_hWnd)) {
        frame->SetActiveView(page, FALSE);
        page->SetFocus();
    }
    // Keys no object wants reach the frame (its keyboard wizard and shortcuts).
    frame->SendMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
    return 1;
}

void CQKBaseView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Page views offer the key to their own handling first and call this
    // for what it left; the base handling is asked here by name, or a page
    // would see the key twice.
    if (CQKBaseView::HandleKeyDown(nChar, nRepCnt, nFlags) || ::GetFocus() == m_hWnd)
        return;
    if (CQKChildFrame* frame = GetPageFrame()) {
        MSG message{};
        message.hwnd = m_hWnd;
        message.message = WM_CHAR;
        message.wParam = nChar;
        CQKChildFrame::OnKeyToWizard(frame, &message);
    }
}

void CQKBaseView::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_F10) {
        Default();
        return;
    }
    if (DispatchKeyToObjects(0, nChar, nRepCnt, nFlags))
        return;
    if (CQKChildFrame* frame = GetPageFrame())
        frame->SendMessage(WM_KEYDOWN, VK_F10, MAKELPARAM(nRepCnt, nFlags));
}

void CQKBaseView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == '+')
        return;
    const bool direct = nChar >= 96 && nChar <= 135;
    if (!direct && DispatchKeyToObjects(1, nChar, nRepCnt, nFlags))
        return;
    if (CQKChildFrame* frame = GetPageFrame())
        frame->SendMessage(WM_CHAR, nChar, 0xFFFF0000);
}

int CQKBaseView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CScrollView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Menus of the view are drawn by the program's owner-drawn menus.
    SetMenuXPProp(this, true);
    return 0;
}

int CQKBaseView::NotifyView(WPARAM, LPARAM)
{
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
    return 1;
}

LRESULT CQKBaseView::OnCommData(WPARAM, LPARAM lParam)
{
    auto* event = reinterpret_cast<CommEvent*>(lParam);
    if (!event || !event->m_pData)
        return 0;
    // Every object reads the answer within the bytes received; one that
    // cannot be a whole answer reaches none of them and the page keeps what
    // it showed.
    const int length = event->m_nTotal;
    const AnswerBytes answer(event->m_pData, length);
    if (const char* fault = AnswerFault(answer)) {
        LogDroppedAnswer("CQKBaseView::OnCommData", answer, fault);
        return 0;
    }
    // Objects may remove themselves while they take an answer; walk a copy.
    std::vector<CQKBase*> objects;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        objects.push_back(static_cast<CQKBase*>(m_objects.GetNext(pos)));
    for (CQKBase* object : objects) {
        if (m_objects.Find(object))
            object->OnUpdate(event->m_pData, this, length);
    }
    return 0;
}

void CQKBaseView::OnDestroy()
{
    // The preview draws this view: it cannot outlive it.
    if (CPymPrintWnd* preview = std::exchange(m_pPreviewFrame, nullptr))
        preview->OpenerGone();
    if (CQKChildFrame* frame = GetPageFrame())
        frame->RemoveView(this);
    CScrollView::OnDestroy();
}
