/*
 * Keeps the formula alarms and their hits, shows both in lists and hands the ticked alarms to the
 * host, which reports back through WindowProc and OnCompileData. m_runs holds, at the indexes of
 * m_alarms, the copies that the host's alarm thread reads by pointer. A changed alarm list
 * therefore needs RebuildRuns and then HandRunsToHost; the timer repeats a hand-over the host
 * refused. Runs the host has had are retired and outlive their use there. The alarm file is
 * written when the window is closed, which only hides it, and the hit file when it is destroyed.
 */
#include "formgate/tools/alarm/DlgAlarmMan.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/keyboard/WndKeyboard.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/alarm/DlgAlarmAnalysis.h"
#include "formgate/tools/alarm/DlgAlarmParamSet.h"
#include "formgate/tools/alarm/DlgAlarmSet.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SharedResultFile.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

// Codes the window sends the host.
enum : WPARAM {
    kHostFindStock = 19,
    kHostStart = 25,
    kHostStop = 26,
    kHostAlarmWindow = 28,
    kHostSoundOff = 29,
    kHostLoadCodeList = 81,
    kHostDayBars = 100,
};
constexpr UINT_PTR kTimer = 1;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr const char* kStartText = "启动选股";
constexpr const char* kStopText = "关闭选股";

// The one manager window of the process. CreateManager refuses a second one while this is set.
CDlgAlarmMan* g_instance = nullptr;

// Runs of a window that is gone: the host's alarm thread may still read
// them until the program ends, so they last as long as the process.
std::vector<std::unique_ptr<AlarmRunRecord>>& OrphanedRuns()
{
    static std::vector<std::unique_ptr<AlarmRunRecord>> runs;
    return runs;
}
// Whether monitoring is on. It is static so that other dialogs can ask through IsRunning() without
// holding the window.
bool g_running = false;

const UINT g_compileData = GetFormulaMessages().compileData;

// The code field may use all six bytes without a terminator, so the length is bounded; a shorter
// code ends at its zero.
std::string CodeKey(const StockCode& code) { return std::string(code.m_szCode, strnlen(code.m_szCode, 6)); }

// The first 20 bytes of an alarm name, as the hit keys keep it.
std::string NameKey(const CString& name) { return std::string(name.GetString()).substr(0, 20); }

int32_t Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

}  // namespace

CDlgAlarmMan* CDlgAlarmMan::GetInstance(bool create)
{
    if (g_instance || !create)
        return g_instance;
    // CreateManager sets g_instance itself. When it fails it has taken the pointer back, so the
    // object can be deleted here and a later call can try again.
    auto* window = new CDlgAlarmMan;
    HWND host = GetFormgateHostWindow();
    if (!window->CreateManager(host && ::IsWindow(host) ? CWnd::FromHandle(host) : nullptr)) {
        delete window;
        return nullptr;
    }
    return g_instance;
}

void CDlgAlarmMan::DestroyInstance()
{
    if (g_instance && g_instance->m_hWnd)
        g_instance->DestroyWindow();
}

bool CDlgAlarmMan::IsRunning() { return g_running; }

CDlgAlarmMan::CDlgAlarmMan(const CString& alarmPath, const CString& hitPath)
    : CPymBaseDialog(IDD, nullptr), m_alarmPath(alarmPath), m_hitPath(hitPath)
{
}

BOOL CDlgAlarmMan::CreateManager(CWnd* parent)
{
    if (g_instance)
        return FALSE;
    // Set before Create, because OnInitDialog runs inside it and calls the host, and code reached
    // from there has to find this window through GetInstance. A failed Create undoes both
    // settings.
    g_instance = this;
    SetOwnerLink(&g_instance);
    if (Create(IDD, parent))
        return TRUE;
    g_instance = nullptr;
    SetOwnerLink<CDlgAlarmMan>(nullptr);
    return FALSE;
}

CDlgAlarmMan::~CDlgAlarmMan()
{
    if (g_instance == this)
        g_instance = nullptr;
}

LRESULT CDlgAlarmMan::SendHost(WPARAM code, LPARAM data) const
{
    HWND host = GetFormgateHostWindow();
    return host && ::IsWindow(host) ? ::SendMessageA(host, g_compileData, code, data) : 0;
}

CStockInfo* CDlgAlarmMan::HostStock(const StockCode& code) const
{
    // The host looks the stock up by its code text.
    char text[8] = {};
    // The zeroed buffer ends the text even when the code fills all six bytes.
    std::memcpy(text, code.m_szCode, 6);
    return reinterpret_cast<CStockInfo*>(SendHost(kHostFindStock, reinterpret_cast<LPARAM>(text)));
}

BOOL CDlgAlarmMan::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SendHost(kHostAlarmWindow, reinterpret_cast<LPARAM>(this));
    m_alarmList.SubclassDlgItem(IDC_ALARMS, this);
    m_hitList.SubclassDlgItem(IDC_HITS, this);
    m_alarmList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
    m_hitList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    if (m_images.Create(kImagesId, 16, 3, RGB(255, 255, 255))) {
        m_alarmList.SetImageList(&m_images, LVSIL_SMALL);
        m_hitList.SetImageList(&m_images, LVSIL_SMALL);
    }
    int column = 0;
    for (const auto& [title, width] : {std::pair{"选股条件", 70}, std::pair{"选股类型", 70}, std::pair{"选股股票", 70},
                                       std::pair{"选股次数", 70}, std::pair{"选股状态", 100}})
        m_alarmList.InsertColumn(column++, title, LVCFMT_CENTER, width);
    column = 0;
    for (const auto& [title, width] : {std::pair{"选股代码", 70}, std::pair{"选股条件", 70},
                                       std::pair{"选股时间(月-日 时:分)", 140}, std::pair{"现价/盈亏", 140}})
        m_hitList.InsertColumn(column++, title, LVCFMT_CENTER, width);
    // The order counts: RebuildRuns makes its runs from the alarms loaded here, and the two fills
    // show what was loaded. The slot map comes later, in OpenSharedBlock, so LatestPrice gives 0
    // in this first fill; the hit list is filled again when the window is shown.
    LoadFiles();
    RebuildRuns();
    FillHitList(false);
    FillAlarmList();
    EnableAlarmButtons(false);
    OpenSharedBlock();
    // Twice a second, for hand-overs that the host has not yet taken.
    SetTimer(kTimer, 500, nullptr);
    SelectAlarmRow(0);
    return TRUE;
}

// Both files are read whole first: a damaged one is reported and nothing
// of it is taken.
void CDlgAlarmMan::LoadFiles()
{
    bool missing = false;
    CString error;
    // The file reader uses this to turn a stored code into the host's stock object, so the host
    // has to be reachable when the alarms are loaded.
    auto resolve = [this](const StockCode& code) { return HostStock(code); };
    if (auto alarms = alarm_file::ReadFile(m_alarmPath, resolve, &missing, &error)) {
        for (auto& alarm : *alarms)
            m_alarms.push_back(std::move(alarm));
    } else if (!missing) {
        // Remembered for the first save, which moves the refused file aside. A file that is merely
        // missing gives no message, and the window starts with an empty list.
        m_alarmFileRefused = true;
        LogFormgateError(__FILE__, __LINE__, error);
        ::MessageBoxA(m_hWnd, error + ",原文件将另存为" + ShownPath(m_alarmPath + ".bak") + "。", "提示", MB_OK | MB_ICONWARNING);
    }
    if (auto content = hit_file::ReadFile(m_hitPath, &missing, &error)) {
        m_options = content->options;
        if (m_options & kAlarmSaveHits)
            m_hits = std::move(content->hits);
    } else if (!missing) {
        m_hitFileRefused = true;
        LogFormgateError(__FILE__, __LINE__, error);
        ::MessageBoxA(m_hWnd, error + ",原文件将另存为" + ShownPath(m_hitPath + ".bak") + "。", "提示", MB_OK | MB_ICONWARNING);
    }
}

// A file that was refused at the load is kept beside the new one, so the
// user's data is never written over.
static void KeepRefusedFile(const CString& path, bool& refused)
{
    if (!refused)
        return;
    std::error_code ec;
    std::filesystem::rename(path.GetString(), (path + ".bak").GetString(), ec);
    // Cleared after the first save; otherwise the next one would move the newly written file over
    // the kept copy.
    refused = false;
}

void CDlgAlarmMan::SaveAlarmFile()
{
    // Has to come before the write, which replaces whatever stands at this path.
    KeepRefusedFile(m_alarmPath, m_alarmFileRefused);
    std::vector<const AlarmCondition*> alarms;
    for (const auto& alarm : m_alarms)
        alarms.push_back(alarm.get());
    if (!alarm_file::WriteFile(m_alarmPath, alarms))
        LogFormgateError(__FILE__, __LINE__, "预警条件文件写不成功");
}

void CDlgAlarmMan::SaveHitFile()
{
    KeepRefusedFile(m_hitPath, m_hitFileRefused);
    if (!hit_file::WriteFile(m_hitPath, m_options, m_hits))
        LogFormgateError(__FILE__, __LINE__, "预警结果文件写不成功");
}

void CDlgAlarmMan::OpenSharedBlock()
{
    SharedResultFile& block = GetSharedResultFile();
    if (!block.IsCreated()) {
        if (!block.Create()) {
            LogFormgateError(__FILE__, __LINE__, "预警共享内存不能建立");
            return;
        }
    } else if (block.GetPendingCount() != 0) {
        // A block that already existed may hold results left pending from before this window
        // became its reader; they are dropped.
        block.Clear();
    }
    block.SetReaderWindow(m_hWnd);
    WriteCodeList();
}

// The qualifying stocks of the host's markets, in the keyboard order the
// host gave the library, numbered from 0.
void CDlgAlarmMan::WriteCodeList()
{
    CDlgFormulaMan* manager = GetFormulaManDlg();
    CWndKeyboard* wizard = manager ? manager->GetKeyboardWizard() : nullptr;
    if (!wizard || !wizard->List().m_hWnd)
        return;
    std::vector<CString> codes;
    std::set<std::string> seen;
    for (const KeyboardItem& range : wizard->List().GetStockRanges()) {
        if (!range.stocks || range.first < 0)
            continue;
        // The range is cut to the array's real size: first 100 and count 50 over 120 stocks give
        // 100 to 119. Adding as INT_PTR keeps the sum from overflowing a 32-bit int where INT_PTR
        // is wider.
        const INT_PTR end = std::min<INT_PTR>(INT_PTR{range.first} + range.count, range.stocks->GetSize());
        for (INT_PTR i = range.first; i < end; ++i) {
            const auto* stock = static_cast<const CStockInfo*>(range.stocks->GetAt(i));
            // insert reports true just for a code not seen before, so a stock that lies in two
            // ranges takes a single slot, at its first place.
            if (IsAlarmFeedStock(stock) && seen.insert(CodeKey(stock->m_code)).second)
                codes.push_back(stock->GetCode());
        }
    }
    std::map<std::string, int32_t> slots;
    // The old map stays when the write fails, so LatestPrice keeps the slots of the last list that
    // was written.
    if (WriteSlotList(codes, &slots))
        m_codeMap = std::move(slots);
}

std::unique_ptr<AlarmRunRecord> CDlgAlarmMan::MakeRun(AlarmCondition& alarm) const
{
    // A run owns copies of the condition and the stock list, so editing the alarm does not alter
    // what the host's thread is reading. The request and the entry point into the run itself; it
    // therefore lives on the heap at a fixed address and is moved about only by its unique_ptr.
    auto run = std::make_unique<AlarmRunRecord>();
    run->request.flags = 0x0010;
    if (alarm.kind != kAlarmCombined && alarm.item) {
        run->item = std::make_unique<ConditionItem>(*alarm.item);
        run->request.condition = run->item.get();
    } else if (alarm.kind == kAlarmCombined && alarm.unions) {
        run->unions = std::make_unique<ConditionUnionList>();
        run->unions->CopyFrom(*alarm.unions);
        run->request.unions = run->unions.get();
    }
    run->request.date = Today();
    run->stocks.Copy(alarm.stocks);
    run->entry.request = &run->request;
    run->entry.stocks = &run->stocks;
    // The lasting choice of the user decides, not the monitored bit, which a hit may have cleared.
    run->entry.enabled = (alarm.flags & alarm_flags::kActivated) ? 1 : 0;
    run->entry.firstGroup = 0;
    run->entry.endGroup = 1;
    run->entry.interval = AlarmCalcPeriod();
    run->entry.sound = alarm.soundFile;
    // A plain pointer back to the alarm, by which RecordHit finds it. Whoever frees the alarm has
    // to clear this in the runs that remain, as DeleteAlarm and WM_DESTROY do.
    run->alarm = &alarm;
    return run;
}

// The old runs the host was given are retired, not freed: its alarm thread
// may still read them until it has the new ones. Runs it never took go.
void CDlgAlarmMan::RebuildRuns()
{
    for (auto& run : m_runs)
        if (run->handed)
            m_retiredRuns.push_back(std::move(run));
    m_runs.clear();
    // Run i belongs to alarm i. StartOrStop, SetActive and OpenParameters index both lists with
    // one number, so a change in the order or count of m_alarms has to be followed by this
    // rebuild.
    for (const auto& alarm : m_alarms)
        m_runs.push_back(MakeRun(*alarm));
    // The started set follows the rows still ticked.
    m_startedRunArray.RemoveAll();
    std::vector<AlarmCondition*> started;
    // Started alarms are found by address, since their indexes may have moved. With A, B and C in
    // the list and A and C started, deleting B leaves C at index 1, and the entries of runs 0 and
    // 1 are added. Both started lists keep the same order, on which the alarmIndex fallback in
    // RecordHit relies.
    for (AlarmCondition* alarm : m_startedAlarms) {
        const auto found = std::find_if(m_alarms.begin(), m_alarms.end(), [&](const auto& a) { return a.get() == alarm; });
        if (found == m_alarms.end())
            continue;
        started.push_back(alarm);
        m_startedRunArray.Add(&m_runs[static_cast<size_t>(found - m_alarms.begin())]->entry);
    }
    m_startedAlarms = std::move(started);
}

void CDlgAlarmMan::RefreshActiveWords()
{
    for (size_t i = 0; i < m_alarms.size() && i < m_runs.size(); ++i) {
        AlarmCondition& alarm = *m_alarms[i];
        // kActivated is what the user chose, kMonitored the state of the current watch. Copying
        // the first into the second arms again the alarms that stopped after a hit.
        const bool active = alarm.flags & alarm_flags::kActivated;
        m_runs[i]->entry.enabled = active ? 1 : 0;
        if (active)
            alarm.flags |= alarm_flags::kMonitored;
        else
            alarm.flags &= static_cast<uint16_t>(~alarm_flags::kMonitored);
    }
}

// A changed run list while monitoring: the host's thread is stopped and the
// new list handed over once it has ended (the timer retries until the host
// takes it), so the thread never reads a run that changed under it.
void CDlgAlarmMan::HandRunsToHost()
{
    if (!g_running || m_startedRunArray.GetSize() == 0)
        return;
    StopHostThread();
    // A refused list is not an error: the flag makes the timer send it again.
    m_restartPending = SendStartedRuns() == 0;
}

void CDlgAlarmMan::StopHostThread()
{
    SendHost(kHostStop, 0);
    // Lets the next accepted hand-over free the retired runs. The stop codes sent directly
    // elsewhere do not set this, so an acceptance after one of those alone keeps the retired runs.
    m_threadStopAsked = true;
}

// The host answers code 25 with 0 when it did not take the list (its
// stopped thread has not ended yet, or it has nothing to feed). Accepted
// after a stop, the list went to a thread started anew: no thread reads a
// retired run any more. Accepted without one, a running thread may have
// kept the list it began with, so the current runs count as handed too.
LRESULT CDlgAlarmMan::SendStartedRuns()
{
    const LRESULT accepted = SendHost(kHostStart, reinterpret_cast<LPARAM>(&m_startedRunArray));
    if (accepted == 0)
        return 0;
    for (auto& run : m_runs)
        run->handed = true;
    if (m_threadStopAsked)
        m_retiredRuns.clear();
    m_threadStopAsked = false;
    return accepted;
}

bool CDlgAlarmMan::StartHostMonitoring()
{
    // Nothing ticked is no failure: the callers still switch monitoring on, and the host is not
    // asked.
    if (m_startedRunArray.GetSize() == 0)
        return true;
    RefreshActiveWords();
    // Only a missing code list makes the start fail. A refusal of the runs below leaves the
    // hand-over pending, and the caller then has to set g_running, because the timer retries only
    // while it is true.
    if (SendHost(kHostLoadCodeList, 0) == 0)
        return false;
    m_restartPending = SendStartedRuns() == 0;
    return true;
}

void CDlgAlarmMan::StopMonitoring()
{
    SetDlgItemText(IDC_START, kStartText);
    StopHostThread();
    SendHost(kHostSoundOff, 0);
    m_restartPending = false;
    // Cleared before SetActive, which would otherwise stop the host again and hand the runs back
    // to it. The call then just clears the monitored bits and leaves the user's activation choice
    // alone.
    g_running = false;
    SetActive(false, -1, true);
    if (CWnd* settings = GetDlgItem(IDC_SETTINGS))
        settings->EnableWindow(TRUE);
}

void CDlgAlarmMan::StartOrStop()
{
    m_startedAlarms.clear();
    m_startedRunArray.RemoveAll();
    m_startedRows.clear();
    // The ticks exist only in the list control and are lost when FillAlarmList empties it, so they
    // are collected first, on a stop as well as on a start. The three started lists are filled
    // side by side: with rows 0 and 2 ticked, started index 1 is alarm 2.
    for (int i = 0; i < m_alarmList.GetItemCount() && i < static_cast<int>(m_alarms.size()); ++i) {
        if (!m_alarmList.GetCheck(i))
            continue;
        m_startedRows.push_back(i);
        m_startedRunArray.Add(&m_runs[static_cast<size_t>(i)]->entry);
        m_startedAlarms.push_back(m_alarms[static_cast<size_t>(i)].get());
        m_alarms[static_cast<size_t>(i)]->hitCount = 0;
    }
    CString text;
    GetDlgItemText(IDC_START, text);
    // The button's text is the state this switch goes by, so it has to be set wherever monitoring
    // starts or stops.
    if (text != kStartText) {
        StopMonitoring();
    } else {
        // Forgetting the keys lets a stock hit the same alarm again in the new watch.
        m_hitKeys.clear();
        m_hits.clear();
        FillHitList(false);
        SetDlgItemText(IDC_START, kStopText);
        if (StartHostMonitoring()) {
            g_running = true;
            if (CWnd* settings = GetDlgItem(IDC_SETTINGS))
                settings->EnableWindow(FALSE);
        } else {
            // The host has no code list: monitoring stays off, and says so.
            SetDlgItemText(IDC_START, kStartText);
            g_running = false;
            // RefreshActiveWords had set these bits before the host was asked, so they are taken
            // back.
            for (auto& alarm : m_alarms)
                alarm->flags &= static_cast<uint16_t>(~alarm_flags::kMonitored);
            ::MessageBoxA(m_hWnd, "主程序没有预警股票代码表,预警没有启动!", "提示...", MB_OK | MB_ICONWARNING);
        }
    }
    FillAlarmList();
    EnableAlarmButtons(false);
    if (CWnd* button = GetDlgItem(IDC_DELETE_HIT))
        button->EnableWindow(FALSE);
}

void CDlgAlarmMan::StartCurrentAlarm()
{
    // Both bits are needed: StartHostMonitoring copies kActivated into kMonitored, so an alarm
    // that was merely monitored would lose that bit again.
    SetActive(true, m_currentAlarm, false);
    SetDlgItemText(IDC_START, kStopText);
    if (!StartHostMonitoring()) {
        SetDlgItemText(IDC_START, kStartText);
        ::MessageBoxA(m_hWnd, "主程序没有预警股票代码表,预警没有启动!", "提示...", MB_OK | MB_ICONWARNING);
        return;
    }
    g_running = true;
    if (CWnd* settings = GetDlgItem(IDC_SETTINGS))
        settings->EnableWindow(FALSE);
    FillAlarmList();
}

int CDlgAlarmMan::SetActive(bool on, int index, bool runtimeOnly)
{
    const int count = static_cast<int>(m_alarms.size());
    if (index < -1 || index >= count)
        return 0;
    // The host is asked to stop before the words it reads are changed; the same runs are sent
    // again below.
    if (g_running)
        SendHost(kHostStop, reinterpret_cast<LPARAM>(this));
    const uint16_t bits = runtimeOnly ? alarm_flags::kMonitored : alarm_flags::kMonitored | alarm_flags::kActivated;
    // Index -1 means all alarms. With five alarms it runs from 0 to 4, while index 3 covers just
    // 3.
    for (int i = index == -1 ? 0 : index; i < (index == -1 ? count : index + 1); ++i) {
        AlarmCondition& alarm = *m_alarms[static_cast<size_t>(i)];
        if (on)
            alarm.flags |= bits;
        else
            alarm.flags &= static_cast<uint16_t>(~bits);
        if (static_cast<size_t>(i) < m_runs.size())
            m_runs[static_cast<size_t>(i)]->entry.enabled = on ? 1 : 0;
    }
    // The run objects stay the ones the host holds; only their words change.
    if (g_running)
        SendStartedRuns();
    if (m_hWnd)
        FillAlarmList();
    return 1;
}

const AlarmRunRecord* CDlgAlarmMan::FindRun(const AlarmWatchEntry* entry) const
{
    for (const auto* runs : {&m_runs, &m_retiredRuns})
        for (const auto& run : *runs)
            if (&run->entry == entry)
                return run.get();
    return nullptr;
}

LRESULT CDlgAlarmMan::RecordHit(AlarmHit* hit)
{
    if (!hit)
        return -1;
    // The run the host names is ours, current or retired (a thread still
    // ending reports for the runs it began with); its alarm is the one it
    // was made for. A hit of a run that is not ours, or of an alarm deleted
    // since, is answered with no flag: nothing recorded, no sound, no
    // prompt, the run taken out. A run the host does not name falls back on
    // the index into the started alarms.
    AlarmCondition* alarm = nullptr;
    if (hit->run) {
        const AlarmRunRecord* run = FindRun(hit->run);
        alarm = run ? run->alarm : nullptr;
        if (!alarm)
            return 0;
    } else if (hit->alarmIndex >= 0 && hit->alarmIndex < static_cast<int32_t>(m_startedAlarms.size())) {
        alarm = m_startedAlarms[static_cast<size_t>(hit->alarmIndex)];
    }
    // -1 would read as every flag; a hit that names no alarm gets none.
    if (!alarm)
        return 0;
    const std::string code = CodeKey(hit->stock);
    const std::string name = NameKey(alarm->name);
    // A stock is recorded once per alarm in each watch. A repeat skips the recording but still
    // goes through the flag handling below. Deleting a hit from the list leaves its key, so the
    // same hit does not come back until the next start.
    const bool known = std::any_of(m_hitKeys.begin(), m_hitKeys.end(),
                                   [&](const auto& key) { return CodeKey(key.first) == code && key.second == name; });
    if (!known) {
        m_hitKeys.emplace_back(hit->stock, name);
        hit->condition = alarm->name;
        auto copy = std::make_unique<AlarmHit>(*hit);
        // The stored hit stays long after the run may have been freed, so it keeps no pointer to
        // it.
        copy->run = nullptr;
        m_hits.push_back(std::move(copy));
        ++alarm->hitCount;
        if (m_hWnd)
            FillHitList(true);
    }
    // An alarm that is not to go on after a hit loses its monitored bit here. The flags are
    // returned afterwards, so the host gets the state that this hit left.
    if (!(alarm->flags & alarm_flags::kKeepAfterHit))
        alarm->flags &= static_cast<uint16_t>(~alarm_flags::kMonitored);
    // The row shows the count and the state this hit left.
    if (m_hWnd)
        FillAlarmList();
    if (hit->description.IsEmpty())
        hit->description = DescribeUnionList(alarm->kind == kAlarmCombined ? alarm->unions.get() : nullptr);
    return alarm->flags;
}

int CDlgAlarmMan::AddStockToCurrent(CStockInfo* stock)
{
    if (!stock)
        return -1;
    if (m_currentAlarm < 0 || m_currentAlarm >= static_cast<int>(m_alarms.size()))
        return -1;
    AlarmCondition& alarm = *m_alarms[static_cast<size_t>(m_currentAlarm)];
    // Tested before anything is stopped, so a stock already held leaves a running watch
    // undisturbed.
    if (alarm.HasStock(stock->m_code))
        return 1;
    if (g_running)
        SendHost(kHostStop, reinterpret_cast<LPARAM>(this));
    alarm.stocks.Add(stock);
    // The host's run gets its stock anew: a new run in the place of the old.
    RebuildRuns();
    // The new runs take their enabled word from kActivated; this brings the monitored bits into
    // line, which also arms again the alarms that had stopped after a hit.
    RefreshActiveWords();
    HandRunsToHost();
    if (m_hWnd)
        FillAlarmList();
    return 0;
}

LRESULT CDlgAlarmMan::OnCompileData(WPARAM code, LPARAM data)
{
    // What data holds depends on the code: a pointer to a hit, a stock or a name, or for
    // ALARM_NOTIFY_SELECT a plain index. A wrong pairing is not noticed, since the value is simply
    // cast.
    switch (code) {
    case ALARM_NOTIFY_HIT:
        return RecordHit(reinterpret_cast<AlarmHit*>(data));
    case ALARM_NOTIFY_ADD_STOCK:
        return AddStockToCurrent(reinterpret_cast<CStockInfo*>(data));
    case ALARM_NOTIFY_NEW_WITH_STOCK:
        if (!data)
            return -1;
        NewAlarm(reinterpret_cast<CStockInfo*>(data));
        return 1;
    case ALARM_NOTIFY_SELECT:
        // The index is taken untested; AddStockToCurrent, ModifyAlarm and DeleteAlarm check its
        // range before they use it.
        m_currentAlarm = static_cast<int>(data);
        return 1;
    case ALARM_NOTIFY_NAME_EXISTS: {
        const auto* name = reinterpret_cast<const CString*>(data);
        if (!name || name->IsEmpty())
            return -1;
        // Names that differ only in case count as the same here, whereas activating an alarm by
        // name needs an exact match.
        return std::any_of(m_alarms.begin(), m_alarms.end(),
                           [&](const auto& alarm) { return alarm->name.CompareNoCase(*name) == 0; })
                   ? 1
                   : 0;
    }
    case ALARM_NOTIFY_SHOW:
        if (data == 0)
            AnimatedShowWindow(SW_SHOW);
        return 1;
    case ALARM_NOTIFY_START:
        StartCurrentAlarm();
        return 1;
    case ALARM_NOTIFY_ANALYSE:
        if (!data)
            return 0;
        OpenAnalysis(reinterpret_cast<const CString*>(data));
        return 1;
    case ALARM_NOTIFY_ACTIVATE:
    case ALARM_NOTIFY_DEACTIVATE: {
        const auto* name = reinterpret_cast<const CString*>(data);
        if (!name)
            return 0;
        for (size_t i = 0; i < m_alarms.size(); ++i)
            if (m_alarms[i]->name == *name)
                return SetActive(code == ALARM_NOTIFY_ACTIVATE, static_cast<int>(i), false);
        return 0;
    }
    case ALARM_NOTIFY_UPDATE_TITLE:
        UpdateTitle();
        return 1;
    default:
        return 1;
    }
}

void CDlgAlarmMan::UpdateTitle() { SetWindowText(GetSharedResultFile().ProgressCaption()); }

void CDlgAlarmMan::NewAlarm(CStockInfo* preset)
{
    // The dialog works on an alarm that is not yet in the list. OK moves it there; otherwise it is
    // freed when this method ends.
    auto alarm = std::make_unique<AlarmCondition>();
    CDlgAlarmSet dialog(this, alarm.get(), preset, m_hWnd);
    dialog.m_editMode = 0;
    if (dialog.DoModal() == IDOK) {
        AddAlarm(std::move(alarm));
    } else if (IsWindowVisible()) {
        m_alarmList.SetFocus();
        SelectAlarmRow(m_currentAlarm >= 0 && m_currentAlarm < static_cast<int>(m_alarms.size()) ? m_currentAlarm : 0);
    }
    EnableAlarmButtons(true);
}

void CDlgAlarmMan::AddAlarm(std::unique_ptr<AlarmCondition> alarm)
{
    if (!alarm)
        return;
    if (g_running)
        SendHost(kHostStop, reinterpret_cast<LPARAM>(this));
    m_alarms.push_back(std::move(alarm));
    // The new alarm gets a run but does not join a running watch: it is not among m_startedAlarms
    // until it is ticked and the watch is started anew.
    RebuildRuns();
    FillAlarmList();
    const int last = static_cast<int>(m_alarms.size()) - 1;
    if (IsWindowVisible())
        m_alarmList.SetFocus();
    SelectAlarmRow(last);
    HandRunsToHost();
}

void CDlgAlarmMan::ModifyAlarm()
{
    // A double click reaches this method too, whatever the state of the button, so the running
    // watch is tested here as well.
    if (g_running || m_currentAlarm < 0 || m_currentAlarm >= static_cast<int>(m_alarms.size()))
        return;
    CDlgAlarmSet dialog(this, m_alarms[static_cast<size_t>(m_currentAlarm)].get(), nullptr, m_hWnd);
    dialog.m_editMode = 1;
    if (dialog.DoModal() == IDOK) {
        SendHost(kHostDayBars, dialog.GetDayBars());
        // The runs hold copies of the conditions, so an edited alarm reaches the host only through
        // new ones.
        RebuildRuns();
        HandRunsToHost();
        FillAlarmList();
    }
    m_alarmList.SetFocus();
    SelectAlarmRow(m_currentAlarm);
    EnableAlarmButtons(true);
}

void CDlgAlarmMan::DeleteAlarm()
{
    if (m_currentAlarm < 0 || m_currentAlarm >= static_cast<int>(m_alarms.size()))
        return;
    if (g_running)
        SendHost(kHostStop, reinterpret_cast<LPARAM>(this));
    // The alarm goes; its runs are retired with the rebuild before it is freed.
    std::unique_ptr<AlarmCondition> gone = std::move(m_alarms[static_cast<size_t>(m_currentAlarm)]);
    m_alarms.erase(m_alarms.begin() + m_currentAlarm);
    // The alarm is out of the list but still alive in gone while the pointers to it are removed,
    // first here and then in the retired runs. Freeing it sooner would leave RecordHit, which goes
    // by these pointers, with a dead address.
    std::erase(m_startedAlarms, gone.get());
    RebuildRuns();
    for (auto& run : m_retiredRuns)
        if (run->alarm == gone.get())
            run->alarm = nullptr;
    gone.reset();
    FillAlarmList();
    HandRunsToHost();
    // Deleting the last of three alarms leaves index 2 with two alarms, so the choice falls back
    // to row 0. Otherwise the next alarm has moved up into this index.
    if (m_currentAlarm >= static_cast<int>(m_alarms.size()))
        m_currentAlarm = 0;
    if (!m_alarms.empty()) {
        m_alarmList.SetFocus();
        SelectAlarmRow(m_currentAlarm);
    }
}

void CDlgAlarmMan::OpenParameters()
{
    if (m_currentAlarm < 0 || m_currentAlarm >= static_cast<int>(m_alarms.size()) ||
        m_alarmList.GetSelectedCount() == 0) {
        ::MessageBoxA(m_hWnd, "请先选择一个预警条件!", "提示...", MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::vector<AlarmCondition*> alarms;
    for (auto& alarm : m_alarms)
        alarms.push_back(alarm.get());
    CDlgAlarmParamSet dialog(nullptr, &alarms, m_currentAlarm, m_options, this);
    if (dialog.DoModal() == IDOK) {
        const bool shared = dialog.m_shared != 0;
        if (shared)
            m_options |= kAlarmShareSound;
        else
            m_options &= static_cast<uint16_t>(~kAlarmShareSound);
        // The entries are changed in place, without a rebuild; the settings button is disabled
        // while monitoring runs. With a shared sound all the runs are brought up to date,
        // otherwise just the current alarm's.
        for (size_t i = 0; i < m_runs.size() && i < m_alarms.size(); ++i) {
            if (!shared && static_cast<int>(i) != m_currentAlarm)
                continue;
            m_runs[i]->entry.interval = AlarmCalcPeriod();
            m_runs[i]->entry.sound = m_alarms[i]->soundFile;
        }
        if (dialog.m_save)
            m_options |= kAlarmSaveHits;
        else
            m_options &= static_cast<uint16_t>(~kAlarmSaveHits);
    }
    m_alarmList.SetFocus();
    SelectAlarmRow(m_currentAlarm);
}

void CDlgAlarmMan::ToggleAlarmPart()
{
    CRect alarms;
    CRect hits;
    m_alarmList.GetWindowRect(&alarms);
    m_hitList.GetWindowRect(&hits);
    ScreenToClient(&alarms);
    ScreenToClient(&hits);
    m_alarmPartHidden = !m_alarmPartHidden;
    SetDlgItemText(IDC_HIDE, m_alarmPartHidden ? "显示条件" : "隐藏条件");
    const int show = m_alarmPartHidden ? SW_HIDE : SW_SHOW;
    m_alarmList.ShowWindow(show);
    for (int id : {IDC_NEW, IDC_DELETE, IDC_MODIFY})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(show);
    // A hidden list keeps its rectangle, so it can serve as the measure both ways. With the alarms
    // from 10 to 110 and the hits ending at 300, hiding puts the hit list at 10 with height 290,
    // and showing puts it at 118 with height 182.
    const int top = m_alarmPartHidden ? alarms.top : alarms.bottom + 8;
    m_hitList.MoveWindow(alarms.left, top, alarms.Width(), hits.bottom - top);
}

void CDlgAlarmMan::CloseWindow()
{
    // The window is hidden, not destroyed, so the alarms, runs and hits stay in memory for the
    // next opening. The alarm file is saved at this point, while the hit file waits for
    // WM_DESTROY.
    SaveAlarmFile();
    SendHost(kHostStop, 1);
    if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
        ::SetFocus(host);
    ShowWindow(SW_HIDE);
}

void CDlgAlarmMan::OpenAnalysis(const CString* preset)
{
    EnableAlarmButtons(false);
    if (CWnd* button = GetDlgItem(IDC_DELETE_HIT))
        button->EnableWindow(FALSE);
    CDlgAlarmAnalysis dialog(&m_hits, this, preset);
    dialog.DoModal();
}

void CDlgAlarmMan::FillAlarmList()
{
    // This also loses the selection and the ticks. The ticks are restored at the end; callers that
    // need a selected row call SelectAlarmRow afterwards.
    m_alarmList.DeleteAllItems();
    for (size_t i = 0; i < m_alarms.size(); ++i) {
        const AlarmCondition& alarm = *m_alarms[i];
        const int row = static_cast<int>(i);
        m_alarmList.InsertItem(row, alarm.name.Left(255), (alarm.flags & alarm_flags::kActivated) ? 0 : 1);
        m_alarmList.SetItemText(row, 1, alarm.KindText());
        CString stocks;
        if (!alarm.blockName.IsEmpty())
            stocks = alarm.blockName;
        else
            stocks.Format("%d支股票", static_cast<int>(alarm.stocks.GetSize()));
        m_alarmList.SetItemText(row, 2, stocks);
        CString count;
        count.Format("%d", alarm.hitCount);
        m_alarmList.SetItemText(row, 3, count);
        // The monitored bit can be set while no watch runs, so the row is shown as running only
        // when both are true.
        m_alarmList.SetItemText(row, 4, (alarm.flags & alarm_flags::kMonitored) && g_running ? "选股中..." : "选股停止");
    }
    // These are the rows ticked at the last start or stop, not ticks made since then.
    for (int row : m_startedRows)
        if (row < m_alarmList.GetItemCount())
            m_alarmList.SetCheck(row, TRUE);
}

double CDlgAlarmMan::LatestPrice(const StockCode& code, bool* stop) const
{
    *stop = false;
    // A stock without a slot gives 0 and does not stop the caller.
    const auto slot = m_codeMap.find(CodeKey(code));
    SharedResultFile& block = GetSharedResultFile();
    if (slot == m_codeMap.end() || !block.IsCreated())
        return 0.0;
    const uint8_t* at = block.Seek(slot->second * kSharedResultSlotSize, 0);
    int32_t count = 0;
    std::memcpy(&count, at, sizeof count);
    // A count outside 0 to 150 is not taken as a filled slot; the caller then stops instead of
    // showing a price from it.
    if (count > 150 || count < 0) {
        *stop = true;
        return 0.0;
    }
    double price = 0.0;
    return block.ReadLatestClose(slot->second, &price) ? price : 0.0;
}

void CDlgAlarmMan::FillHitList(bool append)
{
    if (!m_hitList.m_hWnd)
        return;
    if (!append)
        m_hitList.DeleteAllItems();
    // Row i shows hit i, so filling goes on at the first hit without a row: with 10 rows and 11
    // hits, only row 10 is added. After DeleteAllItems the same loop begins at 0.
    for (size_t i = static_cast<size_t>(m_hitList.GetItemCount()); i < m_hits.size(); ++i) {
        const AlarmHit& hit = *m_hits[i];
        const CStockInfo* stock = HostStock(hit.stock);
        const bool known = stock && stock->m_szName[0] != 0;
        bool stop = false;
        const double price = LatestPrice(hit.stock, &stop);
        // The remaining hits stay without rows, and the next append takes them up from here.
        if (stop)
            break;
        // The reference price is kept in thousandths: 12340 stands for 12.34, so a price of 12.50
        // gives 0.16. For an unknown stock the change is 0, which is drawn in blue like a loss.
        const double change = known ? price - stock->m_nRefPrice * 0.001 : 0.0;
        const int row = static_cast<int>(i);
        m_hitList.InsertItem(row, known ? stock->GetName() : hit.stock.GetCode(), (hit.flags & 1) ? 3 : 2);
        m_hitList.SetItemText(row, 1, hit.condition);
        m_hitList.SetItemText(row, 2, FormatAlarmTime(hit.time));
        CString value;
        value.Format("%0.2f/%0.2f", price, change);
        m_hitList.SetItemText(row, 3, value);
        m_hitList.SetItemColor(row, change > 0 ? kRed : kBlue);
    }
}

void CDlgAlarmMan::SelectAlarmRow(int row)
{
    if (row < 0 || row >= m_alarmList.GetItemCount())
        return;
    // The current alarm follows the selected row; a row outside the list leaves both as they were.
    m_currentAlarm = row;
    m_alarmList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_alarmList.EnsureVisible(row, FALSE);
}

void CDlgAlarmMan::EnableAlarmButtons(bool enable)
{
    // The argument only permits: a running watch or an empty selection keeps the buttons off.
    const bool on = enable && !g_running && m_alarmList.GetSelectedCount() > 0;
    for (int id : {IDC_DELETE, IDC_MODIFY})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(on);
}

void CDlgAlarmMan::DeleteHit(int row, bool all)
{
    if (all) {
        m_hits.clear();
    } else {
        // m_currentHit is -1 after a click beside the rows, and it may be out of date once hits
        // are gone, so it is tested here.
        if (row < 0 || row >= static_cast<int>(m_hits.size()))
            return;
        m_hits.erase(m_hits.begin() + row);
    }
    // The rows are built anew because those after the deleted hit have moved up by one, and a
    // row's number has to remain the index of its hit.
    FillHitList(false);
    if (CWnd* button = GetDlgItem(IDC_DELETE_HIT))
        button->EnableWindow(FALSE);
}

void CDlgAlarmMan::ShowAlarmMenu(CPoint at)
{
    CMenu menu;
    if (!menu.LoadMenu(kMenuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // While monitoring runs only the stop command remains of these five; otherwise it is the one
    // greyed.
    for (UINT id : {ID_START_ALARM, ID_MODIFY, ID_ADD, ID_REMOVE})
        popup->EnableMenuItem(id, MF_BYCOMMAND | (g_running ? MF_GRAYED : MF_ENABLED));
    popup->EnableMenuItem(ID_STOP_ALARM, MF_BYCOMMAND | (g_running ? MF_ENABLED : MF_GRAYED));
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CDlgAlarmMan::ShowHitMenu(CPoint at)
{
    CMenu menu;
    if (!menu.LoadMenu(kMenuId))
        return;
    if (CMenu* popup = menu.GetSubMenu(1))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CDlgAlarmMan::OnAlarmNotify(UINT code, const NMHDR* header)
{
    const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(header);
    switch (code) {
    case NM_CLICK:
        if (item->iItem >= 0) {
            m_currentAlarm = item->iItem;
            // The hit test tells a click on the tick box from one elsewhere in the row; only the
            // former recolours the row.
            LVHITTESTINFO info{};
            info.pt = item->ptAction;
            m_alarmList.HitTest(&info);
            if (info.flags & LVHT_ONITEMSTATEICON)
                m_alarmList.SetItemColor(item->iItem, m_alarmList.GetCheck(item->iItem) ? kRed : kBlack);
        }
        EnableAlarmButtons(true);
        if (CWnd* button = GetDlgItem(IDC_DELETE_HIT))
            button->EnableWindow(FALSE);
        break;
    case NM_DBLCLK:
        if (item->iItem >= 0) {
            m_currentAlarm = item->iItem;
            ModifyAlarm();
        }
        break;
    case NM_RCLICK:
        if (item->iItem >= 0) {
            m_currentAlarm = item->iItem;
            CPoint at = item->ptAction;
            // The click is given in the list's client coordinates, while the menu is placed in
            // screen coordinates.
            m_alarmList.ClientToScreen(&at);
            ShowAlarmMenu(at);
        }
        break;
    case NM_SETFOCUS:
        EnableAlarmButtons(true);
        if (CWnd* button = GetDlgItem(IDC_DELETE_HIT))
            button->EnableWindow(FALSE);
        break;
    default:
        break;
    }
}

void CDlgAlarmMan::OnHitNotify(UINT code, const NMHDR* header)
{
    const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(header);
    switch (code) {
    case NM_CLICK:
    case NM_SETFOCUS:
        // NM_SETFOCUS brings just the plain header, so there is no item to read in that case.
        if (code == NM_CLICK)
            m_currentHit = item->iItem;
        if (CWnd* button = GetDlgItem(IDC_DELETE_HIT))
            button->EnableWindow(m_hitList.GetSelectedCount() > 0);
        EnableAlarmButtons(false);
        break;
    case NM_DBLCLK:
        // The click may have landed beside the rows, so the item is checked before it serves as an
        // index into m_hits.
        if (item->iItem >= 0 && item->iItem < static_cast<int>(m_hits.size())) {
            DragDataRecord& record = LibraryDragRecord();
            record.Reset();
            record.SetStock(&m_hits[static_cast<size_t>(item->iItem)]->stock);
            if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
                tidemark::window::SendPayload<drag::DailyStock>(host, GetFormulaMessages().compileDragData, &record);
        }
        break;
    case NM_RCLICK:
        if (item->iItem >= 0) {
            m_currentHit = item->iItem;
            CPoint at = item->ptAction;
            m_hitList.ClientToScreen(&at);
            ShowHitMenu(at);
        }
        break;
    default:
        break;
    }
}

BOOL CDlgAlarmMan::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_ALARMS) {
        OnAlarmNotify(header->code, header);
        return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
    }
    if (header && header->idFrom == IDC_HITS) {
        OnHitNotify(header->code, header);
        return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CDlgAlarmMan::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Commands from a menu or an accelerator have lParam 0 and pass. A control sends its handle
    // there, and of its notifications only a click goes on.
    if (HIWORD(wParam) != BN_CLICKED && lParam != 0)
        return CPymBaseDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_NEW:
    case ID_ADD:
        NewAlarm(nullptr);
        return TRUE;
    case IDC_MODIFY:
    case ID_MODIFY:
        ModifyAlarm();
        return TRUE;
    case IDC_DELETE:
    case ID_REMOVE:
        DeleteAlarm();
        EnableAlarmButtons(false);
        if (CWnd* button = GetDlgItem(IDC_DELETE_HIT))
            button->EnableWindow(FALSE);
        return TRUE;
    case IDC_HIDE:
        ToggleAlarmPart();
        return TRUE;
    case IDC_ANALYSE:
        OpenAnalysis(nullptr);
        return TRUE;
    case IDC_SETTINGS:
        OpenParameters();
        return TRUE;
    case IDC_START:
        StartOrStop();
        return TRUE;
    case IDC_DELETE_HIT:
    case ID_DELETE_HIT:
        DeleteHit(m_currentHit, false);
        return TRUE;
    case ID_DELETE_ALL_HITS:
        DeleteHit(-1, true);
        return TRUE;
    case ID_START_ALARM:
        StartCurrentAlarm();
        return TRUE;
    case ID_STOP_ALARM:
        StopMonitoring();
        FillAlarmList();
        return TRUE;
    case ID_ACTIVATE_ALL:
    case ID_DEACTIVATE_ALL:
        SetActive(id == ID_ACTIVATE_ALL, -1, false);
        return TRUE;
    case ID_ACTIVATE_CURRENT:
    case ID_DEACTIVATE_CURRENT:
        SetActive(id == ID_ACTIVATE_CURRENT, m_currentAlarm, false);
        return TRUE;
    case IDCANCEL:
    case ID_CLOSE_WINDOW:
    case ID_CLOSE_WINDOW2:
        // Cancel is answered here with hiding, so the base class does not get to end the dialog
        // while a watch may be running.
        CloseWindow();
        return TRUE;
    default:
        return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CDlgAlarmMan::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number is found at run time and cannot be a case label, so it is compared before
    // the switch.
    if (message == g_compileData)
        return OnCompileData(wParam, lParam);
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimer) {
            // A hand-over the host refused while its thread was ending.
            if (m_restartPending && g_running)
                m_restartPending = SendStartedRuns() == 0;
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        // Both lists are rebuilt on showing, so that prices, counts and states are current.
        if (wParam) {
            FillAlarmList();
            FillHitList(false);
            if (!m_alarms.empty()) {
                m_alarmList.SetFocus();
                SelectAlarmRow(0);
            }
        } else {
            // Hits that were on show count as seen once the window is hidden, so the next fill
            // draws them with the other picture.
            for (auto& hit : m_hits)
                hit->flags &= static_cast<uint16_t>(~1u);
        }
        break;
    case WM_DESTROY:
        KillTimer(kTimer);
        SaveHitFile();
        // Another window may have become the reader meanwhile; its entry is left alone.
        if (GetSharedResultFile().IsCreated() && GetSharedResultFile().GetReaderWindow() == m_hWnd)
            GetSharedResultFile().SetReaderWindow(nullptr);
        // Comes before the runs are given up, so the host's thread is asked to end while they are
        // still in place.
        if (g_running)
            StopHostThread();
        for (auto* runs : {&m_runs, &m_retiredRuns})
            for (auto& run : *runs)
                if (run->handed) {
                    run->alarm = nullptr;  // the alarms go with the window
                    OrphanedRuns().push_back(std::move(run));
                }
        // What is left here was never taken by the host and can be freed; the handed runs have
        // moved to the list that lasts as long as the process.
        m_runs.clear();
        m_retiredRuns.clear();
        break;
    default:
        break;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

void CDlgAlarmMan::PostNcDestroy()
{
    // The flag is static and outlives the window; without this the next manager would begin with
    // IsRunning() true and no watch behind it.
    g_running = false;
    CPymBaseDialog::PostNcDestroy();
}
