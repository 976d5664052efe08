#pragma once
// The small two-column grids of the right-side panels, report tables without
// rows of records: CGridRightBase keeps keys and double clicks with its
// panel; CGridFinance ("字段" / "数据", no header, no scroll bars) holds the
// finance panel's and the related-values panel's rows; CGridRightPlacing
// ("日期") one row per ex-rights event.

#include "grid/table/QKGridTable.h"

class CGridRightBase : public CQKGridTable {
    DECLARE_DYNAMIC(CGridRightBase)
public:
    // Columns, no fixed column, and every row after the header removed.
    void ResetRows(const std::vector<int>& columnIds);
    // Puts caption and value into the row (appended when it is missing).
    void SetRowTexts(int row, const CString& caption, const CString& value);
    // Keeps exactly rows data rows.
    void TrimRows(int rows);

    CString GetTitle() override { return CString(); }
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    // The keypad's + and - step the panel's tabs; other keys as in a table.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // Typed characters do not start the keyboard wizard here.
    void OnChar(UINT, UINT, UINT) override {}
};

class CGridFinance : public CGridRightBase {
    DECLARE_DYNCREATE(CGridFinance)
public:
    CString GetTitle() override { return "财务报表"; }
    bool IsHeaderHidden() override { return true; }
    bool HasVertScrollBar() override { return false; }
    bool HasHorzScrollBar() override { return false; }
};

class CGridRightPlacing : public CGridRightBase {
    DECLARE_DYNCREATE(CGridRightPlacing)
public:
    CString GetTitle() override { return "除权配股"; }
};

// Column ids of the grids.
inline constexpr int kFieldColumn = 11080;
inline constexpr int kValueColumn = 11081;
inline constexpr int kPlacingDateColumn = 11090;
