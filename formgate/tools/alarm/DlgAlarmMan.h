#pragma once
// CDlgAlarmMan: the formula alarm monitor's window ("选股"). It lists the
// alarms and their hits, defines, changes, deletes, activates and starts
// alarms, and is the library's end of the monitoring protocol with the
// host: it numbers the watched stocks in "CodeList.css", makes the shared
// block the host writes their bars into, hands the host one run per alarm
// ("Compile Data" 25) and records the hits the host reports (code 0).
//
// Runs are never freed while the host may still read them: a rebuilt run
// list retires the old runs the host was given, which go once the host has
// started its alarm thread anew on a later list (an old thread has ended
// then), and each run holds its own copy of its alarm's condition and
// stocks. Hits resolve by the run the host names, current or retired, so a
// refresh never names the wrong alarm.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formgate/tools/alarm/AlarmFiles.h"
#include "formgate/tools/alarm/ListEx.h"
#include "platform/gdi/ImageList.h"
#include "controls/PymBaseDialog.h"

class CStockInfo;

// One alarm's run as the host reads it, with the request and the condition
// copy it points at.
struct AlarmRunRecord {
    AlarmWatchEntry entry;
    ScreeningRequest request;
    CPtrArray stocks;
    std::unique_ptr<ConditionItem> item;
    std::unique_ptr<ConditionUnionList> unions;
    AlarmCondition* alarm = nullptr;  // the alarm it was made for; null once that alarm is deleted
    bool handed = false;              // the host accepted a start while the run was current
};

// Codes of "Compile Data" the window answers.
enum : WPARAM {
    ALARM_NOTIFY_HIT = 0,
    ALARM_NOTIFY_ADD_STOCK = 1,
    ALARM_NOTIFY_NEW_WITH_STOCK = 2,
    ALARM_NOTIFY_SELECT = 3,
    ALARM_NOTIFY_NAME_EXISTS = 4,
    ALARM_NOTIFY_SHOW = 5,
    ALARM_NOTIFY_START = 6,
    ALARM_NOTIFY_ANALYSE = 7,
    ALARM_NOTIFY_ACTIVATE = 8,
    ALARM_NOTIFY_DEACTIVATE = 9,
    ALARM_NOTIFY_UPDATE_TITLE = 50,
};

class CDlgAlarmMan : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 289;
    enum : int {
        IDC_ALARMS = 1349,
        IDC_HITS = 1219,
        IDC_NEW = 1014,
        IDC_MODIFY = 1073,
        IDC_DELETE = 1016,
        IDC_HIDE = 1819,
        IDC_ANALYSE = 1747,
        IDC_SETTINGS = 1748,
        IDC_START = 1529,
        IDC_DELETE_HIT = 1017,
    };
    enum : UINT {
        ID_ACTIVATE_ALL = 7094,
        ID_DEACTIVATE_ALL = 7095,
        ID_ACTIVATE_CURRENT = 7096,
        ID_DEACTIVATE_CURRENT = 7097,
        ID_CLOSE_WINDOW = 7098,
        ID_MODIFY = 7099,
        ID_ADD = 7100,
        ID_REMOVE = 7101,
        ID_STOP_ALARM = 7104,
        ID_START_ALARM = 7105,
        ID_DELETE_HIT = 7111,
        ID_DELETE_ALL_HITS = 7112,
        ID_CLOSE_WINDOW2 = 7113,
    };
    static constexpr UINT kMenuId = 7093;
    static constexpr UINT kImagesId = 7107;

    // The one window of the process, made hidden on first use (null when it
    // cannot be made).
    static CDlgAlarmMan* GetInstance(bool create);
    static void DestroyInstance();
    // Monitoring is on.
    static bool IsRunning();

    // The files are the settings folder's unless named.
    explicit CDlgAlarmMan(const CString& alarmPath = alarm_file::DefaultPath(),
                          const CString& hitPath = hit_file::DefaultPath());
    ~CDlgAlarmMan() override;
    // Creates the (hidden) window; it deletes itself when the window goes.
    BOOL CreateManager(CWnd* parent);

    LRESULT OnCompileData(WPARAM code, LPARAM data);

    // The operations of the buttons and menus.
    void NewAlarm(CStockInfo* preset);
    // A defined alarm joins the list: runs rebuilt, rows refilled, the last
    // row chosen, the host told while monitoring runs.
    void AddAlarm(std::unique_ptr<AlarmCondition> alarm);
    void ModifyAlarm();
    void DeleteAlarm();
    void StartOrStop();
    void StartCurrentAlarm();
    // on/off for one alarm or all (-1); 0 for an index outside the list.
    int SetActive(bool on, int index, bool runtimeOnly);
    void OpenParameters();
    void ToggleAlarmPart();
    void CloseWindow();
    void OpenAnalysis(const CString* preset);

    AlarmList& Alarms() { return m_alarms; }
    AlarmHitList& Hits() { return m_hits; }
    uint16_t Options() const { return m_options; }
    int CurrentAlarm() const { return m_currentAlarm; }
    CListEx& AlarmListCtrl() { return m_alarmList; }
    CListEx& HitListCtrl() { return m_hitList; }
    // The runs handed to the host at the last start.
    const CPtrArray& StartedRuns() const { return m_startedRunArray; }
    // Old runs kept while the host's alarm thread may still read them.
    size_t RetiredRunCount() const { return m_retiredRuns.size(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override { CloseWindow(); }
    void PostNcDestroy() override;

private:
    LRESULT RecordHit(AlarmHit* hit);
    const AlarmRunRecord* FindRun(const AlarmWatchEntry* entry) const;
    int AddStockToCurrent(CStockInfo* stock);
    void LoadFiles();
    void SaveAlarmFile();
    void SaveHitFile();
    void OpenSharedBlock();
    void WriteCodeList();
    void RebuildRuns();
    std::unique_ptr<AlarmRunRecord> MakeRun(AlarmCondition& alarm) const;
    void RefreshActiveWords();
    void HandRunsToHost();
    // Code 25 with the started runs and code 26 with 0, keeping account of
    // which runs the host's thread may still read.
    LRESULT SendStartedRuns();
    void StopHostThread();
    bool StartHostMonitoring();
    void StopMonitoring();
    void FillAlarmList();
    void FillHitList(bool append);
    void SelectAlarmRow(int row);
    void EnableAlarmButtons(bool enable);
    void UpdateTitle();
    void ShowAlarmMenu(CPoint at);
    void ShowHitMenu(CPoint at);
    void DeleteHit(int row, bool all);
    void OnAlarmNotify(UINT code, const NMHDR* header);
    void OnHitNotify(UINT code, const NMHDR* header);
    double LatestPrice(const StockCode& code, bool* stop) const;
    CStockInfo* HostStock(const StockCode& code) const;
    LRESULT SendHost(WPARAM code, LPARAM data) const;

    CListEx m_alarmList;
    int m_currentAlarm = -1;
    CListEx m_hitList;
    int m_currentHit = -1;
    AlarmList m_alarms;
    std::vector<AlarmCondition*> m_startedAlarms;
    CString m_alarmPath;
    CString m_hitPath;
    std::vector<std::unique_ptr<AlarmRunRecord>> m_runs;
    std::vector<std::unique_ptr<AlarmRunRecord>> m_retiredRuns;
    bool m_threadStopAsked = false;  // code 26 with 0 sent since the host last accepted code 25
    CPtrArray m_startedRunArray;  // AlarmWatchEntry* of the started alarms, as the host keeps it
    std::vector<int> m_startedRows;
    AlarmHitList m_hits;
    std::vector<std::pair<StockCode, std::string>> m_hitKeys;
    uint16_t m_options = kAlarmDefaultOptions;
    CImageList m_images;
    std::map<std::string, int32_t> m_codeMap;
    bool m_restartPending = false;
    bool m_alarmPartHidden = false;
    bool m_alarmFileRefused = false;  // kept aside at the first save
    bool m_hitFileRefused = false;
};
