/*
 * Lets the user edit the stocks of the index ticker in one list box per field. Opening fills the
 * lists from the ticker set, the focus handlers remember which list is current, and add and delete
 * act on that list. A picked stock and a drag record both go through OnCompileDragData, so the
 * same checks apply to either. Each list item carries a pointer to its stock as item data, and the
 * rows are rebuilt from those pointers. Additions and deletions stay in the lists until OK writes
 * them to the ticker set.
 */
#include "pages/DlgIndexUserDef.h"

#include <cstring>

#include "core/StockInfo.h"
#include "draw/base/HostLinks.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/WinDialogs.h"
#include "pages/IndexTickerSet.h"
#include "pages/PageFrameBase.h"
#include "pages/PopupListBox.h"
#include "pages/QKStatusBarWnd.h"

namespace {

constexpr UINT kIntervalEdit = 10036;
constexpr UINT kShowThirdCheck = 10377;
constexpr UINT kShowFourthCheck = 33405;
constexpr UINT kAddButton = 10066;
constexpr UINT kDeleteButton = 10065;

// The number of a registered message is known only at run time, so the message map refers to this
// variable instead of a constant.
const UINT g_compileDragData = CompileDragDataMessage();
// The page frame's "Compile Data" code that opens the keyboard wizard for
// a key of another window.
constexpr WPARAM kKeyToWizard = 23;
// Travels to the page frame as a bare pointer in lParam, so the order and types of the two fields
// must match what the receiver reads.
struct WizardKeyRecord {
    MSG* message;
    CWnd* window;
};

// Holds the one picker shared by all instances of the dialog. It is empty until SetStockPicker is
// called, and OnAdd tests for that.
CDlgIndexUserDef::StockPicker& Picker()
{
    static CDlgIndexUserDef::StockPicker picker;
    return picker;
}

// Block pseudo-stocks, the combined-market type and the system class are
// no tickers.
bool IsTickerStock(const CStockInfo& stock)
{
    const uint16_t market = stock.m_code.m_wMarket;
    // Dropping the low four bits refuses a whole block of sixteen market values at once: 0x1403
    // becomes 0x1400 and is no ticker.
    const uint16_t masked = market & 0xFFF0;
    return masked != 0x1400 && masked != 0x1800 && (market & 0xF000) != 0xF000;
}

CString EntryText(const CStockInfo& stock)
{
    const CString name = stock.GetName();
    return name.IsEmpty() ? stock.GetCode() : name;
}

// Compares pointers, not codes. This works because FillRows and OnCompileDragData both store the
// pointer that the stock lookup returned.
int FindData(const CListBox& list, const void* data)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemDataPtr(i) == data)
            return i;
    return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgIndexUserDef, CPymBaseDialog)
    ON_CONTROL_RANGE(LBN_SETFOCUS, 10158, 10158, OnListFocus)
    ON_CONTROL_RANGE(LBN_SETFOCUS, 16134, 16134, OnListFocus)
    ON_CONTROL_RANGE(LBN_SETFOCUS, 10317, 10317, OnListFocus)
    ON_CONTROL_RANGE(LBN_SETFOCUS, 33404, 33404, OnListFocus)
    ON_EN_SETFOCUS(kIntervalEdit, OnIntervalFocus)
    ON_WM_SETFOCUS()
    ON_BN_CLICKED(kAddButton, OnAdd)
    ON_BN_CLICKED(kDeleteButton, OnDelete)
    ON_REGISTERED_MESSAGE(g_compileDragData, OnCompileDragData)
END_MESSAGE_MAP()

CDlgIndexUserDef::CDlgIndexUserDef(IndexTickerSet& ticker, CWnd* parent)
    : CPymBaseDialog(kTemplateId, parent), m_ticker(ticker)
{
}

void CDlgIndexUserDef::SetStockPicker(StockPicker picker) { Picker() = std::move(picker); }

BOOL CDlgIndexUserDef::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The list objects must be attached to their controls before FillRows adds strings through
    // them.
    for (int row = 0; row < kRows; ++row)
        List(row).SubclassDlgItem(kListIds[static_cast<size_t>(row)], this);
    FillRows();
    return TRUE;
}

// Entry i of row r is the ticker's field r on page i. Stocks the tables no
// longer know are dropped from the settings.
void CDlgIndexUserDef::FillRows()
{
    if (!GetActivePageFrame())
        return;
    for (int entry = 0; entry < kEntriesPerRow; ++entry) {
        for (int row = 0; row < kRows; ++row) {
            IndexTickerSet::Entry& kept = m_ticker.At(entry, row);
            if (kept.IsEmpty())
                continue;
            CStockInfo* stock = FindStockOrDefault(&kept.stock.m_code, TRUE);
            if (!stock) {
                // Changes the ticker set itself while the lists are being filled, so cancelling
                // the dialog does not bring the entry back.
                kept.stock.m_code.m_wMarket = 0;
                continue;
            }
            // The text comes from the saved entry, the item data from the stock looked up now. The
            // returned index is used because a sorting list may not put the string last.
            const int index = List(row).AddString(EntryText(kept.stock));
            List(row).SetItemDataPtr(index, stock);
        }
    }
}

void CDlgIndexUserDef::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    // Without an interval pointer the edit is left alone in both directions.
    if (m_pInterval)
        DDX_Text(pDX, kIntervalEdit, *m_pInterval);
    DDX_Check(pDX, kShowThirdCheck, m_nShowThird);
    DDX_Check(pDX, kShowFourthCheck, m_nShowFourth);
}

// Turns the control id into a row by its place in kListIds, for example 10317 into row 2. The Add
// and Delete buttons have no focus handler, so the list stays current while one of them is
// clicked.
void CDlgIndexUserDef::OnListFocus(UINT id)
{
    for (int row = 0; row < kRows; ++row)
        if (kListIds[static_cast<size_t>(row)] == id)
            m_pCurrentList = &List(row);
}

// With no current list, add, delete and an incoming stock do nothing while the user is in the
// interval edit.
void CDlgIndexUserDef::OnIntervalFocus() { m_pCurrentList = nullptr; }

// Cleared before the default handling, which passes the focus on to a
// control (a list then becomes current again).
void CDlgIndexUserDef::OnSetFocus(CWnd* oldWnd)
{
    m_pCurrentList = nullptr;
    CPymBaseDialog::OnSetFocus(oldWnd);
}

LRESULT CDlgIndexUserDef::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    if (!m_pCurrentList || !lParam)
        return 0;
    CPageFrameBase* frame = GetActivePageFrame();
    if (!frame)
        return 1;
    const DragDataRecord* record = drag::StockRecordOf(wParam, lParam);
    if (!record)
        return 0;
    CStockInfo* stock = FindStockOrDefault(&record->stock, TRUE);
    if (!stock)
        return 0;
    if (!IsTickerStock(*stock)) {
        ::MessageBoxA(m_hWnd, "不是有效的代码，请重新选择！", "提示", MB_OK | MB_ICONWARNING);
        return 0;
    }
    CListBox& list = *m_pCurrentList;
    // A stock already in this list is selected instead of added again. The other lists are not
    // searched, so the same stock may stand in several rows.
    if (const int present = FindData(list, stock); present >= 0) {
        list.SetCurSel(present);
        return 0;
    }
    // A full row gives up its selected entry, or its last.
    if (list.GetCount() >= kEntriesPerRow) {
        // With six entries and entry 2 selected, entry 2 goes; with nothing selected, index 5
        // goes. The refusals above come first, so a stock that is not accepted never costs an
        // entry.
        const int selected = list.GetCurSel();
        list.DeleteString(selected >= 0 ? selected : list.GetCount() - 1);
    }
    const int index = list.AddString(EntryText(*stock));
    // FindData and WriteRows see the stock through this pointer; an item without it would be
    // skipped on OK.
    list.SetItemDataPtr(index, stock);
    return reinterpret_cast<LRESULT>(frame->m_hWnd);
}

// Does not touch the list itself: the picked stock is packed as a drag record and sent to this
// same window, so it meets the ticker, duplicate and full-row checks of OnCompileDragData.
void CDlgIndexUserDef::OnAdd()
{
    if (!m_pCurrentList || !Picker())
        return;
    StockCode picked{};
    if (!Picker()(this, picked))
        return;
    DragDataRecord record;
    record.Reset();
    record.SetStock(&picked);
    tidemark::window::SendPayloadWith<drag::Record>(m_hWnd, g_compileDragData, 0, &record);
}

void CDlgIndexUserDef::OnDelete()
{
    if (!m_pCurrentList)
        return;
    if (const int selected = m_pCurrentList->GetCurSel(); selected >= 0)
        m_pCurrentList->DeleteString(selected);
}

BOOL CDlgIndexUserDef::PreTranslateMessage(MSG* pMsg)
{
    const bool key = pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR;
    // The current list stays set after the focus has moved to a button, so the real focus is
    // compared as well; otherwise keys meant for the button would go to the wizard.
    if (key && m_pCurrentList && ::GetFocus() == m_pCurrentList->m_hWnd) {
        if (CPageFrameBase* frame = GetActivePageFrame()) {
            // The record may live on the stack because SendMessage returns only after the frame
            // has handled it. A nonzero answer ends the key here, zero leaves it to the normal
            // dialog handling.
            WizardKeyRecord record{pMsg, this};
            if (frame->SendMessage(CompileDataMessage(), kKeyToWizard, reinterpret_cast<LPARAM>(&record)))
                return TRUE;
        }
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CDlgIndexUserDef::OnOK()
{
    // Runs before the ticker set is touched, so a failed exchange keeps the dialog open and the
    // settings as they were.
    if (!UpdateData(TRUE))
        return;
    m_ticker.m_bShowThird = m_nShowThird ? 1 : 0;
    m_ticker.m_bShowFourth = m_nShowFourth ? 1 : 0;
    WriteRows();
    EndDialog(IDOK);
}

// Each row from its list, in list order; the running quote of every entry
// starts again from nothing.
void CDlgIndexUserDef::WriteRows()
{
    static const CStockInfo empty;
    for (int row = 0; row < kRows; ++row) {
        for (int entry = 0; entry < kEntriesPerRow; ++entry) {
            IndexTickerSet::Entry& kept = m_ticker.At(entry, row);
            // All entries of the row are emptied first, so that a list shorter than six leaves no
            // old stocks behind.
            kept.stock.CopyFrom(&empty);
            kept.quote = TickerQuote{};
        }
        int next = 0;
        CListBox& list = List(row);
        for (int i = 0; i < list.GetCount() && i < kEntriesPerRow; ++i) {
            const auto* stock = static_cast<const CStockInfo*>(list.GetItemDataPtr(i));
            if (!stock)
                continue;
            // The write position advances separately from the list index, so an item without a
            // stock leaves no gap: items A, none, B fill entries 0 and 1.
            m_ticker.At(next++, row).stock.CopyFrom(stock);
        }
    }
}
