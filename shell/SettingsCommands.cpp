/*
 * Binds function command numbers to pages of the system settings sheet and to the quote alarm.
 * InstallSettingsCommands registers the commands and fills the hook structs through which other
 * parts of the program call back into this code. The alarm commands do no work themselves: they
 * pass a frame code to OnCompileData, while the hooks set in InstallAlarm make, query or set up
 * the list. MakeAlarmList, AlarmRunning and RunAlarmSettings share the one window pointer that
 * AlarmListWindow keeps.
 */
#include "shell/SettingsCommands.h"

#include "core/startup/RegisteredMessages.h"
#include "frames/CalcHost.h"
#include "frames/DataWindowList.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "settings/alarm/DlgHQAlarmList.h"
#include "settings/alarm/HQAlarmSetSheet.h"
#include "settings/sheet/SystemSetProSheet.h"
#include "pages/QKStatusBarWnd.h"
#include "shell/MainFrame.h"

namespace {

// The function commands of the quote alarm and the frame codes they send.
constexpr UINT kAlarmSwitch = 30022;    // 预警开关
constexpr UINT kAlarmSettings = 30023;  // 预警设置
constexpr UINT kAlarmList = 30024;      // 预警列表
constexpr WPARAM kFrameAlarmRun = 40;
constexpr WPARAM kFrameAlarmShow = 41;
constexpr WPARAM kFrameAlarmSettings = 42;

// Returned by reference, so that MakeAlarmList can fill the pointer and give the list its address.
CDlgHQAlarmList*& AlarmListWindow()
{
    static CDlgHQAlarmList* window = nullptr;
    return window;
}

// The one alarm list, made hidden and centred on first use.
CWnd* MakeAlarmList(CQKChildFrame& frame)
{
    CDlgHQAlarmList*& window = AlarmListWindow();
    if (!window) {
        // Owned by the main window, so a page closing does not end the alarm.
        auto* made = new CDlgHQAlarmList(frame.GetTopLevelParent(), &window);
        // The shared pointer is set only once the window exists: a failed creation returns null,
        // and the next call tries again.
        if (!::IsWindow(made->m_hWnd)) {
            delete made;
            return nullptr;
        }
        window = made;
        window->CenterWindow();
    }
    return window;
}

// Asks the list window itself, and only the answer 1 means running. Before the list is made this
// is false, so the switch command then sends 1.
bool AlarmRunning()
{
    CDlgHQAlarmList* window = AlarmListWindow();
    return window && ::IsWindow(window->m_hWnd) &&
           window->SendMessage(RWM_COMPILE_DATA, CDlgHQAlarmList::kCodeQuery, 0) == 1;
}

void RunAlarmSettings(CWnd* parent)
{
    // The sheet works on the list's own engine, so without a list there is nothing to set.
    CDlgHQAlarmList* window = AlarmListWindow();
    if (!window)
        return;
    CHQAlarmSetSheet sheet("预警设置", parent, 0, &window->Engine());
    sheet.DoModal();
}

// The status bar window itself: it is no control bar of the main frame.
void TellStatusBar(WPARAM wParam, LPARAM lParam)
{
    if (CQKStatusBarWnd* bar = GetStatusBarWnd(); bar && ::IsWindow(bar->m_hWnd))
        bar->SendMessage(RWM_COMPILE_DATA, wParam, lParam);
}

void InstallAlarm()
{
    // The present hooks are read first and only three are replaced, so those set elsewhere stay in
    // force.
    CalcHooks hooks = GetCalcHooks();
    hooks.alarmList = &MakeAlarmList;
    hooks.alarmSettings = &RunAlarmSettings;
    hooks.alarmRunning = &AlarmRunning;
    SetCalcHooks(std::move(hooks));
    CDlgHQAlarmList::Hooks window;
    window.registerDataWindow = [](CWnd* w) { RegisterDataWindow(w); };
    window.unregisterDataWindow = [](CWnd* w) { UnregisterDataWindow(w); };
    window.tellStatusBar = &TellStatusBar;
    CDlgHQAlarmList::SetHooks(std::move(window));
    RegisterFunctionCommand(kAlarmSwitch, [](CQKChildFrame& frame, UINT) {
        frame.OnCompileData(kFrameAlarmRun, AlarmRunning() ? 0 : 1);
    });
    RegisterFunctionCommand(kAlarmSettings,
                            [](CQKChildFrame& frame, UINT) { frame.OnCompileData(kFrameAlarmSettings, 0); });
    RegisterFunctionCommand(kAlarmList, [](CQKChildFrame& frame, UINT) { frame.OnCompileData(kFrameAlarmShow, 1); });
}

void OpenSettingsAt(UINT command, UINT page)
{
    // The page number is captured by value because the handler runs long after this call has
    // returned.
    RegisterFunctionCommand(command, [page](CQKChildFrame& frame, UINT) { ShowSystemSettings(&frame, page); });
}

}  // namespace

void InstallSettingsCommands()
{
    OpenSettingsAt(30210, SETTINGS_PAGE_COLORS);      // 系统设置
    OpenSettingsAt(30203, SETTINGS_PAGE_FONTS);       // 字体设置
    OpenSettingsAt(29111, SETTINGS_PAGE_PROGRAMS);    // 外部程序设置
    OpenSettingsAt(29036, SETTINGS_PAGE_INDICATORS);  // 设置常用指标, from a frame without a page
    OpenSettingsAt(30093, SETTINGS_PAGE_COMBINATIONS);  // 定义指标图
    SystemSettingsHooks hooks;
    // Both hooks look up their frame when they are called, and do nothing when it is of another
    // class.
    hooks.refreshViews = [] {
        if (auto* frame = dynamic_cast<CQKChildFrame*>(GetActiveChildFrame()))
            frame->UpdateAllViews();
    };
    hooks.applyParameterOptions = [] {
        if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            main->ApplyFrameOptions();
    };
    SetSystemSettingsHooks(std::move(hooks));
    InstallAlarm();
}
