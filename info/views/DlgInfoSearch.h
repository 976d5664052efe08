#pragma once
// CDlgInfoSearch (资讯检索): searches the information lists downloaded to
// disk, by key words in the titles ("A + B": titles holding both) or by a
// date range, on a worker thread. The hits gather in "<name>.fav" of the
// information search folder, which then stands under "我的检索" of the
// information tree and opens in the information-mine browser.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/base/Array.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DateTimeCtrl.h"
#include "controls/PymBaseDialog.h"

class CQKChildFrame;

inline constexpr int IDD_INFO_SEARCH = 10127;
inline constexpr int IDC_SEARCH_BY_DATE = 10284;
inline constexpr int IDC_SEARCH_BY_WORDS = 10285;
inline constexpr int IDC_SEARCH_BY_PUBLISHER = 10286;
inline constexpr int IDC_SEARCH_FIRST_DATE = 10203;
inline constexpr int IDC_SEARCH_LAST_DATE = 10204;
inline constexpr int IDC_SEARCH_WORDS = 10151;
inline constexpr int IDC_SEARCH_PUBLISHER = 10290;
inline constexpr int IDC_SEARCH_STATUS = 10114;
// The frame's command 资讯检索(&F) and the browser's tool button 查找.
inline constexpr UINT ID_INFO_SEARCH = 28509;

// The search state the whole program shares: 0 idle, 1 the thread is
// starting, 2 searching, 3 stop asked, 4 stop asked and close at the end.
std::atomic<int>& InfoSearchState();

// The key words of a text: split at "+", each trimmed; empty parts dropped.
void SplitSearchWords(const CString& text, CStringArray& words);
// The result file's name: the words joined by "+", or the date range's
// "时间查找：从%i到%i".
CString SearchResultName(const CStringArray& words, int32_t first, int32_t last);

class CDlgInfoSearch : public CPymBaseDialog {
public:
    // With a slot the dialog is made at once and lives modeless, deleting
    // itself and clearing the slot when its window goes.
    CDlgInfoSearch(CWnd* parent, CDlgInfoSearch** slot);
    ~CDlgInfoSearch() override;

    // Starts a thread running the work; false when none could be started.
    // The program's is std::thread; a test may stand in a failing one.
    using ThreadStarter = std::function<bool(std::function<void()> work)>;
    static void SetThreadStarter(ThreadStarter starter);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnSearchEnded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyMode(int mode);
    void FillHistory();
    void Search();
    void ShowResult();
    void Close();
    bool ReadInput();

    int m_mode = IDC_SEARCH_BY_WORDS;
    CDateTimeCtrl m_firstPicker;
    CDateTimeCtrl m_lastPicker;
    CComboBox m_words;
    CComboBox m_publisher;
    CDlgInfoSearch** m_slot = nullptr;
    int32_t m_first = 0;
    int32_t m_last = 0;
    CStringArray m_keyWords;
    CWnd m_status;
    CString m_resultPath;
};

// 资讯检索 of a page frame: a new search dialog, modeless.
void OpenInfoSearch(CWnd* parent);
