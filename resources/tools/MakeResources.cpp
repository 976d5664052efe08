// Draws the program's own bitmaps, icons and cursors into the resource
// folder: make_resources <resources folder>. The pictures are simple and
// ours; what matters to the program is their ids, sizes, image counts and
// mask colours, which follow the places that load them.

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gdi/BmpCodec.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"

namespace {

namespace fs = std::filesystem;
using Painter = std::function<void(HDC dc, const RECT& cell, int index)>;

// Colours of the generic images, by index.
constexpr COLORREF kPalette[8] = {RGB(0, 90, 200),  RGB(200, 40, 40), RGB(0, 140, 60),  RGB(220, 150, 0),
                                  RGB(120, 50, 160), RGB(0, 140, 150), RGB(90, 90, 90), RGB(180, 80, 20)};

void Solid(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

void Shape(HDC dc, const RECT& r, int kind, COLORREF fill)
{
    HBRUSH brush = ::CreateSolidBrush(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (kind % 4) {
    case 0: ::Rectangle(dc, r.left + 3, r.top + 3, r.right - 3, r.bottom - 3); break;
    case 1: ::Ellipse(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2); break;
    case 2: {
        const POINT diamond[] = {{cx, r.top + 2}, {r.right - 3, cy}, {cx, r.bottom - 3}, {r.left + 2, cy}};
        ::Polygon(dc, diamond, 4);
        break;
    }
    default: {
        const POINT triangle[] = {{cx, r.top + 2}, {r.right - 3, r.bottom - 3}, {r.left + 2, r.bottom - 3}};
        ::Polygon(dc, triangle, 3);
        break;
    }
    }
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(brush);
    ::DeleteObject(pen);
}

void Generic(HDC dc, const RECT& r, int index) { Shape(dc, r, index, kPalette[(index / 4) % 8]); }

void Folder(HDC dc, const RECT& r, COLORREF color)
{
    const RECT tab{r.left + 1, r.top + 3, r.left + 7, r.top + 5};
    const RECT body{r.left + 1, r.top + 5, r.right - 1, r.bottom - 2};
    Solid(dc, tab, color);
    Solid(dc, body, color);
    HBRUSH edge = ::CreateSolidBrush(RGB(90, 70, 0));
    ::FrameRect(dc, &body, edge);
    ::DeleteObject(edge);
}

void Document(HDC dc, const RECT& r, bool selected)
{
    const RECT page{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
    Solid(dc, page, selected ? RGB(255, 255, 200) : RGB(255, 255, 255));
    HBRUSH edge = ::CreateSolidBrush(RGB(60, 60, 60));
    ::FrameRect(dc, &page, edge);
    ::DeleteObject(edge);
    for (int y = page.top + 3; y < page.bottom - 2; y += 3) {
        const RECT line{page.left + 2, y, page.right - 2, y + 1};
        Solid(dc, line, selected ? RGB(200, 0, 0) : RGB(0, 0, 160));
    }
}

void Light(HDC dc, const RECT& r, COLORREF color) { Shape(dc, r, 1, color); }

void Letter(HDC dc, const RECT& r, const char* text, COLORREF color, int height)
{
    HFONT font = ::CreateFontA(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color);
    RECT box = r;
    ::DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
}

// The program-wide 16 x 16 strip: the images the program names by index get
// pictures of what they stand for; the rest are generic shapes.
void ProgramStrip(HDC dc, const RECT& r, int index)
{
    switch (index) {
    case 0: Folder(dc, r, RGB(60, 110, 220)); break;       // formula tree root
    case 1: Letter(dc, r, "f", RGB(0, 0, 160), 14); break;  // formula
    case 2: Folder(dc, r, RGB(240, 200, 60)); break;       // group, information page
    case 4: Letter(dc, r, "F", RGB(0, 120, 0), 13); break; // built-in function
    case 9: Folder(dc, r, RGB(250, 210, 80)); break;       // information folder
    case 27:
    case 28: Folder(dc, r, RGB(80, 140, 230)); break;
    case 29:
    case 30: Folder(dc, r, RGB(240, 190, 40)); break;
    case 42: Document(dc, r, false); break;
    case 65: Document(dc, r, true); break;
    case 35: Shape(dc, r, 3, RGB(200, 200, 200)); break;  // alarm, quiet
    case 77: Shape(dc, r, 3, RGB(255, 60, 0)); break;     // alarm, blinking
    case 56: Letter(dc, r, "X", RGB(220, 0, 0), 12); break;  // ex-rights mark
    case 68: {                                                // bar corner menu
        for (int i = 0; i < 3; ++i) {
            const RECT line{r.left + 3, r.top + 4 + 3 * i, r.right - 3, r.top + 6 + 3 * i};
            Solid(dc, line, RGB(40, 40, 40));
        }
        break;
    }
    case 71: Light(dc, r, RGB(0, 190, 0)); break;
    case 72: Light(dc, r, RGB(120, 230, 120)); break;
    case 73: Light(dc, r, RGB(210, 0, 0)); break;
    case 104: Light(dc, r, RGB(230, 180, 0)); break;
    default: Generic(dc, r, index); break;
    }
}

// The main tool bar's 16 x 15 buttons in the button greys the bar maps to the
// system colours (black outlines, 0x808080 shadows, white lights) on the
// 0xC0C0C0 mask: the board, the detail table, the multi-chart, the report,
// the finance chart, the download and the information tree.
// The history replay's buttons (25 x 15): 播放, 后退, 快速后退, 快速前进, 前进,
// 到初始位置, 到结束位置 and 暂停, as triangles and bars.
void ReplayImage(HDC dc, const RECT& r, int index)
{
    const COLORREF ink = RGB(0, 0, 128);
    const int cx = r.left + 12, cy = r.top + 7;
    // A triangle pointing right (dir 1) or left (-1) whose tip stands at x.
    auto triangle = [&](int x, int dir) {
        for (int i = 0; i < 6; ++i) {
            const int column = x - dir * i;
            Solid(dc, RECT{column, cy - i, column + 1, cy + i + 1}, ink);
        }
    };
    auto bar = [&](int x) { Solid(dc, RECT{x, cy - 5, x + 2, cy + 6}, ink); };
    switch (index) {
    case 0: triangle(cx + 3, 1); break;
    case 1: triangle(cx - 3, -1); bar(cx + 3); break;
    case 2: triangle(cx - 5, -1); triangle(cx + 1, -1); break;
    case 3: triangle(cx + 5, 1); triangle(cx - 1, 1); break;
    case 4: triangle(cx + 3, 1); bar(cx - 5); break;
    case 5: bar(cx - 6); triangle(cx - 3, -1); triangle(cx + 3, -1); break;
    case 6: triangle(cx + 3, 1); triangle(cx - 3, 1); bar(cx + 5); break;
    default: bar(cx - 4); bar(cx + 2); break;
    }
}

void ToolImage(HDC dc, const RECT& r, int index)
{
    const COLORREF black = RGB(0, 0, 0), shadow = RGB(128, 128, 128), light = RGB(255, 255, 255);
    auto box = [&](int l, int t, int rr, int b, COLORREF fill) {
        Solid(dc, RECT{r.left + l, r.top + t, r.left + rr, r.top + b}, black);
        Solid(dc, RECT{r.left + l + 1, r.top + t + 1, r.left + rr - 1, r.top + b - 1}, fill);
    };
    switch (index) {
    case 0:  // the board: a sheet with rows
        box(1, 1, 14, 13, light);
        for (int row = 0; row < 4; ++row)
            Solid(dc, RECT{r.left + 3, r.top + 3 + 2 * row, r.left + 12, r.top + 4 + 2 * row}, kPalette[row % 3]);
        break;
    case 1:  // the detail table: a sheet with columns
        box(1, 1, 14, 13, light);
        for (int col = 0; col < 3; ++col)
            Solid(dc, RECT{r.left + 3 + 3 * col, r.top + 3, r.left + 4 + 3 * col, r.top + 11}, shadow);
        break;
    case 2:  // the multi-chart: four panes
        for (int i = 0; i < 4; ++i)
            box(1 + 7 * (i % 2), 1 + 6 * (i / 2), 8 + 7 * (i % 2), 7 + 6 * (i / 2), i % 3 ? light : kPalette[i]);
        break;
    case 3:  // the report: bars
        for (int i = 0; i < 4; ++i)
            box(1 + 3 * i, 12 - 3 * i, 4 + 3 * i, 14, kPalette[i]);
        break;
    case 4:  // the finance chart: a coin
        Shape(dc, RECT{r.left, r.top, r.right, r.bottom - 1}, 1, RGB(230, 180, 0));
        Solid(dc, RECT{r.left + 7, r.top + 4, r.left + 9, r.top + 11}, shadow);
        break;
    case 5: {  // the download: an arrow down to a tray
        const POINT arrow[] = {{r.left + 3, r.top + 5}, {r.left + 12, r.top + 5}, {r.left + 7, r.top + 10}};
        HBRUSH brush = ::CreateSolidBrush(RGB(0, 140, 60));
        HGDIOBJ old = ::SelectObject(dc, brush);
        ::Polygon(dc, arrow, 3);
        ::SelectObject(dc, old);
        ::DeleteObject(brush);
        Solid(dc, RECT{r.left + 6, r.top + 1, r.left + 9, r.top + 6}, RGB(0, 140, 60));
        box(1, 11, 15, 14, shadow);
        break;
    }
    default:  // the information tree: a root and two leaves
        box(1, 1, 7, 6, RGB(240, 200, 60));
        Solid(dc, RECT{r.left + 3, r.top + 6, r.left + 4, r.top + 12}, shadow);
        Solid(dc, RECT{r.left + 3, r.top + 8, r.left + 8, r.top + 9}, shadow);
        Solid(dc, RECT{r.left + 3, r.top + 11, r.left + 8, r.top + 12}, shadow);
        box(8, 6, 14, 10, light);
        box(8, 10, 14, 14, light);
        break;
    }
}

// The line-study tool bar's 16 x 15 buttons, in the bar's order: speed
// lines, gann lines, segment, line, parallels, golden section, band lines,
// percentages, regression, regression band, regression channel, cycles,
// Fibonacci, text, rectangle, arc, half arc, up and down arrows, then
// clear all, store and reload. Dark strokes on the 0xC0C0C0 mask.
void LineStudyImage(HDC dc, const RECT& r, int index)
{
    const COLORREF ink = RGB(0, 0, 128), red = RGB(200, 0, 0), green = RGB(0, 128, 0);
    HPEN pen = ::CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    const int l = r.left, t = r.top;
    auto line = [&](int x0, int y0, int x1, int y1) {
        ::MoveToEx(dc, l + x0, t + y0, nullptr);
        ::LineTo(dc, l + x1, t + y1);
    };
    auto levels = [&](std::initializer_list<int> ys) {
        for (int y : ys)
            line(1, y, 15, y);
    };
    switch (index) {
    case 0:  // speed lines: a fan from the lower left
        line(1, 13, 15, 1), line(1, 13, 15, 5), line(1, 13, 15, 9);
        break;
    case 1:  // gann lines: a wider fan
        line(1, 13, 8, 1), line(1, 13, 15, 6), line(1, 13, 15, 12);
        break;
    case 2:  // segment: a line between two handles
        line(3, 11, 12, 3);
        Solid(dc, RECT{l + 1, t + 10, l + 4, t + 13}, red);
        Solid(dc, RECT{l + 11, t + 2, l + 14, t + 5}, red);
        break;
    case 3:  // line: across the whole button
        line(0, 13, 16, 1);
        break;
    case 4:  // parallels
        line(1, 9, 14, 2), line(2, 14, 15, 7);
        break;
    case 5:  // golden section: unevenly spaced levels
        levels({2, 6, 9, 13});
        break;
    case 6:  // band lines: a zig-zag
        line(1, 12, 5, 4), line(5, 4, 9, 10), line(9, 10, 14, 2);
        break;
    case 7:  // percentages: evenly spaced levels
        levels({2, 5, 8, 11, 14});
        break;
    case 8:  // regression line through scattered points
        line(1, 12, 15, 3);
        for (const POINT& p : {POINT{3, 8}, POINT{7, 11}, POINT{11, 3}})
            Solid(dc, RECT{l + p.x, t + p.y, l + p.x + 2, t + p.y + 2}, red);
        break;
    case 9:  // regression band: the line and two around it
        line(1, 10, 15, 2), line(1, 13, 15, 5), line(1, 7, 13, 0);
        break;
    case 10:  // regression channel: the band closed at the ends
        line(1, 10, 15, 3), line(1, 14, 15, 7), line(1, 10, 1, 14), line(15, 3, 15, 7);
        break;
    case 11:  // cycles: evenly spaced uprights
        for (int x = 2; x < 16; x += 4)
            line(x, 1, x, 14);
        break;
    case 12:  // Fibonacci: uprights closing in
        for (int x : {1, 6, 9, 11, 12})
            line(x, 1, x, 14);
        break;
    case 13: {  // text: a letter A
        line(3, 13, 8, 1), line(8, 1, 13, 13), line(5, 9, 11, 9);
        break;
    }
    case 14:  // rectangle
        ::Rectangle(dc, l + 2, t + 3, l + 14, t + 12);
        break;
    case 15:  // arc
        ::Arc(dc, l + 1, t + 2, l + 15, t + 16, l + 15, t + 9, l + 1, t + 9);
        ::Arc(dc, l + 4, t + 6, l + 12, t + 14, l + 12, t + 10, l + 4, t + 10);
        break;
    case 16:  // half arc
        ::Arc(dc, l + 1, t + 3, l + 15, t + 17, l + 15, t + 10, l + 1, t + 10);
        break;
    case 17:    // up arrow
    case 18: {  // down arrow
        const bool up = index == 17;
        HBRUSH brush = ::CreateSolidBrush(up ? red : green);
        HGDIOBJ old = ::SelectObject(dc, brush);
        POINT arrow[] = {{8, 1}, {14, 7}, {10, 7}, {10, 13}, {6, 13}, {6, 7}, {2, 7}};
        for (POINT& p : arrow)
            p = POINT{l + p.x, t + (up ? p.y : 14 - p.y)};
        ::Polygon(dc, arrow, 7);
        ::SelectObject(dc, old);
        ::DeleteObject(brush);
        break;
    }
    case 19:  // clear all: a red cross over a line
        line(1, 12, 14, 3);
        Solid(dc, RECT{l + 4, t + 4, l + 12, t + 12}, RGB(192, 192, 192));
        for (int i = 0; i < 2; ++i) {
            HPEN cross = ::CreatePen(PS_SOLID, 2, red);
            HGDIOBJ old = ::SelectObject(dc, cross);
            ::MoveToEx(dc, l + 4, t + (i ? 11 : 4), nullptr);
            ::LineTo(dc, l + 12, t + (i ? 4 : 11));
            ::SelectObject(dc, old);
            ::DeleteObject(cross);
        }
        break;
    case 20:  // store: a disk
        Solid(dc, RECT{l + 2, t + 1, l + 14, t + 14}, ink);
        Solid(dc, RECT{l + 4, t + 2, l + 12, t + 7}, RGB(255, 255, 255));
        Solid(dc, RECT{l + 5, t + 10, l + 11, t + 14}, RGB(192, 192, 192));
        break;
    default: {  // reload: a circling arrow
        ::Arc(dc, l + 2, t + 2, l + 14, t + 14, l + 14, t + 8, l + 8, t + 2);
        HBRUSH brush = ::CreateSolidBrush(ink);
        HGDIOBJ old = ::SelectObject(dc, brush);
        const POINT head[] = {{l + 11, t + 6}, {l + 15, t + 6}, {l + 13, t + 10}};
        ::Polygon(dc, head, 3);
        ::SelectObject(dc, old);
        ::DeleteObject(brush);
        break;
    }
    }
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

void CheckBox(HDC dc, const RECT& r, int index)
{
    RECT box{r.left + 2, r.top + 2, r.left + 15, r.top + 15};
    ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (index == 1 ? DFCS_CHECKED : 0));
}

void Glyph9(HDC dc, const RECT& r, int index)
{
    // Small arrows and marks for the 9-pixel strips.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    HBRUSH brush = ::CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    if (index == 18 || index == 19) {
        // The overflow marks of a tool bar docked on the side: two down
        // chevrons (18) and a column of dots (19).
        if (index == 18) {
            for (int row = 0; row < 2; ++row) {
                const POINT down[] = {{cx - 3, r.top + 1 + 4 * row}, {cx + 4, r.top + 1 + 4 * row}, {cx, r.top + 5 + 4 * row}};
                ::Polygon(dc, down, 3);
            }
        } else {
            for (int row = 0; row < 3; ++row) {
                const RECT dot{cx - 1, r.top + 1 + 3 * row, cx + 1, r.top + 3 + 3 * row};
                ::FillRect(dc, &dot, brush);
            }
        }
        ::SelectObject(dc, old);
        ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        ::DeleteObject(brush);
        return;
    }
    switch (index % 4) {
    case 0: {
        const POINT down[] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
        ::Polygon(dc, down, 3);
        break;
    }
    case 1: {
        const POINT right[] = {{cx - 1, cy - 3}, {cx - 1, cy + 4}, {cx + 3, cy}};
        ::Polygon(dc, right, 3);
        break;
    }
    case 2: {
        const POINT up[] = {{cx - 3, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 2}};
        ::Polygon(dc, up, 3);
        break;
    }
    default: {
        const RECT dot{cx - 1, cy - 1, cx + 2, cy + 2};
        ::FillRect(dc, &dot, brush);
        break;
    }
    }
    ::SelectObject(dc, old);
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::DeleteObject(brush);
}

// The back-test's result lists: 0 a loss or a sale (green, down), 1 a gain
// or a buy (red, up).
void TradeMark(HDC dc, const RECT& r, int index)
{
    const bool up = index == 1;
    HBRUSH brush = ::CreateSolidBrush(up ? RGB(220, 0, 0) : RGB(0, 150, 0));
    HGDIOBJ old = ::SelectObject(dc, brush);
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    const int cx = (r.left + r.right) / 2;
    const POINT upward[] = {{cx, r.top + 3}, {r.right - 2, r.bottom - 4}, {r.left + 2, r.bottom - 4}};
    const POINT downward[] = {{r.left + 2, r.top + 4}, {r.right - 2, r.top + 4}, {cx, r.bottom - 3}};
    ::Polygon(dc, up ? upward : downward, 3);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, old);
    ::DeleteObject(brush);
}

void Arrow6(HDC dc, const RECT& r, int index)
{
    // Trend codes 1..6: up strong, up, flat up, flat down, down, down strong.
    const COLORREF color = index < 3 ? RGB(220, 0, 0) : RGB(0, 150, 0);
    const bool up = index < 3;
    const int cx = (r.left + r.right) / 2;
    HBRUSH brush = ::CreateSolidBrush(color);
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    const int tip = up ? r.top : r.bottom - 1;
    const int base = up ? r.bottom - 1 : r.top;
    const int half = index == 2 || index == 3 ? 1 : 3;
    const POINT triangle[] = {{cx - half, base}, {cx + half, base}, {cx, tip}};
    ::Polygon(dc, triangle, 3);
    ::SelectObject(dc, old);
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::DeleteObject(brush);
}

// The report host's scroll-bar skin: nine 13-pixel cells (up and down arrow,
// thumb, channel vertical; left and right arrow, thumb, channel horizontal;
// one unused), in rows for the normal, hot and pressed states.
void ScrollSkin(HDC dc, const RECT& r, int)
{
    constexpr int d = 13;
    const COLORREF faces[3] = {RGB(60, 64, 72), RGB(84, 96, 120), RGB(40, 44, 52)};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 9; ++column) {
            const RECT cell{r.left + column * d, r.top + row * d, r.left + (column + 1) * d, r.top + (row + 1) * d};
            const int part = column % 4;
            if (column == 8)
                continue;
            if (part == 3) {
                Solid(dc, cell, RGB(24, 24, 28));
                continue;
            }
            Solid(dc, cell, faces[row]);
            const RECT inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
            HBRUSH edge = ::CreateSolidBrush(RGB(120, 124, 132));
            ::FrameRect(dc, &inner, edge);
            ::DeleteObject(edge);
            if (part == 2)
                continue;
            // The arrow: up, down, left or right.
            const bool vertical = column < 4;
            const bool first = part == 0;
            const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
            POINT tri[3];
            if (vertical)
                first ? (tri[0] = {cx, cy - 2}, tri[1] = {cx - 3, cy + 2}, tri[2] = {cx + 3, cy + 2})
                      : (tri[0] = {cx, cy + 2}, tri[1] = {cx - 3, cy - 2}, tri[2] = {cx + 3, cy - 2});
            else
                first ? (tri[0] = {cx - 2, cy}, tri[1] = {cx + 2, cy - 3}, tri[2] = {cx + 2, cy + 3})
                      : (tri[0] = {cx + 2, cy}, tri[1] = {cx - 2, cy - 3}, tri[2] = {cx - 2, cy + 3});
            HBRUSH white = ::CreateSolidBrush(RGB(230, 230, 230));
            HGDIOBJ old = ::SelectObject(dc, white);
            ::SelectObject(dc, ::GetStockObject(NULL_PEN));
            ::Polygon(dc, tri, 3);
            ::SelectObject(dc, old);
            ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
            ::DeleteObject(white);
        }
}

void Help(HDC dc, const RECT& r, int)
{
    RECT face{r.left, r.top, r.right, r.bottom};
    ::DrawFrameControl(dc, &face, DFC_CAPTION, DFCS_CAPTIONHELP);
}

void Pin(HDC dc, const RECT& r, int pinned)
{
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
    if (pinned) {
        ::Rectangle(dc, r.left + 4, r.top + 2, r.left + 10, r.top + 8);
        ::MoveToEx(dc, r.left + 2, r.top + 8, nullptr);
        ::LineTo(dc, r.left + 12, r.top + 8);
        ::MoveToEx(dc, r.left + 7, r.top + 8, nullptr);
        ::LineTo(dc, r.left + 7, r.top + 13);
    } else {
        ::Rectangle(dc, r.left + 5, r.top + 4, r.left + 11, r.top + 10);
        ::MoveToEx(dc, r.left + 5, r.top + 2, nullptr);
        ::LineTo(dc, r.left + 5, r.top + 12);
        ::MoveToEx(dc, r.left + 1, r.top + 7, nullptr);
        ::LineTo(dc, r.left + 5, r.top + 7);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

void Close(HDC dc, const RECT& r, int)
{
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, r.left + 3, r.top + 3, nullptr);
    ::LineTo(dc, r.right - 4, r.bottom - 4);
    ::MoveToEx(dc, r.right - 4, r.top + 3, nullptr);
    ::LineTo(dc, r.left + 3, r.bottom - 4);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

// The ticker's "操作" button: a small down-pointing triangle.
void MenuArrow(HDC dc, const RECT& r, int)
{
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, pen);
    const int cx = (r.left + r.right) / 2;
    const int top = (r.top + r.bottom) / 2 - 2;
    for (int row = 0; row < 4; ++row) {
        ::MoveToEx(dc, cx - 3 + row, top + row, nullptr);
        ::LineTo(dc, cx + 4 - row, top + row);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

void Picture(HDC dc, const RECT& r, int)
{
    // A small chart: the background white, a frame, candles.
    HBRUSH frame = ::CreateSolidBrush(RGB(0, 0, 128));
    ::FrameRect(dc, &r, frame);
    ::DeleteObject(frame);
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int i = 0; i < 8; ++i) {
        const int x = r.left + 4 + i * (w - 8) / 8;
        const int top = r.top + 6 + ((i * 37) % (h / 2));
        const RECT body{x, top, x + std::max(2, w / 24), top + h / 5};
        Solid(dc, body, i % 2 ? RGB(200, 0, 0) : RGB(0, 128, 0));
    }
}

void Band(HDC dc, const RECT& r, int maximised)
{
    RECT face = r;
    ::DrawFrameControl(dc, &face, DFC_CAPTION, maximised ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX);
}

// The pushed-notice pop-up's skin: a pale face under a blue band, framed.
void NoticeSkin(HDC dc, const RECT& r, int)
{
    Solid(dc, r, RGB(255, 250, 220));
    const RECT band{r.left, r.top, r.right, r.top + 20};
    Solid(dc, band, RGB(120, 170, 230));
    HBRUSH frame = ::CreateSolidBrush(RGB(40, 80, 160));
    ::FrameRect(dc, &r, frame);
    ::DeleteObject(frame);
}

// The HTML editor's formatting tool bar, 16 x 15 on the 0xC0C0C0 mask, by
// image index: 0 and 1 lie under the font and size boxes; then paragraph,
// bold, italic, underline, strike-through, text colour, highlight colour,
// page background, remove formatting, hyperlink, image, table, (unused),
// align left, centre, align right, numbered list, bulleted list, rule,
// design view, source view, file menu, undo, redo, open, save, cut, copy
// and paste.
void EditorImage(HDC dc, const RECT& r, int index)
{
    const COLORREF ink = RGB(0, 0, 0), shadow = RGB(128, 128, 128), light = RGB(255, 255, 255),
                   blue = RGB(0, 0, 160), red = RGB(220, 0, 0);
    const int l = r.left, t = r.top;
    auto box = [&](int x0, int y0, int x1, int y1, COLORREF c) { Solid(dc, RECT{l + x0, t + y0, l + x1, t + y1}, c); };
    auto framed = [&](int x0, int y0, int x1, int y1, COLORREF fill) {
        box(x0, y0, x1, y1, ink);
        box(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
    };
    auto line = [&](int x0, int y0, int x1, int y1, COLORREF c) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, c);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, l + x0, t + y0, nullptr);
        ::LineTo(dc, l + x1, t + y1);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    };
    auto letter = [&](const char* text, COLORREF c, int height, int weight, bool italic) {
        HFONT font = ::CreateFontA(-height, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
        HGDIOBJ old = ::SelectObject(dc, font);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, c);
        RECT cell{l, t, r.right, t + 12};
        ::DrawTextA(dc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::DeleteObject(font);
    };
    // Text lines of a paragraph: full-width rows, or rows set to one side.
    auto rows = [&](int align) {
        for (int i = 0; i < 5; ++i) {
            const int width = i % 2 ? 8 : 12;
            const int x0 = align == 0 ? 2 : align == 1 ? (16 - width) / 2 : 14 - width;
            box(x0, 2 + 2 * i + i / 2, x0 + width, 3 + 2 * i + i / 2, ink);
        }
    };
    auto arrow = [&](bool back) {  // a bent arrow: undo to the left, redo to the right
        const int tip = back ? 2 : 13, dir = back ? 1 : -1;
        HPEN pen = ::CreatePen(PS_SOLID, 2, blue);
        HGDIOBJ old = ::SelectObject(dc, pen);
        // The upper half, drawn counter-clockwise from its right end.
        ::Arc(dc, l + 3, t + 3, l + 13, t + 14, l + 13, t + 8, l + 3, t + 8);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
        for (int i = 0; i < 4; ++i)
            box(tip + dir * i, 8 - i, tip + dir * i + 1, 9 + i, blue);
    };
    auto ring = [&](int x0, int y0, int x1, int y1, COLORREF c) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, c);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Ellipse(dc, l + x0, t + y0, l + x1, t + y1);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
    };
    auto page = [&](int x0, int y0) {
        framed(x0, y0, x0 + 9, y0 + 11, light);
        for (int y = y0 + 3; y < y0 + 9; y += 2)
            box(x0 + 2, y, x0 + 7, y + 1, shadow);
    };
    switch (index) {
    case 0:  // the font name: a letter A
    case 1:  // the font size: two sizes of A
        letter(index ? "aA" : "A", ink, index ? 11 : 13, FW_NORMAL, false);
        break;
    case 2:  // paragraph
        letter("¶", ink, 13, FW_BOLD, false);
        break;
    case 3: letter("B", ink, 13, FW_BOLD, false); break;
    case 4: letter("I", ink, 13, FW_BOLD, true); break;
    case 5:
        letter("U", ink, 12, FW_BOLD, false);
        box(3, 13, 13, 14, ink);
        break;
    case 6:
        letter("S", ink, 12, FW_BOLD, false);
        box(2, 6, 14, 7, red);
        break;
    case 7:  // text colour: an A over a red bar
        letter("A", ink, 11, FW_BOLD, false);
        box(2, 12, 14, 15, RGB(255, 0, 0));
        break;
    case 8:  // highlight colour: a marker over a green bar
        line(4, 10, 11, 3, ink), line(5, 10, 12, 3, ink), line(6, 10, 13, 3, ink);
        box(2, 12, 14, 15, RGB(170, 255, 187));
        break;
    case 9:  // page background: a page on a coloured ground
        box(1, 1, 15, 14, RGB(255, 221, 170));
        page(4, 2);
        break;
    case 10:  // remove formatting: a letter and an eraser
        letter("A", shadow, 11, FW_BOLD, false);
        box(7, 9, 14, 14, RGB(240, 120, 160));
        box(7, 9, 14, 10, ink);
        break;
    case 11:  // hyperlink: two chain links
        ring(1, 4, 9, 11, blue), ring(7, 4, 15, 11, blue);
        box(5, 7, 11, 8, blue);
        break;
    case 12:  // image: a framed landscape
        framed(1, 2, 15, 13, RGB(170, 210, 255));
        for (int i = 0; i < 5; ++i)
            box(3 + i, 11 - i, 12 - i, 12 - i, RGB(0, 140, 60));
        box(10, 4, 13, 6, RGB(255, 220, 0));
        break;
    case 13:  // table: a grid of cells
        framed(1, 2, 15, 13, light);
        box(1, 5, 15, 6, ink), box(1, 9, 15, 10, ink), box(6, 2, 7, 13, ink), box(10, 2, 11, 13, ink);
        box(2, 3, 6, 5, RGB(0, 90, 200)), box(7, 3, 10, 5, RGB(0, 90, 200)), box(11, 3, 14, 5, RGB(0, 90, 200));
        break;
    case 14:  // a button without a use: a dim box
        framed(3, 3, 13, 12, shadow);
        break;
    case 15: rows(0); break;
    case 16: rows(1); break;
    case 17: rows(2); break;
    case 18:  // numbered list
        for (int i = 0; i < 3; ++i) {
            box(1, 2 + 4 * i, 3, 3 + 4 * i, blue), box(2, 2 + 4 * i, 3, 5 + 4 * i, blue);
            box(5, 3 + 4 * i, 15, 4 + 4 * i, ink);
        }
        break;
    case 19:  // bulleted list
        for (int i = 0; i < 3; ++i) {
            box(1, 2 + 4 * i, 4, 5 + 4 * i, blue);
            box(6, 3 + 4 * i, 15, 4 + 4 * i, ink);
        }
        break;
    case 20:  // horizontal rule between text
        box(2, 2, 14, 3, shadow), box(2, 12, 14, 13, shadow);
        box(1, 6, 15, 8, ink);
        break;
    case 21:  // design view: a page with a pencil
        page(1, 2);
        line(8, 13, 14, 7, RGB(200, 120, 0)), line(9, 13, 15, 7, RGB(200, 120, 0)), box(7, 13, 9, 14, ink);
        break;
    case 22:  // source view: angle brackets
        line(6, 3, 2, 7, blue), line(2, 7, 6, 11, blue), line(10, 3, 14, 7, blue), line(14, 7, 10, 11, blue);
        line(9, 2, 7, 12, ink);
        break;
    case 23:  // the file and edit menu: a page with a drop arrow
        page(1, 2);
        for (int i = 0; i < 3; ++i)
            box(11 + i, 6 + i, 16 - i, 7 + i, ink);
        break;
    case 24: arrow(true); break;
    case 25: arrow(false); break;
    case 26:  // open: a folder
        Folder(dc, r, RGB(240, 200, 60));
        break;
    case 27:  // save: a disk
        framed(1, 1, 15, 14, RGB(0, 60, 160));
        box(4, 2, 12, 7, light);
        box(5, 10, 11, 14, shadow);
        break;
    case 28:  // cut: scissors
        line(4, 1, 10, 9, ink), line(11, 1, 5, 9, ink);
        ring(1, 8, 7, 14, red), ring(9, 8, 15, 14, red);
        break;
    case 29:  // copy: two pages
        page(1, 1);
        page(6, 3);
        break;
    default:  // paste: a clipboard with a page
        framed(1, 2, 11, 14, RGB(200, 150, 80));
        box(4, 1, 8, 3, ink);
        page(6, 4);
        break;
    }
}

// The information-mine list: 0 an item and 1 a favourite as the generic
// images; the service's items filled while unread (2 today's, 4 older ones)
// and a grey outline once read (3, 5), so read and unread tell apart at a
// glance.
void InfoMineItem(HDC dc, const RECT& r, int index)
{
    if (index < 2) {
        Generic(dc, r, index);
        return;
    }
    const bool read = index % 2 == 1;
    const COLORREF fill = index < 4 ? RGB(220, 40, 40) : RGB(40, 90, 220);
    HBRUSH brush = read ? static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)) : ::CreateSolidBrush(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 1, read ? RGB(150, 150, 150) : RGB(0, 0, 0));
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    if (index < 4)
        ::Ellipse(dc, r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
    else
        ::Rectangle(dc, r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    if (!read)
        ::DeleteObject(brush);
    ::DeleteObject(pen);
}

struct Strip {
    UINT id;
    int cellWidth;
    int height;
    int count;
    COLORREF background;  // the mask colour the loading code names
    Painter paint;
};

bool WriteStrip(const fs::path& folder, const Strip& s)
{
    const int width = s.cellWidth * s.count;
    tidemark::testing::ScratchDC scratch(width, s.height, s.background);
    for (int i = 0; i < s.count; ++i) {
        const RECT cell{i * s.cellWidth, 0, (i + 1) * s.cellWidth, s.height};
        s.paint(scratch.dc(), cell, i);
    }
    const fs::path path = folder / "bitmaps" / (std::to_string(s.id) + ".bmp");
    return tidemark::gdi::WriteBmpFile(path.string().c_str(), scratch.bitmap(), 24);
}

// Icons and cursors: drawn on a key colour that becomes transparent.
bool WritePng(const fs::path& path, int size, const Painter& paint, int index)
{
    constexpr COLORREF key = RGB(255, 0, 255);
    tidemark::testing::ScratchDC scratch(size, size, key);
    paint(scratch.dc(), RECT{0, 0, size, size}, index);
    const auto pixels = scratch.Pixels();
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const COLORREF c = pixels.at(x, y);
            image.setPixel(x, y, c == key ? 0u : qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image.save(QString::fromStdString(path.string()), "PNG");
}

void AppIcon(HDC dc, const RECT& r, int)
{
    const int s = r.right - r.left;
    Shape(dc, RECT{0, 0, s, s}, 0, RGB(10, 36, 106));
    for (int i = 0; i < 4; ++i) {
        const int x = s / 5 + i * s / 6;
        const RECT wick{x + s / 16, s / 5 + (i % 2) * s / 8, x + s / 16 + 1, s * 4 / 5};
        const RECT body{x, s / 3 + (i % 3) * s / 10, x + s / 8, s / 3 + (i % 3) * s / 10 + s / 4};
        Solid(dc, wick, RGB(255, 255, 255));
        Solid(dc, body, i % 2 ? RGB(255, 60, 60) : RGB(60, 220, 60));
    }
}

void Cursor(HDC dc, const RECT& r, int index)
{
    // A cross for the drawing and sizing cursors, with a mark telling them apart.
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, 16, 2, nullptr);
    ::LineTo(dc, 16, 31);
    ::MoveToEx(dc, 2, 16, nullptr);
    ::LineTo(dc, 31, 16);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    const RECT mark{20, 20 + (index % 3) * 3, 26, 22 + (index % 3) * 3};
    Solid(dc, mark, kPalette[index % 8]);
    static_cast<void>(r);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources <resources folder>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    for (const char* kind : {"bitmaps", "icons", "cursors"})
        fs::create_directories(folder / kind);

    constexpr COLORREF teal = RGB(0, 128, 128), white = RGB(255, 255, 255), red = RGB(255, 0, 0),
                       magenta = RGB(255, 0, 255), silver = RGB(192, 192, 192);
    const std::vector<Strip> strips = {
        {28637, 16, 14, 1, teal, Help},                // caption help button
        {28601, 16, 16, 140, teal, ProgramStrip},      // the program-wide image list
        {28604, 16, 16, 2, white, CheckBox},           // unchecked, checked
        {28594, 14, 14, 1, silver, [](HDC d, const RECT& r, int) { Pin(d, r, 1); }},
        {28595, 14, 14, 1, silver, [](HDC d, const RECT& r, int) { Pin(d, r, 0); }},
        {140, 14, 14, 1, silver, Close},
        {154, 300, 116, 1, white, NoticeSkin},         // the pushed-notice pop-up (dialog 139)
        {158, 18, 15, 1, RGB(120, 170, 230), Close},   // its close button, on the pop-up's band
        {10105, 15, 16, 1, silver, MenuArrow},         // the ticker's menu button
        {16129, 9, 9, 20, magenta, Glyph9},            // glyphs; 18 and 19 the tool bars' overflow marks
        {10191, 9, 9, 12, magenta, Glyph9},
        {10043, 6, 6, 6, white, Arrow6},
        {7107, 16, 16, 4, white, Generic},             // alarm list states
        {7121, 16, 16, 2, white, TradeMark},            // back-test results: loss or sale, gain or buy
        {311, 16, 16, 3, red, CheckBox},               // tree state images
        {264, 16, 16, 8, red, Generic},                // tab icons
        {133, 16, 16, 8, teal, Generic},
        {134, 16, 16, 8, teal, Generic},
        {30998, 16, 16, 8, white, Generic},
        {10195, 16, 16, 2, silver, [](HDC d, const RECT& r, int i) { i ? Document(d, r, false) : Folder(d, r, RGB(240, 190, 40)); }},
        {28598, 24, 24, 16, silver, Generic},          // tool bar buttons
        {30859, 16, 15, 7, silver, ToolImage},         // the main tool bar (toolbars/30859.toolbar)
        {26151, 16, 15, 7, silver, ToolImage},         // the main frame's standard tool bar (toolbars/26151.toolbar)
        {10162, 16, 15, 22, silver, LineStudyImage},   // the line-study tool bar (toolbars/10162.toolbar)
        {10125, 16, 15, 4, silver, ToolImage},
        {125, 25, 15, 8, silver, ReplayImage},         // the history replay's tool bar (toolbars/125.toolbar)
        {10284, 16, 16, 1, silver, Generic},           // the history replay's go-to button         // the information-mine browser's tool bar (toolbars/10125.toolbar)
        {7111, 16, 15, 9, silver, Generic},            // the browser page's tool bar (toolbars/7111.toolbar)
        {30855, 16, 15, 4, silver, ToolImage},         // a split cell's strip over a chart (toolbars/30855.toolbar)
        {30856, 16, 15, 2, silver, ToolImage},         // a split cell's strip over a board (toolbars/30856.toolbar)
        {468, 16, 15, 31, silver, EditorImage},        // the HTML editor's formatting tool bar (toolbars/468.toolbar)
        {10291, 16, 16, 6, teal, InfoMineItem},             // the information-mine list: item, favourite, unread/read today, unread/read older
        {28618, 16, 16, 1, RGB(214, 211, 206), [](HDC d, const RECT& r, int) { Band(d, r, 1); }},
        {28619, 16, 16, 1, RGB(214, 211, 206), [](HDC d, const RECT& r, int) { Band(d, r, 0); }},
        {30999, 120, 20, 1, RGB(206, 211, 214), Picture},
        {112, 55, 53, 1, white, Picture},
        {139, 172, 146, 1, white, Picture},
        {10300, 117, 39, 1, RGB(0, 0, 0), ScrollSkin},  // scroll-bar skin, rows normal, hot, pressed
    };
    int failures = 0;
    for (const Strip& s : strips) {
        if (!WriteStrip(folder, s)) {
            std::fprintf(stderr, "cannot write bitmap %u\n", s.id);
            ++failures;
        }
    }
    const struct {
        UINT id;
        int size;
        Painter paint;
    } icons[] = {{10111, 32, AppIcon}, {28603, 16, [](HDC d, const RECT& r, int) { Arrow6(d, r, 4); }},
                 {10157, 16, Generic}, {10112, 16, Generic}, {10113, 16, Generic}};
    for (const auto& icon : icons)
        failures += !WritePng(folder / "icons" / (std::to_string(icon.id) + ".png"), icon.size, icon.paint,
                              static_cast<int>(icon.id % 8));
    for (UINT id : {106u, 135u, 28541u, 28542u, 28543u, 28547u, 28548u, 28549u, 28550u, 28552u, 28557u, 28558u,
                    28562u, 28563u}) {
        failures += !WritePng(folder / "cursors" / (std::to_string(id) + ".png"), 32, Cursor, static_cast<int>(id));
        std::ofstream(folder / "cursors" / (std::to_string(id) + ".hotspot")) << "16 16\n";
    }
    return failures == 0 ? 0 : 1;
}
