/*
 * Draws a position gauge, a dial with a needle at a percentage from 0 to 100, in one of three
 * styles. Type, percentage and tip text come from an ini file that is read on construction and
 * again on each update, not from the update's data. Draw first recomputes the dial rectangles and
 * angles, on which DialPoint and the drawing depend, then paints the header, dial, needle and
 * texts in that order. GDI draws the lines and the needle, while GDI+ draws the sectors, the arc
 * and most texts, both on the same device context.
 */
#include "draw/tables/DrawRPositionGauge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/WinGdi.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr const char* kSection = "仓位马力表";
// One colour per sector, starting at the low end of the dial. A COLORREF keeps red in its low
// byte, so the last one, 0x3133FF, is a red.
constexpr COLORREF kSectors[6] = {0x237B3F, 0x2E653E, 0x288DE9, 0x27B2EA, 0x3240BF, 0x3133FF};

CString SettingsPath() { return GetFolderPath(FOLDER_SETTING) + "stockclock.ini"; }

// The pen has the fill colour, so the outline doesn't show. The old pen and brush go back before
// the local ones are destroyed, because a GDI object must not be deleted while it is selected.
void FillPolygon(CDC* dc, const POINT* points, int count, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush;
    brush.CreateSolidBrush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Polygon(points, count);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void Disc(CDC* dc, int cx, int cy, int r, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush;
    brush.CreateSolidBrush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Ellipse(cx - r, cy - r, cx + r, cy + r);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

}  // namespace

// The drawType argument lasts only when there is no settings file; otherwise LoadSettings replaces
// it.
CDrawRPositionGauge::CDrawRPositionGauge(const RECT* rect, int drawType) : CQKDrawObj(rect), m_nDrawType(drawType)
{
    LoadSettings();
}

void CDrawRPositionGauge::LoadSettings()
{
    CString path = SettingsPath();
    // Without the file, the present type, value and tip stay.
    if (!::PathFileExistsA(path.GetString()))
        return;
    m_nDrawType = ReadIniIntOr(kSection, "画图类型", 0, path.GetString());
    CString text;
    // Text that isn't a number becomes 0 through atof, and the clamp keeps the needle within the
    // dial: 130 is taken as 100.
    if (ReadIniString(kSection, "仓位", text, path.GetString()))
        m_fValue = std::clamp(static_cast<float>(std::atof(text.GetString())), 0.0f, 100.0f);
    CString tip = GetContextHelpText(path.GetString(), "[提示内容]");
    // This particular text counts as no tip, like an empty one; in both cases m_tip keeps what it
    // had.
    if (!tip.IsEmpty() && tip != "这是什么?")
        m_tip = tip;
}

// Ignores the data passed in; an update is just the occasion to read the settings again and
// repaint the gauge's area.
void CDrawRPositionGauge::OnUpdate(void*, CQKView*, int)
{
    LoadSettings();
    InvalidateSubRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
}

// Centres a square of the shorter side, moves it down 60 pixels to clear the header and insets it
// by 10. An area of 300 by 400 gives a dial 280 wide, with a radius of 140, and an inner rectangle
// 180 wide.
void CDrawRPositionGauge::ComputeGeometry()
{
    int width = m_rect.right - m_rect.left;
    int height = m_rect.bottom - m_rect.top;
    int s = std::min(width, height);
    int left = m_rect.left + (width - s) / 2;
    RECT square{left, m_rect.top + 60, left + s, m_rect.top + s + 60};
    ::InflateRect(&square, -10, -10);
    m_dialRect = square;
    m_innerRect = square;
    ::InflateRect(&m_innerRect, -50, -50);
    m_fStartAngle = StartAngle();
    // Six sectors of a third of the start angle cover the whole scale: a start of -120 gives 40
    // degrees each and 240 in all.
    m_fSectorStep = std::fabs(m_fStartAngle) / 3;
}

// Turns an angle, counted clockwise from 12 o'clock, and a percentage of the radius into a pixel.
// The cosine is subtracted because y grows downwards. With a radius of 140, 90 degrees at 100
// percent lies 140 pixels right of the centre. A negative percentage falls on the opposite side.
POINT CDrawRPositionGauge::DialPoint(double angle, double percent) const
{
    double r = (m_dialRect.bottom - m_dialRect.top) / 2.0 * percent / 100.0;
    double cx = (m_dialRect.left + m_dialRect.right) / 2.0;
    double cy = (m_dialRect.top + m_dialRect.bottom) / 2.0;
    double radians = angle * kPi / 180.0;
    return POINT{static_cast<LONG>(cx + r * std::sin(radians)), static_cast<LONG>(cy - r * std::cos(radians))};
}

float CDrawRPositionGauge::NeedleAngle() const
{
    float start = StartAngle();
    // Spreads 0 to 100 evenly over twice the start angle: from -120, a value of 50 gives 0,
    // straight up, and 75 gives 60.
    return start + std::fabs(2 * start) * m_fValue / 100.0f;
}

void CDrawRPositionGauge::Draw(CDC* dc, const RECT*)
{
    if (!dc)
        return;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    // Must run before any use of the dial rectangles or m_fStartAngle below, so a moved or resized
    // gauge is drawn in its new place.
    ComputeGeometry();
    // Types other than 0 and 2 are drawn as style 1, the scale with tick marks.
    int style = m_nDrawType == 0 ? 0 : m_nDrawType == 2 ? 2 : 1;
    float needle = NeedleAngle();
    const RECT& r = m_rect;
    RECT band1{r.left, r.top, r.right, r.top + 23};
    RECT band2{r.left, r.top + 23, r.right, r.top + 45};
    CPublicData::DrawGradientRect(dc, &band1, 0, static_cast<double>(RGB(0, 0, 128)), RGB(0, 0, 0));
    CPublicData::DrawGradientRect(dc, &band2, 0, static_cast<double>(RGB(0, 0, 32)), RGB(0, 0, 128));
    COLORREF frame = GetPublicData()->ColorOf(21);
    CPen framePen(PS_SOLID, 1, frame);
    CPen* oldPen = dc->SelectObject(&framePen);
    dc->MoveTo(r.left, r.top + 45);
    dc->LineTo(r.right, r.top + 45);
    int cx = (m_dialRect.left + m_dialRect.right) / 2;
    int cy = (m_dialRect.top + m_dialRect.bottom) / 2;
    int radius = (m_dialRect.bottom - m_dialRect.top) / 2;
    // Takes the frame pen out again, since it is destroyed when Draw ends.
    dc->SelectObject(oldPen);

    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::RectF dial(static_cast<float>(m_dialRect.left), static_cast<float>(m_dialRect.top),
                        static_cast<float>(m_dialRect.right - m_dialRect.left),
                        static_cast<float>(m_dialRect.bottom - m_dialRect.top));
    // Makes a pen for one line and restores the old one before the new one goes out of scope.
    auto line = [&](COLORREF colour, int width, int x1, int y1, int x2, int y2) {
        CPen pen(PS_SOLID, width, colour);
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
        dc->SelectObject(old);
    };
    if (style == 0 || style == 2) {
        // Drawn before the sectors here, so the pies cover it; in style 2 it is drawn after the
        // ring and stays on top.
        if (style == 0)
            line(frame, 1, r.left, cy + 45, r.right, cy + 45);
        for (int k = 0; k < 6; ++k) {
            Gdiplus::Color colour;
            colour.SetFromCOLORREF(kSectors[k]);
            Gdiplus::SolidBrush brush(colour);
            // GDI+ angles count from 3 o'clock; the dial's from 12.
            float start = -90.0f + m_fStartAngle + k * m_fSectorStep;
            if (style == 0) {
                graphics.FillPie(&brush, dial, start, m_fSectorStep);
            } else {
                Gdiplus::GraphicsPath ring;
                float inset = radius * 0.2f;
                Gdiplus::RectF inner(dial.X + inset, dial.Y + inset, dial.Width - 2 * inset, dial.Height - 2 * inset);
                ring.AddArc(dial, start, m_fSectorStep);
                // The inner arc runs backwards from the end of the outer one, so the two join into
                // one closed band. Swept forwards, the connecting lines would cross. The band is a
                // fifth of the radius wide, 28 pixels at a radius of 140.
                ring.AddArc(inner, start + m_fSectorStep, -m_fSectorStep);
                ring.CloseFigure();
                graphics.FillPath(&brush, &ring);
            }
        }
        if (style == 2)
            line(frame, 1, r.left, cy + 45, r.right, cy + 45);
    } else {
        // Finds how far the ends of the scale lie below the centre. A start of -120 with a radius
        // of 140 gives sin 30 times 140, or 70, and the line goes 20 pixels lower.
        double angle = (std::fabs(m_fStartAngle) - 90.0) * kPi / 180.0;
        int y = cy + static_cast<int>(std::sin(angle) * radius) + 20;
        line(frame, 1, r.left, y, r.right, y);
        Gdiplus::Pen arc(Gdiplus::Color(0xFF, 0x00, 0x80, 0x80), 2);
        Gdiplus::RectF inner(static_cast<float>(m_innerRect.left), static_cast<float>(m_innerRect.top),
                             static_cast<float>(m_innerRect.right - m_innerRect.left),
                             static_cast<float>(m_innerRect.bottom - m_innerRect.top));
        graphics.DrawArc(&arc, inner, -90.0f + m_fStartAngle, 2 * std::fabs(m_fStartAngle));
        // Radius of the inner arc as a percentage of the dial, in the form DialPoint takes; 180
        // over 280 is about 64.3. The lower limit of 1 prevents a division by zero for an empty
        // dial.
        double innerPercent = 100.0 * (m_innerRect.right - m_innerRect.left) / std::max<LONG>(1, m_dialRect.right - m_dialRect.left);
        CFont* oldFont = dc->GetCurrentFont();
        dc->SetTextColor(RGB(255, 255, 255));
        // A tick for every second value, with longer ones and labels at the tens.
        for (int v = 0; v <= 100; v += 2) {
            double a = m_fStartAngle + v * std::fabs(2 * m_fStartAngle) / 100.0;
            POINT rim = DialPoint(a, 100);
            bool major = v % 10 == 0;
            POINT in = DialPoint(a, major ? 90 : 97);
            line(RGB(255, 255, 255), 1, rim.x, rim.y, in.x, in.y);
            if (!major)
                continue;
            // TextOut starts at the label's left edge, so labels further round to the right are
            // moved further left, towards the inside of the dial.
            int dx = v == 100 ? -25 : v >= 80 ? -15 : v >= 40 ? -10 : v >= 20 ? 0 : 0;
            int dy = v == 100 ? -5 : v >= 80 ? -3 : v >= 40 ? -1 : v >= 20 ? -3 : -6;
            char label[8];
            std::snprintf(label, sizeof(label), "%d", v);
            dc->TextOut(in.x + dx, in.y + dy, label, static_cast<int>(std::strlen(label)));
            POINT a1 = DialPoint(a, innerPercent);
            POINT a2 = DialPoint(a, innerPercent - 3);
            line(0x808000, 2, a1.x, a1.y, a2.x, a2.y);
        }
        dc->SelectObject(oldFont);
    }
    // The needle.
    if (style == 0) {
        // A slim pointer from the centre, widest at 60 percent of the radius and with its tip at
        // 90.
        POINT shape[] = {{cx, cy}, DialPoint(needle - 4, 60), DialPoint(needle, 90), DialPoint(needle + 4, 60)};
        FillPolygon(dc, shape, 4, 0x1C3067);
        Disc(dc, cx, cy, 4, 0x1C3067);
    } else {
        // A kite around the centre: the tip at 70 percent, a short side point at 90 degrees on
        // either side, and a tail that the negative percentage puts behind the centre.
        POINT kite[] = {DialPoint(needle - 90, 5), DialPoint(needle, 70), DialPoint(needle + 90, 5),
                        DialPoint(needle, -12)};
        FillPolygon(dc, kite, 4, 0x0000FF);
        Disc(dc, cx, cy, 4, 0x005A5A);
    }
    // The texts.
    float centreX = (r.left + r.right) / 2.0f;
    Gdiplus::Font captionFont("楷体_GB2312", 24, Gdiplus::FontStyleRegular);
    // GDI+ colours are written as alpha, red, green, blue, unlike the COLORREF values used for the
    // GDI pens and brushes.
    Gdiplus::SolidBrush captionBrush(style == 1 ? Gdiplus::Color(0xFFFFFFFF) : Gdiplus::Color(0xFFC0C0C0));
    // Measures the text first, so x is its middle while y is its top.
    auto centred = [&](const char* text, const Gdiplus::Font& font, float x, float y, const Gdiplus::Brush& brush) {
        Gdiplus::RectF box;
        graphics.MeasureString(text, -1, &font, Gdiplus::PointF(0, 0), &box);
        graphics.DrawString(text, -1, &font, Gdiplus::PointF(x - box.Width / 2, y), &brush);
    };
    centred("仓位马力表", captionFont, centreX, static_cast<float>(r.top + 7), captionBrush);
    char value[32];
    if (style == 1) {
        Gdiplus::Font valueFont("黑体", 16, Gdiplus::FontStyleRegular);
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        centred("仓位", valueFont, static_cast<float>(cx), static_cast<float>(cy + 40), white);
        std::snprintf(value, sizeof(value), "%.1f%%", m_fValue);
        centred(value, valueFont, static_cast<float>(cx), static_cast<float>(cy + 70), white);
    } else {
        Gdiplus::Font valueFont("黑体", 20, Gdiplus::FontStyleRegular);
        // The gradient points are fixed page coordinates, not relative to the text, and the brush
        // repeats its pattern outside them.
        Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(50, 30), Gdiplus::PointF(100, 80), Gdiplus::Color(0xFFFF00FF),
                                           Gdiplus::Color(0xFFFFFF00));
        std::snprintf(value, sizeof(value), "仓位：%.1f%%", m_fValue);
        centred(value, valueFont, static_cast<float>(cx), static_cast<float>(cy + 15), brush);
    }
    if (!m_tip.IsEmpty()) {
        Gdiplus::Font tipFont("楷体_GB2312", 11.5f, Gdiplus::FontStyleRegular);
        Gdiplus::SolidBrush yellow(Gdiplus::Color(0xFFFFFF00));
        // Starts below the value text, which sits lower in style 1, where it takes two lines.
        float top = static_cast<float>(cy + (style == 1 ? 95 : 52));
        // The height is held at zero or above when the tip would start below the bottom of the
        // gauge.
        Gdiplus::RectF box(static_cast<float>(r.left), top, static_cast<float>(r.right - r.left),
                           std::max(0.0f, static_cast<float>(r.bottom) - top));
        graphics.DrawString(m_tip, -1, &tipFont, box, nullptr, &yellow);
    }
    dc->SetBkMode(oldMode);
}
