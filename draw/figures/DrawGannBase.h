#pragma once
// What the Gann tools share: start price and conversion factor, the zoom and
// scroll position of the picture, the 20-pixel title bar, the colours and
// scrolling by dragging with the left button.

#include <memory>

#include "draw/base/QKBase.h"
#include "draw/figures/FigureTypes.h"

class CFont;

class CDrawGannBase : public CQKDrawObj {
    DECLARE_DYNCREATE(CDrawGannBase)
public:
    CDrawGannBase();
    ~CDrawGannBase() override;

    // The whole tool rectangle, not the plot area.
    RECT* GetOldRect(RECT* out) const override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonDblClk(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonUp(UINT flags, int x, int y, void* extra) override;
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    // tip is a ChartTipText.
    int GetTipText(void* tip, int, int* point) override;
    void Draw(CDC* dc, const RECT* area) override;

    virtual BOOL SelectAt(int flag, int x, int y);
    virtual CString GetTitle() const;
    virtual POINT GetOrigin() const { return m_origin; }
    // TRUE when there is nothing to compute: laid out already or no plot.
    virtual BOOL Layout();
    virtual void DrawTitleBar(CDC* dc);

    void SetAreas(const RECT* area);
    // The plot area scaled by the zoom, its top-left corner kept.
    RECT GetGridRect() const;
    // One step larger or smaller, within 5..20.
    void ZoomCells(BOOL larger);
    BOOL MoveOrigin(const POINT* delta, BOOL reset, BOOL resetZoom);
    void FillBackground(CDC* dc);

    int Zoom() const { return m_nZoom; }
    const RECT& PlotArea() const { return m_plot; }
    void SetStartPrice(float price, int16_t decimals)
    {
        m_fStartPrice = price;
        m_nPriceDecimals = decimals;
        m_bLaidOut = FALSE;
    }
    void SetConversionFactor(float factor)
    {
        m_fFactor = factor;
        m_bLaidOut = FALSE;
    }
    void Invalidate() { m_bLaidOut = FALSE; }

protected:
    int m_nZoom = 10;
    POINT m_origin{};
    float m_fFactor = 0.1f;
    float m_fStartPrice = 0.0f;
    int16_t m_nPriceDecimals = 2;
    BOOL m_bLaidOut = FALSE;
    int m_nStartDate = 0;
    BOOL m_bDragging = FALSE;
    POINT m_last{};
    RECT m_titleRect{};
    RECT m_plot{};
    std::unique_ptr<CFont> m_font;
    COLORREF m_crText = 0;
    COLORREF m_crBackground = 0;
    COLORREF m_crLine = 0;
    COLORREF m_crAxisCell = 0;
    COLORREF m_crDiagonalCell = 0;
    COLORREF m_crCentreCell = 0;
    COLORREF m_crHighlight = 0xFF64C8;
};
