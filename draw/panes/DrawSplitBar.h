#pragma once
// The thin bars between the figures of a pane. A bar knows its neighbours on
// each side by object id (looked up among its parent's children each time),
// pushes their facing edges after itself whenever it moves, and can be
// dragged with the left button along its one axis.

#include <cstdint>
#include <vector>

#include "draw/base/QKBase.h"

class CDrawSplitBar : public CQKDrawObj {
public:
    // Vertical bars have neighbours left and right and move along x;
    // horizontal bars have them above and below and move along y.
    enum class Axis : uint8_t { Vertical, Horizontal };

    CDrawSplitBar(Axis axis, RECT rc, CQKView* view, CQKBase* parent);

    // Bars are rebuilt with their pane's figures and never stored.
    void Serialize(CArchive&) override {}
    void FreeData() override;
    void ResetLinks() override;
    void RecalcLayout() override;
    BOOL GetDragClipRect(RECT* out, int x, int y) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y, void* extra) override;
    int HitTest(UINT flag, int x, int y) override;
    void DrawBackground(CDC* dc) override;

    void AddFirst(UINT id) { m_first.push_back(id); }
    void AddSecond(UINT id) { m_second.push_back(id); }
    BOOL HasLinks() const { return !m_first.empty() || !m_second.empty(); }
    BOOL IsLinked(UINT id, BOOL first) const;
    // The first id of a side, -1 when that side is empty.
    int GetFirstLink(BOOL first) const;

    // The clip rectangle in the view's own coordinates, before it is turned
    // into screen coordinates for the cursor; empty when no room is left.
    RECT LogicalDragClip() const;
    Axis GetAxis() const { return m_axis; }

protected:
    // The bar moved by delta along its axis: move it and its neighbours.
    void ApplyShift(int delta);

private:
    template <typename F>
    void ForEachNeighbour(const std::vector<UINT>& ids, F&& f) const;
    // The private drag loop; the last offset along the axis.
    int TrackLine(int x, int y, const RECT& screenClip);

    Axis m_axis;
    std::vector<UINT> m_first;   // left or above
    std::vector<UINT> m_second;  // right or below
};

class CDrawVSplitBar : public CDrawSplitBar {
public:
    CDrawVSplitBar(RECT rc, CQKView* view, CQKBase* parent) : CDrawSplitBar(Axis::Vertical, rc, view, parent) {}
    BOOL AddLink(void* id) override;
    BOOL AddLink2(void* id) override;
};

class CDrawHSplitBar : public CDrawSplitBar {
public:
    CDrawHSplitBar(RECT rc, CQKView* view, CQKBase* parent) : CDrawSplitBar(Axis::Horizontal, rc, view, parent) {}
    BOOL AddLink3(void* id) override;
    BOOL AddLink4(void* id) override;
    // A linked horizontal bar takes part in mouse routing and layout passes.
    UINT GetStatus(UINT) const override { return HasLinks(); }
};
