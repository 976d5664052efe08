#pragma once
// The condition screening dialog ("综合选股"): a formula, a fundamental
// field or a saved combined condition picked in the formula tree, refined
// in the condition editor, run over the chosen ranges by the host; the
// dialog counts the hits the host reports, writes the result blocks and
// hands the block "条件选股" to the host. Variant 1 ranks by an indicator
// line instead of selecting. On the automatic template the saved combined
// conditions run one after the other, cycle after cycle, while "自动执行"
// stays ticked; each run's hits go to the block named after its list.

#include <vector>

#include "formgate/manager/FormulaTabCtrl.h"
#include "formgate/tools/ConditionEditor.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/UnionFile.h"
#include "platform/controls/ProgressCtrl.h"
#include "controls/PymBaseDialog.h"

class CExpression;
struct CommEvent;
struct FormulaTreeItem;

class CDlgConditionSelStock : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 175;
    static constexpr UINT IDD_AUTOMATIC = 7126;
    enum : int {
        IDC_TABS = 1080,
        IDC_HEADLINE = 1023,
        IDC_DESCRIPTION = 7030,
        IDC_DESCRIPTION_FRAME = 7028,
        IDC_PROGRESS = 1000,
        IDC_STATUS = 7117,
        IDC_EDIT_FORMULA = 7025,
        IDC_EDIT_PARAMS = 7024,
        IDC_USAGE = 1393,
        IDC_NEW_UNION = 1396,
        IDC_EDIT_UNION = 1395,
        IDC_FIND = 7003,
        IDC_SETTINGS = 1156,
        IDC_INTO_BLOCK = 1811,
        IDC_UPDATE_QUOTES = 1813,
        IDC_AUTO_RUN = 3,
    };
    static constexpr const char* kResultBlock = "条件选股";

    // variant 0 selects, 1 ranks; the owner window (0: the library's host)
    // receives the requests.
    CDlgConditionSelStock(CWnd* parent, ExpressRequest* request, uint8_t variant, HWND owner,
                          UINT templateId = IDD);
    ~CDlgConditionSelStock() override;

    BOOL OnInitDialog() override;

    // What a test or the host may look at.
    const ScreeningRequest& Request() const { return m_request; }
    const ConditionItem& Condition() const { return m_condition; }
    bool Running() const { return m_running; }
    // The first run in a process shows the settings first; a test starts anew.
    static void ForgetFirstRun();

protected:
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    afx_msg void OnOperatorChange();
    afx_msg void OnSettings();
    afx_msg void OnIntoBlock();
    afx_msg void OnUpdateQuotes();
    afx_msg void OnEditFormula();
    afx_msg void OnEditParams();
    afx_msg void OnUsage();
    afx_msg void OnFind();
    afx_msg void OnNewUnion();
    afx_msg void OnEditUnion();
    afx_msg void OnAutoRun();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void FillTree();
    void SelectFirstLeaf();
    void SelectNamedFormula(const CString& name);
    LRESULT OnFormulaOpen(WPARAM kind, LPARAM data);
    void SetupFormula(CExpression* formula);
    void SetupGroup(const FormulaTreeItem* record);
    void SetupUnionList(ConditionUnionList* list);
    void SetHeadline(const char* text);
    void EnableFormulaActions(bool enable);

    // "执行选股&Z": the question of a running run, or a new run.
    void Run();
    bool StartRun();
    void SetRunning(bool running);
    void OnHit(const ScreeningProgress* progress);
    // "PYM Comm Data" while quotes are updated: the bar follows the answers.
    void OnQuoteAnswer(const CommEvent* event);
    void OnDone();
    // The result blocks; true when one was written.
    bool WriteResults();
    bool SelectedIsUnion(ConditionUnionList** list) const;
    bool Automatic() const { return m_template == IDD_AUTOMATIC; }
    // Automatic screening: the next list of the cycle, one list's run and
    // the end of a run.
    void OnNextAutoRun();
    void StartAutoRun(size_t index);
    void OnAutoRunDone();
    CExpression* SelectedFormula() const;
    void SaveUnions();
    HTREEITEM SelectedUnionItem() const;

    CFormulaTabCtrl m_tabs;
    CConditionEditor m_editor;
    CProgressCtrl m_progress;
    StockRangeList m_ranges;
    CString m_target;
    ConditionItem m_condition;
    ConditionUnionList m_runUnions;
    ScreeningRequest m_request;
    std::vector<CStockInfo*> m_results;
    CString m_requestText;
    UnionLists m_unionLists;
    std::vector<ConditionUnionList*> m_autoRuns;
    uint8_t m_variant;
    HWND m_owner;
    UINT m_template;
    int m_autoIndex = -1;
    bool m_autoStopped = true;
    ScreeningProfile m_profile;
    uint16_t m_hits = 0;
    bool m_running = false;
    bool m_stopped = false;
    unsigned m_ends = 0;  // runs ended, counted by code 5
};
