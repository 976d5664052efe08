/*
 * Collects a date range, a sort kind and a set of stock ranges, and sends them as one request to
 * the active page frame. The ranges sit in one store shared by the whole program: AddRange fills
 * it, RangeList lends it out and ClearRangeList destroys it with its items. The page frame and
 * this dialog talk over the same registered message, the frame answering codes 2, 70 and 71 and
 * the dialog codes 1 and 3. OnOK sends the request before it clears the store, because the request
 * merely points into it.
 */
#include "settings/DlgStageSort.h"

#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/WinDialogs.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr int kKindCount = 6;
// Indexed by sort kind, and the numbers do not run in order: kind 1 gives 30126, kind 2 gives
// 30124, and kUserKind (5) gives 30127.
constexpr int32_t kKindCommands[kKindCount] = {30123, 30126, 30124, 30125, 30123, 30127};
constexpr WPARAM kCodeRangePicker = 2;
constexpr WPARAM kCodeStageSort = 70;
constexpr WPARAM kCodeCurrentStock = 71;

// The range items the list points at; the list is what callers see.
struct RangeStore {
    // Owns the items. Each is allocated on its own, so the raw pointers in list stay good when
    // this vector grows.
    std::vector<std::unique_ptr<StockRangeItem>> items;
    CPtrArray list;
};

// Held by pointer so that one reset frees items and list together; null means that nothing has
// been stored since the last clearing.
std::unique_ptr<RangeStore>& Store()
{
    static std::unique_ptr<RangeStore> store;
    return store;
}

RangeStore& LiveStore()
{
    if (!Store())
        Store() = std::make_unique<RangeStore>();
    return *Store();
}

// Keeps items and list in step, which is why ranges should be added through here: an entry put
// into list alone would have no owner.
void AddRange(const CString& name, int32_t code)
{
    RangeStore& store = LiveStore();
    store.items.push_back(std::make_unique<StockRangeItem>(StockRangeItem{name, code}));
    store.list.Add(store.items.back().get());
}

std::function<const CExpression*(CWnd*, ExpressRequest&)>& Picker()
{
    static std::function<const CExpression*(CWnd*, ExpressRequest&)> picker;
    return picker;
}

// Packs a day into one number that also compares in date order: 5 January 2024 becomes 20240105.
// The clock time is dropped.
int32_t DateOf(const CTime& time) { return time.GetYear() * 10000 + time.GetMonth() * 100 + time.GetDay(); }

CDateTimeCtrl* Picker(CWnd& dialog, int id)
{
    return static_cast<CDateTimeCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog.m_hWnd, id)));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgStageSort, CPymBaseDialog)
    ON_CONTROL_RANGE(BN_CLICKED, kFirstKind, kFirstKind + kKindCount - 1, OnSortKind)
    ON_BN_CLICKED(kRangeButton, OnChooseRange)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

CDlgStageSort::CDlgStageSort(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

// Covers a dialog destroyed without OK or Cancel. After either of those the store is already gone
// and the reset does nothing.
CDlgStageSort::~CDlgStageSort() { ClearRangeList(); }

int32_t CDlgStageSort::CommandOfKind(int kind)
{
    // A kind outside 0 to 5 falls back to the command of kind 0, 30123.
    return kind >= 0 && kind < kKindCount ? kKindCommands[kind] : kKindCommands[0];
}

CString CDlgStageSort::RangeLabel(const CPtrArray* items)
{
    CString label;
    if (items)
        for (void* entry : *items)
            if (const auto* item = static_cast<const StockRangeItem*>(entry)) {
                // The comma depends on text already being there, so leading items with empty names
                // leave no stray separator.
                if (!label.IsEmpty())
                    label += ",";
                label += item->name;
            }
    return label.IsEmpty() ? CString("目前空，请选择") : label;
}

// The address holds until the next ClearRangeList; fetch it again after that, since a later call
// builds a new store.
CPtrArray& CDlgStageSort::RangeList() { return LiveStore().list; }

void CDlgStageSort::ClearRangeList() { Store().reset(); }

void CDlgStageSort::SetFormulaPicker(std::function<const CExpression*(CWnd*, ExpressRequest&)> picker)
{
    Picker() = std::move(picker);
}

void CDlgStageSort::SetStockRange(const CPtrArray* items, BOOL copy)
{
    if (copy && items) {
        // The items may be the list itself: copy them out first.
        std::vector<StockRangeItem> copies;
        for (void* entry : *items)
            if (const auto* item = static_cast<const StockRangeItem*>(entry))
                copies.push_back(*item);
        // Copies are appended to what the store already holds; nothing is replaced here.
        for (const StockRangeItem& item : copies)
            AddRange(item.name, item.code);
    }
    // Callable before the window exists: the ranges are then stored, and OnInitDialog shows them
    // later. The label is built from items, so null items show the prompt.
    if (::IsWindow(m_hWnd)) {
        SetDlgItemText(kRangeLabel, RangeLabel(items));
        // Reads the controls into the members, so members set by code must have been written to
        // the controls beforehand.
        UpdateData(TRUE);
    }
}

// Without ranges the page's own market is ranked: the market of its stock,
// or both A-share markets.
void CDlgStageSort::AddPageRanges()
{
    CWnd* frame = GetActivePageFrame();
    if (!frame || !::IsWindow(frame->m_hWnd))
        return;
    // The frame answers code 71 with a pointer to its current stock, or null when it has none.
    const auto* stock = reinterpret_cast<const CStockInfo*>(frame->SendMessage(RWM_COMPILE_DATA, kCodeCurrentStock, 0));
    // The names stay empty here; OnInitDialog fills them from the codes right after.
    if (stock)
        AddRange(CString(), stock->m_code.m_wMarket);
    else
        for (const int32_t market : {0x1101, 0x1201})
            AddRange(CString(), market);
}

BOOL CDlgStageSort::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    RangeStore& store = LiveStore();
    ShowKind();
    const CTime first(1978, 1, 1, 0, 0, 0);
    const CTime last(2038, 1, 1, 0, 0, 0);
    for (const int id : {kStartPicker, kEndPicker})
        if (CDateTimeCtrl* picker = Picker(*this, id)) {
            picker->SetRange(&first, &last);
            picker->SetFormat("yyyy年MM月dd日");
        }
    // Ranges preset by the caller win; the page's market is the fallback for an empty list.
    if (store.list.GetSize() == 0)
        AddPageRanges();
    CheckDlgButton(kExactRights, BST_CHECKED);
    // A code splits into market and item: 0x1101 gives 0x1100 and 1. Ranges with code -1 have no
    // market to look up and keep the name they came with.
    for (auto& item : store.items)
        if (item->code != -1)
            item->name = GetMarketItemName(static_cast<WORD>(item->code & 0xFFF0), item->code & 0xF);
    // Must come before SetStockRange, which reads the controls back: in the other order the
    // pickers' own dates would overwrite m_timeStart and m_timeEnd.
    UpdateData(FALSE);
    SetStockRange(&store.list, FALSE);
    return TRUE;
}

void CDlgStageSort::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_DateTimeCtrl(pDX, kStartPicker, m_timeStart);
    DDX_DateTimeCtrl(pDX, kEndPicker, m_timeEnd);
    DDX_Radio(pDX, kFirstKind, m_nSortKind);
}

void CDlgStageSort::ShowKind()
{
    CheckRadioButton(kFirstKind, kFirstKind + kKindCount - 1, kFirstKind + m_nSortKind);
    // The formula label is enabled just for the user kind, the one kind that uses a formula.
    if (CWnd* label = GetDlgItem(kFormulaLabel))
        label->EnableWindow(m_nSortKind == kUserKind);
}

void CDlgStageSort::OnSortKind(UINT)
{
    // Saved before UpdateData overwrites it with the clicked button, so that a cancelled formula
    // choice can go back.
    m_nPrevSortKind = m_nSortKind;
    UpdateData(TRUE);
    if (m_nSortKind == kUserKind) {
        const CExpression* formula = Picker() ? Picker()(this, m_request) : nullptr;
        if (formula) {
            m_pFormula = formula;
            SetDlgItemText(kFormulaLabel, formula->GetName() + "-" + formula->GetDescription());
        } else {
            // No formula chosen, or no picker installed: the earlier kind returns and ShowKind
            // moves the radio mark back. If kind 5 was already in force it stays, with its former
            // m_pFormula.
            m_nSortKind = m_nPrevSortKind;
        }
    }
    ShowKind();
    SetFocus();
}

void CDlgStageSort::OnChooseRange()
{
    // Hands over the dialog's object pointer, not its window handle.
    if (CWnd* frame = GetActivePageFrame(); frame && ::IsWindow(frame->m_hWnd))
        frame->SendMessage(RWM_COMPILE_DATA, kCodeRangePicker, reinterpret_cast<LPARAM>(this));
}

LRESULT CDlgStageSort::OnCompileData(WPARAM code, LPARAM data)
{
    switch (code) {
    case 1: {
        // The picked items may come from the list itself.
        std::vector<StockRangeItem> picked;
        if (const auto* items = reinterpret_cast<const CPtrArray*>(data))
            for (void* entry : *items)
                if (const auto* item = static_cast<const StockRangeItem*>(entry))
                    picked.push_back(*item);
        ClearRangeList();
        for (const StockRangeItem& item : picked)
            AddRange(item.name, item.code);
        // RangeList is called anew because the clearing above destroyed the list it returned
        // before.
        SetStockRange(&RangeList(), FALSE);
        return 0;
    }
    // Lends the live list; the pointer is dead once code 1 replaces the ranges or the dialog ends.
    case 3: return reinterpret_cast<LRESULT>(&RangeList());
    default: return 0;
    }
}

void CDlgStageSort::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    const int32_t start = DateOf(m_timeStart);
    const int32_t end = DateOf(m_timeEnd);
    // Equal dates pass and give a range of 0 days.
    if (end < start) {
        ::MessageBoxA(m_hWnd, "起始时间设置错误", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // Rebuilt at midnight so that clock times left in the pickers cannot shift the day count:
    // 20240105 splits into 2024, 1 and 5.
    const CTime startDay(start / 10000, start / 100 % 100, start % 100, 0, 0, 0);
    const CTime endDay(end / 10000, end / 100 % 100, end % 100, 0, 0, 0);
    StageSortRequest request;
    // The added 43200 is half a day. A 23-hour day counts (82800 + 43200) / 86400 = 1, and a
    // 25-hour one also gives 1.
    request.endDate = end;
    // Whole days; a change of clock time between the two is rounded away.
    request.days = static_cast<int32_t>((endDay.GetTime() - startDay.GetTime() + 43200) / 86400);
    request.command = CommandOfKind(m_nSortKind);
    request.exactRights = IsDlgButtonChecked(kExactRights) == BST_CHECKED ? 1 : 0;
    request.ranges = &RangeList();
    request.formula = m_nSortKind == kUserKind ? m_pFormula : nullptr;
    // SendMessage returns after the frame has handled the request, so the local record and the
    // shared ranges live long enough; a receiver that needs them later has to copy them.
    if (CWnd* frame = GetActivePageFrame(); frame && ::IsWindow(frame->m_hWnd))
        frame->SendMessage(RWM_COMPILE_DATA, kCodeStageSort, reinterpret_cast<LPARAM>(&request));
    ClearRangeList();
    EndDialog(IDOK);
}

void CDlgStageSort::OnCancel()
{
    ClearRangeList();
    CPymBaseDialog::OnCancel();
}
