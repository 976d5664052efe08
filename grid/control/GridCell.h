#pragma once
// The grid's cell, row and page records.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Cell state bits.
enum : UINT {
    GCS_SELECTED = 0x2,
    GCS_FRAMED = 0x4,
    GCS_READONLY = 0x8,
    GCS_ROW_HIGHLIGHT = 0x20,
    GCS_MARKED = 0x40,
};

struct GridCell {
    virtual ~GridCell() = default;
    UINT state = 0;
    CString text;
    CString tipText;
    LPARAM data = 0;
};

// One cell per column; deleting a row deletes its cells.
using GridRow = std::vector<std::unique_ptr<GridCell>>;

// First and last record index of a page, counted like grid rows.
struct PageRecord {
    int16_t first = 0;
    int16_t last = 0;
};

// A cell address; (-1, -1) is no cell.
struct GridCellID {
    int row = -1;
    int col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const GridCellID&) const = default;
};

// Visible or selected range of cells, both ends included.
struct GridCellRange {
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
    bool Contains(int row, int col) const
    {
        return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
};
