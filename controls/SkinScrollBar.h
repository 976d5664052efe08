#pragma once
// A scroll bar painted from a skin bitmap (arrows, channel and thumb cells
// in rows for normal, hot and pressed) that keeps its own scroll values and
// still speaks the ordinary scroll-bar protocol to its owner.

#include "platform/controls/ScrollBar.h"
#include "platform/window/MessageMap.h"

class CSkinScrollBar : public CScrollBar {
    DECLARE_DYNAMIC(CSkinScrollBar)
public:
    // Parts; their numbers are the scroll codes sent to the owner.
    enum Part { kNone = -1, kFirstArrow = 0, kSecondArrow = 1, kPageBefore = 2, kPageAfter = 3, kThumb = 5 };
    enum Row { kNormal = 0, kHot = 1, kPressed = 2 };
    static constexpr UINT_PTR kDelayTimer = 200;
    static constexpr UINT_PTR kRepeatTimer = 100;

    CSkinScrollBar() = default;

    // Stores the skin (not owned) and answers the rectangle the bar should take
    // in its parent: its thickness becomes one skin cell.
    CRect SetBitmap(HBITMAP skin);

    CRect GetPartRect(int part) const;
    int HitTest(int x, int y) const;
    bool IsVertical() const { return (GetStyle() & SBS_VERT) != 0; }
    int CellSize() const { return m_cell; }
    int TrackPos() const { return m_trackPos; }
    int PressedPart() const { return m_pressed; }
    int HoveredPart() const { return m_hovered; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

    void DrawArrow(int part, int row);
    void DrawThumb(HDC dc, int row);
    void DrawChannel(HDC dc, const CRect& area);
    void Notify(int code, int position = 0);

private:
    struct Geometry {
        int start;
        int offset;
        int thumb;
    };
    Geometry Measure() const;
    void Blit(HDC dc, const CRect& target, int column, int row, const CRect& inCell) const;
    int ColumnOf(int part) const;
    void RepeatStep();
    void DragTo(CPoint point);
    void HoverOver(CPoint point);

    HBITMAP m_skin = nullptr;
    int m_cell = 0;
    int m_skinRows = 0;
    int m_length = 0;
    int m_min = 0;
    int m_max = 0;
    int m_page = 0;
    int m_pos = 0;
    int m_trackPos = -1;
    bool m_dragging = false;
    CPoint m_dragStart;
    int m_dragStartPos = 0;
    int m_pressed = kNone;
    bool m_repeating = false;
    int m_hovered = kNone;
    bool m_outside = false;
    bool m_trackingLeave = false;
};

// Adds a target that gets the bar's private scroll messages passed on, and
// overridable scroll wrappers.
class CSkinScrollBarEx : public CSkinScrollBar {
public:
    static constexpr UINT kPassHScroll = 0xBD14;
    static constexpr UINT kPassVScroll = 0xBD15;

    void SetTargetWnd(HWND target) { m_target = target; }

    virtual void OnButtonDownHook(UINT flags, int x, int y);
    virtual int SetScrollPos(int position, BOOL redraw = TRUE);
    virtual void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
    virtual void ShowScrollBar(BOOL show = TRUE);
    virtual BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL);
    virtual BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnPassHScroll(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassVScroll(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    HWND m_target = nullptr;
};
