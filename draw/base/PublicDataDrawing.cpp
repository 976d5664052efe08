// The drawing helpers of the public data: fonts, the shared brush, gradients,
// 3D columns, markers and numbers drawn with signs or smaller decimals.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "controls/MaskBitmapCache.h"
#include "controls/QKDataTip.h"

namespace {

// Paints gradients, shaded columns, markers and aligned numbers onto a device context, and makes
// fonts and brushes. The gradient routines split colours into channels, with red in the low byte
// of a COLORREF, and blend every channel on its own. DrawShadedFrame builds on both of them, while
// DrawTextInRect sets its up or down marker through DrawSymbol, which paints with FillShape. Text
// is measured with the font selected in the context, so select that font before calling.
// GetSolidBrush and GetUnderlineFont each keep a single object in a member, and a later call can
// destroy what an earlier one returned.
int RedOf(COLORREF c) { return static_cast<int>(c & 0xFF); }
int GreenOf(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int BlueOf(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

RECT Normalized(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// A filled shape with an outline in the colour; the DC's pen and brush come back.
void FillShape(CDC* dc, const POINT* points, int count, COLORREF color, bool closeOutline)
{
    CPen pen(PS_SOLID, 1, color);
    CBrush brush;
    brush.CreateSolidBrush(color);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    if (closeOutline) {
        // Room for eight points: a closed outline repeats its first point at the end, so with
        // closeOutline set a shape may have at most seven.
        POINT outline[8];
        std::copy(points, points + count, outline);
        outline[count] = points[0];
        dc->Polyline(outline, count + 1);
    }
    dc->Polygon(points, count);
    // Both old objects must be selected back before the local pen and brush are destroyed, because
    // GDI does not delete an object that is still selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

}  // namespace

// Style is a bit set: 2 is bold, 4 italic and 8 underline, so 10 gives a bold underlined font. The
// negated size asks for a character height instead of a cell height. The caller owns the returned
// font and must delete it; a failed creation gives null.
CFont* CPublicData::MakeFont(const char* face, int size, int style)
{
    auto font = std::make_unique<CFont>();
    if (!font->CreateFont(-size, 0, 0, 0, (style & 2) ? FW_BOLD : FW_NORMAL, (style & 4) ? 1 : 0, (style & 8) ? 1 : 0,
                          0, DEFAULT_CHARSET, 0, 0, 0, 0, face))
        return nullptr;
    return font.release();
}

CBrush* CPublicData::GetSolidBrush(COLORREF color)
{
    // The assignment destroys the brush of the previous call, so a caller must be done with that
    // one, and have it out of any DC, before asking for the next colour. The member keeps
    // ownership.
    m_solidBrush = std::make_unique<CBrush>();
    if (!m_solidBrush->CreateSolidBrush(color)) {
        m_solidBrush.reset();
        return nullptr;
    }
    return m_solidBrush.get();
}

CFont* CPublicData::GetUnderlineFont(HFONT font)
{
    LOGFONT lf{};
    // The description is read before the member is reset, so the handle of the current underline
    // font may itself be passed in. A null or unreadable handle returns here and leaves the member
    // as it was.
    if (!font || !::GetObject(font, sizeof(lf), &lf))
        return nullptr;
    m_underlineFont.reset();
    if (lf.lfHeight == 0 && !::GetObject(::GetStockObject(SYSTEM_FONT), sizeof(lf), &lf))
        return nullptr;
    // The "System" face, or no face at all, is swapped for a named font. The sign change turns a
    // cell height of 16 into a character height of -16, which the next step shrinks to -14.
    if (lf.lfFaceName[0] == '\0' || strcasecmp(lf.lfFaceName, "System") == 0) {
        std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", "宋体");
        lf.lfWidth = 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfHeight = -lf.lfHeight;
    }
    // Takes two units off the size whichever way the height is expressed: -12 becomes -10 and 16
    // becomes 14.
    lf.lfHeight = lf.lfHeight < 0 ? lf.lfHeight + 2 : lf.lfHeight - 2;
    lf.lfUnderline = 1;
    auto underline = std::make_unique<CFont>();
    if (!underline->CreateFontIndirect(&lf))
        return nullptr;
    m_underlineFont = std::move(underline);
    return m_underlineFont.get();
}

void CPublicData::GetTextExtent(SIZE* out, CDC* dc, const char* text, int count)
{
    // With a null argument the output is left untouched, so the caller should initialise it.
    if (!out || !dc || !text)
        return;
    CSize size = dc->GetTextExtent(text, count);
    *out = SIZE{size.cx, size.cy};
}

// Direction 0 stacks horizontal lines from top to bottom, 1 sets vertical lines from left to
// right, and other values draw nothing. nearColor is the colour of the first line.
void CPublicData::DrawGradientRect(CDC* dc, const RECT* rect, int direction, double farColor, COLORREF nearColor)
{
    if (!dc || !rect || (direction != 0 && direction != 1))
        return;
    // Going through a 64-bit integer keeps a negative value defined: -1.0 wraps to 0xFFFFFFFF,
    // whereas a direct conversion of a negative double to an unsigned type is undefined.
    auto far = static_cast<COLORREF>(static_cast<int64_t>(farColor));
    int extent = direction == 0 ? rect->bottom - rect->top : rect->right - rect->left;
    int lines = extent;
    if (extent == 0)
        extent = 1;
    for (int k = 0; k < lines; ++k) {
        auto mix = [&](int n, int f) {
            // farColor is approached but not reached, since k stops one short of extent. With four
            // lines, a channel going from 200 to 100 takes the values 200, 175, 150 and 125.
            return static_cast<int>(static_cast<float>(n) - static_cast<float>(n - f) * static_cast<float>(k) /
                                                               static_cast<float>(extent));
        };
        COLORREF c = RGB(mix(RedOf(nearColor), RedOf(far)), mix(GreenOf(nearColor), GreenOf(far)),
                         mix(BlueOf(nearColor), BlueOf(far)));
        CPen pen(PS_SOLID, 1, c);
        CPen* old = dc->SelectObject(&pen);
        if (direction == 0) {
            dc->MoveTo(rect->left, rect->top + k);
            dc->LineTo(rect->right, rect->top + k);
        } else {
            dc->MoveTo(rect->left + k, rect->top);
            dc->LineTo(rect->left + k, rect->bottom);
        }
        dc->SelectObject(old);
    }
}

void CPublicData::DrawShadedBar(CDC* dc, const RECT* rect, COLORREF first, COLORREF last, BOOL columns)
{
    if (!dc || !rect)
        return;
    RECT n = Normalized(*rect);
    if (n.right == n.left || n.bottom == n.top)
        return;
    // The extent comes from the rectangle as passed, not from the normalised copy, so one that is
    // reversed along the shading axis draws nothing. The same holds for a negative start
    // coordinate.
    int extent = columns ? rect->right - rect->left : rect->bottom - rect->top;
    int start = columns ? rect->left : rect->top;
    if (extent <= 0 || start < 0)
        return;
    CPen* oldPen = dc->GetCurrentPen();
    CBrush* oldBrush = dc->GetCurrentBrush();
    for (int k = 0; k < extent; ++k) {
        // Integer blend that multiplies before it divides; dividing k by extent first would give 0
        // on every step. From 0 to 100 over four strips the values are 0, 25, 50 and 75.
        auto mix = [&](int a, int b) { return a + (b - a) * k / extent; };
        COLORREF c = RGB(mix(RedOf(first), RedOf(last)), mix(GreenOf(first), GreenOf(last)),
                         mix(BlueOf(first), BlueOf(last)));
        RECT strip = columns ? RECT{rect->left + k - 1, rect->top, rect->left + k, rect->bottom}
                             : RECT{rect->left, rect->top + k, rect->right, rect->top + k + 1};
        CBrush brush;
        brush.CreateSolidBrush(c);
        dc->FillRect(&strip, &brush);
    }
    if (oldPen)
        dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(oldBrush);
}

void CPublicData::DrawShadedFrame(CDC* dc, int left, int top, int right, int bottom, int style, double color,
                                  COLORREF second)
{
    if (!dc)
        return;
    // Any style but 1 is a flat gradient running from second at the top towards color at the
    // bottom. Style 1 is a column with depth and does not use second.
    if (style != 1) {
        RECT r{left, top, right, bottom};
        DrawGradientRect(dc, &r, 0, color, second);
        return;
    }
    auto c = static_cast<COLORREF>(static_cast<int64_t>(color));
    // Depth of the column is a quarter of its width: from left 10 to right 50 it is 10, so the
    // back edge lies 10 to the right and 10 up. The top and right faces therefore paint outside
    // the given rectangle.
    int f = std::abs((right - left) / 4);
    // DrawShadedBar refuses reversed rectangles, so the corners are put in order first. The front
    // then fades from the colour at the left towards black.
    RECT front = Normalized(RECT{left, top, right, bottom});
    DrawShadedBar(dc, &front, c, 0, TRUE);
    // Clearing the low four bits of each channel makes the side faces slightly darker, 0xFF
    // becoming 0xF0, and drops the unused top byte.
    COLORREF side = c & 0xF0F0F0;
    POINT topFace[] = {{right, top}, {right + f, top - f}, {left + f, top - f}, {left, top}};
    FillShape(dc, topFace, 4, side, false);
    POINT rightFace[] = {{right, top}, {right + f, top - f}, {right + f, bottom - f}, {right, bottom}};
    FillShape(dc, rightFace, 4, side, false);
}

void CPublicData::DrawSymbol(CDC* dc, int x, int y, COLORREF color, DWORD kind)
{
    if (!dc)
        return;
    // The high word of kind picks the shape and a nonzero low word means up, so 0x00030001 is
    // shape 3 pointing up. Shape 2 ignores the low word, shape 4 appears only when it is set, and
    // unknown shapes draw nothing.
    int shape = static_cast<int>(kind >> 16);
    bool up = (kind & 0xFFFF) != 0;
    // Shifts a shape given relative to the origin to (x, y) and returns its point count. The
    // longest lists have seven points, which fits the buffer of eight.
    auto at = [&](std::initializer_list<POINT> pts, POINT* out) {
        int n = 0;
        for (POINT p : pts)
            out[n++] = POINT{x + p.x, y + p.y};
        return n;
    };
    POINT pts[8];
    switch (shape) {
    case 0: {
        int n = up ? at({{0, 8}, {8, 8}, {4, 0}}, pts) : at({{0, 2}, {8, 2}, {4, 10}}, pts);
        FillShape(dc, pts, n, color, true);
        break;
    }
    case 1: {
        int n = up ? at({{4, 10}, {4, 6}, {0, 6}, {6, 0}, {12, 6}, {8, 6}, {8, 10}}, pts)
                   : at({{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}}, pts);
        FillShape(dc, pts, n, color, false);
        break;
    }
    case 2: {
        int n = at({{0, 0}, {4, 4}, {0, 8}}, pts);
        FillShape(dc, pts, n, color, true);
        break;
    }
    case 3: {
        int n = up ? at({{0, 6}, {3, 6}, {3, 12}, {9, 12}, {9, 6}, {12, 6}, {6, 0}}, pts)
                   : at({{0, 6}, {6, 12}, {12, 6}, {9, 6}, {9, 0}, {3, 0}, {3, 6}}, pts);
        FillShape(dc, pts, n, color, false);
        break;
    }
    case 4:
        if (up) {
            int n = at({{2, 2}, {2, 8}, {8, 8}, {8, 1}}, pts);
            FillShape(dc, pts, n, color, false);
        }
        break;
    default:
        break;
    }
}

int CPublicData::DrawTextInRect(CDC* dc, const char* text, int x, int y, COLORREF color, BOOL marker, BOOL draw,
                                BOOL keepSign, BOOL rightAlign, int rightLimit, int bottom, UINT format,
                                COLORREF background)
{
    if (!dc || !text || !*text)
        return 0;
    // The leading sign alone decides the direction, which sets both the marker and the default
    // colour; the numeric value is not parsed.
    int direction = text[0] == '+' ? 1 : (text[0] == '-' ? -1 : 0);
    if (color == static_cast<COLORREF>(-1))
        color = ColorOf(direction > 0 ? 9 : (direction < 0 ? 10 : 11));
    // With keepSign off the first character is dropped unconditionally, so the text is expected to
    // start with a sign: "+1.25" is shown and measured as "1.25".
    std::string shown = keepSign ? text : text + 1;
    CSize size = dc->GetTextExtent(shown.c_str(), static_cast<int>(shown.size()));
    int startX = rightAlign ? x - size.cx : x;
    if (marker && direction != 0) {
        // Centres a marker ten units high. A bottom below 1 means no box was given, so the text
        // height serves instead: height 16 puts it at y + 3, while y 100 and bottom 130 put it at
        // 110.
        int my = bottom < 1 ? y + (size.cy - 10) / 2 : y + (bottom - y - 10) / 2;
        DrawSymbol(dc, startX - 10, my, color, direction > 0 ? 1u : 0u);
    }
    COLORREF oldColor = dc->SetTextColor(color);
    // With draw off the text is only measured, yet a requested marker has already been painted.
    // The returned width covers the text and not the ten units the marker takes to its left.
    if (draw) {
        if (format != 0) {
            // rightLimit and bottom count only with a nonzero format; the TextOut branch ignores
            // them.
            RECT r{startX, y, std::min(startX + static_cast<int>(size.cx), rightLimit), bottom};
            if (background != static_cast<COLORREF>(-1) && !::IsRectEmpty(&r)) {
                RECT fill{r.left, r.top + 2, r.right, r.bottom - 2};
                dc->FillSolidRect(&fill, background);
            }
            dc->DrawText(shown.c_str(), static_cast<int>(shown.size()), &r, format);
        } else {
            dc->TextOut(startX, y, shown.c_str(), static_cast<int>(shown.size()));
        }
    }
    dc->SetTextColor(oldColor);
    return size.cx;
}

int CPublicData::DrawTextInBox(CDC* dc, const char* text, int length, const RECT* rect, UINT format, CFont* decimals,
                               BOOL textOut)
{
    if (!dc || !text || !rect)
        return 0;
    // A negative length means text is null-terminated; otherwise exactly that many characters are
    // taken.
    std::string all = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    CSize whole = dc->GetTextExtent(all.c_str(), static_cast<int>(all.size()));
    RECT r = *rect;
    if (format & DT_BOTTOM)
        r.top = r.bottom - whole.cy;
    else if (format & DT_VCENTER)
        r.top = r.top + (rect->bottom - rect->top - whole.cy) / 2;
    if (format & DT_RIGHT)
        r.left = r.right - whole.cx;
    else if (format & DT_CENTER)
        r.left = r.left + (rect->right - rect->left - whole.cx) / 2;
    // Text larger than the box keeps its start visible and overflows at the right or bottom
    // instead.
    r.top = std::max(r.top, rect->top);
    r.left = std::max(r.left, rect->left);
    size_t dot = all.find('.');
    // Splitting needs a dot, a font for the decimals and a single-line format; without any one of
    // these the text goes out in one piece.
    if (dot == std::string::npos || !decimals || !(format & DT_SINGLELINE)) {
        dc->DrawText(all.c_str(), static_cast<int>(all.size()), &r, format);
        return r.left;
    }
    std::string integer = all.substr(0, dot);
    std::string fraction = all.substr(dot + 1);
    std::string percent;
    // "12.34%" splits into "12", "34" and "%". Only the last character is removed, so the percent
    // sign is expected at the very end.
    if (fraction.find('%') != std::string::npos && !fraction.empty()) {
        fraction.pop_back();
        percent = "%";
    }
    int integerWidth = dc->GetTextExtent(integer.c_str(), static_cast<int>(integer.size())).cx;
    int percentWidth = percent.empty() ? 0 : dc->GetTextExtent("%", 1).cx;
    // The fraction has to be measured in the font it will be drawn in, while the other pieces use
    // the caller's font; mixing them up would leave gaps or overlaps. Widths of 20, 10 and 8
    // right-aligned at 200 start at 162.
    CFont* oldFont = dc->SelectObject(decimals);
    int fractionWidth = dc->GetTextExtent(fraction.c_str(), static_cast<int>(fraction.size())).cx;
    dc->SelectObject(oldFont);
    int total = integerWidth + fractionWidth + percentWidth;
    int x = r.left;
    if (format & DT_RIGHT)
        x = rect->right - total;
    else if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - total) / 2;
    x = std::max(x, static_cast<int>(rect->left));
    // Each piece already has its own x, so horizontal alignment is removed; with DT_RIGHT left in,
    // every piece would slide to the right edge and overprint the others.
    UINT plain = format & ~(DT_CENTER | DT_RIGHT);
    auto piece = [&](const std::string& s, int at, int right) {
        if (s.empty())
            return;
        if (textOut) {
            dc->TextOut(at, r.top, s.c_str(), static_cast<int>(s.size()));
        } else {
            RECT pr{at, r.top, right, rect->bottom};
            dc->DrawText(s.c_str(), static_cast<int>(s.size()), &pr, plain);
        }
    };
    piece(integer, x, rect->right);
    oldFont = dc->SelectObject(decimals);
    piece(fraction, x + integerWidth, rect->right);
    dc->SelectObject(oldFont);
    piece(percent, x + integerWidth + fractionWidth, rect->right + 4);
    return x;
}

// --- free helpers ----------------------------------------------------------------------

BOOL DrawImageListIcon(CImageList* images, CDC* dc, int image, int x, int y, UINT style, RECT frame)
{
    if (!images || !dc)
        return FALSE;
    if (style & 4) {
        // An empty frame gets a default size around the icon position. The parameter is a copy, so
        // the caller's rectangle does not change.
        if (::IsRectEmpty(&frame))
            frame = RECT{x - 1, y, x + 10, y + 13};
        CPen pen(PS_DOT, 1, GetPublicData()->ColorMember(4)->GetInverseColor());
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(frame.left, frame.top);
        dc->LineTo(frame.left, frame.bottom);
        dc->LineTo(frame.right, frame.bottom);
        dc->LineTo(frame.right, frame.top);
        dc->LineTo(frame.left, frame.top);
        dc->SelectObject(old);
        // Bit 4 asks for the dotted frame here, but image lists read the same bit as a blend
        // style, so it is removed before drawing.
        style &= ~4u;
    }
    return images->Draw(dc, image, POINT{x, y}, style);
}

void ShowDataTipText(int x, int y, const char* text, const char* second, DWORD flags)
{
    // Null strings are turned into empty ones before they reach the tip.
    ShowDataTip(x, y, CString(text ? text : ""), CString(second ? second : ""), flags, AfxGetMainWnd(), FALSE);
}

BOOL LoadBitmapFromFile(CBitmap* bitmap, const char* file, CPalette* palette)
{
    if (!bitmap || !file)
        return FALSE;
    return LoadBitmapFile(*bitmap, file, palette) ? TRUE : FALSE;
}
