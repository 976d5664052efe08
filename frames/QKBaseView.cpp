#include "frames/QKBaseView.h"

#include "comm/Packet.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/QKBase.h"
#include "frames/QKChildFrame.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinUser.h"

namespace {

// Logical units per inch of every page view on paper.
constexpr int kLogicalPerInch = 100;
// Painting reaches a little past the clip box, so the edges of objects
// that straddle it are whole.
constexpr int kPaintMargin = 5;

}  // namespace

IMPLEMENT_DYNCREATE(CQKBaseView, CScrollView)

BEGIN_MESSAGE_MAP(CQKBaseView, CScrollView)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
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

CQKBaseView::~CQKBaseView() { ReleaseContent(); }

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
    if (!CRect().IntersectRect(&drawRect, &clip))
        return;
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
    CBitmap image;
    if (!memDC.CreateCompatibleDC(pDC) || !image.CreateCompatibleBitmap(pDC, area.Width(), area.Height())) {
        DrawAll(pDC, drawRect);
        return;
    }
    CBitmap* old = memDC.SelectObject(&image);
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
    const CPoint source(0, 0);
    const int saved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    pDC->BitBlt(area.left, area.top, area.Width(), area.Height(), &memDC, source.x, source.y, SRCCOPY);
    pDC->RestoreDC(saved);
    memDC.SelectObject(old);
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

void CQKBaseView::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!m_bActive)
        return;
    SetLastMouseMessage(WM_LBUTTONDOWN);
    SetCapture();
    m_nPressFlags = nFlags;
    m_bandStart = m_bandEnd = point;
    m_lastLogical = point;
    DeviceToLogicalPoint(&m_lastLogical);
    m_nDragMode = kDragNone;
    CQKBase* hit = HitObject(point);
    if (hit) {
        m_nDragMode = kDragMove;
        if (!IsSelected(hit))
            SelectOnly(hit, (nFlags & MK_SHIFT) != 0);
    } else if (m_nDrawingTool == 0) {
        if (!(nFlags & MK_SHIFT))
            SelectOnly(nullptr, FALSE);
        m_nDragMode = kDragBand;
    }
}

void CQKBaseView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (point == m_lastMove)
        return;
    m_lastMove = point;
    SetLastMouseMessage(WM_MOUSEMOVE);
    if (!m_bActive)
        return;
    if (SetToolCursor(nFlags, point.x, point.y))
        return;
    if (::GetCapture() != m_hWnd)
        return;
    if (m_nDragMode == kDragBand) {
        m_bandEnd = point;
        return;
    }
    if (m_nDragMode != kDragMove)
        return;
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    const CSize delta = logical - m_lastLogical;
    m_lastLogical = logical;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;) {
        auto* object = static_cast<CQKBase*>(m_selection.GetNext(pos));
        if (!(object->GetStyle() & 2))
            continue;
        CRect rect;
        object->GetRect(&rect);
        rect.OffsetRect(delta);
        object->SetRect(&rect, this);
    }
    Invalidate(FALSE);
}

void CQKBaseView::OnLButtonUp(UINT nFlags, CPoint point)
{
    SetLastMouseMessage(WM_LBUTTONUP);
    if (!m_bActive)
        return;
    if (::GetCapture() == m_hWnd && m_nDragMode == kDragBand) {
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

void CQKBaseView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (DispatchKeyToObjects(0, nChar, nRepCnt, nFlags))
        return;
    // Keys no object wants reach the frame (its keyboard wizard and shortcuts).
    if (CQKChildFrame* frame = GetPageFrame())
        frame->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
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
    if (CQKChildFrame* frame = GetPageFrame())
        frame->RemoveView(this);
    CScrollView::OnDestroy();
}
