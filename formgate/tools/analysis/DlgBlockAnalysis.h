#pragma once
// CDlgBlockAnalysis ("板块分析 "): one tab per block class of the program, one
// row per block, and the user's analysis columns, each a technical-indicator
// formula whose per-stock values the program computes and this window
// aggregates per block. A modeless window, one for the library.

#include <memory>
#include <vector>

#include "formgate/manager/ReportListCtrl.h"
#include "platform/controls/Button.h"
#include "formgate/tools/analysis/BlockColumns.h"
#include "platform/base/Array.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymTabCtrl.h"

struct BlockAnalysisClass;

class CDlgBlockAnalysis : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7008;
    enum : int {
        IDC_START = 7036,
        IDC_ADD = 7037,
        IDC_TABS = 1080,
        IDC_LIST = 1104,
        IDC_SAVE = 7055,
        IDC_HINT = 7056,
        IDC_CLOSE = 7057,
        ID_ADD_COLUMN = 32784,
        ID_EDIT_COLUMN = 32785,
        ID_DELETE_COLUMN = 32786,
    };

    // The window, made on first call; null when it cannot be made.
    static CDlgBlockAnalysis* Open(CWnd* parent);
    static CDlgBlockAnalysis* Instance();

    const std::vector<BlockColumnDef>& Columns() const { return m_columns; }
    // Adds, changes or removes a user column as the column menu does.
    void AddColumn(const BlockColumnDef& column);
    void ReplaceColumn(int index, const BlockColumnDef& column);
    void RemoveColumn(int index);
    const std::vector<BlockRow>* Rows(int tab) const;
    int Computed(int tab) const;
    CReportListCtrl& List() { return m_list; }

protected:
    CDlgBlockAnalysis(CWnd* parent);
    ~CDlgBlockAnalysis() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnCancel() override;

private:
    struct TabState {
        std::vector<BlockRow> rows;
        int computed = 2;
        bool requested = false;
        BlockSortIndex index;
    };

    LRESULT SendHost(WPARAM code, LPARAM data) const;
    BlockAnalysisClass* ClassOf(int tab) const;
    int CurrentTab() const;
    void TakeClasses(CPtrArray* classes);
    void RebuildRows(int tab);
    void Aggregate(int tab);
    void RebuildHeader();
    void FillTable(int tab);
    void ColumnsChanged();
    void HandFormulasToHost();
    void EnableControls(BOOL enable);
    void Start();
    void EditColumn(bool adding);
    void DeleteColumn();
    void Save();
    void Sort(int column);
    void DoubleClick();
    void Layout();
    void Destroyed();

    CButton m_start;
    CButton m_add;
    CPymTabCtrl m_tabs;
    CReportListCtrl m_list;
    std::vector<BlockColumnDef> m_columns = FixedBlockColumns();
    CPtrArray* m_classes = nullptr;
    std::vector<TabState> m_tabStates;
    int m_headerColumn = 0;
    CString m_columnFile;
    CStringArray m_formulaNames;
    bool m_saved = false;
};
