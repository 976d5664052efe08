#pragma once
// PYMDragWnd: the floating copy of a dragged cell that follows the mouse
// while a column header is dragged to another place. One per drag; it
// deletes itself after its window is destroyed and frees the cursor.

#include "platform/window/Wnd.h"

class CQKGridCtrl;

class PYMDragWnd : public CWnd {
public:
    PYMDragWnd();

    // A hidden topmost popup at the cell's screen rectangle. A header drag
    // (freeDrag 0) keeps the cursor in a band as wide as the grid and as
    // high as the limit rectangle.
    BOOL CreateDragWindow(const CRect& cellOnScreen, const CRect& limit, CQKGridCtrl* grid, int row, int column,
                          LPARAM freeDrag, LPARAM extra);
    // The dragged cell drawn as a drag image.
    void DrawContent(CDC* dc);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    CQKGridCtrl* m_grid = nullptr;
    int m_row = -1;
    int m_column = -1;
    LPARAM m_freeDrag = 0;
    LPARAM m_extra = 0;
};
