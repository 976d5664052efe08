#pragma once
// CTukStockYjbg (个股研究报告): the research reports of a list of stocks,
// fetched from the research server on a worker thread and laid out as a
// local page ("SearChHtml.html" of the settings folder), which then opens
// in the information view of the browser page. The window shows how far
// the fetch got; its button starts and stops it. The page frame opens one
// for a list of stocks (its notification 111).

#include <atomic>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

inline constexpr int IDD_RESEARCH_REPORTS = 10279;
inline constexpr int IDC_RESEARCH_STATUS = 10114;

// The stocks of a research search, as the page frame hands them over.
struct ResearchSearchRecord {
    std::vector<StockCode> stocks;
};

// The server settings of the search: section "SETURL" of the program
// profile, with the research server of the user's information login.
struct ResearchServerSettings {
    CString listAddress;  // the report list, [CODES] and [TOPCOUNT] filled in
    CString fileAddress;  // one report, [WJ] standing for its file id
    CString title;
    CString outputPath;
    CString dataPath;     // where the list is kept too; empty: nowhere
};

// The settings for the codes ("a,b"), the server's base address and the
// reports per stock (0: 20). Empty addresses when the base, the list or the
// file address is missing.
ResearchServerSettings ReadResearchServerSettings(const CString& codes, const CString& base, int topCount);

class CTukStockYjbg : public CPymBaseDialog {
public:
    explicit CTukStockYjbg(CWnd* parent);
    ~CTukStockYjbg() override;

    // Mode of the window; the page frame's searches are research searches (3).
    void SetSearchKind(int kind) { m_searchKind = kind; }
    // Takes the stocks (at most the user's limit) and presses 开始.
    void StartYjbgSearch(const ResearchSearchRecord& record);
    int RunState() const { return m_shared->state; }
    const CString& Codes() const { return m_codes; }
    // Stops a running fetch and closes the window (the list's tidying).
    void StopAndClose();
    // A newer window is made: this one no longer counts as running.
    void ForgetRunState() { m_shared->state = 0; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg LRESULT OnFetchEnded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // What the window and its worker share: the run state (0 idle,
    // 1 starting, 2 running, 3 stop asked, 4 finish and close) and the
    // window's handles, cleared when the window goes.
    struct Shared {
        std::atomic<int> state{0};
        std::atomic<HWND> window{nullptr};
        std::atomic<HWND> status{nullptr};
        HWND button = nullptr;
        CString outputPath;    // set by the worker before it reports its end
        bool written = false;  // this run wrote the page there
    };
    static void Work(const std::shared_ptr<Shared>& shared, const CString& codes);
    static CString Fetch(Shared& shared, CString codes);
    static void Say(Shared& shared, const char* text);

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    CString m_codes;
    int m_searchKind = 0;
};

// The newest window after tidying the program's list of them; with the
// flag a new one, shown first in the list.
CTukStockYjbg* CreateYjbgWindow(CWnd* parent, BOOL create);
// The page frame's notification 111 opens a window for its record.
// 个股研究报告 of the information menu: the active page's stock searched
// through the page frame's research notification (111).
inline constexpr UINT ID_RESEARCH_REPORTS = 28695;
void InstallResearchReportWindow();
