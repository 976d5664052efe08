#pragma once
// Lets the user drag the gap between two side-by-side or stacked child
// windows of a dialog; the dialog hears how far the gap moved (message 2025,
// wParam 1 for a horizontal move, 0 for a vertical one, lParam the signed
// distance) and moves its panes with AdjustPane.

#include "platform/window/Window.h"

inline constexpr UINT kGapMovedMessage = 2025;

class CSplitDragTracker {
public:
    CSplitDragTracker();
    virtual ~CSplitDragTracker();
    CSplitDragTracker(const CSplitDragTracker&) = delete;
    CSplitDragTracker& operator=(const CSplitDragTracker&) = delete;

    virtual void OnMouseMove(CPoint point);
    virtual void OnButtonUp(CPoint point);
    virtual void OnButtonDown(CPoint point);
    virtual void DrawBar(const CRect& rect);
    // The gap between the panes in the owner's client coordinates; FALSE
    // for stacked panes that touch or overlap.
    virtual BOOL GetGapRect(CRect& out);

    void SetFirstWindow(CWnd* wnd) { m_pFirst = wnd; }
    void SetSecondWindow(CWnd* wnd) { m_pSecond = wnd; }
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    // Bit 1: side by side (a vertical gap dragged horizontally).
    void SetOrientation(int orientation) { m_nOrientation = orientation; }
    bool IsDragging() const { return m_bDragging != 0; }

    // Moves an edge (0 left or top, 1 right or bottom) or the whole window
    // (2) of a pane by the distance along the drag axis.
    void AdjustPane(CWnd* wnd, int distance, int edge, BOOL sideBySide);

protected:
    bool SideBySide() const { return (m_nOrientation & 1) != 0; }
    int Clamp(int coordinate);

    CWnd* m_pFirst = nullptr;
    CWnd* m_pSecond = nullptr;
    int m_nOrientation = 2;
    CWnd* m_pOwner = nullptr;
    int m_bDragging = 0;
    CPoint m_ptStart{-1, -1};
    CPoint m_ptLast{-1, -1};
    int m_nGapWidth = 0;
    int m_nGapHeight = 0;
    HCURSOR m_hCursor = nullptr;
    CRect m_rectRepaint;
    CRect m_rectBar;
};
