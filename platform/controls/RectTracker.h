#pragma once
// CRectTracker: the class library's rectangle tracker. It draws a
// rectangle with a border and resize handles, says which part of it is
// under a point, shows the cursor of that part, and follows the mouse in a
// modal loop while the user moves or resizes it (Track) or drags out a new
// one (TrackRubberBand). Escape or the right button cancels a track and
// leaves the rectangle as it was.
//
// A subclass changes the cursors of the parts through the shared cursor
// table (s_cursors, indexed by the hit codes, the last entry for moving),
// draws its own look by overriding Draw, and hears of every change during a
// track in OnChangedRect.

#include <utility>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"

class CDC;
class CWnd;

class CRectTracker {
public:
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker();
    CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
    virtual ~CRectTracker() = default;

    CRect m_rect;
    UINT m_nStyle = 0;
    int m_nHandleSize = 7;
    CSize m_sizeMin;  // the smallest size a track leaves (without inversion)

    // The border, hatching and handles, as the style says.
    virtual void Draw(CDC* pDC) const;
    // The rectangle with its border and outside handles.
    void GetTrueRect(LPRECT lpTrueRect) const;
    // Over the tracker in the client area: its part's cursor, TRUE.
    BOOL SetCursor(CWnd* pWnd, UINT nHitTest) const;
    // Moves or resizes the rectangle by the part under the point until the
    // left button is released; TRUE when the rectangle changed.
    BOOL Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = nullptr);
    // Drags a new rectangle out from the point; TRUE when one was made.
    BOOL TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert = TRUE);
    // The part under the point (a TrackerHit).
    int HitTest(CPoint point) const;
    // The part a handle of an inverted rectangle stands for.
    int NormalizeHit(int nHandle) const;

    // The rectangle shown while tracking (the default: an inverted drag frame).
    virtual void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd);
    // Keeps a rectangle being tracked within rules (the default: the minimum size).
    virtual void AdjustRect(int nHandle, LPRECT lpRect);
    virtual void OnChangedRect(const CRect& rectOld);
    // Which handles show (bit n for hit n); side handles need room.
    virtual UINT GetHandleMask() const;
    virtual int GetHandleSize(LPCRECT lpRect = nullptr) const;

protected:
    // Cursors of the parts, indexed by hit code, and the last for moving.
    // Shared by every tracker, as the class library keeps them.
    static HCURSOR s_cursors[10];

    void GetHandleRect(int nHandle, CRect* pHandleRect) const;
    int HitTestHandles(CPoint point) const;
    BOOL TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo);

    BOOL m_bAllowInvert = FALSE;
    CRect m_rectLast;
    CSize m_sizeLast;
    BOOL m_bErase = FALSE;
    BOOL m_bFinalErase = FALSE;

private:
    static void LoadCursors();
    // The resize handles the style and the mask show: hit code and rectangle.
    std::vector<std::pair<int, CRect>> ShownHandles() const;
};
