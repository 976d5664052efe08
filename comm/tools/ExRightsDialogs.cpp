/*
 * Shows a stock's ex-rights events in a list and lets the user add, change, delete, tick or import
 * them. Each row carries a pointer to the event object in the program-wide table, so a tick or a
 * change writes straight into the table; the edit dialog works on its own copy and the list dialog
 * takes the result over. After the table has changed, NotifyExRightsChange tells the listener.
 * Filling the lists by code raises the same notifications as a user's click, so m_filling is set
 * around it to keep the handlers from treating it as input.
 */
#include "comm/tools/ExRightsDialogs.h"

#include <cstdlib>
#include <mutex>

#include "comm/tools/ToolDialogTemplate.h"
#include "core/DateValues.h"
#include "core/FinanceTable.h"
#include "core/MarketTable.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DialogTemplate.h"

namespace {

// The close button has id 1 (IDOK), the command Enter sends too, so both arrive in OnOK, which
// tells them apart by the focus.
constexpr const char* kListTemplate = R"dlg(
DIALOG 229 0 0 272 181
CAPTION "财务/除权数据"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static IDC_STATIC "除权除息(每十股):" 90 7 80 10 SS_LEFT
CONTROL Static 10082 "" 172 7 93 10 SS_LEFT
CONTROL SysListView32 1037 "" 7 7 78 148 LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP
CONTROL SysListView32 1205 "" 90 20 175 135 LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP
CONTROL Button 1014 "新增(&A)" 7 161 38 14 WS_TABSTOP
CONTROL Button 1015 "修改(&M)" 49 161 38 14 WS_TABSTOP
CONTROL Button 1016 "删除(&D)" 91 161 38 14 WS_TABSTOP
CONTROL Button 1083 "除权引入(&I)" 133 161 44 14 WS_TABSTOP
CONTROL Button 1562 "财务引入(&R)" 181 161 44 14 WS_TABSTOP
CONTROL Button 1 "关闭" 229 161 36 14 WS_TABSTOP
)dlg";

// Bonus, dividend and rights are typed per ten shares, the rights price per share; OnInitDialog
// and EventFromFields convert between these and the per-share values of the event.
constexpr const char* kEditTemplate = R"dlg(
DIALOG 195 0 0 226 147
CAPTION "除权数据"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Button IDC_STATIC "除权日期" 7 7 212 34 BS_GROUPBOX
CONTROL Static IDC_STATIC "日期：" 16 22 30 10 SS_LEFT
CONTROL SysDateTimePick32 10084 "" 50 20 100 13 DTS_SHORTDATEFORMAT | WS_TABSTOP
CONTROL Button IDC_STATIC "权息信息(每十股)" 7 46 212 72 BS_GROUPBOX
CONTROL Static IDC_STATIC "送股：" 16 62 30 10 SS_LEFT
CONTROL Edit 1211 "" 50 60 55 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "红  利：" 116 62 35 10 SS_LEFT
CONTROL Edit 1216 "" 155 60 55 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "配股：" 16 90 30 10 SS_LEFT
CONTROL Edit 1212 "" 50 88 55 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "配股价：" 116 90 35 10 SS_LEFT
CONTROL Edit 1213 "" 155 88 55 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 1 "确定" 110 126 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 2 "取消" 169 126 50 14 WS_TABSTOP
)dlg";

// atof stops at the first character that is not part of a number, so an empty or unreadable field
// counts as 0 and no error is raised.
double FieldValue(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return std::atof(text);
}

// A zero leaves the field blank, which FieldValue reads back as 0.
void ShowValue(CWnd* dialog, int id, double value)
{
    if (value == 0)
        return;
    CString text;
    text.Format("%.3f", value);
    dialog->SetDlgItemText(id, text);
}

// Takes types 0x1000 to 0x1FFF. When the second hex digit is not 0, a last digit of 0 or E is
// refused: 0x1101 passes, 0x1100 and 0x110E do not, while 0x1000 passes because its second digit
// is 0.
bool IsListedStockType(uint16_t type)
{
    if (type < 0x1000 || type > 0x1FFF)
        return false;
    const bool market = (type & 0x0F00) != 0;
    const int sub = type & 0x000F;
    return !(market && (sub == 0 || sub == 0xE));
}

}  // namespace

void RegisterExRightsTemplates()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_EXRIGHTS_LIST, kListTemplate);
        RegisterToolTemplate(IDD_EXRIGHTS_EDIT, kEditTemplate);
    });
}

// The path works both ways: its text on entry is the suggested file name, and it is overwritten
// only on IDOK, so a cancelled dialog leaves the caller's string alone.
INT_PTR ShowDataFileDialog(BOOL open, CString& path, const char* filter, const char* defaultExtension)
{
    CFileDialog dialog(open, defaultExtension, path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    dialog.GetOFN().lpstrTitle = open ? "引入数据" : "输出数据";
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK)
        path = dialog.GetPathName();
    return result;
}

// --- CExRightsEditDlg ----------------------------------------------------------

CExRightsEditDlg::CExRightsEditDlg(CWnd* parent, int mode) : CPymBaseDialog(IDD_EXRIGHTS_EDIT, parent), m_mode(mode)
{
    // The base constructor has only been given the id; the template must be registered before
    // DoModal creates the window.
    RegisterExRightsTemplates();
}

BOOL CExRightsEditDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_date.SubclassDlgItem(IDC_EXRIGHTS_DATE, this);
    const CTime first(1978, 1, 1, 0, 0, 0);
    const CTime last(2038, 1, 1, 0, 0, 0);
    m_date.SetRange(&first, &last);
    // Date 0 marks a new event and leaves the picker at its own default. Otherwise YYYYMMDD is
    // split by division: 20240315 gives 2024, then 202403 % 100 = 3, then 15.
    if (m_event.m_nDate) {
        const CTime date(m_event.m_nDate / 10000, m_event.m_nDate / 100 % 100, m_event.m_nDate % 100, 0, 0, 0);
        m_date.SetTime(&date);
    }
    // The event holds per-share values, so a bonus of 0.3 shows as 3.000; the price is per share
    // already and is not scaled.
    ShowValue(this, IDC_EXRIGHTS_BONUS, m_event.m_fBonus * 10.0);
    ShowValue(this, IDC_EXRIGHTS_RIGHTS, m_event.m_fRights * 10.0);
    ShowValue(this, IDC_EXRIGHTS_PRICE, m_event.m_fPrice);
    ShowValue(this, IDC_EXRIGHTS_DIVIDEND, m_event.m_fDividend * 10.0);
    // The table keeps a stock's events in date order, and a change is written in place, so the
    // date of an existing event must not move.
    m_date.EnableWindow(m_mode != kChange);
    return TRUE;
}

// Replaces m_event with the field values and closes. With every field 0 the dialog still ends with
// IDOK but m_event has date 0, which callers must check or override.
void CExRightsEditDlg::OnOK()
{
    CTime time;
    m_date.GetTime(time);
    const int32_t picked = time.GetYear() * 10000 + time.GetMonth() * 100 + time.GetDay();
    // YYYYMMDD numbers order like the dates themselves. A future date keeps the dialog open
    // whatever the answer; Yes only moves the focus to the picker.
    if (picked > GetTodayYYYYMMDD()) {
        if (MessageBox("对不起，您不能选择还没有到来的时间！请选择有效的时间...", "警告：",
                       MB_YESNO | MB_ICONINFORMATION) == IDYES)
            m_date.SetFocus();
        return;
    }
    // EventFromFields builds a fresh event that knows nothing of the tick, so the kind is carried
    // across by hand.
    const uint8_t kind = m_event.m_byKind;
    m_event = EventFromFields(picked, FieldValue(this, IDC_EXRIGHTS_BONUS), FieldValue(this, IDC_EXRIGHTS_RIGHTS),
                              FieldValue(this, IDC_EXRIGHTS_PRICE), FieldValue(this, IDC_EXRIGHTS_DIVIDEND));
    m_event.m_byKind = kind;
    EndDialog(IDOK);
}

// --- CFinanceExRightsDlg -------------------------------------------------------

BEGIN_MESSAGE_MAP(CFinanceExRightsDlg, CPymBaseDialog)
    ON_BN_CLICKED(IDC_EXRIGHTS_ADD, AddExRights)
    ON_BN_CLICKED(IDC_EXRIGHTS_CHANGE, ChangeExRights)
    ON_BN_CLICKED(IDC_EXRIGHTS_DELETE, DeleteExRights)
    ON_BN_CLICKED(IDC_EXRIGHTS_IMPORT, ImportExRightsFile)
    ON_BN_CLICKED(IDC_FINANCE_IMPORT, ImportFinanceFile)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_EXRIGHTS_EVENTS, OnEventChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_EXRIGHTS_STOCKS, OnStockChanged)
END_MESSAGE_MAP()

CFinanceExRightsDlg::CFinanceExRightsDlg(CWnd* parent, CFinanceExRightsDlg** ownerSlot, BYTE mode)
    : CPymBaseDialog(IDD_EXRIGHTS_LIST, parent), m_mode(mode), m_ownerSlot(ownerSlot)
{
    RegisterExRightsTemplates();
    if (ownerSlot)
        SetOwnerLink(ownerSlot);  // modeless: the slot is cleared and the object deleted with its window
}

BOOL CFinanceExRightsDlg::CreateModeless()
{
    if (!Create(IDD_EXRIGHTS_LIST, m_pParentWnd))
        return FALSE;
    AnimatedShowWindow(SW_SHOW);
    return TRUE;
}

// Sets up the columns first, then either fills the stock list (modal) or hides it (modeless), and
// calls SetStock last because that needs both lists ready.
BOOL CFinanceExRightsDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_events.SubclassDlgItem(IDC_EXRIGHTS_EVENTS, this);
    m_stocks.SubclassDlgItem(IDC_EXRIGHTS_STOCKS, this);
    m_events.SetExtendedStyle(m_events.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const char* headings[] = {"除权日", "送股", "配股", "配股价", "红利"};
    const int widths[] = {87, 48, 48, 48, 48};
    for (int i = 0; i < 5; ++i)
        m_events.InsertColumn(i, headings[i], LVCFMT_RIGHT, widths[i]);
    if (m_mode == kModal) {
        CPtrArray stocks;
        CollectStocks(&stocks, 0);
        // A caller that set no stock gets the first one collected.
        if (!m_stock && stocks.GetSize())
            m_stock = static_cast<CStockInfo*>(stocks[0]);
        m_stocks.InsertColumn(0, "", LVCFMT_LEFT, 110);
        for (int i = 0; i < stocks.GetSize(); ++i) {
            auto* stock = static_cast<CStockInfo*>(stocks[i]);
            if (!IsListedStockType(stock->m_code.m_wMarket))
                continue;
            // Skipped stocks make the row differ from i, so rows are appended at the current count
            // and the stock pointer travels as item data.
            const int row = m_stocks.InsertItem(m_stocks.GetItemCount(), stock->GetName());
            m_stocks.SetItemData(row, reinterpret_cast<DWORD_PTR>(stock));
        }
    } else {
        // Events only, over the area of both lists.
        CRect stocksRect, eventsRect;
        // GetWindowRect gives screen coordinates but MoveWindow on a child wants the parent's
        // client coordinates, hence the conversion. In template units the event list grows from
        // 90..265 to 7..265.
        m_stocks.GetWindowRect(&stocksRect);
        m_events.GetWindowRect(&eventsRect);
        ScreenToClient(&stocksRect);
        ScreenToClient(&eventsRect);
        m_stocks.ShowWindow(SW_HIDE);
        m_events.MoveWindow(stocksRect.left, eventsRect.top, eventsRect.right - stocksRect.left, eventsRect.Height());
        SetWindowText("高级复权");
    }
    SetStock(m_stock);
    CenterWindow();
    return TRUE;
}

// SetCheck raises LVN_ITEMCHANGED, so callers hold m_filling true around this; otherwise
// OnEventChanged would announce a change nobody made.
void CFinanceExRightsDlg::FillRow(int row, const ExRightsEvent& event)
{
    const auto cells = ExRightsRowTexts(event);
    for (int column = 0; column < 5; ++column)
        m_events.SetItemText(row, column, cells[static_cast<size_t>(column)]);
    m_events.SetCheck(row, event.m_byKind == 1);
}

// Rebuilds the event list from the table, so it also serves as the refresh after an import. Null
// leaves the list empty.
void CFinanceExRightsDlg::SetStock(CStockInfo* stock)
{
    m_filling = true;
    m_events.DeleteAllItems();
    m_stock = stock;
    if (stock) {
        SetDlgItemText(IDC_EXRIGHTS_NAME, stock->GetName());
        if (m_mode == kModal) {
            // Selecting the row raises OnStockChanged, which would call back into this method if
            // m_filling were not set.
            for (int row = 0; row < m_stocks.GetItemCount(); ++row) {
                if (m_stocks.GetItemData(row) == reinterpret_cast<DWORD_PTR>(stock)) {
                    m_stocks.EnsureVisible(row, FALSE);
                    m_stocks.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                    break;
                }
            }
        }
        CPtrArray events;
        GetExRightsList(&stock->m_code, &events);
        for (int i = 0; i < events.GetSize(); ++i) {
            auto* event = static_cast<ExRightsEvent*>(events[i]);
            const int row = m_events.InsertItem(i, "");
            // The row must hold the table's own object, not a copy: ticks are written through this
            // pointer and DeleteExRights finds the event by comparing it.
            m_events.SetItemData(row, reinterpret_cast<DWORD_PTR>(event));
            FillRow(row, *event);
        }
    }
    m_filling = false;
}

void CFinanceExRightsDlg::OnEventChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // The tick is kept in the state image bits. Unticked is image 1 (0x1000) and ticked image 2
    // (0x2000), so the XOR is non-zero only when the tick changed; plain selection and focus
    // changes fall out here.
    if (m_filling || change->iItem < 0 || !(change->uChanged & LVIF_STATE) ||
        ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) == 0)
        return;
    auto* event = reinterpret_cast<ExRightsEvent*>(m_events.GetItemData(change->iItem));
    if (!event)
        return;
    // A tick is kind 1: the event takes part in the adjustment.
    event->m_byKind = m_events.GetCheck(change->iItem) ? 1 : 0;
    NotifyExRightsChange(reinterpret_cast<LPARAM>(event));
}

void CFinanceExRightsDlg::OnStockChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    const UINT wanted = LVIS_SELECTED | LVIS_FOCUSED;
    // Moving the selection sends several notifications. Only one whose new state has both bits
    // counts, which drops those for the row being left.
    if (m_filling || change->iItem < 0 || (change->uNewState & wanted) != wanted)
        return;
    SetStock(reinterpret_cast<CStockInfo*>(m_stocks.GetItemData(change->iItem)));
}

// Edits an empty event and, on OK, has AddExRightsEvent put a copy into the table. Blank fields
// (date 0) or a date already present end it without a change.
void CFinanceExRightsDlg::AddExRights()
{
    if (!m_stock)
        return;
    CPtrArray* events = GetExRightsListPtr(&m_stock->m_code);
    if (!events)
        return;
    CExRightsEditDlg edit(this, CExRightsEditDlg::kNew);
    if (edit.DoModal() != IDOK || edit.m_event.m_nDate == 0)
        return;
    const int place = AddExRightsEvent(*events, edit.m_event);
    if (place < 0)
        return;
    // The row needs the table's copy; edit.m_event is gone when this method returns.
    auto* event = static_cast<ExRightsEvent*>((*events)[place]);
    m_filling = true;
    // Rows stand in the same order as the table's list, so the insert position there is also the
    // row here.
    const int row = m_events.InsertItem(std::min(place, m_events.GetItemCount()), "");
    m_events.SetItemData(row, reinterpret_cast<DWORD_PTR>(event));
    FillRow(row, *event);
    m_filling = false;
    NotifyExRightsChange(reinterpret_cast<LPARAM>(event));
}

// Writes the edited values over the existing object, so pointers held by the row and the table
// stay valid.
void CFinanceExRightsDlg::ChangeExRights()
{
    const int row = m_events.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    auto* event = reinterpret_cast<ExRightsEvent*>(m_events.GetItemData(row));
    if (!event)
        return;
    CExRightsEditDlg edit(this, CExRightsEditDlg::kChange);
    edit.m_event = *event;
    if (edit.DoModal() != IDOK)
        return;
    ExRightsEvent copy = edit.m_event;
    // Date and kind come from the stored event: blanked fields would have set the date to 0, yet
    // here they mean an event with zero values on the same day.
    copy.m_nDate = event->m_nDate;
    copy.m_byKind = event->m_byKind;
    RecomputeExRights(copy);
    // OK without any difference is not announced.
    if (std::memcmp(&copy, event, sizeof copy) == 0)
        return;
    *event = copy;
    m_filling = true;
    FillRow(row, *event);
    m_filling = false;
    NotifyExRightsChange(reinterpret_cast<LPARAM>(event));
}

void CFinanceExRightsDlg::DeleteExRights()
{
    if (!m_stock)
        return;
    const int row = m_events.GetNextItem(-1, LVNI_SELECTED);
    CPtrArray* events = GetExRightsListPtr(&m_stock->m_code);
    if (row < 0 || !events)
        return;
    if (MessageBox("您确认要删除该项数据吗(Y/N)？", "警告", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    // Read before DeleteItem, after which this row number belongs to the next event.
    auto* event = reinterpret_cast<ExRightsEvent*>(m_events.GetItemData(row));
    m_events.DeleteItem(row);
    // The row goes first, then the table entry, then the object, so neither list is left pointing
    // at freed memory.
    for (int i = 0; i < events->GetSize(); ++i) {
        if ((*events)[i] == event) {
            events->RemoveAt(i);
            delete event;
            break;
        }
    }
    // The event no longer exists, so the list is passed instead. The argument's type thus differs
    // by caller: an event, a list, or the count of an import.
    NotifyExRightsChange(reinterpret_cast<LPARAM>(events));
}

void CFinanceExRightsDlg::ImportExRightsFile()
{
    CString path;
    if (ShowDataFileDialog(TRUE, path, "除权数据 (*.PWR)|*.PWR||", "PWR") != IDOK)
        return;
    // The table replaces its content only with a file it could read, so a
    // missing or empty file leaves every stock's events as they were.
    int count = LoadExRightsFile(path);
    CString text;
    text.Format("导入了 %i 组除权数据!", count);
    MessageBox(text);
    if (count != 0) {
        // The import replaced the table's content, so the rows must be filled again with the new
        // pointers before anyone uses them.
        SetStock(m_stock);
        // The count is a local variable; its address is good only during this call, which runs the
        // listener before it returns.
        NotifyExRightsChange(reinterpret_cast<LPARAM>(&count));
    }
}

// Finance data does not appear in the event list, so nothing is refilled or announced.
void CFinanceExRightsDlg::ImportFinanceFile()
{
    CString path;
    if (ShowDataFileDialog(TRUE, path, "财务数据 (*.FIN)|*.FIN||", "FIN") != IDOK)
        return;
    CString text;
    text.Format("导入了 %i 组财务数据!", LoadFinanceFile(path));
    MessageBox(text);
}

// A filled owner slot marks the modeless window, which must be destroyed; EndDialog only ends a
// modal loop.
void CFinanceExRightsDlg::Close()
{
    if (m_ownerSlot && *m_ownerSlot) {
        DestroyWindow();
        return;
    }
    EndDialog(IDOK);
}

void CFinanceExRightsDlg::OnOK()
{
    // Enter in the list dialog changes the selected event.
    if (::GetFocus() == m_events.GetSafeHwnd()) {
        ChangeExRights();
        return;
    }
    Close();
}

void CFinanceExRightsDlg::OnCancel() { Close(); }
