/*
 * Wraps the Win32 records in value types whose operators choose their meaning from the operand
 * type. Adding a point or size to a rectangle moves it, while adding a rectangle pointer pushes
 * its sides outwards. Operators that return a new value work on a copy, and the compound forms
 * change the object and return it. The types add no data to their base records, so they can be
 * passed where a POINT, SIZE or RECT is expected, and CRect can show its corners as CPoint
 * references.
 */
#pragma once
// CPoint, CSize and CRect: the class library's geometry value types over the
// POINT, SIZE and RECT records, plus the Win32 rectangle functions on RECT*.
// Rectangles are right/bottom exclusive: PtInRect of (right, y) is FALSE.

#include "platform/base/WinTypes.h"

// CPoint's operators return these two types by value, so they are only declared inside CPoint and
// defined inline once the types are complete.
class CSize;
class CRect;

// A POINT with arithmetic. It must stay free of data members and virtual functions, because CRect
// views pairs of its own fields as CPoint objects.
class CPoint : public POINT {
public:
    constexpr CPoint() noexcept : POINT{0, 0} {}
    constexpr CPoint(int x0, int y0) noexcept : POINT{x0, y0} {}
    constexpr CPoint(POINT pt) noexcept : POINT(pt) {}
    constexpr CPoint(SIZE size) noexcept : POINT{size.cx, size.cy} {}
    // Packed as LOWORD x, HIWORD y (signed 16-bit each), as mouse messages carry it.
    explicit CPoint(LPARAM packed) noexcept;

    void Offset(int dx, int dy) noexcept { x += dx; y += dy; }
    void Offset(POINT pt) noexcept { Offset(pt.x, pt.y); }
    void Offset(SIZE size) noexcept { Offset(size.cx, size.cy); }
    void SetPoint(int x0, int y0) noexcept { x = x0; y = y0; }

    // Being a friend defined in the class, this is found only when at least one operand is a
    // CPoint (or derived from it); two plain POINT values do not reach it.
    friend constexpr bool operator==(const POINT& a, const POINT& b) noexcept { return a.x == b.x && a.y == b.y; }
    CPoint& operator+=(SIZE size) noexcept { Offset(size); return *this; }
    CPoint& operator-=(SIZE size) noexcept { Offset(-size.cx, -size.cy); return *this; }
    CPoint& operator+=(POINT pt) noexcept { Offset(pt); return *this; }
    CPoint& operator-=(POINT pt) noexcept { Offset(-pt.x, -pt.y); return *this; }
    CPoint operator+(SIZE size) const noexcept { return CPoint(x + size.cx, y + size.cy); }
    // Taking a size from a point gives another point, whereas taking a point from a point gives a
    // CSize.
    CPoint operator-(SIZE size) const noexcept { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator+(POINT pt) const noexcept { return CPoint(x + pt.x, y + pt.y); }
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
    CSize operator-(POINT pt) const noexcept;  // the distance between two points
    CRect operator+(const RECT& rect) const noexcept;
    CRect operator-(const RECT& rect) const noexcept;
};

class CSize : public SIZE {
public:
    constexpr CSize() noexcept : SIZE{0, 0} {}
    constexpr CSize(int cx0, int cy0) noexcept : SIZE{cx0, cy0} {}
    constexpr CSize(SIZE size) noexcept : SIZE(size) {}
    // Not explicit, so a point can stand in where a CSize is wanted, with x becoming cx and y
    // becoming cy.
    constexpr CSize(POINT pt) noexcept : SIZE{pt.x, pt.y} {}

    void SetSize(int cx0, int cy0) noexcept { cx = cx0; cy = cy0; }
    friend constexpr bool operator==(const SIZE& a, const SIZE& b) noexcept { return a.cx == b.cx && a.cy == b.cy; }
    CSize& operator+=(SIZE size) noexcept { cx += size.cx; cy += size.cy; return *this; }
    CSize& operator-=(SIZE size) noexcept { cx -= size.cx; cy -= size.cy; return *this; }
    CSize operator+(SIZE size) const noexcept { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const noexcept { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const noexcept { return CSize(-cx, -cy); }
    // Adding a point to a size gives a point, matching CPoint plus SIZE, so the operands may come
    // in either order.
    CPoint operator+(POINT pt) const noexcept { return CPoint(cx + pt.x, cy + pt.y); }
    CPoint operator-(POINT pt) const noexcept { return CPoint(cx - pt.x, cy - pt.y); }
};

inline CSize CPoint::operator-(POINT pt) const noexcept { return CSize(x - pt.x, y - pt.y); }

class CRect : public RECT {
public:
    constexpr CRect() noexcept : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& rect) noexcept : RECT(rect) {}
    CRect(LPCRECT rect) noexcept;  // null gives the empty rectangle
    // The size is added to the corner to get the exclusive right and bottom: point (10,20) with
    // size (30,40) gives {10,20,40,60}.
    constexpr CRect(POINT topLeft, SIZE size) noexcept
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    // The corners are stored as given. Points taken in the wrong order, as from a drag up and to
    // the left, need NormalizeRect before the rectangle has a positive size.
    constexpr CRect(POINT topLeft, POINT bottomRight) noexcept
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Measures
    int Width() const noexcept { return right - left; }
    // Negative when bottom lies above top; nothing is clamped, and Size carries the sign on.
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    // Refers to left and top in place, so writing through the result changes the rectangle. This
    // depends on left and top lying next to each other in the same layout as x and y. The
    // reference must not outlive the rectangle.
    CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() noexcept { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const noexcept { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const noexcept { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division rounds towards zero: edges 0 and 5 give 2, and edges -5 and 0 give -2.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
    BOOL IsRectEmpty() const noexcept;  // no area: width or height <= 0
    BOOL IsRectNull() const noexcept;   // all four coordinates 0
    BOOL PtInRect(POINT pt) const noexcept;
    BOOL EqualRect(LPCRECT rect) const noexcept;

    // Lets a CRect be handed to the Win32 functions without taking its address. The pointer refers
    // to this object, so a callee can change it.
    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }

    // Assignment
    void SetRect(int l, int t, int r, int b) noexcept;
    void SetRect(POINT topLeft, POINT bottomRight) noexcept;
    void SetRectEmpty() noexcept;
    // A null source leaves the rectangle unchanged, unlike the constructor from a pointer, which
    // gives zeros.
    void CopyRect(LPCRECT src) noexcept;

    // Size and position
    void InflateRect(int dx, int dy) noexcept;
    // cx is applied to left and to right, cy to top and to bottom, so the width grows by twice cx.
    void InflateRect(SIZE size) noexcept;
    void InflateRect(LPCRECT sides) noexcept;  // each side moved out by the matching field
    void InflateRect(int l, int t, int r, int b) noexcept;
    void DeflateRect(int dx, int dy) noexcept;
    void DeflateRect(SIZE size) noexcept;
    void DeflateRect(LPCRECT sides) noexcept;
    void DeflateRect(int l, int t, int r, int b) noexcept;
    void OffsetRect(int dx, int dy) noexcept;
    void OffsetRect(POINT pt) noexcept;
    void OffsetRect(SIZE size) noexcept;
    // The Move functions set the left or top edge to an absolute position and keep width and
    // height; OffsetRect moves by a distance.
    void MoveToX(int x) noexcept;
    void MoveToY(int y) noexcept;
    void MoveToXY(int x, int y) noexcept;
    void MoveToXY(POINT pt) noexcept;
    void NormalizeRect() noexcept;  // left <= right and top <= bottom

    // Set operations; a FALSE result leaves this rectangle empty (all zero).
    BOOL IntersectRect(LPCRECT a, LPCRECT b) noexcept;
    BOOL UnionRect(LPCRECT a, LPCRECT b) noexcept;
    BOOL SubtractRect(LPCRECT from, LPCRECT cut) noexcept;

    // Operators
    friend bool operator==(const RECT& a, const RECT& b) noexcept;
    CRect& operator+=(POINT pt) noexcept { OffsetRect(pt); return *this; }
    CRect& operator+=(SIZE size) noexcept { OffsetRect(size); return *this; }
    // The fields are amounts per side, not a position: {10,10,20,20} with sides {1,2,3,4} becomes
    // {9,8,23,24}.
    CRect& operator+=(LPCRECT sides) noexcept { InflateRect(sides); return *this; }
    CRect& operator-=(POINT pt) noexcept { OffsetRect(-pt.x, -pt.y); return *this; }
    CRect& operator-=(SIZE size) noexcept { OffsetRect(-size.cx, -size.cy); return *this; }
    CRect& operator-=(LPCRECT sides) noexcept { DeflateRect(sides); return *this; }
    // This rectangle is both operand and target, which works because IntersectRect copies its
    // operands first. Without an overlap it ends as all zeros.
    CRect& operator&=(const RECT& rect) noexcept { IntersectRect(this, &rect); return *this; }
    CRect& operator|=(const RECT& rect) noexcept { UnionRect(this, &rect); return *this; }
    CRect operator+(POINT pt) const noexcept { CRect r(*this); r.OffsetRect(pt); return r; }
    CRect operator+(SIZE size) const noexcept { CRect r(*this); r.OffsetRect(size); return r; }
    CRect operator+(LPCRECT sides) const noexcept { CRect r(*this); r.InflateRect(sides); return r; }
    CRect operator-(POINT pt) const noexcept { CRect r(*this); r.OffsetRect(-pt.x, -pt.y); return r; }
    CRect operator-(SIZE size) const noexcept { CRect r(*this); r.OffsetRect(-size.cx, -size.cy); return r; }
    CRect operator-(LPCRECT sides) const noexcept { CRect r(*this); r.DeflateRect(sides); return r; }
    CRect operator&(const RECT& rect) const noexcept { CRect r; r.IntersectRect(this, &rect); return r; }
    // The result is the smallest rectangle around both, so it may cover area in neither:
    // {0,0,10,10} | {20,20,30,30} is {0,0,30,30}.
    CRect operator|(const RECT& rect) const noexcept { CRect r; r.UnionRect(this, &rect); return r; }
};

inline CRect CPoint::operator+(const RECT& rect) const noexcept { return CRect(rect) + *this; }
// Moves the rectangle back by the point; the point's coordinates are not the minuend. CPoint(3,4)
// - {10,10,20,20} gives {7,6,17,16}.
inline CRect CPoint::operator-(const RECT& rect) const noexcept { return CRect(rect) - *this; }

// Win32 rectangle functions. Null pointers give FALSE and change nothing.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);  // TRUE also for a null pointer
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
// For the three set functions dst may be the same record as an operand, since the operands are
// read before dst is written.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL SubtractRect(LPRECT dst, const RECT* from, const RECT* cut);
BOOL EqualRect(const RECT* a, const RECT* b);
