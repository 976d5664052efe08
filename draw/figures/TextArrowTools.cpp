// Text box and arrow studies.
#include "draw/figures/TextArrowTools.h"

#include <algorithm>
#include <cstring>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/figures/MinuteFigure.h"
#include "platform/base/Archive.h"
#include "platform/base/Geometry.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"

// Keeps text boxes and arrows as a pixel rectangle, m_rect, which Draw refreshes from the anchors
// through AnchorPixels. Handles, hit tests and moves work on that rectangle. A drag begins when
// HitTestBox stores the press point in m_last; MoveHandleTo then shifts the rectangle by the
// distance from that point and hands it to SetRect. Typed text goes from OnKey to BeginEdit and
// comes back through OnTextEdited, which fits the box to the new words.
POINT CBoxStudyBase::GetHandle(int handle) const
{
    const RECT& r = m_rect;
    const int cx = r.left + (r.right - r.left) / 2;
    const int cy = r.top + (r.bottom - r.top) / 2;
    switch (handle) {
    case 2: return POINT{cx, r.top};
    case 3: return POINT{r.right, r.top};
    case 4: return POINT{r.right, cy};
    case 5: return POINT{r.right, r.bottom};
    case 6: return POINT{cx, r.bottom};
    case 7: return POINT{r.left, r.bottom};
    case 8: return POINT{r.left, cy};
    default: return POINT{r.left, r.top};
    }
}

// The edges form a ring, each starting where the one before ends: 1 along value1, 2 along bar2, 3
// back along value2, 4 along bar1. Any other index gives a default segment.
LineSegment CBoxStudyBase::GetSegment(int index) const
{
    const StudyAnchors& a = m_anchors;
    const UINT open = m_dwStyle & (STUDY_LEFT_OPEN | STUDY_RIGHT_OPEN);
    switch (index) {
    case 1: return MakeSegment(a.bar1, a.value1, a.bar2, a.value1, open);
    case 2: return MakeSegment(a.bar2, a.value1, a.bar2, a.value2, open);
    case 3: return MakeSegment(a.bar2, a.value2, a.bar1, a.value2, open);
    case 4: return MakeSegment(a.bar1, a.value2, a.bar1, a.value1, open);
    default: return LineSegment{};
    }
}

BOOL CBoxStudyBase::MoveHandleTo(int handle, int x, int y, CQKView* view)
{
    // A point of (-1, -1) stands for no recorded press, so there is nothing to measure the move
    // from.
    if (m_last.x == -1 && m_last.y == -1)
        return FALSE;
    if (!((handle >= 1 && handle <= 8) || handle < 0))
        return FALSE;
    RECT r = m_rect;
    // With the last point at (100, 50) and the pointer at (103, 48) the box moves by 3 and -2.
    // m_last then follows the pointer, so the next call adds only the new distance.
    OffsetRect(&r, x - m_last.x, y - m_last.y);
    m_last = POINT{x, y};
    return SetRect(&r, view);
}

int CBoxStudyBase::HitTestBox(int x, int y)
{
    // The body wins over the handles: a point on the top left corner returns -1, and MoveHandleTo
    // takes that as a move because it is negative.
    if (x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom) {
        m_last = POINT{x, y};
        return -1;
    }
    return CLineToolBase::HitTestHandle(x, y);
}

CTextTool::CTextTool(const RECT* rect, CQKMinuteFigure* figure) : CBoxStudyBase(rect, figure) { LoadStyle("Text"); }

CTextTool::~CTextTool()
{
    // The edit box holds this study as its owner, so its window has to go before the study does.
    if (m_edit && m_edit->GetSafeHwnd())
        m_edit->DestroyWindow();
}

CString CTextTool::ShownText() const
{
    CString text = m_strText;
    text.Trim();
    return " " + text;
}

void CTextTool::Draw(CDC* dc, const RECT* area)
{
    if (!m_pOwner || !dc)
        return;
    m_rect = AnchorPixels();
    if (!Intersects(area))
        return;
    CFont* font = GetPublicData()->FontOf(2014);
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    const CSize size = dc->GetTextExtent(m_strText);
    // The size from the anchors is replaced here and only the top left corner stays. A text 84
    // pixels wide gives a box of 100.
    m_rect.right = m_rect.left + size.cx + 16;
    m_rect.bottom = m_rect.top + size.cy;
    const int mode = dc->SetBkMode(TRANSPARENT);
    CPen pen(static_cast<int>(m_nPenStyle), static_cast<int>(m_penWidth.x), m_penColor);
    CPen* oldPen = dc->SelectObject(&pen);
    DrawShape(dc);
    if (m_pOwner->SelectedStudy() == this)
        DrawTracker(dc);
    // The pen is a local object and must leave the DC before its destructor deletes it.
    dc->SelectObject(oldPen);
    dc->SetBkMode(mode);
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CTextTool::DrawShape(CDC* dc)
{
    // Written only while its top edge is in the plot.
    const LineSegment top = GetSegment(1);
    if (top.IsEmpty())
        return;
    const COLORREF old = dc->SetTextColor(m_penColor);
    dc->TextOut(top.x1, top.y1 + 1, ShownText());
    dc->SetTextColor(old);
}

void CTextTool::SerializeOwn(CArchive& ar)
{
    // The record is one int, written as 0 and ignored on reading, followed by a fixed field of 256
    // GBK bytes. Both branches must keep this order and size. A short read throws before m_strText
    // is touched.
    char text[STUDY_TEXT_BYTES] = {};
    if (ar.IsStoring()) {
        CopyToGbkField(text, sizeof text, m_strText.GetString());
        ar << static_cast<int>(0);
        ar.Write(text, sizeof text);
        return;
    }
    int reserved = 0;
    ar >> reserved;
    if (ar.Read(text, sizeof text) != sizeof text)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    m_strText = ReadGbkField(text, sizeof text).c_str();
}

int CTextTool::EditWidth(int textBytes, int spaceWidth, int boxWidth)
{
    // With 10 bytes, a space of 4 pixels and a box of 60 the candidates are 40, 72 and 60, so the
    // width is 72.
    return std::max({spaceWidth * textBytes, 18 * spaceWidth, boxWidth});
}

BOOL CTextTool::OnKey(UINT key, CQKView* view)
{
    RECT r = m_rect;
    const int s = m_nKeyStep;
    switch (key) {
    case VK_LEFT: OffsetRect(&r, -s, 0); break;
    case VK_UP: OffsetRect(&r, 0, -s); break;
    case VK_RIGHT: OffsetRect(&r, s, 0); break;
    case VK_DOWN: OffsetRect(&r, 0, s); break;
    default:
        // TRUE comes back even when BeginEdit turns the key down.
        BeginEdit(key, view);
        return TRUE;
    }
    return SetRect(&r, view);
}

void CTextTool::BeginEdit(UINT key, CQKView* view)
{
    // Tab, Escape, the navigation keys from Page Up to Help and F1 to F24 never open the edit box.
    if (key == 9 || key == 27 || (key >= 33 && key <= 47) || (key >= 112 && key <= 135))
        return;
    CWnd* window = view ? view->GetWnd() : nullptr;
    if (!window || !window->GetSafeHwnd())
        return;
    m_pView = view;
    CFont* font = GetPublicData()->FontOf(2014);
    CSize space;
    {
        CClientDC dc(window);
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        space = dc.GetTextExtent(" ", 1);
        if (old)
            dc.SelectObject(old);
    }
    const int bytes = static_cast<int>(GbkByteLength(m_strText.GetString()));
    const int width = EditWidth(bytes, space.cx, m_rect.right - m_rect.left);
    RECT box{m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + space.cy};
    // The control is created once and reused. m_edit takes it only after Create succeeds, so a
    // failed attempt can be repeated at the next key.
    if (!m_edit) {
        auto edit = std::make_unique<CDrawLEdit>();
        if (!edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, box, window, 101))
            return;
        edit->SetOwner(this);
        if (font)
            edit->SetFont(font, TRUE);
        m_edit = std::move(edit);
    }
    m_edit->ShowWindow(SW_SHOW);
    m_edit->MoveWindow(&box, TRUE);
    // The default prompt is shown as an empty box; m_strText itself stays unchanged until
    // OnTextEdited.
    m_edit->SetWindowText(m_strText.CompareNoCase(STUDY_DEFAULT_TEXT) == 0 ? "" : m_strText.GetString());
    m_edit->SetFocus();
    m_edit->SetSel(0, -1);
    // Drops the selection made just before, so the first typed character does not replace the old
    // text.
    m_edit->SetSel(-1, -1);
}

void CTextTool::OnTextEdited(const CString& text, CWnd* parent)
{
    // An emptied box keeps what it said.
    if (text.IsEmpty())
        return;
    // The limit counts GBK bytes, not characters, and leaves one of the 256 bytes in the saved
    // field for the terminator.
    m_strText = TruncateUtf8ToGbkBytes(text.GetString(), STUDY_TEXT_BYTES - 1).c_str();
    CWnd* window = parent ? parent : (m_pView ? m_pView->GetWnd() : nullptr);
    // Without a window the new text is kept, but the box cannot be measured and keeps its size.
    if (!window || !window->GetSafeHwnd())
        return;
    CClientDC dc(window);
    CFont* font = GetPublicData()->FontOf(2014);
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const CSize size = dc.GetTextExtent(" " + m_strText);
    if (old)
        dc.SelectObject(old);
    const RECT r{m_rect.left, m_rect.top, m_rect.left + size.cx + 16, m_rect.top + size.cy};
    SetRect(&r, m_pView);
}

CArrowTool::CArrowTool(UINT command, const RECT* rect, CQKMinuteFigure* figure) : CBoxStudyBase(rect, figure)
{
    m_nCommand = command;
    LoadStyle(command == 30309 ? "UpArrow" : "DownArrow");
}

void CArrowTool::Draw(CDC* dc, const RECT* area)
{
    if (!m_pOwner || !dc)
        return;
    m_rect = AnchorPixels();
    if (!Intersects(area))
        return;
    // The arrow keeps its size at any zoom.
    m_rect = RECT{m_rect.left, m_rect.top, m_rect.left + 12, m_rect.top + 18};
    // Offsets from the box's corner, before the vertical shift of 4 or 2 pixels below. For a box
    // at (100, 200) the up arrow's tip (6, 0) lands on (106, 204).
    static const POINT kUp[] = {{4, 10}, {4, 6}, {0, 6}, {6, 0}, {12, 6}, {8, 6}, {8, 10}};
    static const POINT kDown[] = {{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}};
    const bool up = m_nCommand == 30309;
    POINT shape[7];
    for (int k = 0; k < 7; ++k) {
        const POINT& p = (up ? kUp : kDown)[k];
        shape[k] = POINT{m_rect.left + p.x, m_rect.top + (up ? 4 : 2) + p.y};
    }
    CRgn region;
    if (region.CreatePolygonRgn(shape, 7, ALTERNATE)) {
        CBrush brush(m_penColor);
        dc->FillRgn(&region, &brush);
    }
    if (m_pOwner->SelectedStudy() == this)
        DrawTracker(dc);
}
