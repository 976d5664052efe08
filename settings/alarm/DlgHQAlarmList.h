#pragma once
// The quote alarm's window "预警列表": it owns the alarm engine, keeps the
// alarm running or stopped, takes the quote answers the page frames hand it
// while it runs and lists the alarms they fire, with a sound. One in the
// process; "关闭" only hides it.

#include <functional>

#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "settings/alarm/HQAlarmManager.h"
#include "controls/PymBaseDialog.h"

struct CommEvent;

class CDlgHQAlarmList : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 10064;
    static constexpr int kListId = 10158;
    static constexpr int kSettingsButton = 10167;
    static constexpr int kClearButton = 7;
    static constexpr int kNoteStatic = 10186;
    // Images of the rows: the latest refresh's rows, the others.
    static constexpr int kNewImage = 3;
    static constexpr int kOldImage = 0;

    // "Compile Data" codes the page frames send.
    enum Code : WPARAM {
        kCodeStart = 3,
        kCodeStop = 4,
        kCodeQuery = 5,
        kCodeSet = 6,
        kCodeWatched = 7,
    };

    // The window is made at once, hidden; *slot is cleared when it goes.
    CDlgHQAlarmList(CWnd* parent, CDlgHQAlarmList** slot, const CString& settingsPath = GetAlarmSettingsPath());
    ~CDlgHQAlarmList() override;

    BOOL DestroyWindow() override;
    CHQAlarmManager& Engine() { return m_engine; }
    // Rebuilds the rows; with newAlarms the rows since the last refresh get
    // the new image and the sound plays.
    void RefreshList(BOOL newAlarms);

    // Where the window reaches the rest of the program: the data-window list
    // (while the alarm runs the window is on it), the status bar's alarm
    // icon, the sound.
    struct Hooks {
        std::function<void(CWnd*)> registerDataWindow;
        std::function<void(CWnd*)> unregisterDataWindow;
        std::function<void(WPARAM, LPARAM)> tellStatusBar;
        std::function<void(const CString& path)> playSound;
    };
    static void SetHooks(Hooks hooks);
    // The file of the sound: "AlarmSound.wav" of the settings folder.
    static CString SoundPath();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg LRESULT OnCompileData(WPARAM code, LPARAM data);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM data);
    afx_msg void OnSettings();
    afx_msg void OnClose();
    afx_msg void OnClear();
    afx_msg void OnListDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    LRESULT StartOrStop(int32_t state);
    void SetAlarmRunning(int32_t state);
    void AddRow(const HQAlarmRecord& record, int image);
    void Layout();

    CHQAlarmManager m_engine;
    CListCtrl m_list;
    CImageList m_images;
    CDlgHQAlarmList** m_slot = nullptr;
};
