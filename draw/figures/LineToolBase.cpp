// The line-study base and the trend and straight lines.
#include "draw/figures/LineToolBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "draw/base/PropertyRecords.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/figures/LevelLineTools.h"
#include "draw/figures/LinePropertySheet.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/RegressionLineTool.h"
#include "draw/figures/TextArrowTools.h"
#include "platform/base/Archive.h"
#include "platform/base/Geometry.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinUser.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinUser.h"

namespace {

// Width of the name field in the archive record and the limit SetStudyText cuts to. Another value
// would shift each field behind the name, and records already stored could no longer be read.
constexpr size_t kNameBytes = 32;

}  // namespace

// Anchors need a figure for the scale, so a rectangle alone is only remembered.
// CreateBuiltinLineStudy passes null for both; such a tool gets its anchors from SetRect once
// CreateLineStudy has set the owner.
CLineToolBase::CLineToolBase(const RECT* rect, CQKMinuteFigure* figure)
{
    m_pOwner = figure;
    if (rect) {
        m_rect = *rect;
        if (figure)
            AnchorsFromPixels(*rect);
    }
}

// Gives (-1, -1) without an owner, the same answer DataToPixel gives while the figure's value
// range is flat.
POINT CLineToolBase::ToPixel(double bar, double value) const
{
    POINT p{-1, -1};
    if (m_pOwner)
        m_pOwner->DataToPixel(&p, bar, value);
    return p;
}

// The rectangle is not normalised: left/top is the first anchor and right/bottom the second, so a
// line may run left or up. The bar comes back as a whole number. With slots 10 pixels apart and
// the first at x 50, x 73 becomes bar 2, which ToPixel later puts at x 75.
void CLineToolBase::AnchorsFromPixels(const RECT& r)
{
    if (!m_pOwner)
        return;
    const DataPoint a = m_pOwner->PixelToData(r.left, r.top);
    const DataPoint b = m_pOwner->PixelToData(r.right, r.bottom);
    m_anchors = StudyAnchors{a.bar, a.value, b.bar, b.value};
    // The figure's value range goes into the record along with the anchors, cut to whole numbers.
    m_nValueMax = static_cast<int32_t>(m_pOwner->m_valueMax.value);
    m_nValueMin = static_cast<int32_t>(m_pOwner->m_valueMin.value);
}

RECT CLineToolBase::AnchorPixels() const
{
    const POINT a = ToPixel(m_anchors.bar1, m_anchors.value1);
    const POINT b = ToPixel(m_anchors.bar2, m_anchors.value2);
    return RECT{a.x, a.y, b.x, b.y};
}

RECT* CLineToolBase::GetRect(RECT* out) const
{
    *out = m_rect;
    return out;
}

BOOL CLineToolBase::SetRect(const RECT* rect, CQKView*)
{
    // An equal rectangle is refused, which also protects anchors just read from an archive:
    // CQKMinuteFigure::Serialize hands the stored rectangle back, and converting it on the present
    // scale could shift the study. Without an owner nothing changes, not even the pixel rectangle.
    if (!rect || EqualRect(rect, &m_rect) || !m_pOwner)
        return FALSE;
    AnchorsFromPixels(*rect);
    m_rect = *rect;
    return TRUE;
}

// The cast is unchecked, so the other study must be a CLineToolBase; CopyLineStudy meets this by
// creating the copy from the same command. The object id, command and owner are not taken over.
void CLineToolBase::CopyFrom(const CLineStudy& other)
{
    const auto& o = static_cast<const CLineToolBase&>(other);
    m_oldRect = o.m_oldRect;
    std::copy(std::begin(o.m_userData), std::end(o.m_userData), m_userData);
    m_byVisible = o.m_byVisible;
    m_nPenStyle = o.m_nPenStyle;
    m_penWidth = o.m_penWidth;
    m_penColor = o.m_penColor;
    m_dwStyle = o.m_dwStyle;
    m_anchors = o.m_anchors;
    m_nKeyStep = o.m_nKeyStep;
    m_strName = o.m_strName;
    m_nValueMax = o.m_nValueMax;
    m_nValueMin = o.m_nValueMin;
}

void CLineToolBase::Serialize(CArchive& ar)
{
    // Both branches must keep the same fields in the same order and width. The common part is 153
    // bytes: 49 up to the visible byte, 24 for pen and last point, 32 for the anchors, 4 for the
    // step, 32 for the name and 12 for the last three integers.
    if (ar.IsStoring()) {
        // A fixed, zero-filled field keeps the record the same length whatever the name is.
        char name[kNameBytes] = {};
        CopyToGbkField(name, sizeof name, m_strName.GetString());
        ar << static_cast<int>(m_nObjectId);
        for (const RECT* r : {&m_rect, &m_oldRect})
            ar << static_cast<int>(r->left) << static_cast<int>(r->top) << static_cast<int>(r->right)
               << static_cast<int>(r->bottom);
        ar << static_cast<int>(m_userData[0]) << static_cast<int>(m_userData[1]) << static_cast<UINT>(m_dwStyle)
           << static_cast<BYTE>(m_byVisible);
        ar << static_cast<int>(m_nPenStyle) << static_cast<int>(m_penWidth.x) << static_cast<int>(m_penWidth.y)
           << static_cast<UINT>(m_penColor) << static_cast<int>(m_last.x) << static_cast<int>(m_last.y);
        ar << m_anchors.bar1 << m_anchors.value1 << m_anchors.bar2 << m_anchors.value2;
        ar << static_cast<int>(m_nKeyStep);
        ar.Write(name, sizeof name);
        ar << static_cast<int>(m_nCommand) << static_cast<int>(m_nValueMax) << static_cast<int>(m_nValueMin);
    } else {
        int v[13] = {};
        ar >> v[0];
        // Slot 0 is the object id, 1 to 4 the rectangle, 5 to 8 the old rectangle, 9 and 10 the
        // user data.
        for (int k = 1; k < 11; ++k)
            ar >> v[k];
        UINT style = 0;
        BYTE visible = 0;
        ar >> style >> visible;
        m_nObjectId = v[0];
        m_rect = RECT{v[1], v[2], v[3], v[4]};
        m_oldRect = RECT{v[5], v[6], v[7], v[8]};
        m_userData[0] = static_cast<uint32_t>(v[9]);
        m_userData[1] = static_cast<uint32_t>(v[10]);
        m_dwStyle = style;
        m_byVisible = visible;
        int penStyle = 0, wx = 0, wy = 0, lx = 0, ly = 0, step = 0, command = 0, hi = 0, lo = 0;
        UINT colour = 0;
        ar >> penStyle >> wx >> wy >> colour >> lx >> ly;
        ar >> m_anchors.bar1 >> m_anchors.value1 >> m_anchors.bar2 >> m_anchors.value2;
        ar >> step;
        char name[kNameBytes] = {};
        // Read reports a short count instead of throwing, so a truncated name has to be turned
        // into the end-of-file exception here.
        if (ar.Read(name, sizeof name) != sizeof name)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        ar >> command >> hi >> lo;
        m_nPenStyle = penStyle;
        m_penWidth = POINT{wx, wy};
        m_penColor = colour;
        m_last = POINT{lx, ly};
        // Keeps a stored step within the limits OnEditKey works in; a stored 0 becomes 4,
        // otherwise the arrow keys would not move the study.
        m_nKeyStep = std::clamp(step, 4, 30);
        m_strName = ReadGbkField(name, sizeof name).c_str();
        m_nCommand = static_cast<UINT>(command);
        m_nValueMax = hi;
        m_nValueMin = lo;
    }
    // Runs in both directions. A kind must read exactly as much as it writes, because the figure
    // reads the next study's command right behind it.
    SerializeOwn(ar);
}

// Clips the endless line through both points to the plot and uses the two border points u and v as
// replacements for ends. With a plot from x 0 to 100 and a level line from x 20 to 150, the closed
// segment runs from 20 to 100; open on the left it runs from 0 to 100.
LineSegment CLineToolBase::MakeSegment(double bar1, double value1, double bar2, double value2, UINT openFlags) const
{
    LineSegment empty;
    if (!m_pOwner || !m_pOwner->GetEngine())
        return empty;
    POINT p1 = ToPixel(bar1, value1);
    POINT p2 = ToPixel(bar2, value2);
    RECT plot{};
    m_pOwner->GetEngine()->GetPlotRect(&plot);
    const LineEquation line(p1, p2);
    POINT u{}, v{};
    if (line.ClipToRect(plot, &u, &v) < 2)
        return empty;
    // u on p1's side.
    if ((p1.x > p2.x && u.x < v.x) || (p1.x < p2.x && u.x > v.x))
        std::swap(u.x, v.x);
    // Each coordinate is ordered by itself, so a vertical line is still sorted by y and a level
    // one by x.
    if ((p1.y > p2.y && u.y < v.y) || (p1.y < p2.y && u.y > v.y))
        std::swap(u.y, v.y);
    // Left and right mean the first and second anchor, not sides of the screen: this extends the
    // line beyond the first anchor even when that anchor lies to the right.
    if (openFlags & STUDY_LEFT_OPEN)
        p1 = u;
    if (openFlags & STUDY_RIGHT_OPEN)
        p2 = v;
    // PtInRect leaves out the right and bottom edges. One pixel more lets points lying on the plot
    // border count as inside.
    const RECT wide{plot.left, plot.top, plot.right + 1, plot.bottom + 1};
    if (!PtInRect(&wide, p1) && !PtInRect(&wide, p2))
        return empty;
    // At least one end is inside by now, so at most one has to be pulled in to the border.
    if (!PtInRect(&wide, p1) && !(openFlags & STUDY_LEFT_OPEN))
        p1 = u;
    else if (!PtInRect(&wide, p2) && !(openFlags & STUDY_RIGHT_OPEN))
        p2 = v;
    if (!PtInRect(&wide, p1) || !PtInRect(&wide, p2))
        return empty;
    LineSegment s;
    s.line = line;
    s.x1 = p1.x;
    s.y1 = p1.y;
    s.x2 = p2.x;
    s.y2 = p2.y;
    return s;
}

// The open ends follow the direction of the line. In a drawing area from 0 to 200, a line from x
// 80 back to x 30 gets 200 as its left and 0 as its right when both ends are open. The result can
// therefore be reversed, and Intersects normalises it.
RECT CLineToolBase::GetExtendedRect() const
{
    RECT r = m_rect;
    if (!m_pOwner)
        return r;
    const RECT& d = m_pOwner->DrawingRect();
    if (m_dwStyle & STUDY_LEFT_OPEN) {
        r.left = r.right < r.left ? d.right : d.left;
        r.top = r.bottom < r.top ? d.bottom : d.top;
    }
    if (m_dwStyle & STUDY_RIGHT_OPEN) {
        r.right = r.right < r.left ? d.left : d.right;
        r.bottom = r.bottom < r.top ? d.top : d.bottom;
    }
    return r;
}

BOOL CLineToolBase::Intersects(const RECT* rect) const
{
    if (m_dwStyle & STUDY_HIDDEN)
        return FALSE;
    if (!rect)
        return TRUE;
    CRect mine(GetExtendedRect());
    mine.NormalizeRect();
    // A level or vertical line has a rectangle without height or width, which IntersectRect would
    // treat as empty. Growing it by one pixel turns y 50 to 50 into 49 to 51.
    mine.InflateRect(1, 1);
    if (mine.IsRectEmpty())
        return TRUE;
    CRect other(*rect);
    other.NormalizeRect();
    CRect both;
    return both.IntersectRect(&mine, &other);
}

void CLineToolBase::Draw(CDC* dc, const RECT* area)
{
    if (!m_pOwner || !dc)
        return;
    // Must come before the area test: scrolling or zooming moves the anchors' pixels, and the
    // handles and later moves work from this rectangle too.
    m_rect = AnchorPixels();
    if (!Intersects(area))
        return;
    CFont* font = GetPublicData()->FontOf(2014);
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    CPen pen(static_cast<int>(m_nPenStyle), static_cast<int>(m_penWidth.x), m_penColor);
    CPen* oldPen = dc->SelectObject(&pen);
    DrawShape(dc);
    // The local pen has to leave the device context before it is destroyed at the end of the
    // function.
    dc->SelectObject(oldPen);
    if (m_pOwner->SelectedStudy() == this)
        DrawTracker(dc);
    if (oldFont)
        dc->SelectObject(oldFont);
}

// Each mark is centred on its handle, from 2 pixels before to 2 after. It inverts what is already
// there, so it has to come after the shape, and drawing it twice would erase it.
void CLineToolBase::DrawTracker(CDC* dc)
{
    if (!(m_dwStyle & STUDY_MARKS) || !m_pOwner)
        return;
    const RECT& d = m_pOwner->DrawingRect();
    for (int h = 1; h <= GetHandleCount(); ++h) {
        const POINT p = GetHandle(h);
        if (PtInRect(&d, p))
            dc->PatBlt(p.x - 2, p.y - 2, 5, 5, DSTINVERT);
    }
}

// Handles are tried before segments, so an end can be grabbed even though the line passes through
// it. The catching area is 7 x 7 pixels, a little wider than the mark drawn.
int CLineToolBase::HitTestHandle(int x, int y)
{
    const POINT at{x, y};
    for (int h = 1; h <= GetHandleCount(); ++h) {
        const POINT p = GetHandle(h);
        if (p.x == -1 && p.y == -1)
            continue;
        if (x >= p.x - 3 && x <= p.x + 3 && y >= p.y - 3 && y <= p.y + 3)
            return h;
    }
    // Remembered before the segments are tried, because MoveHandleTo measures a drag of the whole
    // study from this point.
    m_last = at;
    for (int k = 1; k <= GetHandleCount(); ++k) {
        const LineSegment s = GetSegment(k);
        if (!s.IsEmpty() && s.Contains(at))
            return -k;
    }
    return 0;
}

BOOL CLineToolBase::MoveHandleTo(int handle, int x, int y, CQKView* view)
{
    RECT r = m_rect;
    if (handle == 1) {
        r.left = x;
        r.top = y;
    } else if (handle == 2) {
        r.right = x;
        r.bottom = y;
    } else {
        // Numbers other than 1 and 2, such as the negative segment hits, shift the whole study by
        // the way moved since the last call. From (100, 100) to (105, 98) that is 5 right and 2
        // up, and the new point becomes the next start.
        OffsetRect(&r, x - m_last.x, y - m_last.y);
        m_last = POINT{x, y};
    }
    return SetRect(&r, view);
}

BOOL CLineToolBase::OnEditKey(UINT key, bool control)
{
    RECT r = m_rect;
    const int s = m_nKeyStep;
    switch (key) {
    // With a step of 4, a study from x 60 to 100 goes to 56 and 96; with Ctrl it becomes 60 to 96,
    // since only the right and bottom belong to the second anchor.
    case VK_LEFT: control ? void(r.right -= s) : void(OffsetRect(&r, -s, 0)); break;
    case VK_UP: control ? void(r.bottom -= s) : void(OffsetRect(&r, 0, -s)); break;
    case VK_RIGHT: control ? void(r.right += s) : void(OffsetRect(&r, s, 0)); break;
    case VK_DOWN: control ? void(r.bottom += s) : void(OffsetRect(&r, 0, s)); break;
    case VK_ADD:
    case VK_OEM_PLUS:
        // The key counts as used even at the limit, so it does not go on to another handler.
        if (m_nKeyStep < 30)
            ++m_nKeyStep;
        return TRUE;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (m_nKeyStep > 4)
            --m_nKeyStep;
        return TRUE;
    default:
        return FALSE;
    }
    if (!m_pOwner)
        return FALSE;
    AnchorsFromPixels(r);
    m_rect = r;
    return TRUE;
}

void CLineToolBase::LoadStyle(const char* section, const char* file)
{
    // Only the program profile sets the section that EditProperties later passes on; reading from
    // a named file leaves it alone.
    if (!file)
        m_strSection = section;
    CString value;
    auto read = [&](const char* key) { return CPublicData::ReadSetting(section, key, &value, file) != FALSE; };
    if (read("PenStyle"))
        m_nPenStyle = std::atoi(value.GetString());
    if (read("PenWidth"))
        m_penWidth = POINT{std::atoi(value.GetString()), 0};
    // Colours are stored as decimal numbers, matching SaveStyle: 255 is 0x0000FF, pure red.
    if (read("PenColor"))
        m_penColor = static_cast<COLORREF>(std::atol(value.GetString()));
    // A value other than "1" clears the bit, while a missing key keeps what the constructor chose.
    if (read("LeftOpen"))
        m_dwStyle = value == "1" ? (m_dwStyle | STUDY_LEFT_OPEN) : (m_dwStyle & ~STUDY_LEFT_OPEN);
    if (read("RightOpen"))
        m_dwStyle = value == "1" ? (m_dwStyle | STUDY_RIGHT_OPEN) : (m_dwStyle & ~STUDY_RIGHT_OPEN);
}

void CLineToolBase::SaveStyle(const char* section, const char* file) const
{
    CString value;
    value.Format("%d", static_cast<int>(m_nPenStyle));
    CPublicData::WriteSetting(section, "PenStyle", value, file);
    // Only the x part of the width is stored; LoadStyle sets y to 0 when it reads it back.
    value.Format("%d", static_cast<int>(m_penWidth.x));
    CPublicData::WriteSetting(section, "PenWidth", value, file);
    value.Format("%ld", static_cast<long>(m_penColor));
    CPublicData::WriteSetting(section, "PenColor", value, file);
    CPublicData::WriteSetting(section, "LeftOpen", (m_dwStyle & STUDY_LEFT_OPEN) ? "1" : "0", file);
    CPublicData::WriteSetting(section, "RightOpen", (m_dwStyle & STUDY_RIGHT_OPEN) ? "1" : "0", file);
}

void CLineToolBase::SetStudyText(const CString& text)
{
    // The limit counts GBK bytes, the encoding of the stored field, not the UTF-8 bytes of the
    // string.
    m_strName = TruncateUtf8ToGbkBytes(text.GetString(), kNameBytes).c_str();
}

CTrendLineTool::CTrendLineTool(const RECT* rect, CQKMinuteFigure* figure, bool openEnds) : CLineToolBase(rect, figure)
{
    // The open bits are set before LoadStyle, so the profile can still switch them off and they
    // hold when it has no entry.
    if (openEnds)
        m_dwStyle |= STUDY_LEFT_OPEN | STUDY_RIGHT_OPEN;
    LoadStyle(openEnds ? "LongLine" : "trendline");
}

// Handles come from the pixel rectangle, which Draw refreshes, while GetSegment starts from the
// anchors.
POINT CTrendLineTool::GetHandle(int handle) const
{
    if (handle == 1)
        return POINT{m_rect.left, m_rect.top};
    if (handle == 2)
        return POINT{m_rect.right, m_rect.bottom};
    return POINT{0, 0};
}

// There is one line, so the index is ignored, and a hit on it is reported as -1 by HitTestHandle.
LineSegment CTrendLineTool::GetSegment(int) const
{
    return MakeSegment(m_anchors.bar1, m_anchors.value1, m_anchors.bar2, m_anchors.value2,
                       m_dwStyle & (STUDY_LEFT_OPEN | STUDY_RIGHT_OPEN));
}

void CTrendLineTool::DrawShape(CDC* dc)
{
    const LineSegment s = GetSegment(1);
    if (s.IsEmpty())
        return;
    dc->MoveTo(s.x1, s.y1);
    dc->LineTo(s.x2, s.y2);
}

// The caller owns the result and must set its owner and then its rectangle. The numbers are also
// written to archives to tell the kinds apart, so they must not be reassigned. Kinds that share a
// class receive the command to distinguish them.
std::unique_ptr<CLineStudy> CreateBuiltinLineStudy(UINT command)
{
    switch (command) {
    case 30292: return std::make_unique<CSpeedLineTool>(nullptr, nullptr);
    case 30293: return std::make_unique<CSplineTool>(nullptr, nullptr);
    case 30294: return std::make_unique<CTrendLineTool>(nullptr, nullptr, false);
    case 30295: return std::make_unique<CTrendLineTool>(nullptr, nullptr, true);
    case 30296: return std::make_unique<CParallelLineTool>(nullptr, nullptr);
    case 30297:
    case 30298:
    case 30299: return std::make_unique<CGoldenLineTool>(command, nullptr, nullptr);
    case 30303:
    case 30304: return std::make_unique<CCycleLineTool>(command, nullptr, nullptr);
    case 30305: return std::make_unique<CRectTool>(nullptr, nullptr);
    case 30306: return std::make_unique<CArcTool>(nullptr, nullptr);
    case 30307: return std::make_unique<CHalfArcTool>(nullptr, nullptr);
    case 30300: return std::make_unique<CRegressionLineTool>(nullptr, nullptr);
    case 30301: return std::make_unique<CRegressionBandTool>(nullptr, nullptr);
    case 30302: return std::make_unique<CRegressionChannelTool>(nullptr, nullptr);
    case 30308: return std::make_unique<CTextTool>(nullptr, nullptr);
    case 30309:
    case 30310: return std::make_unique<CArrowTool>(command, nullptr, nullptr);
    default: return nullptr;
    }
}

// The y part of the width travels in the carried field, so SetPen can put it back unchanged.
LineStyleRecord CLineToolBase::Pen() const
{
    return LineStyleRecord{m_nPenStyle, static_cast<int32_t>(m_penWidth.x), static_cast<int32_t>(m_penWidth.y),
                           m_penColor};
}

void CLineToolBase::SetPen(const LineStyleRecord& pen)
{
    m_nPenStyle = pen.penStyle;
    m_penWidth = POINT{pen.width, pen.carried};
    m_penColor = pen.color;
}

BOOL CLineToolBase::EditProperties(CWnd* parent)
{
    if (!m_pOwner)
        return FALSE;
    // A copy is handed to the sheet, so edits there do not touch the members directly.
    LineStyleRecord pen = Pen();
    const char* section = m_strSection.IsEmpty() ? nullptr : m_strSection.GetString();
    // The page view shows the sheet; a window that is none shows it here.
    if (auto* view = dynamic_cast<CQKView*>(parent)) {
        // Passed as their bases, the way the view reads them back.
        PropertyRecord target{PropertyRecord::kTarget, static_cast<CLineStudy*>(this), 0};
        PropertyRecord repaint{PropertyRecord::kRepaint, static_cast<CQKDrawObj*>(m_pOwner), 0};
        PropertyRecord penRecord{PropertyRecord::kPen, &pen, static_cast<int32_t>(sizeof pen)};
        PropertyRecord sectionRecord{PropertyRecord::kSection, const_cast<char*>(section), 0};
        // The list ends at the first null, so without a section it is simply one entry shorter.
        // The records point into this stack frame and are valid only until the call returns.
        void* records[] = {&target, &repaint, &penRecord, section ? &sectionRecord : nullptr, nullptr};
        // Any answer but PROPERTY_SHEET_NONE is final; that one falls through to the sheet below.
        if (const int answer = view->EditProperties(records); answer != PROPERTY_SHEET_NONE)
            return answer == IDOK;
    }
    LinePropertyItems items;
    items.figure = m_pOwner;
    items.pen = &pen;
    items.section = section;
    items.line = this;
    return ShowLinePropertySheet(parent, items) == IDOK;
}

BOOL CLineToolBase::OnStudyKey(UINT key, CQKView*)
{
    // GetKeyState sets the top bit while a key is down, which makes the short value negative.
    return OnEditKey(key, ::GetKeyState(VK_CONTROL) < 0);
}
