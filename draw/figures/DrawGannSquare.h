#pragma once
// The Gann square: a grid of N x N numbered cells, a price for every number
// from the start price in steps of the conversion factor, numbered in a
// counter-clockwise spiral from the centre or column by column.

#include <array>
#include <vector>

#include "draw/figures/DrawGannBase.h"

// One numbered cell: its price text, degrees, change in percent and place.
struct GannCell {
    int number = 0;
    char text[24] = {};
    float degrees = 0.0f;
    float percent = 0.0f;
    RECT rect{};
};

constexpr int GANN_MAX_CELLS = 25;

class CDrawGannSquare : public CDrawGannBase {
    DECLARE_DYNCREATE(CDrawGannSquare)
public:
    CDrawGannSquare();

    int GetContextMenuId(UINT, int, int) override { return 26091; }
    int GetTipText(void* tip, int, int* point) override;
    void Draw(CDC* dc, const RECT* area) override;
    BOOL SelectAt(int flag, int x, int y) override;
    CString GetTitle() const override;
    BOOL Layout() override;
    // "参数设置..." and a double click on the title: the parameter dialog;
    // TRUE when a parameter changed.
    int EditParams() override;

    // N cells a side (at most 25); direction 1 lets the prices fall;
    // arrangement 1 numbers column by column, 0 in a spiral.
    void SetShape(int n, uint8_t direction, uint8_t arrangement);
    // The number of cell (x, y), x left to right and y top to bottom; 0 none.
    int NumberAt(int x, int y) const { return m_grid[static_cast<size_t>(x)][static_cast<size_t>(y)]; }
    // The cell under a point (the gaps belong to the next cell); nullptr none.
    const GannCell* CellAt(POINT p) const;
    const std::vector<GannCell>& Cells() const { return m_cells; }
    int SelectedNumber() const { return m_nSelected; }
    // Cell rectangles, without the scroll offset; FALSE outside the grid.
    BOOL CellRect(int x, int y, RECT* out) const;
    // Whether prices fit their cells at the last paint (else numbers show).
    static bool PricesFit() { return s_bPricesFit; }
    static void SetShowNumbers(bool show) { s_bShowNumbers = show; }

private:
    void BuildNumbers();
    bool NextCell(int& x, int& y) const;
    bool HitCell(int x, int y, int* column, int* row) const;
    void DrawCells(CDC* dc);

    int m_nColumns = 9;
    uint8_t m_byDirection = 0;
    uint8_t m_byArrangement = 0;
    std::array<std::array<int, GANN_MAX_CELLS>, GANN_MAX_CELLS> m_grid{};
    std::vector<GannCell> m_cells;
    int m_nSelected = -1;
    static bool s_bShowNumbers;
    static bool s_bPricesFit;
};
