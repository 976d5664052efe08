#pragma once
// The stage sort ("阶段排序"): a date range, what to rank the stocks by and
// the stock ranges to rank. OK hands the request to the active page frame
// ("Compile Data" 70), which opens the interval report with it. The ranges
// live in a program-wide list that the range picker fills through "Compile
// Data" 1 and reads through 3; it is emptied when the dialog ends.

#include <cstdint>
#include <functional>

#include "formula/engine/SharedRecords.h"
#include "platform/base/Time.h"
#include "platform/base/Array.h"
#include "controls/PymBaseDialog.h"

class CExpression;

// What the dialog hands the page frame, field for field the interval
// report's settings record.
struct StageSortRequest {
    int32_t endDate = 0;  // YYYYMMDD
    int32_t days = 0;     // from the start date to the end date
    int32_t command = 0;  // the sort kind's report command
    int32_t exactRights = 0;
    CPtrArray* ranges = nullptr;  // StockRangeItem*
    const CExpression* formula = nullptr;
};

class CDlgStageSort : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 398;
    static constexpr int kStartPicker = 1781;
    static constexpr int kEndPicker = 1782;
    static constexpr int kRangeLabel = 1364;
    static constexpr int kFormulaLabel = 10299;
    static constexpr int kFirstKind = 1336;
    static constexpr int kUserKind = 5;
    static constexpr int kExactRights = 10300;
    static constexpr int kRangeButton = 1654;

    explicit CDlgStageSort(CWnd* parent = nullptr);
    ~CDlgStageSort() override;

    // The report command of a sort kind (涨跌幅度 30123 ... 用户自定义 30127).
    static int32_t CommandOfKind(int kind);
    // The label of a range list: the names joined by ",", or the prompt.
    static CString RangeLabel(const CPtrArray* items);
    // The program-wide range list (made on first use).
    static CPtrArray& RangeList();

    // Shows the ranges; with copy, a copy of each is added to the range list.
    void SetStockRange(const CPtrArray* items, BOOL copy);

    // The formula library's condition picker for 用户自定义: the chosen
    // formula, or NULL. Installed by the program; without it the kind
    // cannot be chosen.
    static void SetFormulaPicker(std::function<const CExpression*(CWnd* owner, ExpressRequest& request)> picker);

    int m_nSortKind = 0;
    int m_nPrevSortKind = 0;
    ExpressRequest m_request{0x801};
    CTime m_timeStart;
    CTime m_timeEnd;
    const CExpression* m_pFormula = nullptr;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSortKind(UINT id);
    afx_msg void OnChooseRange();
    afx_msg LRESULT OnCompileData(WPARAM code, LPARAM data);
    DECLARE_MESSAGE_MAP()

private:
    void AddPageRanges();
    void ShowKind();
    static void ClearRangeList();
};
