// The Gann hexagon: rings of numbers, spokes and date lines, marks.
#include "draw/figures/DrawGannHexagon.h"

#include "draw/base/ParamDialog.h"
#include "draw/figures/GannParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

// Lays out and paints sixteen nested hexagons of numbers, with month spokes and date lines through
// their centre. Layout turns the grid rectangle, the price settings and the start date into a
// centre, a radius, a price number and a day offset, then fills the rings through SetRing without
// the scroll offset. Draw adds that offset as it paints, and DrawNumber stores each text box in
// its item. SelectAt tests those boxes, so a number can be clicked only once it has been painted.
// EditParams clears m_bLaidOut when a parameter changes, which marks the stored geometry as stale.
IMPLEMENT_DYNCREATE(CDrawGannHexagon, CDrawGannBase)

namespace {

constexpr double kRadian = 0.017453292519444445;

// The cast drops the fraction toward zero, so 1.7 gives 1 and -1.7 gives -1, which keeps offsets
// symmetric about the centre.
int Trunc(double v) { return static_cast<int>(v); }

// The point at the angle (degrees, counter-clockwise on screen) and distance.
POINT AtAngle(POINT c, double degrees, double distance)
{
    // Screen y grows downward, so the sine is subtracted: 90 degrees points straight up from c.
    return POINT{c.x + Trunc(distance * std::cos(degrees * kRadian)), c.y - Trunc(distance * std::sin(degrees * kRadian))};
}

// The box of a text of size (w, h) beside p, on the side away from o.
RECT BoxAwayFrom(POINT p, POINT o, int w, int h)
{
    RECT r{};
    // Equal coordinates centre the box on that axis. With o at (80, 50), p at (100, 50) and a 20
    // by 12 text, the box spans 100 to 120 across and 44 to 56 down.
    if (o.x < p.x)
        r.left = p.x;
    else if (o.x == p.x)
        r.left = p.x - w / 2;
    else
        r.left = p.x - w;
    r.right = r.left + w;
    if (p.y < o.y)
        r.top = p.y - h;
    else if (p.y == o.y)
        r.top = p.y - h / 2;
    else
        r.top = p.y;
    r.bottom = r.top + h;
    return r;
}

}  // namespace

CDrawGannHexagon::CDrawGannHexagon()
{
    SetObjectId(30285, 2);
    SetName("[江恩六角]");
}

int CDrawGannHexagon::DayOffset(int date)
{
    // -1 gives 0 degrees here; the formula below would turn it into -112.
    if (date == -1)
        return 0;
    // The remainder drops the year: 20240621 gives 6 * 30 + 21 - 111 = 90. Dates before 21 March
    // come out negative, down to -80 for 1 January. Months count as 30 days, so 31 January and 1
    // February both give -50.
    return (date % 10000 / 100) * 30 + date % 100 - 111;
}

POINT CDrawGannHexagon::GetOrigin() const { return POINT{m_centre.x + m_origin.x, m_centre.y + m_origin.y}; }

void CDrawGannHexagon::SetRing(int ring, double radius, int firstNumber)
{
    // Ring 0 has one number a side and ring 15 has sixteen, so a ring holds 6 * (ring + 1)
    // numbers.
    const int perSide = ring + 1;
    POINT vertex[6];
    for (int k = 0; k < 6; ++k)
        vertex[k] = AtAngle(m_centre, 60.0 * k, radius);
    for (int k = 0; k < 6; ++k) {
        GannSide& side = m_rings[static_cast<size_t>(ring)][static_cast<size_t>(k)];
        // Items are kept while their count stays, so the user's marks survive.
        if (static_cast<int>(side.items.size()) != perSide)
            side.items.assign(static_cast<size_t>(perSide), GannNumber{});
        side.from = vertex[k];
        // The modulo closes the ring: side 5 ends at corner 0.
        side.to = vertex[(k + 1) % 6];
        for (int j = 0; j < perSide; ++j) {
            GannNumber& item = side.items[static_cast<size_t>(j)];
            // Numbers run on from side to side. Ring 1 starts at 7 with two a side, so its side 2
            // holds 11 and 12.
            item.number = firstNumber + k * perSide + j;
            // The price bit is worked out afresh because a new price or factor moves it to another
            // number; only the two mark bits carry over.
            item.flags = (item.flags & 0x3) | (item.number == m_nPriceNumber ? GANN_PRICE_BIT : 0);
        }
    }
}

BOOL CDrawGannHexagon::Layout()
{
    // A TRUE from the base ends the layout with the rings as they are.
    if (CDrawGannBase::Layout())
        return TRUE;
    LOGFONT font{};
    if (CFont* axis = GetPublicData()->FontOf(2010))
        axis->GetLogFont(&font);
    if (m_nZoom * 0.1 <= 1.0) {
        font.lfHeight = 12;
        font.lfWidth = 4;
        font.lfWeight = 400;
        font.lfCharSet = 0;
        font.lfOutPrecision = 0;
        font.lfQuality = 0;
        font.lfPitchAndFamily = 0;
    }
    auto made = std::make_unique<CFont>();
    made->CreateFontIndirect(&font);
    m_font = std::move(made);
    // Adding 0.5 rounds a positive product to the nearest whole number: 12.34 with a factor of 10
    // gives 123. This has to precede SetRing, which compares every item with it.
    m_nPriceNumber = Trunc(m_fStartPrice * static_cast<double>(m_fFactor) + 0.5);
    const RECT g = GetGridRect();
    if (IsRectEmpty(&g))
        return FALSE;
    m_centre = POINT{g.left + (g.right - g.left) / 2, g.top + (g.bottom - g.top) / 2};
    m_nRadius = std::min(g.right - g.left, g.bottom - g.top) / 2;
    // One sixteenth of the radius, so ring 15 reaches the full radius. The rings inside ring i
    // hold 3 * i * (i + 1) numbers, which makes the first numbers 1, 7, 19 and so on.
    const double unit = m_nRadius * 0.0625;
    for (int i = 0; i < GANN_RINGS; ++i)
        SetRing(i, (i + 1) * unit, 1 + 3 * i * (i + 1));
    m_nDayOffset = DayOffset(m_nStartDate);
    return TRUE;
}

POINT CDrawGannHexagon::ItemPosition(int ring, int side, int j) const
{
    const GannSide& s = Side(ring, side);
    // As j starts at 1, the last item stands on the side's end corner, and the start corner
    // belongs to the side before. Two items stand at 1/2 and 1. The minimum of 1 avoids a division
    // by zero on a side without items.
    const double f = static_cast<double>(j) / std::max<size_t>(s.items.size(), 1);
    return POINT{Trunc(s.from.x + f * (s.to.x - s.from.x) + m_origin.x),
                 Trunc(s.from.y + f * (s.to.y - s.from.y) + m_origin.y)};
}

void CDrawGannHexagon::DrawNumber(CDC* dc, const RECT* area, GannNumber& item, POINT p)
{
    // Ring 15 starts at 721, so the outermost hexagon shows no numbers, and its items keep empty
    // rectangles that no click can hit.
    if ((area && !PtInRect(area, p)) || item.number > 720)
        return;
    CString text;
    text.Format("%d", item.number);
    const CSize size = dc->GetTextExtent(text);
    RECT box = BoxAwayFrom(p, GetOrigin(), size.cx, size.cy);
    const COLORREF old = dc->SetTextColor((item.flags & GANN_PRICE_BIT) ? RGB(255, 0, 0) : m_crText);
    dc->DrawText(text, &box, DT_SINGLELINE | DT_BOTTOM);
    dc->SetTextColor(old);
    item.rect = RECT{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    const int mark = item.flags & 0x3;
    if (mark == 1 || mark == 2) {
        CPen pen(PS_SOLID, 1, GetPublicData()->ColorOf(mark == 1 ? 9 : 10));
        CPen* oldPen = dc->SelectObject(&pen);
        const RECT& r = item.rect;
        // Polyline does not close a shape, so the first corner is repeated at the end.
        const POINT outline[] = {{r.left, r.top}, {r.left, r.bottom - 1}, {r.right, r.bottom - 1}, {r.right, r.top},
                                 {r.left, r.top}};
        dc->Polyline(outline, 5);
        dc->SelectObject(oldPen);
    }
}

void CDrawGannHexagon::DrawAngles(CDC* dc)
{
    const POINT c = GetOrigin();
    const double r = m_nRadius;
    CPublicData* data = GetPublicData();
    const COLORREF oldColor = dc->SetTextColor(data->ColorOf(6));
    // COLORREF keeps red in the low byte, so 0xA2741E is a blue and 0x00FFFF is yellow.
    CPen p1(PS_SOLID, 1, m_crLine), p2(PS_SOLID, 2, 0xA2741E), p3(PS_SOLID, 2, 0x00FFFF);
    CPen* oldPen = dc->SelectObject(&p1);
    const int apothem = Trunc(r * std::cos(30 * kRadian));
    for (int i = 0; i < 12; ++i) {
        // Even spokes end at a corner, at the full radius; odd ones end at the middle of a side,
        // which is nearer by the cosine of 30 degrees.
        const POINT e = AtAngle(c, 30.0 * i, i % 2 == 0 ? r : apothem);
        dc->MoveTo(c);
        dc->LineTo(e);
        // Angle 0 is March and each 30 degrees adds a month, so i = 9 gives 12 and i = 10 gives 1.
        const int month = (i + 3) % 12 == 0 ? 12 : (i + 3) % 12;
        CString label;
        label.Format("21/%d", month);
        const CSize size = dc->GetTextExtent(label);
        RECT box{};
        box.left = e.x < c.x ? e.x - size.cx : e.x == c.x ? e.x - size.cx / 2 : e.x;
        box.top = e.y < c.y ? e.y - size.cy : e.y == c.y ? e.y - size.cy / 2 : e.y;
        box.right = box.left + size.cx;
        box.bottom = box.top + size.cy;
        dc->DrawText(label, &box, DT_SINGLELINE | DT_BOTTOM);
    }
    // Lengths that reach the hexagon's outline at the date's angle.
    const int d = m_nDayOffset;
    const int g = d % 60;
    const int s = std::abs(g) >= 15 && std::abs(g) <= 45 ? 1 : 0;
    const int gp = g < 0 ? std::abs(g + 30) : g > 30 ? g - 30 : g > 0 ? 30 - g : 0;
    const double ap = r * std::cos(30 * kRadian);
    const int a = Trunc(ap / std::cos((30 - gp) * kRadian));
    const int b = Trunc(ap / std::cos(gp * kRadian));
    dc->SelectObject(&p2);
    for (int i = 0; i < 4; ++i) {
        const int length = i % 2 == 0 ? (s ? b : a) : (s ? a : b);
        dc->MoveTo(c);
        dc->LineTo(AtAngle(c, 90.0 * i + d, length));
    }
    dc->SelectObject(&p3);
    for (int k = 1; k <= 2; ++k) {
        const int u = 120 * k + d;
        const int m = u % 60;
        dc->MoveTo(c);
        dc->LineTo(AtAngle(c, u, m >= 15 && m <= 45 ? b : a));
    }
    // The three pens are locals, so the old pen must be back in the dc before they are destroyed.
    dc->SelectObject(oldPen);
    dc->SetTextColor(oldColor);
}

void CDrawGannHexagon::Draw(CDC* dc, const RECT* area)
{
    if (!dc)
        return;
    CDrawGannBase::Draw(dc, area);
    const int mode = dc->SetBkMode(TRANSPARENT);
    CPen line(PS_SOLID, 1, m_crLine);
    CPen* oldPen = dc->SelectObject(&line);
    CFont* oldFont = m_font ? dc->SelectObject(m_font.get()) : nullptr;
    FillBackground(dc);
    DrawAngles(dc);
    const RECT paint = area ? *area : m_rect;
    if (!IsRectEmpty(&paint)) {
        for (int i = 0; i < GANN_RINGS; ++i)
            for (int k = 0; k < 6; ++k) {
                GannSide& side = m_rings[static_cast<size_t>(i)][static_cast<size_t>(k)];
                for (size_t j = 0; j < side.items.size(); ++j)
                    DrawNumber(dc, &paint, side.items[j], ItemPosition(i, k, static_cast<int>(j) + 1));
                // The offset is added at paint time, so the stored corners stay valid when
                // m_origin changes.
                dc->MoveTo(side.to.x + m_origin.x, side.to.y + m_origin.y);
                dc->LineTo(side.from.x + m_origin.x, side.from.y + m_origin.y);
            }
    }
    DrawTitleBar(dc);
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
    dc->SetBkMode(mode);
}

BOOL CDrawGannHexagon::SelectAt(int, int x, int y)
{
    for (auto& ring : m_rings)
        for (GannSide& side : ring)
            for (GannNumber& item : side.items)
                if (PtInRect(&item.rect, POINT{x, y})) {
                    // Each click moves the mark on from 0 to 1 to 2 and back to 0, leaving the
                    // price bit alone. Where boxes overlap, the inner ring wins because it is
                    // searched first.
                    const int mark = (item.flags & 0x3) == 2 ? 0 : (item.flags & 0x3) + 1;
                    item.flags = (item.flags & ~0x3) | mark;
                    if (m_pView)
                        m_pView->InvalidateObject(this);
                    return TRUE;
                }
    return FALSE;
}

int CDrawGannHexagon::EditParams()
{
    CQKView* view = GetView();
    if (!view)
        return FALSE;
    GannHexagonParams params;
    params.startPrice = m_fStartPrice;
    params.coefficient = m_fFactor;
    params.startDate = m_nStartDate;
    const GannHexagonParams before = params;
    if (!RunParamDialog(view, GANN_HEXAGON_PARAMS, &params))
        return FALSE;
    if (params.startPrice == before.startPrice && params.coefficient == before.coefficient &&
        params.startDate == before.startDate)
        return FALSE;
    m_fStartPrice = static_cast<float>(params.startPrice);
    m_fFactor = static_cast<float>(params.coefficient);
    m_nStartDate = params.startDate;
    m_bLaidOut = FALSE;
    CQKDrawObj::Invalidate(view);
    return TRUE;
}

CString CDrawGannHexagon::GetTitle() const
{
    char pattern[128];
    // The pattern is built in two steps: the first fills in the decimals and turns %% into %, so 2
    // decimals leave %.2f for the second to use.
    std::snprintf(pattern, sizeof pattern, "江恩六角  起始时间:%%d   起始价格:%%.%df   变换系数:%%.3f",
                  static_cast<int>(m_nPriceDecimals));
    CString title;
    title.Format(pattern, m_nStartDate, static_cast<double>(m_fStartPrice), static_cast<double>(m_fFactor));
    return title;
}
