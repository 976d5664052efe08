/*
 * Lets the user put the host's current stock into one of the manager's alarms or begin a new alarm
 * with it. On opening it asks the host for the stocks, which arrive as a message while the
 * question is still being answered, and it closes at once when there are none. A click on a row
 * makes that alarm the manager's current one, and adding then applies to the current alarm, so the
 * choice has to come before the add. The manager's list is read directly to fill the rows, while
 * changes go to it as g_compileData messages.
 */
#include "formgate/tools/alarm/DlgAddStockToAlarm.h"

#include <cstring>
#include <string>

#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/alarm/DlgAlarmMan.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinUser.h"

namespace {

constexpr WPARAM kHostFindStock = 19;
constexpr WPARAM kHostCurrentStocks = 32;

const UINT g_compileData = GetFormulaMessages().compileData;

LRESULT SendHost(WPARAM code, LPARAM data)
{
    HWND host = GetFormgateHostWindow();
    return host && ::IsWindow(host) ? ::SendMessageA(host, g_compileData, code, data) : 0;
}

}  // namespace

CDlgAddStockToAlarm::CDlgAddStockToAlarm(CDlgAlarmMan* manager, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_manager(manager)
{
}

LRESULT CDlgAddStockToAlarm::SendManager(WPARAM code, LPARAM data) const
{
    return m_manager && m_manager->m_hWnd ? m_manager->SendMessage(g_compileData, code, data) : 0;
}

BOOL CDlgAddStockToAlarm::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    if (m_images.Create(7107, 16, 3, RGB(255, 255, 255)))
        m_list.SetImageList(&m_images, LVSIL_SMALL);
    m_list.InsertColumn(0, "选股条件", LVCFMT_LEFT, 70);
    m_list.InsertColumn(1, "选股类型", LVCFMT_LEFT, 70);
    m_list.InsertColumn(2, "选股股票", LVCFMT_LEFT, 70);
    m_list.InsertColumn(3, "选股状态", LVCFMT_CENTER, 80);
    FillList();
    // m_stocks is filled only by WindowProc, from a code 0 message that has to arrive during this
    // call. Both the answer and the list are tested, because a positive answer without stocks
    // leaves nothing to add. Ending the dialog here, inside its initialisation, keeps it from
    // being shown.
    if (SendHost(kHostCurrentStocks, reinterpret_cast<LPARAM>(this)) <= 0 || m_stocks.GetSize() == 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    const auto* stock = static_cast<const CStockInfo*>(m_stocks[0]);
    if (stock) {
        CString title;
        // The name's first 8 bytes as the stored name has them (GBK), on
        // whole characters.
        const std::string name = TruncateUtf8ToGbkBytes(stock->GetName().GetString(), 8);
        title.Format("将股票%s(%s)加入预警", name.c_str(), stock->GetCode().GetString());
        SetWindowText(title);
    }
    SetButtons(false);
    CenterWindow(GetParent());
    return TRUE;
}

void CDlgAddStockToAlarm::FillList()
{
    m_list.DeleteAllItems();
    m_rowAlarms.clear();
    if (!m_manager)
        return;
    const AlarmList& alarms = m_manager->Alarms();
    for (size_t i = 0; i < alarms.size(); ++i) {
        const AlarmCondition& alarm = *alarms[i];
        if (!alarm.blockName.IsEmpty())
            continue;
        const int row = static_cast<int>(m_rowAlarms.size());
        // Block alarms get no row, so a row number is not an alarm index. With alarms 0 and 2
        // plain and alarm 1 a block, m_rowAlarms is {0, 2}, and a click on row 1 means alarm 2.
        m_rowAlarms.push_back(static_cast<int>(i));
        m_list.InsertItem(row, alarm.name, (alarm.flags & alarm_flags::kActivated) ? 0 : 1);
        m_list.SetItemText(row, 1, alarm.KindText());
        CString count;
        count.Format("%d支股票", static_cast<int>(alarm.stocks.GetSize()));
        m_list.SetItemText(row, 2, count);
        m_list.SetItemText(row, 3,
                           (alarm.flags & alarm_flags::kMonitored) && CDlgAlarmMan::IsRunning() ? "预警中..." : "预警停止");
    }
}

void CDlgAddStockToAlarm::SetButtons(bool enable)
{
    // The argument is only a wish: without a selected row both buttons stay off, and the
    // add-and-start button stays off as well while monitoring runs.
    const bool selected = m_list.m_hWnd && m_list.GetSelectedCount() > 0;
    if (CWnd* add = GetDlgItem(IDC_ADD))
        add->EnableWindow(selected && enable);
    if (CWnd* both = GetDlgItem(IDC_ADD_AND_START))
        both->EnableWindow(selected && enable && !CDlgAlarmMan::IsRunning());
}

void CDlgAddStockToAlarm::ChooseRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rowAlarms.size()))
        return;
    // The manager takes an index into its own alarm list, so the row is translated first.
    SendManager(ALARM_NOTIFY_SELECT, m_rowAlarms[static_cast<size_t>(row)]);
}

int CDlgAddStockToAlarm::AddCurrentStock()
{
    if (m_stocks.GetSize() == 0 || !m_stocks[0])
        return 2;
    const auto* first = static_cast<const CStockInfo*>(m_stocks[0]);
    char text[8] = {};
    // The code may fill all six bytes; the zeroed 8-byte buffer gives the host a terminated text.
    // What goes on to the manager is the stock object the host answers with, since the manager
    // adds that pointer to the alarm.
    std::memcpy(text, first->m_code.m_szCode, 6);
    auto* stock = reinterpret_cast<CStockInfo*>(SendHost(kHostFindStock, reinterpret_cast<LPARAM>(text)));
    if (!stock)
        return 2;
    // The manager answers -1 when it has no current alarm; AddAndClose treats that like any result
    // other than 0 and 1, as a failed add.
    return static_cast<int>(SendManager(ALARM_NOTIFY_ADD_STOCK, reinterpret_cast<LPARAM>(stock)));
}

// The dialog ends while the handler still runs: it goes from the screen
// before the message or the definition that follows it comes up.
void CDlgAddStockToAlarm::CloseBeforeNews()
{
    EndDialog(IDOK);
    ShowWindow(SW_HIDE);
}

void CDlgAddStockToAlarm::AddAndClose(bool start)
{
    const int result = AddCurrentStock();
    const CString code = m_stocks.GetSize() > 0 && m_stocks[0] ? static_cast<const CStockInfo*>(m_stocks[0])->GetCode()
                                                                : CString();
    // With the stock already in the alarm the dialog stays open, so that another row can be
    // chosen; the remaining results close it first.
    if (result == 1) {
        const char* tail = start ? ",请重新选择预警（没有改变预警状态）！" : ",请重新选择预警!";
        ::MessageBoxA(m_hWnd, "所选择的预警已包含股票" + code + tail, "提示...", MB_OK | MB_ICONINFORMATION);
        return;
    }
    CloseBeforeNews();
    // This dialog is hidden by now, so the messages below belong to its parent.
    HWND owner = GetParent() ? GetParent()->m_hWnd : nullptr;
    if (start) {
        if (result == 0) {
            // Monitoring is started only after a successful add; a failed one leaves the
            // monitoring state as it was.
            SendManager(ALARM_NOTIFY_START, 0);
            ::MessageBoxA(owner, "成功加入，并且启动了预警系统!", "提示...", MB_OK | MB_ICONINFORMATION);
        } else {
            ::MessageBoxA(owner, "加入不成功（没有改变预警状态）！", "提示...", MB_OK | MB_ICONWARNING);
        }
        return;
    }
    ::MessageBoxA(owner, result == 0 ? "已成功加入!" : "加入不成功！", "提示...", MB_OK | MB_ICONINFORMATION);
}

BOOL CDlgAddStockToAlarm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CPymBaseDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_ADD:
        // The check box turns the plain add into add and start, the same path as the other button.
        AddAndClose(IsDlgButtonChecked(IDC_START_TOO) == BST_CHECKED);
        return TRUE;
    case IDC_ADD_AND_START:
        AddAndClose(true);
        return TRUE;
    case IDC_NEW: {
        CloseBeforeNews();
        if (m_stocks.GetSize() > 0 && m_stocks[0])
            SendManager(ALARM_NOTIFY_NEW_WITH_STOCK, reinterpret_cast<LPARAM>(m_stocks[0]));
        return TRUE;
    }
    case IDC_VIEW:
        return TRUE;
    default:
        return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDlgAddStockToAlarm::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_LIST) {
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // A click below the last row gives item -1. It still reaches SetButtons, which then turns
        // the buttons off.
        const bool inside = item->iItem >= 0 && item->iItem < static_cast<int>(m_rowAlarms.size());
        if (header->code == NM_CLICK) {
            SetButtons(inside);
            if (inside)
                ChooseRow(item->iItem);
        } else if (header->code == NM_DBLCLK && inside) {
            // The alarm is selected again before the add, because the manager adds to whatever
            // alarm is current at that moment.
            ChooseRow(item->iItem);
            AddAndClose(false);
        } else if (header->code == NM_SETFOCUS) {
            SetButtons(true);
        }
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CDlgAddStockToAlarm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_compileData) {
        if (wParam != 0)
            return 0;
        const auto* stocks = reinterpret_cast<const CPtrArray*>(lParam);
        if (!stocks)
            return -1;
        // Copies the pointers, not the stocks, so the list outlives the sender's array but the
        // entries are still the host's objects.
        m_stocks.Copy(*stocks);
        return 0;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}
