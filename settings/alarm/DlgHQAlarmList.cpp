/*
 * Shows stock alarms in a modeless window and feeds quote packets to the alarm engine, which holds
 * the records. While the running state is 1 the window is registered for data; OnCommData passes
 * quotes to the engine, and new alarms go to the list or to the status bar, as AlarmShowListFlag
 * says. Closing just hides the window, so alarms go on being gathered. The list is rebuilt from
 * the engine's records by RefreshList, and other windows start, stop or query the alarm through
 * OnCompileData.
 */
#include "settings/alarm/DlgHQAlarmList.h"

#include <exception>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/Sound.h"
#include "pages/PageFrameBase.h"

BEGIN_MESSAGE_MAP(CDlgHQAlarmList, CPymBaseDialog)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_BN_CLICKED(kSettingsButton, OnSettings)
    ON_BN_CLICKED(kClearButton, OnClear)
    ON_BN_CLICKED(IDCANCEL, OnClose)
    ON_NOTIFY(NM_DBLCLK, kListId, OnListDoubleClick)
    ON_WM_SHOWWINDOW()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr uint16_t kQuotes = 0x0201;
constexpr uint16_t kPushedQuotes = 0x0A03;
constexpr int kDataComplete = 4;
// The frame's "Compile Data" codes: re-send the watched stocks' requests; run
// the alarm settings sheet.
constexpr WPARAM kFrameResendWatched = 43;
constexpr WPARAM kFrameAlarmSettings = 42;

// One set of hooks for the program. Any of them may be empty, so callers test a hook before using
// it.
CDlgHQAlarmList::Hooks& AlarmHooks()
{
    static CDlgHQAlarmList::Hooks hooks;
    return hooks;
}

void TellStatusBar(WPARAM wParam, LPARAM lParam)
{
    if (AlarmHooks().tellStatusBar)
        AlarmHooks().tellStatusBar(wParam, lParam);
}

// Null when there is no frame or its window is already gone, which spares callers the second test.
CWnd* ActiveFrame()
{
    CWnd* frame = GetActivePageFrame();
    return frame && ::IsWindow(frame->m_hWnd) ? frame : nullptr;
}

void ShowErrorPrompt(const CString& text) { AfxMessageBox(text, MB_OK | MB_ICONWARNING); }

}  // namespace

void CDlgHQAlarmList::SetHooks(Hooks hooks) { AlarmHooks() = std::move(hooks); }

CString CDlgHQAlarmList::SoundPath() { return GetFolderPath(FOLDER_SETTING) + "AlarmSound.wav"; }

CDlgHQAlarmList::CDlgHQAlarmList(CWnd* parent, CDlgHQAlarmList** slot, const CString& settingsPath)
    : CPymBaseDialog(kTemplateId, parent), m_engine(settingsPath), m_slot(slot)
{
    // Modeless: the object goes with its window (and the engine writes its file).
    if (slot)
        SetOwnerLink(slot);
    // Comes last because creating the dialog runs OnInitDialog, which already reads the records of
    // m_engine.
    Create(kTemplateId, parent);
}

CDlgHQAlarmList::~CDlgHQAlarmList()
{
    if (AlarmHooks().unregisterDataWindow)
        AlarmHooks().unregisterDataWindow(this);
    // The slot is cleared only while it still points here, so a newer dialog stored in it is left
    // alone.
    if (m_slot && *m_slot == this)
        *m_slot = nullptr;
}

// Leaves the slot and the data-window list before the window is destroyed, so neither leads to a
// dead window. The destructor repeats both steps for an object that goes another way.
BOOL CDlgHQAlarmList::DestroyWindow()
{
    if (m_slot && *m_slot == this)
        *m_slot = nullptr;
    if (AlarmHooks().unregisterDataWindow)
        AlarmHooks().unregisterDataWindow(this);
    return CPymBaseDialog::DestroyWindow();
}

void CDlgHQAlarmList::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
}

BOOL CDlgHQAlarmList::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    if (m_images.Create(7107, 16, 3, RGB(255, 255, 255)))
        m_list.SetImageList(&m_images, LVSIL_SMALL);
    SetDlgItemText(kNoteStatic, "注意:双击股票看走势或K线!");
    m_list.DeleteAllItems();
    // Removes column 0 until the call fails, so the columns below start from none.
    while (m_list.DeleteColumn(0)) {
    }
    const struct {
        const char* title;
        int width;
    } columns[] = {{"代  码", 60}, {"名  称", 60}, {"时  间", 50}, {"价  格", 50}, {"手  数", 50}, {"预警原因", 100}};
    int index = 0;
    for (const auto& column : columns)
        m_list.InsertColumn(index++, column.title, LVCFMT_LEFT, column.width);
    RefreshList(FALSE);
    Layout();
    return TRUE;
}

void CDlgHQAlarmList::AddRow(const HQAlarmRecord& record, int image)
{
    const int row = m_list.InsertItem(m_list.GetItemCount(), record.GetCodeText().Left(255), image);
    if (row < 0)
        return;
    CString text;
    m_list.SetItemText(row, 1, record.GetStockName().Left(255));
    m_list.SetItemText(row, 2, record.GetTimeText());
    text.Format("%.3f", record.price);
    m_list.SetItemText(row, 3, text);
    text.Format("%d", record.hands);
    m_list.SetItemText(row, 4, text);
    m_list.SetItemText(row, 5, record.reason.Left(255));
}

// Rebuilds all rows. With newAlarms, records beyond the former row count get the new image and the
// sound is played.
void CDlgHQAlarmList::RefreshList(BOOL newAlarms)
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    const auto& records = m_engine.GetRecords();
    // Read before the rows are deleted, since it marks where the new records begin: with 3 rows
    // shown and 5 records, rows 3 and 4 are new.
    const int shown = m_list.GetItemCount();
    m_list.DeleteAllItems();
    for (size_t i = 0; i < records.size(); ++i)
        AddRow(*records[i], newAlarms && static_cast<int>(i) >= shown ? kNewImage : kOldImage);
    const int count = m_list.GetItemCount();
    int focus = count - 1;
    // Several new alarms put the selection on the first of them (row 3 in a list grown from 3 to
    // 5); otherwise the last row is selected.
    if (newAlarms && shown < count - 1)
        focus = shown;
    if (focus >= 0) {
        m_list.EnsureVisible(focus, FALSE);
        m_list.SetItemState(focus, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (newAlarms) {
        // An installed hook replaces the built-in playing. SND_ASYNC returns at once, so the sound
        // does not hold up the window.
        if (AlarmHooks().playSound)
            AlarmHooks().playSound(SoundPath());
        else
            ::PlaySoundA(SoundPath(), nullptr, SND_ASYNC | SND_FILENAME);
    }
    // With no records there is nothing to clear, so the button is disabled.
    if (CWnd* clear = GetDlgItem(kClearButton))
        clear->EnableWindow(!records.empty());
}

// State 1 means running; this file uses -1 for stopped. An unchanged state returns early, so the
// window is not registered twice.
void CDlgHQAlarmList::SetAlarmRunning(int32_t state)
{
    // The data-window list is how quotes reach the window: only while it runs.
    if (AlarmRunningState() == state)
        return;
    AlarmRunningState() = state;
    if (state == 1 && AlarmHooks().registerDataWindow)
        AlarmHooks().registerDataWindow(this);
    if (state != 1 && AlarmHooks().unregisterDataWindow)
        AlarmHooks().unregisterDataWindow(this);
}

// Returns -1 and leaves the state alone when no frame is there to send the requests again.
LRESULT CDlgHQAlarmList::StartOrStop(int32_t state)
{
    CWnd* frame = ActiveFrame();
    if (!frame)
        return -1;
    // Set before the message, so that the new state is in force while the frame re-sends its
    // requests.
    SetAlarmRunning(state);
    frame->SendMessage(RWM_COMPILE_DATA, kFrameResendWatched, static_cast<LPARAM>(-1));
    return 1;
}

LRESULT CDlgHQAlarmList::OnCompileData(WPARAM code, LPARAM data)
{
    // Standard exceptions are caught here, reported and turned into 0 so that they do not leave
    // the message handler.
    try {
        switch (code) {
        case kCodeStart:
            return StartOrStop(1);
        case kCodeStop:
            return StartOrStop(-1);
        case kCodeQuery:
            return AlarmRunningState();
        case kCodeSet:
            // Unlike start and stop, this needs no frame and asks for no new requests; a value
            // other than 1 stops the alarm.
            SetAlarmRunning(data == 1 ? 1 : -1);
            return 0;
        case kCodeWatched:
            // The sender passes the address of its own vector of StockCode in data.
            return m_engine.GetWatchedStocks(reinterpret_cast<std::vector<StockCode>*>(data));
        default:
            return 0;
        }
    } catch (std::exception&) {
        CString text;
        text.Format("%d:预警消息响应发生异常!", static_cast<int>(code));
        ShowErrorPrompt(text);
        return 0;
    }
}

// Returns 1 for a quote packet that was checked, 0 for one that was ignored and -1 after an
// exception.
LRESULT CDlgHQAlarmList::OnCommData(WPARAM, LPARAM data)
{
    const auto* event = reinterpret_cast<const CommEvent*>(data);
    // The packet must be complete and hold at least the two bytes of the type read next.
    if (!event || event->m_nState != kDataComplete || !event->m_pData || event->m_nTotal < 2)
        return 0;
    uint16_t type;
    // Copied bytewise because the buffer need not be aligned for a 16-bit read.
    std::memcpy(&type, event->m_pData, sizeof type);
    if (type != kQuotes && type != kPushedQuotes)
        return 0;
    try {
        // A packet may still arrive after the alarm was stopped; it is logged and dropped.
        if (AlarmRunningState() != 1) {
            WriteErrorLog(MODULE_PROGRAM, ".\\DlgHQAlarmList", 411, "没运行预警");
            return 0;
        }
        if (m_engine.CheckQuotePacket(event->m_pData, static_cast<size_t>(event->m_nTotal)) != 0) {
            if (AlarmShowListFlag()) {
                RefreshList(TRUE);
                // It pops up over the page the user types in, leaving him the keyboard.
                if (!IsWindowVisible())
                    AnimatedShowWindow(SW_SHOWNOACTIVATE);
            } else {
                TellStatusBar(0, 0);
            }
        }
        return 1;
    } catch (std::exception&) {
        ShowErrorPrompt("预警计算发生异常!");
        return -1;
    }
}

void CDlgHQAlarmList::OnSettings()
{
    if (CWnd* frame = ActiveFrame())
        frame->SendMessage(RWM_COMPILE_DATA, kFrameAlarmSettings, reinterpret_cast<LPARAM>(this));
}

void CDlgHQAlarmList::OnListDoubleClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The row under the pointer: a double click below the last row opens
    // nothing, whatever row stays selected.
    const int row = header ? reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem : -1;
    // RefreshList adds rows in record order, so the row number is also the index into the records.
    // The bounds test covers a row that has no record.
    const auto& records = m_engine.GetRecords();
    CWnd* frame = ActiveFrame();
    if (row < 0 || row >= static_cast<int>(records.size()) || !frame)
        return;
    DragDataRecord record;
    record.Reset();
    record.SetStock(&records[static_cast<size_t>(row)]->code);
    tidemark::window::SendPayload<drag::SelectStock>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
}

void CDlgHQAlarmList::OnShowWindow(BOOL show, UINT status)
{
    CPymBaseDialog::OnShowWindow(show, status);
    if (!show)
        return;
    // Alarms that went to the status bar while the window was hidden have no row yet, so this pass
    // marks them as new.
    RefreshList(TRUE);
    TellStatusBar(1, 1);
}

void CDlgHQAlarmList::OnClose() { AnimatedShowWindow(SW_HIDE); }

// Does not call the base class, which would end the dialog: the window and its records stay for
// the next showing.
void CDlgHQAlarmList::OnCancel() { AnimatedShowWindow(SW_HIDE); }

void CDlgHQAlarmList::OnClear()
{
    if (MessageBox("确实在清空所有预警信息吗？", "提示", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    m_engine.ClearRecords();
    // FALSE keeps the sound silent; the now empty list also disables the clear button.
    RefreshList(FALSE);
}

void CDlgHQAlarmList::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    Layout();
}

void CDlgHQAlarmList::Layout()
{
    // Size messages can arrive while the dialog is being created, before DoDataExchange has
    // attached the list.
    if (!::IsWindow(m_list.m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    // Leaves a strip of 40 pixels at the bottom for the note and the buttons; max keeps the height
    // from going negative in a very low window.
    m_list.MoveWindow(client.left, client.top, client.Width(), std::max(0, client.Height() - 40));
    if (CWnd* note = GetDlgItem(kNoteStatic))
        note->SetWindowPos(nullptr, client.left + 8, client.bottom - 32, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CWnd* clear = GetDlgItem(kClearButton);
    if (!clear)
        return;
    CRect button;
    clear->GetWindowRect(&button);
    // All three buttons are spaced by the width of the clear button. At 75 pixels the step is 83,
    // and they start 249, 166 and 83 pixels left of the right edge.
    const int step = button.Width() + 8;
    const int ids[] = {kClearButton, kSettingsButton, IDCANCEL};
    for (int i = 0; i < 3; ++i)
        if (CWnd* item = GetDlgItem(ids[i]))
            item->SetWindowPos(nullptr, client.right - (3 - i) * step, client.bottom - 32, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER);
}
