#pragma once
// CDlgFormulaFind: "公式查找", the modeless search of the shared formula
// table for a keyword in the names, full names, descriptions, notes or
// source texts. The search runs on a worker over a copy of the table's
// texts, so the dialog answers and can be stopped meanwhile; a hit is sent
// to a target window with "Compile Drag Data" 0x1002. Each opening makes a
// new dialog, which deletes itself when closed.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formgate/manager/FormulaFind.h"
#include "platform/controls/AnimateCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

class CDlgFormulaFind : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7073;
    static constexpr int IDC_ANIMATION = 7061;
    static constexpr int IDC_KEYWORD = 7057;
    static constexpr int IDC_RESULTS = 7062;
    static constexpr int IDC_COUNT = 7065;
    static constexpr int IDC_SEARCH = 7055;
    static constexpr int IDC_STOP = 7059;
    static constexpr int IDC_IN_FULL_NAME = 1453;    // "公式描述"
    static constexpr int IDC_IN_NOTES = 1455;        // "参数精灵"
    static constexpr int IDC_IN_NAME = 7066;         // "公式名称"
    static constexpr int IDC_IN_SOURCE = 1456;       // "公式内容"
    static constexpr int IDC_IN_DESCRIPTION = 1454;  // "公式注释"
    static constexpr int IDC_IN_ALL = 1457;          // "以上全部"
    // The drag code of a formula sent to the target.
    static constexpr WPARAM kDragFormula = 0x1002;

    // Creates and shows the window at once; typeFilter is a bit set of the
    // formula types listed (0xFFFF: all); the target receives activated
    // hits (the host window when null).
    CDlgFormulaFind(uint16_t typeFilter, CWnd* target, CWnd* parent = nullptr);
    ~CDlgFormulaFind() override;

    // The check boxes as search fields (SEARCH_IN_*); 0 when none is ticked.
    uint16_t GetScope() const;
    // "搜索": checks the keyword and the scope, then starts the worker.
    void StartSearch();
    // "停止": the worker ends after the entry it is on.
    void StopSearch() { m_running = 0; }
    bool IsSearching() const { return m_worker.joinable() && !m_state->finished; }
    // Sends the row's formula to the target and moves beside it.
    void ActivateRow(int row);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { StartSearch(); }
    void OnCancel() override { DestroyWindow(); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnWorkerNews(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // What the worker leaves for the dialog, guarded by its lock.
    struct WorkerState {
        std::mutex lock;
        std::vector<FormulaFindHit> hits;
        CString current;
        std::atomic<bool> newsPosted{false};
        std::atomic<bool> finished{true};
        int found = 0;
    };

    void JoinWorker();
    void ShowSearching(bool searching);
    void TakeWorkerNews();
    void AddRow(const FormulaFindHit& hit);
    CExpression* LiveFormula(int row) const;

    uint16_t m_typeFilter;
    CWnd* m_target;
    CDlgFormulaFind* m_self = this;
    CAnimateCtrl m_animation;
    CListCtrl m_results;
    std::atomic<int> m_running{0};
    std::shared_ptr<WorkerState> m_state = std::make_shared<WorkerState>();
    std::thread m_worker;
    // The rows' table keys, to find a hit's formula again when activated.
    std::vector<CString> m_rowKeys;
};
