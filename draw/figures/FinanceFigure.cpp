// The financial-data figure.
#include "draw/figures/FinanceFigure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/base/PublicData.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"

// Paints a row of 3-D bars, one slot per record, and tells which slot lies under a point.
// SetItemInfo supplies the unit, SetData turns records into bars, and SetTitle then picks the unit
// text from those bars, so the calls belong in that order, with m_nItemColumn set before SetData.
// Draw measures the title strip first and leaves its height in m_nTitleHeight; SlotRect reads it,
// so painting and hit testing share one layout.
IMPLEMENT_DYNCREATE(CQKGraphicFinanceFigure, CQKDrawObj)

namespace {

int Trunc(double v) { return static_cast<int>(v); }

COLORREF Darkened(COLORREF c) { return RGB(GetRValue(c) * 4 / 5, GetGValue(c) * 4 / 5, GetBValue(c) * 4 / 5); }

// 0xFF000000 and above name no colour: the background stays as it is.
bool IsColour(COLORREF c) { return (c & 0xFF000000u) == 0; }

}  // namespace

CQKGraphicFinanceFigure::CQKGraphicFinanceFigure() : CQKGraphicFinanceFigure(nullptr) {}

CQKGraphicFinanceFigure::CQKGraphicFinanceFigure(CWnd* owner) : m_pOwnerWnd(owner)
{
    m_valueFont = std::make_unique<CFont>();
    m_valueFont->CreatePointFont(120, "FixedSys");
    m_titleFont = std::make_unique<CFont>();
    m_titleFont->CreatePointFont(120, "FixedSys");
    SetName("[财务图示]");
}

// Defined here because the header only forward-declares CFont, and unique_ptr needs the complete
// type to delete it.
CQKGraphicFinanceFigure::~CQKGraphicFinanceFigure() = default;

// Starts the unit afresh from the item's own name, replacing a larger unit that SetTitle may have
// written into m_strUnit.
void CQKGraphicFinanceFigure::SetItemInfo(const FinanceItemInfo& info)
{
    m_info = info;
    m_nUnitCode = info.unitCode;
    m_strUnit = CString(info.unitName);
}

void CQKGraphicFinanceFigure::FreeData()
{
    m_bars.clear();
    CQKDrawObj::FreeData();
}

// Replaces the bars. A record without a value in the chosen column still gets a bar, with value 0,
// so its date keeps a slot and the text reads "__".
void CQKGraphicFinanceFigure::SetData(const std::vector<FinanceRecord>& records)
{
    FreeData();
    for (const FinanceRecord& r : records) {
        FinanceBar bar;
        bar.date = r.date;
        if (m_nItemColumn >= 0 && static_cast<size_t>(m_nItemColumn) < r.values.size())
            bar.value = r.values[static_cast<size_t>(m_nItemColumn)];
        m_bars.push_back(bar);
    }
    if (m_pOwnerWnd && m_pOwnerWnd->GetSafeHwnd())
        m_pOwnerWnd->InvalidateRect(&m_rect);
}

// Scales the whole row by its smallest non-zero magnitude. Where a larger unit is named, the
// threshold equals the divisor, so even the smallest value stays above 1. With code 10000 and
// values 250 and 40000, the divisor is 100 and the texts read 2.50 and 400.00. In the other cases
// unitText keeps what the caller put there.
int CQKGraphicFinanceFigure::UnitDivisor(CString* unitText) const
{
    int divisor = 1;
    if (m_bars.empty())
        return divisor;
    double m = 0.0;
    for (const FinanceBar& bar : m_bars) {
        const double v = std::fabs(bar.value);
        if (v != 0 && (m == 0 || v < m))
            m = v;
    }
    // Only the one-byte "%" counts as the percent unit here.
    if (m_strUnit.CompareNoCase("%") == 0)
        return std::max(m_nUnitCode, 1);
    if (m_nUnitCode == 1000) {
        if (m > 100000) {
            divisor = 100000;
            *unitText = "亿元";
        } else {
            divisor = 1000;
            if (m > 1000)
                *unitText = "百万元";
        }
    } else if (m_nUnitCode == 10000) {
        if (m > 10000) {
            divisor = 10000;
            *unitText = "亿股";
        } else if (m > 100) {
            divisor = 100;
            *unitText = "百万股";
        } else {
            divisor = 10000;
        }
    }
    return std::max(divisor, 1);
}

// Needs the bars in place, because UnitDivisor reads them; with none, the unit keeps its present
// text. An empty text clears the title and leaves the unit alone.
void CQKGraphicFinanceFigure::SetTitle(const CString& text)
{
    m_strTitle = text;
    if (text.IsEmpty())
        return;
    UnitDivisor(&m_strUnit);
    if (!m_strUnit.IsEmpty())
        m_strTitle += "(" + m_strUnit + ")";
}

void CQKGraphicFinanceFigure::MakeBarTexts(int index, CString* dateText, CString* valueText, bool yearOnly) const
{
    const FinanceBar& bar = m_bars[static_cast<size_t>(index)];
    // Month and day above 700 shrink the date to its year: 20231231 leaves 1231 and gives 2023,
    // while 20230630 leaves 630 and stays in full.
    const int date = yearOnly && bar.date % 10000 > 700 ? bar.date / 10000 : bar.date;
    dateText->Format("%d", date);
    if (bar.value == 0) {
        *valueText = "__";
        return;
    }
    CString unit = m_strUnit;
    const int divisor = UnitDivisor(&unit);
    const double v = std::fabs(bar.value);
    if (m_nDecimalsMode != 0) {
        const double q = v / divisor;
        valueText->Format(q < 1 ? "%.5f" : "%4.2f", q);
    } else {
        valueText->Format("%d", Trunc(v) / divisor);
    }
    if (bar.value < 0)
        *valueText = "-" + *valueText;
}

void CQKGraphicFinanceFigure::SetBarColors(int index, COLORREF front, COLORREF side, COLORREF top)
{
    auto apply = [&](FinanceBar& bar) {
        bar.front = front;
        bar.side = side == static_cast<COLORREF>(-1) ? front : side;
        bar.top = top == static_cast<COLORREF>(-1) ? front : top;
    };
    if (index >= 0) {
        if (static_cast<size_t>(index) < m_bars.size())
            apply(m_bars[static_cast<size_t>(index)]);
    } else {
        std::for_each(m_bars.begin(), m_bars.end(), apply);
    }
}

BOOL CQKGraphicFinanceFigure::SetRect(const RECT* rect, CQKView* view)
{
    // Copied before the base call, which may move m_rect; the comparison below needs the old
    // position.
    const RECT before = m_rect;
    const BOOL done = CQKDrawObj::SetRect(rect, view);
    if (rect && !EqualRect(&before, rect))
        m_drawRect = *rect;
    return done;
}

// Cuts the figure into equal slots below the title strip. The width is a whole-number quotient:
// 100 pixels for 3 bars give 33 each, and the last pixel column belongs to no slot. The title
// height is that of the last Draw, 0 before the first.
RECT CQKGraphicFinanceFigure::SlotRect(int index) const
{
    CRect r(m_drawRect);
    r.NormalizeRect();
    const int n = static_cast<int>(m_bars.size());
    if (n == 0)
        return r;
    const int w = r.Width() / n;
    return RECT{r.left + index * w, r.top + m_nTitleHeight, r.left + index * w + w, r.bottom};
}

// The title strip and the pixels left over on the right answer -1. PtInRect leaves out the right
// edge, so a point on a shared edge counts for the right-hand slot.
int CQKGraphicFinanceFigure::HitTestBar(POINT p) const
{
    CRect r(m_drawRect);
    r.NormalizeRect();
    if (!r.PtInRect(p))
        return -2;
    for (int i = 0; i < static_cast<int>(m_bars.size()); ++i) {
        const RECT slot = SlotRect(i);
        if (PtInRect(&slot, p))
            return i;
    }
    return -1;
}

BOOL CQKGraphicFinanceFigure::GetBarTip(CString* out, POINT p) const
{
    out->Empty();
    const int hit = HitTestBar(p);
    if (hit == -2)
        return FALSE;
    if (hit < 0) {
        *out = m_strTitle;
        return TRUE;
    }
    // The tip shows the undivided value with the item's own unit name, so the "(unit)" tail, which
    // may name a larger unit, is cut off.
    const int paren = m_strTitle.Find('(');
    const FinanceBar& bar = m_bars[static_cast<size_t>(hit)];
    out->Format("%s  日期：%8d  数据：%f (%4s)", (paren >= 0 ? m_strTitle.Left(paren) : m_strTitle).GetString(),
                static_cast<int>(bar.date), bar.value, m_info.unitName);
    return TRUE;
}

// r comes in as the room for the tallest bar and leaves with its top at the upper edge of the
// painted bar, depth included. Negative bars also rise from the base, in white and grey.
int CQKGraphicFinanceFigure::DrawBar3D(CDC* dc, int index, RECT& r) const
{
    const FinanceBar& bar = m_bars[static_cast<size_t>(index)];
    if (bar.value == 0) {
        r.top = r.bottom - 1;
        return 0;
    }
    const RECT slot = SlotRect(index);
    const int dx = bar.depthX >= 1 ? bar.depthX : (slot.right - slot.left) / 8;
    const int dy = bar.depthY >= 1 ? bar.depthY : dx;
    double most = 0;
    for (const FinanceBar& b : m_bars)
        most = std::max(most, std::fabs(b.value));
    const int height = r.bottom - r.top;
    // most is above 0, since this bar's own value is not 0. With height 150, a value of 50 beside
    // a largest of 200 gives 37.
    const int h = std::max(1, Trunc(std::fabs(bar.value) * height / most));
    r.top += height - h;
    const int width = (slot.right - slot.left) / 3;
    const int centre = (r.left + r.right) / 2;
    // Face and depth are centred together: a slot 80 wide gives width 26 and dx 10, so the face
    // runs from centre - 18 to centre + 8 and the side ends at centre + 18.
    RECT face{centre - (width + dx) / 2, r.top, centre - (width + dx) / 2 + width, r.bottom};
    const bool positive = bar.value > 0;
    const COLORREF f = positive ? bar.front : RGB(255, 255, 255);
    CPublicData::DrawShadedBar(dc, &face, positive ? f : RGB(0xD4, 0xD4, 0xD4), positive ? 0 : RGB(255, 255, 255),
                               FALSE);
    auto quad = [dc](std::initializer_list<POINT> pts, COLORREF c) {
        CPen pen(PS_SOLID, 1, c);
        CBrush brush(c);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        std::vector<POINT> v(pts);
        dc->Polygon(v.data(), static_cast<int>(v.size()));
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    };
    quad({{face.left, face.top}, {face.left + dx, face.top - dy}, {face.right + dx, face.top - dy}, {face.right, face.top}},
         Darkened(f));
    quad({{face.right, face.bottom}, {face.right + dx, face.bottom - dy}, {face.right + dx, face.top - dy},
          {face.right, face.top}},
         f);
    r.top -= dy;
    return 0;
}

void CQKGraphicFinanceFigure::DrawBar(CDC* dc, int index) const
{
    const RECT slot = SlotRect(index);
    if (index + 1 < static_cast<int>(m_bars.size())) {
        CPen dotted(PS_DOT, 1, m_crFrame);
        CPen* old = dc->SelectObject(&dotted);
        dc->MoveTo(slot.right, slot.top);
        dc->LineTo(slot.right, slot.bottom);
        dc->SelectObject(old);
    }
    CString dateText, valueText;
    MakeBarTexts(index, &dateText, &valueText, true);
    CFont* oldFont = dc->SelectObject(m_valueFont.get());
    const CSize dateSize = dc->GetTextExtent(dateText);
    const CSize valueSize = dc->GetTextExtent(valueText);
    const int dateHeight = dateText.IsEmpty() ? 0 : dateSize.cy + 3;
    const int valueHeight = valueText.IsEmpty() ? 0 : valueSize.cy + 3;
    const FinanceBar& bar = m_bars[static_cast<size_t>(index)];
    RECT date{slot.left, slot.bottom - dateHeight, slot.right, slot.bottom};
    RECT value{slot.left, slot.top, slot.right, slot.top + valueHeight};
    RECT body{slot.left, slot.top, slot.right, date.top - 1};
    const RECT first = SlotRect(0);
    const int g = std::max(1, (first.right - first.left) / 8);
    const int room = (slot.bottom - slot.top) - dateHeight - valueHeight - g;
    // In a slot 200 high and 80 wide, with 19 for each text, g is 10, room is 152 and body.top
    // lands 29 below the top, which is 19 + 10. Without room, body.top stays above value.bottom,
    // and the test further down drops the bar.
    if (room >= 0)
        body.top = body.bottom - room + 1;
    if (date.top >= slot.top) {
        const COLORREF c = index % 2 == 0 ? bar.dateText : (bar.dateText ^ 0x00FFFFFFu);
        const COLORREF oldColor = dc->SetTextColor(c);
        dc->DrawText(dateText, &date, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SetTextColor(oldColor);
    }
    if (date.top > body.top && body.top >= slot.top && body.top >= value.bottom) {
        DrawBar3D(dc, index, body);
        // DrawBar3D has moved body.top, so the text sits right on the bar. A bar with a large
        // depth of its own can push the text out of the slot, and then it is not written.
        value.bottom = body.top;
        value.top = value.bottom - valueHeight;
        if (value.top >= slot.top) {
            const COLORREF oldColor = dc->SetTextColor(bar.value < 0 ? RGB(255, 255, 255) : bar.valueText);
            dc->DrawText(valueText, &value, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc->SetTextColor(oldColor);
        }
    }
    dc->SelectObject(oldFont);
}

void CQKGraphicFinanceFigure::Draw(CDC* dc, const RECT*)
{
    CRect r(m_drawRect);
    r.NormalizeRect();
    if (!dc || r.Width() < 1 || r.Height() < 1)
        return;
    const int mode = dc->SetBkMode(TRANSPARENT);
    if (IsColour(m_crBackground))
        dc->FillSolidRect(&r, m_crBackground);
    dc->Draw3dRect(&r, m_crFrame, m_crFrame);
    // Reset before measuring, so the strip of a title no longer shown goes back to the bars.
    m_nTitleHeight = 0;
    if ((m_bHasStock || m_pDataSource) && !m_strTitle.IsEmpty()) {
        CFont* oldFont = dc->SelectObject(m_titleFont.get());
        const CSize size = dc->GetTextExtent(m_strTitle);
        m_nTitleHeight = std::max(size.cy + 3 + 8, 8);
        RECT strip{r.left + 1, r.top, r.right, r.top + m_nTitleHeight};
        if (m_crTitleBack != m_crBackground)
            dc->FillSolidRect(&strip, m_crTitleBack);
        if (m_nTitleHeight <= r.Height() && r.Width() >= size.cx) {
            const COLORREF oldColor = dc->SetTextColor(m_crTitleText);
            dc->DrawText(m_strTitle, &strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc->SetTextColor(oldColor);
        }
        dc->SelectObject(oldFont);
    }
    for (int i = 0; i < static_cast<int>(m_bars.size()); ++i)
        DrawBar(dc, i);
    dc->SetBkMode(mode);
}
