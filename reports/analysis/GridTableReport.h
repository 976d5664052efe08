#pragma once
// CGridTableReport: the quotation analysis report ("[报价分析报表]"), the
// quote board of one market or list that the report hosts make by class:
// the report table with a title by market, its own grid-line option and a
// ranking that the keyboard cycles: '/' the next ranking column, '*' (or
// Shift+8) the previous one. A ranking board (kind 0x110) opens ranked by
// 涨幅%, highest first; a header 序 in the first column shows the sequence
// picture of the program's image list.

#include <vector>

#include "reports/calc/BatchCalcTable.h"

class CGridTableReport : public CBatchCalcTable {
    DECLARE_DYNCREATE(CGridTableReport)
public:
    CGridTableReport() = default;

    // "上海Ａ股报价表" and its siblings by the request's market; the table's
    // own title for other markets.
    CString GetTitle() override;
    int GetGridLineOptionID() override { return 26188; }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // Another request: a ranking board's default ranking is due with its columns.
    void SetRequestParam(const ReportRequestParam& request) override;
    // The set's columns, then the ranking's column in front again: the
    // default ranking of a new ranking board, else the ranking shown.
    BOOL ApplyColumnSet(const CString& name) override;
    bool DrawCellText(CDC* dc, int row, int column, const CRect& rect, const CString& text,
                      ReportColumn* descriptor) override;

    // The ranking column a ranking key moves to from the current one (next
    // or previous, cyclically): a ranking board (kind 0x110) whose column
    // is one of its six cycles among them; otherwise among the columns of
    // the ranking menu's entries. -1 when there is nowhere to go.
    static int NextRankingColumn(int32_t kind, int current, bool forward, const std::vector<int>& menuColumns);
    // The columns of the ranking menu's entries, in their order.
    static std::vector<int> RankingMenuColumns();

private:
    bool m_defaultRankingDue = false;
};
