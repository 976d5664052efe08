// The painting of one drawing record of a formula line at its anchors:
// icons and pictures, segments with end marks and extensions, sticks,
// polylines, signal marks, candles, area fills, and texts at bar, absolute
// or relative positions with their links.
#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "draw/figures/ChartImages.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"

// Paints one record of a formula line on m_pDC, choosing the drawing by the record's kind. The
// anchors arrive in pixels and are changed in place when an end is extended or mirrored. Text
// kinds go on to DrawRecordText, which picks font and colour and works out the position. Both
// methods select GDI objects of their own and put the old ones back before those are destroyed. A
// polyline also depends on the DC's current position lasting from one call to the next.
bool CStdChartDrawer::s_bCentreTexts = false;

namespace {

int Trunc(double v) { return static_cast<int>(v); }

// The image of the chart image list for a DRAWICON number.
int IconImage(int n)
{
    // Counts down from 133: 1 gives 133, 5 gives 129 and 16 gives 118, which higher numbers share.
    // Zero and negative numbers count up from 106, so -1 gives 107.
    if (n >= 1 && n <= 16)
        return 133 - (n - 1);
    if (n > 16)
        return 118;
    return 105 - (n - 1);
}

// "up.bmp" at zoom level 5 is looked for as "up5.bmp".
CString ZoomedPictureName(const char* file, int zoomLevel)
{
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath(file, drive, dir, name, ext);
    CString zoomed;
    zoomed.Format("%s%s%s%i%s", drive, dir, name, zoomLevel, ext);
    return zoomed;
}

// The line through a and b at x (or at y), truncated.
struct LineThrough {
    double h;  // slope
    double i;  // y at x 0
    // a and b need different x, or both quotients divide by 0. For (0,10) and (10,20) the slope is
    // 1 and the y at x 0 is 10. XAt also needs a slope other than 0.
    LineThrough(POINT a, POINT b)
        : h(static_cast<double>(b.y - a.y) / (b.x - a.x)),
          i(static_cast<double>(a.x * b.y - b.x * a.y) / (a.x - b.x))
    {
    }
    int YAt(int x) const { return Trunc(i + h * x); }
    int XAt(int y) const { return Trunc((y - i) / h); }
};

}  // namespace

void CStdChartDrawer::DrawFormulaRecord(uint32_t, int, const CColorItem& line, RecordAnchors& at,
                                        const CalcValue& element, const CalcExtra& r, int bar, float barWidth,
                                        const BarSlot* positions, const RECT&)
{
    if (!m_pDC)
        return;
    CChartDC& dc = *m_pDC;
    CPublicData* data = GetPublicData();
    CBrush lineBrush(line.m_crColor);
    CBrush* oldBrush = dc.SelectObject(&lineBrush);
    POINT& p1 = at.p1;
    POINT& p2 = at.p2;
    auto segment = [&dc](POINT a, POINT b) {
        dc.MoveTo(a);
        dc.LineTo(b);
    };
    // The pen is created in the caller's object, which keeps it alive while it is selected. A
    // missing colour item gives a solid white pen of width 1.
    auto itemPen = [data](int id, CPen& pen) {
        const CColorItem* item = data->GetColorItem(id);
        pen.CreatePen(item ? std::max(0, item->m_nPenStyle) : PS_SOLID, item ? item->m_nPenWidth : 1,
                      item ? item->m_crColor : 0xFFFFFF);
        return &pen;
    };
    auto keepInPlot = [this](int y) { return std::clamp(y, static_cast<int>(m_plot.top), static_cast<int>(m_plot.bottom)); };

    switch (r.kind) {
    case 1: {
        CImageList* images = data->m_pImageList;
        if (!images || bar < 0)
            break;
        if (r.text && !r.text->IsEmpty()) {
            // White is the key colour of the pictures formulas place.
            const int zoom = m_pFigure ? m_pFigure->m_nZoomLevel : 0;
            const CString zoomed = ZoomedPictureName(r.text->GetString(), zoom);
            // A result of 0 for the name with the zoom level leads to a second try with the name
            // as given.
            if (DrawBitmapTransparent(zoomed.GetString(), &dc, p2.x, p2.y, RGB(255, 255, 255), 0) == 0)
                DrawBitmapTransparent(r.text->GetString(), &dc, p2.x, p2.y, RGB(255, 255, 255), 0);
            break;
        }
        DrawImageListIcon(images, &dc, IconImage(static_cast<int8_t>(r.param1)), p2.x - 5, p2.y, 0, RECT{});
        break;
    }
    case 2: {
        // Past this test p1 lies strictly left of p2, which LineThrough needs.
        if ((p1.x == p2.x && p1.y == p2.y) || p1.x >= p2.x)
            break;
        segment(p1, p2);
        const int s = dc.IsPrinting() ? 2 * m_nPrintScale : 2;
        dc.FillSolidRect(p1.x - s, p1.y - s, 2 * s, 2 * s, line.m_crColor);
        dc.FillSolidRect(p2.x - s, p2.y - s, 2 * s, 2 * s, line.m_crColor);
        if (r.param3 < 1 || r.param3 > 3)
            break;
        const LineThrough through(p1, p2);
        // A moved end whose y leaves the plot comes back along the line.
        auto moveTo = [&](POINT& p, int x) {
            p = {x, through.YAt(x)};
            if (through.h != 0 && p.y < m_plot.top)
                p = {through.XAt(m_plot.top), static_cast<int>(m_plot.top)};
            else if (through.h != 0 && p.y > m_plot.bottom)
                p = {through.XAt(m_plot.bottom), static_cast<int>(m_plot.bottom)};
        };
        // The segment itself is already drawn, so the end that moves is the one on the far side:
        // bit 1 sends p2 to the left edge and extends the line beyond p1, bit 2 sends p1 to the
        // right edge and extends it beyond p2. With 3 the line crosses the whole plot.
        if (r.param3 & 1)
            moveTo(p2, m_plot.left);
        if (r.param3 & 2)
            moveTo(p1, m_plot.right);
        segment(p1, p2);
        break;
    }
    case 3:
    case 25:
    case 26:
    case 27:
    case 28:
        DrawRecordText(r, line, at);
        break;
    case 4:
        // PaintRecordBar sets param1 to 1 for the first point. Later points are joined from the
        // DC's current position, so nothing may move it between the bars.
        if (r.param1 != 0)
            dc.MoveTo(p1);
        else
            dc.LineTo(p1);
        break;
    case 5: {
        // param1 sets the width: 80 with bars 8 wide makes w 80 * 5 * 0.0125 = 5, a stick 10 wide
        // around its anchor, while 0 leaves a vertical line. A non-zero param2 draws the outline
        // instead of a filled stick.
        const double w = r.param1 * (barWidth * 0.5 + 1) * 0.0125;
        RECT stick{std::min(p1.x, p2.x) + Trunc(-w), p1.y, std::max(p1.x, p2.x) + Trunc(w), p2.y};
        if (stick.right == stick.left) {
            segment({stick.left, stick.top}, {stick.left, stick.bottom});
        } else if (stick.bottom == stick.top) {
            segment({stick.left, stick.top}, {stick.right, stick.top});
        } else if (r.param2 != 0) {
            const POINT sides[] = {{stick.left, stick.top}, {stick.right, stick.top}, {stick.right, stick.bottom},
                                   {stick.left, stick.bottom}, {stick.left, stick.top}};
            dc.Polyline(sides, 5);
        } else {
            dc.FillRect(&stick, &lineBrush);
        }
        break;
    }
    case 6: {
        CPen pen;
        CPen* old = dc.SelectObject(itemPen(r.param1 == 1 ? 9 : 11, pen));
        segment(p1, p2);
        DrawPointMark(p1.x, p1.y, 8, Trunc(barWidth), "");
        dc.SelectObject(old);
        break;
    }
    case 7: {
        if (r.param1 != 1)
            break;
        const CColorItem* rise = data->GetColorItem(9);
        CPen penA(rise ? std::max(0, rise->m_nPenStyle) : PS_SOLID, 2, RGB(0xDB, 0xDB, 0x00));
        CPen penB(PS_DASHDOT, 0, RGB(0xDB, 0xDB, 0x00));
        CPen* old = dc.SelectObject(&penA);
        // 1 sets "B" one and a half bar widths left of p1 and joins it to p2, 2 sets "S" at p1,
        // and other values just join the two points.
        if (r.param3 == 1) {
            if (rise)
                dc.SetTextColor(rise->m_crColor);
            const POINT b{Trunc(p1.x - 1.5 * barWidth), p1.y};
            DrawPointMark(b.x, b.y, 0x4000, Trunc(barWidth), "B");
            segment(b, p2);
            dc.SelectObject(&penB);
            DrawPointMark(b.x, b.y - 5, 256, 4, "");
        } else if (r.param3 == 2) {
            if (const CColorItem* fall = data->GetColorItem(10))
                dc.SetTextColor(fall->m_crColor);
            DrawPointMark(p1.x, p1.y, 0x4000, Trunc(barWidth), "S");
            dc.SelectObject(&penB);
            DrawPointMark(p1.x, p1.y - 5, 256, 4, "");
        } else {
            segment(p1, p2);
        }
        dc.SelectObject(old);
        break;
    }
    case 8: {
        const double s = r.value;
        // The slope counts pixels down per pixel to the right, as y grows downwards. At 0, p2
        // keeps the level it came with.
        if (s != 0)
            p2.y = keepInPlot(Trunc(p1.y + (p2.x - p1.x) * s));
        auto marked = [&](POINT a, POINT b) {
            segment(a, b);
            DrawPointMark(a.x, a.y, 1024, 2, "");
            DrawPointMark(b.x, b.y, 1024, 2, "");
        };
        // p2 reflected across the vertical through p1: 100 and 130 give 70. param3 1 draws the
        // mirrored side alone, 2 draws both.
        const POINT mirrored{2 * p1.x - p2.x, p2.y};
        if (r.param3 == 1) {
            p2 = mirrored;
            marked(p1, p2);
        } else if (r.param3 == 2) {
            marked(p1, mirrored);
            marked(p1, p2);
        } else {
            marked(p1, p2);
        }
        break;
    }
    case 10: {
        if (bar != 0)
            break;
        const double s = r.value;
        POINT end = p2;
        auto outside = [&] { return (s > 0 && end.y > m_plot.bottom) || (s < 0 && end.y < m_plot.top); };
        end.y = Trunc(p1.y + (end.x - p1.x) * s);
        // Walks the end back one column at a time until it is inside the plot, taking y from the
        // slope again so the direction holds. Reaching p1.x ends the walk when the start itself
        // lies beyond the edge.
        while (outside() && end.x > p1.x) {
            --end.x;
            end.y = Trunc(p1.y + (end.x - p1.x) * s);
        }
        segment(p1, end);
        break;
    }
    case 11: {
        // The three values are open, high and low; the close is the series value itself.
        // PaintRecordBar passes the address of the current bar's slot, so positions[0] is this bar
        // and not the first.
        if (r.count < 3 || !r.values || !positions)
            break;
        const int x = Trunc(positions[0].x);
        auto y = [this, x](double v) {
            POINT p{};
            PointToPixelF(&p, static_cast<float>(x - m_plot.left), static_cast<float>(ValueToPixel(v)));
            return p.y;
        };
        const double open = r.values[0].value, high = r.values[1].value, low = r.values[2].value;
        const double close = element.value;
        const bool up = open <= close;
        const CColorItem* i41 = data->GetColorItem(41);
        const CColorItem* i42 = data->GetColorItem(42);
        const CColorItem* i43 = data->GetColorItem(43);
        const CColorItem* i44 = data->GetColorItem(44);
        if (!i41 || !i42 || !i43 || !i44)
            break;
        // A line colour other than 0 replaces both pen colours and gives falling candles the fill
        // of rising ones; at 0 the four colour items decide.
        const bool own = line.m_crColor != 0;
        CPen upPen(std::max(0, i41->m_nPenStyle), i41->m_nPenWidth, own ? line.m_crColor : i41->m_crColor);
        CPen downPen(std::max(0, i42->m_nPenStyle), i42->m_nPenWidth, own ? line.m_crColor : i42->m_crColor);
        CBrush upBrush(i43->m_crColor);
        CBrush downBrush(own ? i43->m_crColor : i44->m_crColor);
        const int half = Trunc(barWidth / 2);
        const int yo = y(open), yc = y(close);
        const RECT body{x - half, std::min(yo, yc), x + half, std::max(yo, yc)};
        DrawCandle(up, x, y(high), y(low), body, &upPen, &upBrush, &downPen, &downBrush);
        break;
    }
    case 17: {
        if (r.param3 == 1) {
            CImageList* images = data->m_pImageList;
            if (!images)
                break;
            if (r.param1 == 1)
                DrawNumberedBitmap(&dc, p2.x, r.param2 == 0 ? p2.y - 20 : p2.y, r.param2, 3,
                                   (Trunc(barWidth) << 16) | 1);
            else
                DrawImageListIcon(images, &dc, 107 + r.param2, p1.x, p1.y, 0, RECT{});
            break;
        }
        if (r.param3 < 2 || r.param3 > 4)
            break;
        std::vector<POINT> quad;
        // 2 fills from the line to the plot's bottom (param1 1) or top; 3 and 4 fill between the
        // two series. The corners follow the outline, p1, p2, q2, q1; with the last two swapped
        // the sides would cross.
        if (r.param3 == 2) {
            const int edge = r.param1 == 1 ? m_plot.bottom : m_plot.top;
            quad = {p1, p2, {p2.x, edge}, {p1.x, edge}};
        } else {
            quad = {p1, p2, at.q2, at.q1};
        }
        CPen ownPen;
        CBrush ownBrush;
        CPen* oldPen = nullptr;
        if (r.count > 0 && r.values) {
            const COLORREF c = static_cast<COLORREF>(static_cast<int64_t>(r.values[0].value));
            ownPen.CreatePen(PS_SOLID, 1, c);
            ownBrush.CreateSolidBrush(c);
            oldPen = dc.SelectObject(&ownPen);
            dc.SelectObject(&ownBrush);
        }
        dc.Polygon(quad.data(), static_cast<int>(quad.size()));
        // lineBrush goes back in so that ownBrush is out of the DC before it is destroyed;
        // oldBrush returns at the end of the method.
        if (oldPen) {
            dc.SelectObject(oldPen);
            dc.SelectObject(&lineBrush);
        }
        break;
    }
    case 21:
        if (r.param1 == 1) {
            // When the previous point lies at or left of the plot edge, a one-pixel segment
            // replaces the join. LineTo leaves out its end pixel, so just the pixel at p1 is set.
            if (p2.x > m_plot.left)
                segment(p1, p2);
            else
                segment(p1, {p1.x - 1, p1.y});
        } else if (r.param1 == 2 && p1.x > m_plot.left) {
            segment(p1, {p1.x - 1, p1.y});
        }
        break;
    case 23:
        segment({p1.x, static_cast<int>(m_plot.top)}, {p1.x, static_cast<int>(m_plot.bottom)});
        break;
    case 24:
        if ((p1.x == p2.x && p1.y == p2.y) || p1.x >= p2.x)
            break;
        segment(p1, p2);
        DrawPointMark(p1.x, p1.y, 1024, 2, "");
        DrawPointMark(p2.x, p2.y, 1024, 2, "");
        if (r.param3 != 0) {
            p1.x = m_plot.left;
            segment(p1, p2);
        }
        break;
    default:
        break;
    }
    // The breaks above meet here, because lineBrush must leave the DC before its destructor runs.
    dc.SelectObject(oldBrush);
}

// Kind 3 writes at p2. Kinds 25 and 26 count from the plot's corner, in steps of 10 pixels or as a
// share of the plot; 27 counts from the origin of the drawing surface; 28 brings its own font and
// a link. An empty text returns before the DC is touched.
void CStdChartDrawer::DrawRecordText(const CalcExtra& r, const CColorItem& line, RecordAnchors& at)
{
    if (!r.text || r.text->IsEmpty())
        return;
    CChartDC& dc = *m_pDC;
    CPublicData* data = GetPublicData();
    const bool highlight = data->TestOption(0x1) != FALSE;
    const CFontItem* fontItem = data->GetFontItem(r.kind == 3 ? 2014 : 2013);
    CFont* font = fontItem ? fontItem->GetFont() : nullptr;
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    const COLORREF oldColor = dc.SetTextColor(highlight ? static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHTTEXT))
                                                        : line.m_crColor);
    const CColorItem* background = data->GetColorItem(4);
    CPen inverse(background ? std::max(0, background->m_nPenStyle) : PS_SOLID,
                 background ? background->m_nPenWidth : 1,
                 background ? background->GetInverseColor() : RGB(255, 255, 255));
    CPen* oldPen = dc.SelectObject(&inverse);
    const int plotHeight = m_plot.bottom - m_plot.top;
    const int plotWidth = m_plot.right - m_plot.left;
    // Tenths of a per mille of the plot, as DRAWTEXTREL and SETWEBURL place texts.
    const POINT relative{static_cast<int>(m_plot.left + Trunc(plotWidth * 0.001 * 10 * r.param2)),
                         static_cast<int>(m_plot.top + Trunc((plotHeight - 15) * 0.001 * 10 * r.param3))};

    switch (r.kind) {
    case 3: {
        SetTextAlign(s_bCentreTexts ? 1 : 0, 4);
        const CSize size = dc.GetTextExtent(*r.text);
        // y is held one text height away from the top and then from the bottom; in a plot too low
        // for both, the bottom limit wins.
        int y = std::max(at.p2.y, static_cast<int>(m_plot.top) + size.cy);
        y = std::min(y, static_cast<int>(m_plot.bottom) - size.cy);
        int x = at.p2.x;
        // With the plot's right edge at 800 and a text 60 wide, an anchor at 760 is past 740, so
        // the text moves to 735.
        if (x > m_plot.right - size.cx)
            x = m_plot.right - size.cx - 5;
        // The box is filled before the text is written, or it would cover it.
        if (highlight)
            if (const CColorItem* item = data->GetColorItem(89))
                dc.FillSolidRect(x + 5, y - size.cy / 2, size.cx, size.cy, item->m_crColor);
        DrawTextAt(x, y, 0, r.text->GetString(), 1);
        break;
    }
    case 25:
        if (plotHeight > 20) {
            SetTextAlign(0, 0);
            DrawTextAt(m_plot.left + 10 * r.param2, m_plot.top + 10 * r.param3, 0, r.text->GetString(), 1);
        }
        break;
    case 26:
        if (plotHeight > 20) {
            SetTextAlign(0, 0);
            DrawTextAt(relative.x, relative.y, 0, r.text->GetString(), 1);
        }
        break;
    case 27:
        SetTextAlign(0, 0);
        DrawTextAt(10 * r.param2, 10 * r.param3, 0, r.text->GetString(), 1);
        break;
    case 28: {
        // "shown text@face@link"
        const CString& all = *r.text;
        // Just the first two '@' split the text, so the link may contain more of them. With fewer
        // than two, nothing is drawn.
        const int first = all.Find('@');
        const int second = first < 0 ? -1 : all.Find('@', first + 1);
        if (second < 0)
            break;
        const CString shown = all.Left(first);
        const CString face = all.Mid(first + 1, second - first - 1);
        const CString link = all.Mid(second + 1);
        CFont linkFont;
        // CreatePointFont takes tenths of a point, so a value of 120 gives 12 points.
        linkFont.CreatePointFont(Trunc(r.value), face.GetString(), &dc);
        CFont* before = dc.SelectObject(&linkFont);
        // Measured with the link font selected, because this size decides whether the text fits
        // and how large the link rectangle becomes.
        const CSize size = dc.GetTextExtent(shown);
        if (plotHeight > size.cy) {
            SetTextAlign(0, 0);
            DrawTextAt(relative.x, relative.y, 0, shown.GetString(), 1);
            SetLinkRect(link, RECT{relative.x, relative.y, relative.x + size.cx, relative.y + size.cy});
        }
        dc.SelectObject(before);
        break;
    }
    default:
        break;
    }
    // The pen made above must be out of the DC before it is destroyed, so the cases of the switch
    // end in break and do not return.
    dc.SelectObject(oldPen);
    dc.SetTextColor(oldColor);
    if (oldFont)
        dc.SelectObject(oldFont);
}
