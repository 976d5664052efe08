/*
 * Implements rectangle arithmetic twice over. Free functions work on RECT pointers and check them
 * for null, and the CRect methods mostly forward to them with this rectangle as the target.
 * Coordinates are plain integers with no clamping, so an operation may leave right below left;
 * such a rectangle counts as empty until NormalizeRect swaps its edges. The set operations build
 * their result from emptiness tests and edge comparisons, and SubtractRect relies on IntersectRect
 * to find the part that is really cut.
 */
#include "platform/base/Geometry.h"

#include <algorithm>

// Each half is sign-extended, so coordinates left of or above the origin survive: 0x0014FFFE gives
// x = -2 and y = 20.
CPoint::CPoint(LPARAM packed) noexcept : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}

// ---------------------------------------------------------------------------
// Win32 functions: each CRect operation below delegates to these.

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL PtInRect(const RECT* rect, POINT pt)
{
    // Left and top are inside, right and bottom are not, so {0,0,10,10} holds (0,0) but not
    // (10,5). Rectangles sharing an edge therefore never both claim a point.
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // Both sides move, so the width grows by twice dx. Negative amounts shrink without a stop:
    // {0,0,10,10} by -6 becomes {6,6,4,4}, which counts as empty.
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // The result is built in a local before dst is written, so dst may be a or b. Rectangles that
    // only touch do not intersect: {0,0,10,10} and {10,0,20,10} give left = right = 10, which is
    // empty.
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // An empty operand adds nothing; two empty operands give the empty rectangle.
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    // Without this case an all-zero operand would stretch the result to the origin: {0,0,0,0} with
    // {5,5,10,10} must give {5,5,10,10}, not {0,0,10,10}.
    if (IsRectEmpty(a)) {
        *dst = *b;
        return TRUE;
    }
    if (IsRectEmpty(b)) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// What remains of 'from' when 'cut' is taken away, when that remainder is a
// rectangle: 'cut' must span 'from' fully in one direction. Otherwise 'from'
// itself. FALSE (and an empty result) when nothing remains.
BOOL SubtractRect(LPRECT dst, const RECT* from, const RECT* cut)
{
    if (!dst || !from || !cut)
        return FALSE;
    if (IsRectEmpty(from)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    RECT r = *from;
    RECT overlap;
    if (IntersectRect(&overlap, from, cut)) {
        // The overlap is compared, not 'cut' itself, so a cut reaching past the edges of 'from'
        // still counts as spanning it.
        const bool spansX = overlap.left == from->left && overlap.right == from->right;
        const bool spansY = overlap.top == from->top && overlap.bottom == from->bottom;
        if (spansX && spansY) {
            SetRectEmpty(dst);
            return FALSE;
        }
        if (spansX) {
            // From {0,0,10,10}, a cut of {-5,0,20,4} overlaps in {0,0,10,4} and leaves
            // {0,4,10,10}. A strip through the middle touches neither edge and would leave two
            // pieces, so r stays equal to 'from'.
            if (overlap.top == from->top)
                r.top = overlap.bottom;
            else if (overlap.bottom == from->bottom)
                r.bottom = overlap.top;
        } else if (spansY) {
            if (overlap.left == from->left)
                r.left = overlap.right;
            else if (overlap.right == from->right)
                r.right = overlap.left;
        }
    }
    *dst = r;
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    // Compares coordinates, not areas: two empty rectangles at different places are unequal, and
    // two null pointers give FALSE.
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

bool operator==(const RECT& a, const RECT& b) noexcept { return EqualRect(&a, &b); }

// ---------------------------------------------------------------------------
// CRect

CRect::CRect(LPCRECT rect) noexcept : RECT{0, 0, 0, 0}
{
    if (rect)
        *static_cast<RECT*>(this) = *rect;
}

// The leading :: is needed in these wrappers: inside the class the plain name finds the member,
// not the Win32 function.
BOOL CRect::IsRectEmpty() const noexcept { return ::IsRectEmpty(this); }
// Stricter than IsRectEmpty: {5,5,5,5} is empty but not null.
BOOL CRect::IsRectNull() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
BOOL CRect::PtInRect(POINT pt) const noexcept { return ::PtInRect(this, pt); }
BOOL CRect::EqualRect(LPCRECT rect) const noexcept { return ::EqualRect(this, rect); }

void CRect::SetRect(int l, int t, int r, int b) noexcept { ::SetRect(this, l, t, r, b); }
void CRect::SetRect(POINT topLeft, POINT bottomRight) noexcept
{
    ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}
void CRect::SetRectEmpty() noexcept { ::SetRectEmpty(this); }
void CRect::CopyRect(LPCRECT src) noexcept { ::CopyRect(this, src); }

void CRect::InflateRect(int dx, int dy) noexcept { ::InflateRect(this, dx, dy); }
void CRect::InflateRect(SIZE size) noexcept { ::InflateRect(this, size.cx, size.cy); }
void CRect::InflateRect(LPCRECT sides) noexcept
{
    if (sides)
        InflateRect(sides->left, sides->top, sides->right, sides->bottom);
}
void CRect::InflateRect(int l, int t, int r, int b) noexcept
{
    left -= l;
    top -= t;
    right += r;
    bottom += b;
}
void CRect::DeflateRect(int dx, int dy) noexcept { ::InflateRect(this, -dx, -dy); }
void CRect::DeflateRect(SIZE size) noexcept { ::InflateRect(this, -size.cx, -size.cy); }
void CRect::DeflateRect(LPCRECT sides) noexcept
{
    if (sides)
        DeflateRect(sides->left, sides->top, sides->right, sides->bottom);
}
void CRect::DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }

void CRect::OffsetRect(int dx, int dy) noexcept { ::OffsetRect(this, dx, dy); }
void CRect::OffsetRect(POINT pt) noexcept { ::OffsetRect(this, pt.x, pt.y); }
void CRect::OffsetRect(SIZE size) noexcept { ::OffsetRect(this, size.cx, size.cy); }
// Moving shifts both edges by the same distance, which keeps the size: {10,0,30,5} moved to x =
// 100 is offset by 90 and becomes {100,0,120,5}.
void CRect::MoveToX(int x) noexcept { OffsetRect(x - left, 0); }
void CRect::MoveToY(int y) noexcept { OffsetRect(0, y - top); }
void CRect::MoveToXY(int x, int y) noexcept { OffsetRect(x - left, y - top); }
void CRect::MoveToXY(POINT pt) noexcept { MoveToXY(pt.x, pt.y); }

void CRect::NormalizeRect() noexcept
{
    // Each axis is handled alone: {30,10,5,20} becomes {5,10,30,20}.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) noexcept
{
    // Work on copies: a or b may be this rectangle.
    const CRect ca(a), cb(b);
    return ::IntersectRect(this, &ca, &cb);
}

BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) noexcept
{
    // The copies also turn a null operand into an empty rectangle, so this rectangle is always
    // written; the Win32 function would leave it unchanged on null.
    const CRect ca(a), cb(b);
    return ::UnionRect(this, &ca, &cb);
}

BOOL CRect::SubtractRect(LPCRECT from, LPCRECT cut) noexcept
{
    const CRect ca(from), cb(cut);
    return ::SubtractRect(this, &ca, &cb);
}
