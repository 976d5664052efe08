#pragma once
// Another stock drawn over the minute price figure: its prices on a scale of
// its own around its own previous close, so that with the pane's shared
// percent range both lines read the same change. The overlay whose legend
// was clicked last is selected program-wide (drawn bold, removed first).

#include "draw/figures/TStockTrend.h"

class CColorItem;

class CDrawTStockTrendOverlay : public CDrawTStockTrend {
public:
    CDrawTStockTrendOverlay(const RECT* rect, int slots, int rows);

    // Overlays take no clicks: the price figure under them does.
    BOOL OnLButtonDown(UINT, int, int, void*) override { return FALSE; }
    void Draw(CDC* dc, const RECT* area) override;

    // The public colour item of the line (kept by the public data).
    void SetLineColor(const CColorItem* color) { m_pLineColor = color; }
    void SetOverlayIndex(int index) { m_nOverlayIndex = index; }
    int OverlayIndex() const { return m_nOverlayIndex; }
    void SetCodeText(const CString& code) { m_strCode = code; }
    const CString& CodeText() const { return m_strCode; }
    // A multi-day pane in its own-scale mode gives every overlay the
    // shared range as its step.
    void SetMultiDay(bool multiDay) { m_bMultiDay = multiDay; }

    // The legend spans from the low 16 bits of packed (left) over the high
    // 16 bits (width), 20 pixels down from the title row's top. A point in
    // it selects this overlay. TRUE when hit.
    BOOL HitOverlayLegend(uint32_t packed, int x, int y);
    BOOL IsMarkedForRemoval() const { return m_nOverlayIndex == SelectedOverlay(); }
    static void MarkForRemoval(int index);
    // The overlay whose legend was clicked last; -1 none.
    static int SelectedOverlay();

private:
    const CColorItem* m_pLineColor = nullptr;
    int m_nOverlayIndex = 0;
    CString m_strCode;
    bool m_bMultiDay = false;
};
