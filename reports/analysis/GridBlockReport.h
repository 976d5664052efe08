#pragma once
// CGridBlockReport: the sector statistics report ("热门板块分析"): one row
// per block of the chosen category, shown through the block's pseudo-stock,
// with ten statistics of the block's members that the batch calculation's
// sector functions compute over a fresh quote snapshot. The refresh (block
// list, quotes, the saved run) is CSectorRefresh's; this grid starts it from
// the page's commands, shows what comes back, ranks and saves it.

#include <memory>
#include <vector>

#include "reports/analysis/GridReportAnalysisBase.h"

class CSectorRefresh;
struct CommEvent;

// Result column ids of the sector report: fixed, not assigned by the run.
enum : int {
    kSectorChange = 11364,
    kSectorWeightedChange,
    kSectorVolume,
    kSectorAmount,
    kSectorDeal,
    kSectorTurnover,
    kSectorEarnings,
    kSectorLeader,
    kSectorLaggard,
    kSectorCount,
};

class CGridBlockReport : public CGridReportAnalysisBase {
    DECLARE_DYNCREATE(CGridBlockReport)
public:
    static constexpr const char* kHotCategory = "热门板块";
    static constexpr const char* kAllSystemBlocks = "全部系统板块";

    CGridBlockReport();
    ~CGridBlockReport() override;

    // 30082/30106 below 0 (the page's commands) start the refresh; 0 and
    // above (the frame after the quotes came) give the calculation's
    // request; 4 keeps each block's row, 5 saves the run, 33 ends a refresh.
    LRESULT OnReportCommand(WPARAM code, LPARAM data) override;
    void BuildColumnDefs() override;
    CString GetRangeText() override;
    void RebuildGrid() override;
    void OnCategoryButton(UINT button) override;
    void ShowDateText() override {}
    void ClearResults(int clearRows, int which) override;
    // Ranks every block shown, those without results too (they rank as 0).
    int SortByColumn(int columnId) override;
    // 30145/30146 open the leading/lagging stock of the focus row; 30131
    // chooses the category; other commands are refused while a run is on.
    int OnSettingsCommand(UINT command) override;
    void SetValueKinds() override;
    int32_t GetCellMaskByCaption(const CString& caption) override;
    int GetColorItemByCaption(const CString& caption) override;
    BOOL ApplyColumnSet(const CString& name) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // Every answer event of the page, chunks too, before the host's road:
    // the sector quote request's answer and time-out are the refresh's.
    int OnCommDataAlt(const CommEvent* event);

    // The rows of the current category; 1 when the table was made, 0 when
    // the refresh was asked for first.
    int InitTable();
    const CString& GetCategory() const { return m_category; }
    // Shows another category from the statistics already computed.
    void SetCategory(const CString& name);
    // The block names a category lists, in its order.
    static std::vector<CString> CategoryBlockNames(const CString& category);
    CSectorRefresh* Refresh() { return m_refresh.get(); }

protected:
    void ResetColumns() override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnCommDataMessage(WPARAM, LPARAM event);
    DECLARE_MESSAGE_MAP()

private:
    // What the refresh is doing; a page command starts one only when idle.
    enum class Phase { Idle, Refreshing, Waiting, Calculating };

    void StartRefresh(int command);
    // The saved run's rows into the results (a block whose pseudo-stock is
    // gone is dropped).
    void LoadSavedResults();
    void KeepBlockRow(const CStockInfo* stock);
    void ClearResultStore();
    void OpenLeadingStock(int columnId);
    void ShowRefreshProgress(const char* text, double position);
    void CloseRefreshProgress();

    std::unique_ptr<CSectorRefresh> m_refresh;
    CString m_category = kHotCategory;
    Phase m_phase = Phase::Idle;
    bool m_showsProgress = false;
};
