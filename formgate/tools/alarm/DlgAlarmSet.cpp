/*
 * Lets the user build one alarm from a picked condition, a set of stocks or a block, and some
 * options. The constructor copies the alarm's condition into m_item or m_unions, and m_kind says
 * which of the two counts. Picks, block names and dropped stocks arrive as messages in WindowProc,
 * and the choices go into the working members. OnOK then moves them into the alarm, while OnCancel
 * drops them. Stocks, blocks and the keyboard wizard belong to a host window reached through
 * SendHost, and m_stocks holds pointers this class does not free.
 */
#include "formgate/tools/alarm/DlgAlarmSet.h"

#include <cstdlib>
#include <cstring>

#include "core/StockInfo.h"
#include "formgate/editor/DlgFormulaNote.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/alarm/DlgAlarmParamSet.h"
#include "formgate/trees/FormulaCopyOptions.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formgate/wizard/EditEidolon.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT WM_FORMULA_OPEN = 0x468;
// These two wParam values tell WindowProc how to cast the lParam of WM_FORMULA_OPEN: to a
// ConditionUnionList or to a CExpression.
constexpr WPARAM kPickedUnion = 0x8000000;
constexpr WPARAM kPickedFormula = 0x800000;
// Sent to the host as wParam of g_compileData; each code fixes what lParam points to: 19 a
// terminated stock code, 23 a KeyRecord, 24 this dialog, 30 a BlockStocksRecord, 31 a CString with
// the block's name.
constexpr WPARAM kHostFindStock = 19;
constexpr WPARAM kHostKeyToWizard = 23;
constexpr WPARAM kHostListBlocks = 24;
constexpr WPARAM kHostBlockStocks = 30;
constexpr WPARAM kHostBlockCount = 31;
// Goes to the manager's window rather than the host, with a CString name in lParam.
constexpr WPARAM kManagerNameExists = 4;
constexpr uint8_t kOperatorScreening = 8;
constexpr uint8_t kOperatorTradingSystem = 9;
// 日线 in the conditions' period table.
constexpr int16_t kDailyPeriod = 6;

// Both ids are fetched while statics are initialised, so WindowProc compares them with if instead
// of using case labels.
const UINT g_compileData = GetFormulaMessages().compileData;
const UINT g_compileDragData = GetFormulaMessages().compileDragData;

LRESULT SendHost(WPARAM code, LPARAM data)
{
    // A missing host and a host that answers 0 look the same to callers, which take 0 as failure
    // or as no result. SendMessageA returns only after the message is handled, so callers can pass
    // pointers to their own locals.
    HWND host = GetFormgateHostWindow();
    return host && ::IsWindow(host) ? ::SendMessageA(host, g_compileData, code, data) : 0;
}

// The host's keyboard request: the key's message and the window to place at.
struct KeyRecord {
    MSG* message;
    CWnd* window;
};

// The host's block request: the block's name and a pre-sized array.
struct BlockStocksRecord {
    CString name;
    CPtrArray* stocks;
};

}  // namespace

CDlgAlarmSet::CDlgAlarmSet(CWnd* manager, AlarmCondition* alarm, CStockInfo* preset, HWND managerWindow)
    : CPymBaseDialog(IDD, manager), m_manager(manager), m_alarm(alarm), m_managerWindow(managerWindow),
      m_preset(preset)
{
    // Without an alarm, m_kind stays kAlarmSingle and both conditions stay null until something is
    // picked; OnOK then has nothing to write to.
    if (!m_alarm)
        return;
    m_kind = m_alarm->kind;
    if (m_kind == kAlarmCombined) {
        m_unions = std::make_unique<ConditionUnionList>();
        if (m_alarm->unions)
            m_unions->CopyFrom(*m_alarm->unions);
    } else {
        // An alarm that is not combined gets an item even if it had none, so later code can fill
        // it in.
        m_item = m_alarm->item ? std::make_unique<ConditionItem>(*m_alarm->item) : std::make_unique<ConditionItem>();
    }
}

CDlgAlarmSet::~CDlgAlarmSet() = default;

// Reads the member, not the edit field: 70 by default, and the typed text only once OnOK has
// copied it. Text without a leading number gives 0.
int CDlgAlarmSet::GetDayBars() const { return std::atoi(m_dayBars.GetString()); }

BOOL CDlgAlarmSet::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_stockList.SubclassDlgItem(IDC_STOCKS, this);
    m_stockList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    if (m_images.Create(7107, 16, 3, RGB(255, 255, 255)))
        m_stockList.SetImageList(&m_images, LVSIL_SMALL);
    m_picker.SubclassDlgItem(IDC_PICKER, this);
    FillPicker();
    m_stockList.InsertColumn(0, "股票代码", LVCFMT_CENTER, 70);
    m_stockList.InsertColumn(1, "股票名称", LVCFMT_CENTER, 70);
    const uint16_t flags = m_alarm ? m_alarm->flags : alarm_flags::kDefault;
    CheckDlgButton(IDC_WATCH_BLOCK, (flags & alarm_flags::kWatchBlock) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SOUND, (flags & alarm_flags::kSound) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_POP_UP, (flags & alarm_flags::kPopUp) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_KEEP, (flags & alarm_flags::kKeepAfterHit) ? BST_CHECKED : BST_UNCHECKED);
    if (m_alarm && !m_alarm->blockName.IsEmpty()) {
        // m_blockText must be set before EnterBlockMode, which searches the combo for it.
        m_blockName = m_blockText = m_alarm->blockName;
        SetDlgItemText(IDC_BLOCKS, m_blockText);
    }
    // Passing false for ticked keeps EnterBlockMode from clearing or reloading the stocks, so the
    // alarm's own list can be copied in below.
    EnterBlockMode((flags & alarm_flags::kWatchBlock) || !m_blockName.IsEmpty(), false);
    if (m_alarm)
        m_stocks.Copy(m_alarm->stocks);
    FillStockList();
    // The index of the preset is known only after AddStock has appended it and drawn the list, so
    // the list is filled once more to give that row image 3 instead of 2. A preset that is already
    // listed is refused and nothing is highlighted.
    if (m_preset && AddStock(m_preset))
        m_highlighted = static_cast<int>(m_stocks.GetSize()) - 1;
    FillStockList();
    SetDlgItemText(IDC_NAME, m_alarm ? m_alarm->name : CString());
    SetDlgItemText(IDC_DAY_BARS, m_dayBars);
    // Must follow the line that sets the name, because ChooseFormula overwrites the name field.
    SelectAlarmFormula();
    UpdateOkButton();
    CenterWindow(GetParent());
    return TRUE;
}

// The picker's tree: screening formulas, trading systems and the saved
// combined conditions.
void CDlgAlarmSet::FillPicker()
{
    CFormulaTreeCtrl* tree = m_picker.ManagerReadyTree();
    if (!tree)
        return;
    CDlgFormulaMan* manager = GetFormulaManDlg();
    tree->Clear();
    // The screening tree goes first since its copy clears the target; the trading systems are then
    // appended. In the opposite order the first copy would be lost.
    tree->CopyFrom(manager->FindTabTree(kFormulaScreening), kCopyClearFirst, 0);
    tree->CopyFrom(manager->FindTabTree(kFormulaTradingSystem), kCopyAppend, 0);
    tree->InsertSpecialRoot(kCombinedRoot, 27, kConditionCombined);
    LoadUnionFile(*tree, CString(), m_savedUnions);
    if (HTREEITEM first = tree->GetRootItem())
        tree->Expand(first, TVE_EXPAND);
    CRect frame;
    if (CWnd* place = GetDlgItem(IDC_WIZARD_FRAME)) {
        // The placeholder control only marks where the wizard pane goes. Its rectangle comes in
        // screen coordinates and has to be converted, as a child window is placed in its parent's
        // client coordinates.
        place->GetWindowRect(&frame);
        ScreenToClient(&frame);
        place->ShowWindow(SW_HIDE);
    }
    m_wizard = std::make_unique<CEditEidolon>();
    if (m_wizard->Create(this, frame, 1001)) {
        m_wizard->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        m_wizard->SetFont(GetFont(), FALSE);
    }
}

void CDlgAlarmSet::SelectAlarmFormula()
{
    // Only a single condition is shown again here. The formula is looked up by name and the low
    // byte of its type; if it is no longer in the table, the picker and the pane stay unselected
    // and m_item keeps its stored values.
    if (m_kind != kAlarmSingle || !m_item || m_item->formulaName.IsEmpty())
        return;
    CValue* entry = nullptr;
    if (!LookupFormula(GetFormulaTable(), m_item->formulaName, static_cast<uint8_t>(m_item->type & 0xFF), entry))
        return;
    auto* value = dynamic_cast<CExpValue*>(entry);
    CExpression* formula = value ? value->GetFormula() : nullptr;
    if (!formula)
        return;
    if (CFormulaTreeCtrl* tree = m_picker.GetTree())
        tree->SelectFormula(formula);
    const CString name = m_alarm ? m_alarm->name : CString();
    ChooseFormula(formula);
    // Reopening keeps the alarm's own name.
    if (m_editMode == 1 && !name.IsEmpty())
        SetDlgItemText(IDC_NAME, name);
}

void CDlgAlarmSet::ChooseFormula(CExpression* formula)
{
    if (!formula)
        return;
    // An existing item is reused, so fields not assigned here keep their values. Only the
    // formula's name and type are stored, not the pointer.
    if (!m_item)
        m_item = std::make_unique<ConditionItem>();
    m_item->type = formula->GetType();
    m_item->formulaName = formula->GetName();
    // The host feeds the alarm the latest daily bars: a new condition reads
    // them (日线), whatever a period outside the table would have asked.
    if (m_item->period < 1 || m_item->period > 9)
        m_item->period = kDailyPeriod;
    if (formula->GetType() == kFormulaScreening)
        m_item->op.code = kOperatorScreening;
    else if (formula->GetType() == kFormulaTradingSystem)
        m_item->op.code = kOperatorTradingSystem;
    m_kind = kAlarmSingle;
    if (m_wizard && m_wizard->m_hWnd) {
        if (!formula->GetNotes().IsEmpty()) {
            m_wizard->Layout(formula->GetNotes(), formula->GetParams(), FALSE);
        } else {
            CStringArray lines;
            m_wizard->LayoutLines(&lines, formula->GetParams(), FALSE);
        }
        m_wizard->Invalidate();
    }
    // Replaces whatever name was in the field, including one the user typed; SelectAlarmFormula
    // puts the alarm's name back after this call when modifying.
    SetDlgItemText(IDC_NAME, formula->GetName() + "系统");
    UpdateOkButton();
}

void CDlgAlarmSet::ChooseUnion(const ConditionUnionList* list)
{
    if (!list)
        return;
    if (!m_unions)
        m_unions = std::make_unique<ConditionUnionList>();
    // The picked list is copied, so later changes to the dialog's condition do not reach the list
    // in the picker. m_item is left in place, but m_kind now makes OnOK ignore it.
    m_unions->Clear();
    m_unions->CopyFrom(*list);
    m_kind = kAlarmCombined;
    if (m_wizard && m_wizard->m_hWnd) {
        m_wizard->Layout(DescribeUnionList(m_unions.get()), nullptr, FALSE);
        m_wizard->Invalidate();
    }
    SetDlgItemText(IDC_NAME, m_unions->name + "系统");
    UpdateOkButton();
}

bool CDlgAlarmSet::AddStock(CStockInfo* stock)
{
    if (!stock)
        return false;
    for (void* entry : m_stocks) {
        const auto* listed = static_cast<const CStockInfo*>(entry);
        // Duplicates are judged on the six code bytes, not on the pointer, so two records with the
        // same code count as one stock.
        if (listed && std::memcmp(listed->m_code.m_szCode, stock->m_code.m_szCode, 6) == 0) {
            ::MessageBoxA(m_hWnd, "已包含股票" + stock->GetCode() + ".", "提示...", MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    m_stocks.Add(stock);
    // Before the list control exists the stock is only recorded, and a later FillStockList shows
    // it.
    if (m_stockList.m_hWnd) {
        FillStockList();
        const int last = m_stockList.GetItemCount() - 1;
        m_stockList.SetFocus();
        // Rebuilding the list left no row selected and Remove disabled. Selecting the new row
        // raises LVN_ITEMCHANGED, and OnNotify enables Remove again if Add is enabled.
        m_stockList.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_currentStock = last;
        UpdateOkButton();
    }
    return true;
}

void CDlgAlarmSet::FillStockList()
{
    if (!m_stockList.m_hWnd)
        return;
    m_stockList.DeleteAllItems();
    for (INT_PTR i = 0; i < m_stocks.GetSize(); ++i) {
        const auto* stock = static_cast<const CStockInfo*>(m_stocks[i]);
        if (!stock)
            continue;
        // Image 3 marks the highlighted stock and image 2 the rest. The comparison uses the array
        // index, so the mark depends on m_highlighted, not on the selection.
        const int row = m_stockList.InsertItem(static_cast<int>(i), stock->GetCode(), i == m_highlighted ? 3 : 2);
        m_stockList.SetItemText(row, 1, stock->GetName());
    }
    if (CWnd* remove = GetDlgItem(IDC_REMOVE)) {
        CWnd* add = GetDlgItem(IDC_ADD);
        remove->EnableWindow(m_stockList.GetSelectedCount() > 0 && add && add->IsWindowEnabled());
    }
}

void CDlgAlarmSet::UpdateOkButton()
{
    CString name;
    GetDlgItemText(IDC_NAME, name);
    // A name is required, plus at least one stock or a block. A block name alone is enough, even
    // if its stock list came back empty.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!name.IsEmpty() && (m_stocks.GetSize() > 0 || !m_blockName.IsEmpty()));
}

// Switches between hand-picked stocks and a block. The ticked flag is true when the user clicked
// the box and false while the dialog opens; only a click throws away the current stocks.
void CDlgAlarmSet::EnterBlockMode(bool on, bool ticked)
{
    m_blockMode = on;
    CWnd* combo = GetDlgItem(IDC_BLOCKS);
    if (CWnd* add = GetDlgItem(IDC_ADD))
        add->EnableWindow(!on);
    if (CWnd* remove = GetDlgItem(IDC_REMOVE))
        remove->EnableWindow(FALSE);
    if (!combo)
        return;
    combo->EnableWindow(on);
    if (!on) {
        // Unticking drops the block and the stocks it brought in, so hand picking starts from an
        // empty list.
        if (ticked) {
            m_stocks.RemoveAll();
            m_blockName.Empty();
            m_blockText.Empty();
            SetDlgItemText(IDC_BLOCKS, "");
            FillStockList();
        }
        UpdateOkButton();
        return;
    }
    combo->SetFocus();
    // The names are requested only while the combo is empty. The host gets this dialog in lParam,
    // and names are accepted in WindowProc's g_compileData branch; the search below can match only
    // if they arrived before SendHost returned.
    if (combo->SendMessage(CB_GETCOUNT) <= 0)
        SendHost(kHostListBlocks, reinterpret_cast<LPARAM>(this));
    const LRESULT found = combo->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(m_blockText.GetString()));
    if (found != CB_ERR)
        combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found));
    // Setting the selection from code raises no CBN_SELCHANGE, so the block's stocks are loaded
    // here explicitly. With no selection the stock list is left empty.
    if (ticked) {
        m_stocks.RemoveAll();
        const LRESULT selected = combo->SendMessage(CB_GETCURSEL);
        if (selected != CB_ERR) {
            CString text;
            combo->GetWindowText(text);
            m_blockName = text;
            LoadBlockStocks();
        }
        FillStockList();
    }
    UpdateOkButton();
}

void CDlgAlarmSet::LoadBlockStocks()
{
    if (m_blockName.IsEmpty())
        return;
    CString name = m_blockName;
    // The host is asked twice: first for the count, to size the array, then to fill it. A count of
    // 30 gives 30 slots; a zero or negative answer gives none.
    const auto count = static_cast<int>(SendHost(kHostBlockCount, reinterpret_cast<LPARAM>(&name)));
    CPtrArray stocks;
    stocks.SetSize(count > 0 ? count : 0);
    BlockStocksRecord record{name, &stocks};
    // On failure m_stocks is not touched. Both callers empty it beforehand, so stocks of an
    // earlier block do not remain under the new name.
    if (SendHost(kHostBlockStocks, reinterpret_cast<LPARAM>(&record)) == 0) {
        ::MessageBoxA(m_hWnd, "由于未知的原因,不能得到此板块股票信息,请另选!^_^", "提示...", MB_OK | MB_ICONWARNING);
        return;
    }
    m_stocks.Copy(stocks);
    FillStockList();
}

void CDlgAlarmSet::RemoveStock()
{
    if (m_currentStock < 0 || m_currentStock >= m_stocks.GetSize())
        return;
    m_stocks.RemoveAt(m_currentStock);
    FillStockList();
    // The selection stays at the same position, or moves up when the last row went: removing row 2
    // of three leaves two rows, so min(2, 1) selects row 1. Removing the only row gives -1, which
    // means no current stock.
    const int row = std::min(m_currentStock, m_stockList.GetItemCount() - 1);
    if (row >= 0)
        m_stockList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_currentStock = row;
    UpdateOkButton();
}

void CDlgAlarmSet::ShowNotes()
{
    CDlgFormulaMan* manager = GetFormulaManDlg();
    if (!manager)
        return;
    // Describes the working condition, so a choice not yet confirmed is already shown.
    if (m_kind == kAlarmSingle && m_item) {
        CString text;
        const CString kindName = ConditionKindPrefix(m_item->type & 0xFF);
        m_item->Describe(&text, &kindName);
        if (CDlgFormulaNote* note = CDlgFormulaNote::GetUsageDlg(manager)) {
            note->ShowUsage(text, m_item->formulaName);
            note->Show(SW_SHOW);
        }
    } else if (m_unions) {
        if (CDlgFormulaNote* note = CDlgFormulaNote::GetUsageDlg(manager)) {
            note->ShowUsage(DescribeUnionList(m_unions.get()), m_unions->name);
            note->Show(SW_SHOW);
        }
    }
}

// Keys go to the host's keyboard wizard unless they are meant for the
// name, the parameters or the block choice.
bool CDlgAlarmSet::KeyGoesToWizard(const MSG* message) const
{
    // The checkbox is tested as well as m_blockMode because the alarm's block name alone can turn
    // the mode on, and either one means stocks are not picked by hand.
    if (m_blockMode || IsDlgButtonChecked(IDC_WATCH_BLOCK))
        return false;
    HWND focus = ::GetFocus();
    CWnd* name = GetDlgItem(IDC_NAME);
    CWnd* bars = GetDlgItem(IDC_DAY_BARS);
    if (!focus || (name && focus == name->m_hWnd) || (bars && focus == bars->m_hWnd))
        return false;
    if (m_wizard && m_wizard->m_hWnd && (focus == m_wizard->m_hWnd || ::IsChild(m_wizard->m_hWnd, focus)))
        return false;
    return message->message == WM_KEYDOWN || message->message == WM_CHAR;
}

BOOL CDlgAlarmSet::PreTranslateMessage(MSG* pMsg)
{
    // Enter, Escape and Tab are left to the dialog, or they could no longer confirm, cancel or
    // move the focus.
    if (pMsg->message == WM_KEYDOWN && KeyGoesToWizard(pMsg) && pMsg->wParam != VK_RETURN &&
        pMsg->wParam != VK_ESCAPE && pMsg->wParam != VK_TAB) {
        // The host gets a copy, so pMsg is unchanged if the host answers 0 and normal handling
        // goes on. A nonzero answer consumes the key.
        MSG copy = *pMsg;
        KeyRecord record{&copy, this};
        if (SendHost(kHostKeyToWizard, reinterpret_cast<LPARAM>(&record)) != 0)
            return TRUE;
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgAlarmSet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STOCKS && (header->code == NM_CLICK || header->code == LVN_ITEMCHANGED)) {
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // A click on blank space gives iItem -1, which disables Remove. LVN_ITEMCHANGED carries a
        // different structure, so for that code the selection is read from the list instead.
        if (header->code == NM_CLICK)
            m_currentStock = item->iItem;
        else
            m_currentStock = m_stockList.GetNextItem(-1, LVNI_SELECTED);
        CWnd* add = GetDlgItem(IDC_ADD);
        if (CWnd* remove = GetDlgItem(IDC_REMOVE))
            remove->EnableWindow(m_currentStock >= 0 && add && add->IsWindowEnabled());
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CDlgAlarmSet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
    case IDC_NAME:
        if (code == EN_CHANGE)
            UpdateOkButton();
        break;
    case IDC_WATCH_BLOCK:
        if (code == BN_CLICKED) {
            EnterBlockMode(IsDlgButtonChecked(IDC_WATCH_BLOCK) == BST_CHECKED, true);
            return TRUE;
        }
        break;
    case IDC_BLOCKS:
        // Besides a new selection, focusing the combo in block mode with no block chosen takes its
        // first entry, so a block is picked without opening the list.
        if (code == CBN_SELCHANGE || (code == CBN_SETFOCUS && m_blockMode && m_blockName.IsEmpty())) {
            CWnd* combo = GetDlgItem(IDC_BLOCKS);
            LRESULT selected = combo->SendMessage(CB_GETCURSEL);
            if (selected == CB_ERR && combo->SendMessage(CB_GETCOUNT) > 0)
                selected = combo->SendMessage(CB_SETCURSEL, 0);
            if (selected == CB_ERR)
                break;
            const auto length = static_cast<int>(combo->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(selected)));
            // One extra byte holds the terminator: a length of 4 needs 5 bytes. CB_ERR is -1,
            // which max turns into 0, leaving a one-byte buffer.
            std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
            combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
            m_blockName = m_blockText = CString(text.c_str());
            m_stocks.RemoveAll();
            LoadBlockStocks();
            UpdateOkButton();
            return TRUE;
        }
        break;
    case IDC_ADD:
        if (code == BN_CLICKED) {
            // Add uses the same host request as a key press, but with an empty WM_CHAR, since no
            // key was typed. The reply is ignored.
            MSG message{};
            message.hwnd = m_hWnd;
            message.message = WM_CHAR;
            KeyRecord record{&message, this};
            SendHost(kHostKeyToWizard, reinterpret_cast<LPARAM>(&record));
            return TRUE;
        }
        break;
    case IDC_REMOVE:
        if (code == BN_CLICKED) {
            RemoveStock();
            return TRUE;
        }
        break;
    case IDC_NOTES:
        if (code == BN_CLICKED) {
            ShowNotes();
            return TRUE;
        }
        break;
    case IDC_ADVANCED:
        if (code == BN_CLICKED) {
            // A null list puts the parameter dialog in single mode: its two option boxes are
            // disabled and the sound file is read from and written to m_alarm directly.
            CDlgAlarmParamSet dialog(m_alarm, nullptr, -1, 0, this);
            dialog.DoModal();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

LRESULT CDlgAlarmSet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FORMULA_OPEN) {
        if (wParam == kPickedUnion)
            ChooseUnion(reinterpret_cast<const ConditionUnionList*>(lParam));
        else if (wParam == kPickedFormula)
            ChooseFormula(reinterpret_cast<CExpression*>(lParam));
        return 0;
    }
    if (message == g_compileData) {
        if (wParam == 0 && lParam) {
            CWnd* combo = GetDlgItem(IDC_BLOCKS);
            const auto* names = reinterpret_cast<const CStringArray*>(lParam);
            if (combo) {
                // Clearing first keeps a repeated answer from listing the blocks twice.
                combo->SendMessage(CB_RESETCONTENT);
                for (INT_PTR i = 0; i < names->GetSize(); ++i)
                    combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names->GetAt(i).GetString()));
            }
        }
        return 0;
    }
    if (message == g_compileDragData) {
        const DragDataRecord* record = drag::StockRecordOf(wParam, lParam);
        if (!record)
            return -1;
        // The zeroed buffer is longer than the six bytes copied, so the code sent to the host is
        // always terminated. The host turns it into the stock record; an unusable drop or unknown
        // code returns -1, while a duplicate still returns 0 after AddStock's message.
        char text[8] = {};
        std::memcpy(text, record->stock.m_szCode, 6);
        auto* stock = reinterpret_cast<CStockInfo*>(SendHost(kHostFindStock, reinterpret_cast<LPARAM>(text)));
        if (!stock)
            return -1;
        AddStock(stock);
        return 0;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

void CDlgAlarmSet::OnOK()
{
    CString name;
    GetDlgItemText(IDC_NAME, name);
    GetDlgItemText(IDC_DAY_BARS, m_dayBars);
    // Only a new alarm is checked, since a modified one may keep its name. On a clash the dialog
    // stays open with the name selected for retyping, and the alarm is unchanged.
    if (m_editMode == 0 && m_managerWindow && ::IsWindow(m_managerWindow) &&
        ::SendMessageA(m_managerWindow, g_compileData, kManagerNameExists, reinterpret_cast<LPARAM>(&name)) > 0) {
        ::MessageBoxA(m_hWnd, "预警名重复,请从新输入!", "提示...", MB_OK | MB_ICONWARNING);
        if (CWnd* edit = GetDlgItem(IDC_NAME)) {
            edit->SendMessage(EM_SETSEL, 0, -1);
            edit->SetFocus();
        }
        return;
    }
    if (!m_alarm) {
        EndDialog(IDCANCEL);
        return;
    }
    m_alarm->name = name;
    constexpr uint16_t kBoxes = alarm_flags::kWatchBlock | alarm_flags::kSound | alarm_flags::kPopUp |
                                alarm_flags::kKeepAfterHit;
    // Only the four checkbox bits are rebuilt; other bits in the alarm's flags carry over.
    uint16_t flags = m_alarm->flags & static_cast<uint16_t>(~kBoxes);
    if (IsDlgButtonChecked(IDC_WATCH_BLOCK))
        flags |= alarm_flags::kWatchBlock;
    if (IsDlgButtonChecked(IDC_SOUND))
        flags |= alarm_flags::kSound;
    if (IsDlgButtonChecked(IDC_POP_UP))
        flags |= alarm_flags::kPopUp;
    if (IsDlgButtonChecked(IDC_KEEP))
        flags |= alarm_flags::kKeepAfterHit;
    m_alarm->flags = flags;
    m_alarm->kind = m_kind;
    // The condition in use is moved into the alarm and the other one discarded, so neither is left
    // in the dialog afterwards.
    if (m_kind == kAlarmCombined) {
        m_alarm->SetUnion(std::move(m_unions));
        m_item.reset();
    } else {
        m_alarm->SetItem(std::move(m_item));
        m_unions.reset();
    }
    m_alarm->blockName = m_blockName;
    m_alarm->SetStocks(&m_stocks);
    // Emptying the array frees no stock records, and WorkingStocks() is empty once the dialog has
    // closed, here as after OnCancel.
    m_stocks.RemoveAll();
    EndDialog(IDOK);
}

void CDlgAlarmSet::OnCancel()
{
    m_item.reset();
    m_unions.reset();
    m_stocks.RemoveAll();
    CPymBaseDialog::OnCancel();
}
