/*
 * Edits the quote alarm's settings on copies and hands them to the engine in one step on OK. The
 * condition values live in the first page's controls, or come from the engine while that page has
 * no window; the stock page works on its own clones and popup flag. ApplyAll collects both, checks
 * the texts through ReadAlarmThresholds, replaces the engine's data, saves it and asks the active
 * frame to re-send its requests. The stock page must be loaded before the sheet opens, because
 * ApplyAll takes its list even if that page was never shown. Key input and the Add button go to
 * the active frame, and a stock comes in through AddStock.
 */
#include "settings/alarm/HQAlarmSetSheet.h"
#include "platform/base/ShownPath.h"

#include <cstdlib>

#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/MessageBox.h"
#include "pages/PageFrameBase.h"

namespace {

// A condition of the page: its check box and bit, and its edit and threshold.
struct ConditionControl {
    // Control id of the check box; bit is its flag in the engine's mask.
    int check;
    int32_t bit;
    int edit;  // 0: no threshold
    // Index into both the thresholds and the texts; -1 marks a condition without an edit, which
    // the loops must skip before indexing.
    int threshold;
    const char* message;
};
// In the order the texts are checked.
constexpr ConditionControl kConditions[] = {
    {10134, alarm_bits::kRise, 10171, kThresholdRise, "请输入正确的涨幅数据"},
    {10135, alarm_bits::kFall, 10172, kThresholdFall, "请输入正确的跌幅数据"},
    {10136, alarm_bits::kVolumeRatio, 10173, kThresholdVolumeRatio, "请输入正确的量比数据"},
    {10140, alarm_bits::kOrderRatio, 10174, kThresholdOrderRatio, "请输入正确的委比数据"},
    {10141, alarm_bits::kOrderDifference, 10175, kThresholdOrderDifference, "请输入正确的委差数据"},
    {10137, alarm_bits::kSingleTrade, 10176, kThresholdSingleTrade, "请输入正确的异常大笔升跌数据"},
    {10138, alarm_bits::kBigOrderLimit, 10043, kThresholdBigOrderLimit, "请输入正确的异常大笔限值数据"},
    {10139, alarm_bits::kBigOrderShare, 10044, kThresholdBigOrderShare, "请输入正确的异常大笔份额数据"},
    {10131, alarm_bits::kNewHigh, 0, -1, nullptr},
    {10132, alarm_bits::kNewLow, 0, -1, nullptr},
    {10133, alarm_bits::kLimitStop, 0, -1, nullptr},
};

// The frame's "Compile Data": re-send the watched stocks' requests; the
// keyboard wizard for a key typed in a window.
constexpr WPARAM kFrameResendWatched = 43;
constexpr WPARAM kFrameKeyToWizard = 23;

// Uses SendMessage, which returns only after the frame has handled it, so data may point to a
// local of the caller. Without a live frame nothing is sent.
void SendToActiveFrame(WPARAM code, LPARAM data)
{
    CWnd* frame = GetActivePageFrame();
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->SendMessage(RWM_COMPILE_DATA, code, data);
}

// Three decimals for the list and the dialog: 10.5 becomes "10.500".
CString Price(double value)
{
    CString text;
    text.Format("%.3f", value);
    return text;
}

}  // namespace

bool ReadAlarmThresholds(const AlarmConditionValues& values, const double* current, double* out, CString* message,
                         int* failed)
{
    // Starting from the current values leaves out complete on success, whichever conditions are
    // checked.
    std::copy(current, current + kThresholdCount, out);
    for (const ConditionControl& c : kConditions) {
        // An unchecked condition's text is not even looked at, so a bad entry behind a cleared box
        // does not block OK.
        if (c.threshold < 0 || !(values.mask & c.bit))
            continue;
        CString text = values.texts[c.threshold];
        text.Trim();
        // The check has to come before atof, which returns 0 for text it cannot read and would
        // turn a typing error into a threshold of 0.
        if (!IsNumericText(text)) {
            if (message)
                *message = c.message;
            if (failed)
                *failed = c.threshold;
            // Here out may already hold new values from earlier rows: with a good rise and a bad
            // fall, the rise is converted. The caller must discard out on false.
            return false;
        }
        out[c.threshold] = std::atof(text.GetString());
    }
    return true;
}

// --- conditions page ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHQAlarmSetPageCon, CPymPropertyPage)
    ON_BN_CLICKED(kDefaultsButton, OnDefaults)
END_MESSAGE_MAP()

CHQAlarmSetPageCon::CHQAlarmSetPageCon(CHQAlarmManager* engine) : CPymPropertyPage(kTemplateId), m_engine(engine) {}

BOOL CHQAlarmSetPageCon::OnInitDialog()
{
    CPymPropertyPage::OnInitDialog();
    ShowEngine();
    return TRUE;
}

// Does nothing until the page has a window. The edits carry two decimals, so 1.234 is shown as
// "1.23", and that text is what GetValues later reads.
void CHQAlarmSetPageCon::ShowValues(int32_t mask, const double* thresholds)
{
    if (!m_hWnd)
        return;
    for (const ConditionControl& c : kConditions) {
        CheckDlgButton(c.check, (mask & c.bit) ? BST_CHECKED : BST_UNCHECKED);
        // Rows without a threshold have edit 0 and index -1, so neither the control nor the array
        // may be touched for them.
        if (c.threshold >= 0) {
            CString text;
            text.Format("%.2f", thresholds[c.threshold]);
            SetDlgItemText(c.edit, text);
        }
    }
}

// Overwrites whatever is in the controls. Without an engine they stay as they are.
void CHQAlarmSetPageCon::ShowEngine()
{
    if (m_engine)
        ShowValues(m_engine->mask, m_engine->thresholds);
}

// Fills only the controls; the engine keeps its values until ApplyAll, so cancelling the sheet
// drops the defaults again.
void CHQAlarmSetPageCon::OnDefaults()
{
    double defaults[kThresholdCount];
    for (int i = 0; i < kThresholdCount; ++i)
        defaults[i] = DefaultAlarmThreshold(i);
    ShowValues(kDefaultAlarmMask, defaults);
}

// Gives the same kind of result whether or not the page was opened, so ApplyAll needs no separate
// path. The texts are returned unchecked.
AlarmConditionValues CHQAlarmSetPageCon::GetValues() const
{
    AlarmConditionValues values;
    // A property sheet creates a page's window when the page is first shown. Reading controls that
    // do not exist would give an empty mask and clear every condition.
    if (!m_hWnd) {
        // Never opened: what the engine has.
        values.mask = m_engine ? m_engine->mask : kDefaultAlarmMask;
        for (int i = 0; i < kThresholdCount; ++i)
            values.texts[i].Format("%.2f", m_engine ? m_engine->thresholds[i] : DefaultAlarmThreshold(i));
        return values;
    }
    for (const ConditionControl& c : kConditions) {
        // The mask starts at 0, so a cleared box simply leaves its bit out.
        if (IsDlgButtonChecked(c.check) == BST_CHECKED)
            values.mask |= c.bit;
        if (c.threshold >= 0)
            GetDlgItemText(c.edit, values.texts[c.threshold]);
    }
    return values;
}

// --- stock page -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHQAlarmSetPageStock, CPymPropertyPage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnDragData)
    ON_BN_CLICKED(4, OnAdd)
    ON_BN_CLICKED(5, OnDelete)
    ON_BN_CLICKED(6, OnModify)
    ON_BN_CLICKED(7, OnClearAll)
    ON_BN_CLICKED(kPopupCheck, OnPopup)
    ON_NOTIFY(NM_DBLCLK, kListId, OnListDoubleClick)
END_MESSAGE_MAP()

CHQAlarmSetPageStock::CHQAlarmSetPageStock(CHQAlarmManager* engine)
    : CPymPropertyPage(kTemplateId), m_engine(engine)
{
}

// Clones each stock, so deleting or modifying on the page leaves the engine's objects alone. Null
// entries are dropped here, and the other methods dereference the elements of m_stocks without a
// check.
void CHQAlarmSetPageStock::LoadFromEngine()
{
    m_stocks.clear();
    if (m_engine)
        for (const auto& stock : m_engine->stocks)
            if (stock)
                m_stocks.push_back(std::make_unique<HQAlarmStock>(*stock));
    m_popup = AlarmShowListFlag();
}

BOOL CHQAlarmSetPageStock::OnInitDialog()
{
    CPymPropertyPage::OnInitDialog();
    // The list must be attached before any call on m_list; until then Refill and AddStock see no
    // window and leave the list alone.
    m_list.SubclassDlgItem(kListId, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    if (m_images.Create(7107, 16, 3, RGB(255, 255, 255)))
        m_list.SetImageList(&m_images, LVSIL_SMALL);
    const char* titles[] = {"代  码", "名  称", "上破价", "下破价"};
    for (int i = 0; i < 4; ++i)
        m_list.InsertColumn(i, titles[i], LVCFMT_CENTER, 80);
    // Shows what m_stocks already holds, including stocks added before the page had a window.
    Refill();
    UpdateButtons();
    return TRUE;
}

void CHQAlarmSetPageStock::AddRow(const HQAlarmStock& stock)
{
    const CStockInfo* record = FindStockByCode(&stock.code, TRUE);
    if (!record)
        return;
    const int row = m_list.InsertItem(m_list.GetItemCount(), record->GetCode(), 0);
    m_list.SetItemText(row, 1, record->GetName());
    m_list.SetItemText(row, 2, Price(stock.upBreak));
    m_list.SetItemText(row, 3, Price(stock.downBreak));
}

// Rebuilds the whole list from m_stocks, which also loses the selection; a caller that needs it
// must set it again.
void CHQAlarmSetPageStock::Refill()
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    m_list.DeleteAllItems();
    for (const auto& stock : m_stocks)
        AddRow(*stock);
    CheckDlgButton(kPopupCheck, m_popup ? BST_CHECKED : BST_UNCHECKED);
}

// Delete, modify and clear-all follow whether there are stocks, not whether one is selected, so
// OnDelete and OnModify still have to test the selection.
void CHQAlarmSetPageStock::UpdateButtons()
{
    for (int id : {5, 6, 7})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(!m_stocks.empty());
}

// The row number serves directly as an index into m_stocks; -1 means no usable selection.
int CHQAlarmSetPageStock::SelectedRow() const
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row >= 0 && row < static_cast<int>(m_stocks.size()) ? row : -1;
}

// Returns 1 if the stock was appended, 0 for null or a stock already watched. Works without a
// window too: the stock then waits in m_stocks until OnInitDialog fills the list.
int CHQAlarmSetPageStock::AddStock(const CStockInfo* stock)
{
    if (!stock)
        return 0;
    const CString name = stock->GetName();
    const CString code = stock->GetCode();
    for (const auto& watched : m_stocks) {
        // The code alone decides on a duplicate, so ApplyAll can look up the engine's stock by
        // code.
        if (watched->code == stock->m_code) {
            CString text;
            text.Format("加入股票%s(%s)不成功:已经存在!", name.GetString(), code.GetString());
            MessageBox(text, "提示", MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    const double close = GetPreviousClosePrice(&stock->m_code, true);
    m_stocks.push_back(std::make_unique<HQAlarmStock>(stock->m_code, -1, close, 0.05));
    if (::IsWindow(m_list.m_hWnd)) {
        AddRow(*m_stocks.back());
        const int last = m_list.GetItemCount() - 1;
        // Selects the new last row, so its prices can be modified at once.
        m_list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(last, FALSE);
        UpdateButtons();
    }
    return 1;
}

// Takes a dropped stock record. -1 means the data held no stock; 1 means it was handled, even if
// AddStock then refused a duplicate.
LRESULT CHQAlarmSetPageStock::OnDragData(WPARAM wParam, LPARAM lParam)
{
    const DragDataRecord* record = lParam ? drag::StockRecordOf(wParam, lParam) : nullptr;
    if (!record)
        return -1;
    AddStock(FindStockByCode(&record->stock, TRUE));
    m_list.SetFocus();
    return 1;
}

BOOL CHQAlarmSetPageStock::PreTranslateMessage(MSG* pMsg)
{
    // A code or name typed in the page opens the keyboard wizard over it.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) {
        // The frame gets the message and this page through a record on the stack, valid because
        // SendMessage waits for the answer. A non-zero answer means the key is used up; otherwise
        // it goes on to the normal dialog handling.
        struct {
            MSG* message;
            CWnd* window;
        } record{pMsg, this};
        CWnd* frame = GetActivePageFrame();
        if (frame && ::IsWindow(frame->m_hWnd) &&
            frame->SendMessage(RWM_COMPILE_DATA, kFrameKeyToWizard, reinterpret_cast<LPARAM>(&record)) != 0)
            return TRUE;
    }
    return CPymPropertyPage::PreTranslateMessage(pMsg);
}

// Sends the frame the same kind of record as a typed key, but with a zeroed WM_CHAR that carries
// no character. Nothing is added to m_stocks here. The record's layout must match the one in
// PreTranslateMessage.
void CHQAlarmSetPageStock::OnAdd()
{
    MSG message{};
    message.message = WM_CHAR;
    struct {
        MSG* message;
        CWnd* window;
    } record{&message, this};
    SendToActiveFrame(kFrameKeyToWizard, reinterpret_cast<LPARAM>(&record));
}

void CHQAlarmSetPageStock::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0) {
        MessageBox("请先选择一支股票!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // Removes only the page's copy; the engine goes on watching the stock until OK.
    m_stocks.erase(m_stocks.begin() + row);
    Refill();
    UpdateButtons();
}

void CHQAlarmSetPageStock::OnModify()
{
    const int row = SelectedRow();
    if (row < 0) {
        MessageBox("请先选择一支股票!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // The dialog writes into the page's copy, and only when it closes with IDOK.
    if (CDlgHQAlarmParam(this, m_stocks[static_cast<size_t>(row)].get()).DoModal() != IDOK)
        return;
    Refill();
    // Refill cleared the selection; the order of the stocks has not changed, so the same row
    // number is selected again.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetFocus();
}

void CHQAlarmSetPageStock::OnListDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    OnModify();
}

void CHQAlarmSetPageStock::OnClearAll()
{
    if (MessageBox("真的清空所有股票吗?", "确认", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    m_stocks.clear();
    Refill();
    UpdateButtons();
}

// Copies the check into m_popup on each click, so PopupFlag needs no window.
void CHQAlarmSetPageStock::OnPopup() { m_popup = IsDlgButtonChecked(kPopupCheck) == BST_CHECKED ? 1 : 0; }

// --- sheet ----------------------------------------------------------------------

CHQAlarmSetSheet::CHQAlarmSetSheet(LPCSTR caption, CWnd* parent, UINT firstPage, CHQAlarmManager* engine)
    : CQKPropertySheetBase(caption, parent, firstPage), m_engine(engine), m_conditions(engine), m_stocks(engine)
{
    // Removes the Apply button; OK is the way to commit. The flag must be set before the sheet is
    // created.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The order of the pages fixes what firstPage means: 0 is the conditions, 1 the stocks.
    AddPage(&m_conditions);
    AddPage(&m_stocks);
    // Must happen here and not when the page opens: otherwise OK without a visit to the stock page
    // would replace the engine's stocks with an empty list.
    m_stocks.LoadFromEngine();
}

BOOL CHQAlarmSetSheet::OnInitDialog()
{
    const BOOL result = CQKPropertySheetBase::OnInitDialog();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->SetWindowText("确定");
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText("取消");
    m_conditions.ShowEngine();
    return result;
}

BOOL CHQAlarmSetSheet::ApplyAll()
{
    if (!m_engine)
        return FALSE;
    // Everything is read and converted into locals first, so a bad text returns before the engine
    // is touched.
    const AlarmConditionValues values = m_conditions.GetValues();
    double thresholds[kThresholdCount];
    CString message;
    int failed = -1;
    if (!ReadAlarmThresholds(values, m_engine->thresholds, thresholds, &message, &failed)) {
        // Nothing reaches the engine; the edit shows the default to start over from.
        for (const auto& c : kConditions)
            if (c.threshold == failed && m_conditions.m_hWnd) {
                CString text;
                text.Format("%.2f", DefaultAlarmThreshold(failed));
                m_conditions.SetDlgItemText(c.edit, text);
            }
        MessageBox(message, "提示", MB_OK);
        return FALSE;
    }
    // The stocks the page lists; one already watched keeps what the engine
    // has seen of it (highest, lowest, last volume) with the page's prices.
    std::vector<std::unique_ptr<HQAlarmStock>> stocks;
    for (const auto& page : m_stocks.Stocks()) {
        auto stock = std::make_unique<HQAlarmStock>(*page);
        // Looks into the engine's present list, so this has to run before that list is replaced
        // below. A stock not yet watched keeps the values of the page's copy.
        if (const HQAlarmStock* running = m_engine->GetStock(page->code)) {
            stock->highest = running->highest;
            stock->lowest = running->lowest;
            stock->lastTotalVolume = running->lastTotalVolume;
        }
        stocks.push_back(std::move(stock));
    }
    // The engine's old stock objects are destroyed here; their running values must have been
    // copied by now.
    m_engine->stocks = std::move(stocks);
    m_engine->mask = values.mask;
    std::copy(thresholds, thresholds + kThresholdCount, m_engine->thresholds);
    AlarmShowListFlag() = m_stocks.PopupFlag();
    // An engine without a path of its own is saved to the general alarm settings path.
    const CString path = m_engine->GetSettingsPath().IsEmpty() ? GetAlarmSettingsPath() : m_engine->GetSettingsPath();
    if (!m_engine->Save(path)) {
        MessageBox("保存条件时发生意外，文件:" + ShownPath(path) + "无法打开!", "提示", MB_OK);
        return FALSE;
    }
    // The list is the engine's now: the requests include the new stocks.
    SendToActiveFrame(kFrameResendWatched, static_cast<LPARAM>(-1));
    return TRUE;
}

// Catches OK before the base class can close the sheet. TRUE is returned even if ApplyAll failed,
// which keeps the sheet open for a correction. Other commands go to the base class.
BOOL CHQAlarmSetSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        if (ApplyAll())
            EndDialog(IDOK);
        return TRUE;
    }
    return CQKPropertySheetBase::OnCommand(wParam, lParam);
}

// --- break-price dialog -----------------------------------------------------------

CDlgHQAlarmParam::CDlgHQAlarmParam(CWnd* parent, HQAlarmStock* stock)
    : CPymBaseDialog(kTemplateId, parent), m_stock(stock)
{
    if (stock) {
        m_upBreak = stock->upBreak;
        m_downBreak = stock->downBreak;
    }
}

BOOL CDlgHQAlarmParam::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetDlgItemText(10169, Price(m_upBreak));
    SetDlgItemText(10170, Price(m_downBreak));
    if (m_stock) {
        // A temporary record that only carries the code, used to build the "name code" title text.
        HQAlarmRecord named;
        named.code = m_stock->code;
        SetDlgItemText(10168, named.GetStockName() + " " + named.GetCodeText());
    }
    return TRUE;
}

// Writes *value only on success. The message pointer must be valid, unlike in ReadAlarmThresholds,
// where it may be null.
bool CDlgHQAlarmParam::ReadBreakPrice(CString text, bool up, double* value, CString* message)
{
    // Leading blanks must go first, or the minus in " -3" would not be at text[0] for the sign
    // test below.
    text.TrimLeft();
    if (!IsNumericText(text)) {
        *message = up ? "上破价输入不合法!" : "下破价输入不合法!";
        return false;
    }
    if (!text.IsEmpty() && text[0] == '-') {
        *message = up ? "上破价不能小于0,请重新输入!" : "下破价不能小于0,请重新输入!";
        return false;
    }
    *value = std::atof(text.GetString());
    return true;
}

void CDlgHQAlarmParam::OnOK()
{
    CString up;
    CString down;
    GetDlgItemText(10169, up);
    GetDlgItemText(10170, down);
    CString message;
    // Stops at the first bad price, so one message is shown and the dialog stays open. The members
    // may have changed by then, but the stock is written only after both prices pass.
    if (!ReadBreakPrice(up, true, &m_upBreak, &message) || !ReadBreakPrice(down, false, &m_downBreak, &message)) {
        MessageBox(message, "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_stock) {
        m_stock->SetUpBreak(m_upBreak);
        m_stock->SetDownBreak(m_downBreak);
    }
    EndDialog(IDOK);
}
