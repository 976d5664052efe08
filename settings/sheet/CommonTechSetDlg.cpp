/*
 * Lets the user choose which technical indicators count as common, and in what order, by moving
 * rows between a list of all of them and a list of chosen ones. FillLists builds both lists from
 * the formula table and the common registry; buttons and double clicks then go through MoveItem,
 * Unmark or Swap, which change only the lists. A trailing "*" in the full list marks an indicator
 * that is also chosen, so both lists have to change together. OnOK alone writes back: it clears
 * the old marks, then walks the chosen list from top to bottom to register the new set.
 */
#include "settings/sheet/CommonTechSetDlg.h"

#include <algorithm>
#include <cstring>

#include "draw/base/IndicatorRegistry.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "frames/FormulaLibrary.h"
#include "platform/window/WinUser.h"
#include "settings/sheet/SheetListRows.h"

namespace {

constexpr BYTE kIconMode = 3;
constexpr int kTextLimit = 63;
constexpr WPARAM kFormulaChanged = 0x100A;
constexpr int32_t kRefreshTrees = 0x2000;

// Passes a null entry through as a null formula, so callers need a single check for both cases.
CExpression* FormulaOf(CValue* entry) { return entry ? entry->GetFormula() : nullptr; }

// Gives "name-description", or the bare name when there is no description. The text also serves as
// the key that pairs a row on one side with its row on the other, so both lists must build it
// here.
CString RowText(const CExpression& formula)
{
    CString text;
    if (formula.GetDescription().IsEmpty())
        text = formula.GetName();
    else
        text.Format("%s-%s", formula.GetName().GetString(), formula.GetDescription().GetString());
    return text;
}

// At most the limit's bytes, never ending inside a character.
CString Cut(const CString& text, int limit)
{
    if (text.GetLength() <= limit)
        return text;
    // Since the text is longer than the limit, text[end] is a real byte. UTF-8 continuation bytes
    // have the form 10xxxxxx: with limit 62 and a three-byte character starting at 61, text[62] is
    // such a byte, end falls to 61, and the cut drops the whole character.
    int end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.Left(end);
}

// The empty check comes first because the index of the last byte would otherwise be -1.
bool Marked(const CString& text) { return !text.IsEmpty() && text[text.GetLength() - 1] == '*'; }

// The formula library hears of a formula whose common mark changed; nothing
// while it is not loaded.
void TellLibrary(CExpression* formula)
{
    // Registering the same string gives the same id throughout the Windows session, so the number
    // is fetched once and kept.
    static const UINT message = ::RegisterWindowMessageA("Compile Drag Data");
    if (CFormulaLibrary* library = CFormulaLibrary::IfLoaded(); library && library->onMessage)
        library->onMessage(message, kFormulaChanged, reinterpret_cast<LPARAM>(formula));
}

}  // namespace

IMPLEMENT_DYNAMIC(CCommonTechSetDlg, CQKPropertyPageBase)

BEGIN_MESSAGE_MAP(CCommonTechSetDlg, CQKPropertyPageBase)
    ON_BN_CLICKED(CCommonTechSetDlg::kAdd, OnAdd)
    ON_BN_CLICKED(CCommonTechSetDlg::kRemove, OnRemove)
    ON_BN_CLICKED(CCommonTechSetDlg::kUp, OnUp)
    ON_BN_CLICKED(CCommonTechSetDlg::kDown, OnDown)
    ON_BN_CLICKED(CCommonTechSetDlg::kRemoveAll, OnRemoveAll)
    ON_BN_CLICKED(CCommonTechSetDlg::kAddAll, OnAddAll)
    ON_LBN_SELCHANGE(CCommonTechSetDlg::kSelectedList, UpdateSelectedButtons)
    ON_LBN_SELCHANGE(CCommonTechSetDlg::kAllList, UpdateAllButtons)
END_MESSAGE_MAP()

CCommonTechSetDlg::CCommonTechSetDlg(CWnd* parent) : CQKPropertyPageBase(IDD, parent) {}

CCommonTechSetDlg::~CCommonTechSetDlg() = default;

void CCommonTechSetDlg::DoDataExchange(CDataExchange* pDX)
{
    CQKPropertyPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, kSelectedList, m_selected);
    DDX_Control(pDX, kAllList, m_all);
}

BOOL CCommonTechSetDlg::OnInitDialog()
{
    CQKPropertyPageBase::OnInitDialog();
    m_selected.m_byMode = kIconMode;
    m_all.m_byMode = kIconMode;
    FillLists();
    return TRUE;
}

// Rows are owned by m_rows while the list boxes hold plain pointers to them. Holding them by
// unique_ptr keeps their addresses fixed when the vector grows. A row taken out of a list stays in
// m_rows until the page is destroyed.
CCommonTechSetDlg::Row* CCommonTechSetDlg::NewRow(CValue* entry, const CString& text)
{
    auto row = std::make_unique<Row>();
    row->entry = entry;
    row->text = text;
    m_rows.push_back(std::move(row));
    return m_rows.back().get();
}

// A negative position leaves the placing to AddString. The item data is set on the index the
// control returns, which need not be the one asked for.
int CCommonTechSetDlg::PutRow(CDragListBoxEx& list, Row* row, int at)
{
    const int index = at < 0 ? list.AddString(row->text) : list.InsertString(at, row->text);
    list.SetItemData(index, reinterpret_cast<DWORD_PTR>(row));
    return index;
}

// LB_ERR is -1, so the result of GetCurSel can be passed in unchecked and gives null when nothing
// is selected.
CCommonTechSetDlg::Row* CCommonTechSetDlg::RowAt(const CDragListBoxEx& list, int index) const
{
    if (index < 0 || index >= list.GetCount())
        return nullptr;
    return reinterpret_cast<Row*>(list.GetItemData(index));
}

CString CCommonTechSetDlg::TextAt(const CDragListBoxEx& list, int index) const
{
    CString text;
    if (index >= 0 && index < list.GetCount())
        list.GetText(index, text);
    return text;
}

void CCommonTechSetDlg::FillLists()
{
    m_selected.ResetContent();
    m_all.ResetContent();
    CSymbolMap* common = GetGlobalNameMap();
    // The chosen list follows the registry's own order and is not sorted, since that order is what
    // the page edits. Without a registry the loop does not run and the list stays empty.
    for (int32_t i = 0; common && i < common->GetOrderSize(); ++i) {
        CValue* entry = common->GetOrderAt(i);
        if (CExpression* formula = FormulaOf(entry))
            PutRow(m_selected, NewRow(entry, RowText(*formula)));
    }
    // Every technical indicator of the formula table, by its text; a common
    // one carries the marker.
    struct SortRecord {
        CValue* entry;
        char text[64];
    };
    std::vector<SortRecord> records;
    if (CSymbolMap* table = GetPublicData()->m_pFormulaTable)
        table->ForEach([&](const CString&, CValue* entry) {
            CExpression* formula = FormulaOf(entry);
            if (!formula || formula->GetType() != 1)
                return;
            // The text is cut to 62 bytes so that a "*" makes at most 63, which leaves a closing
            // zero in the 64-byte array that CString(record.text) later relies on.
            CString text = Cut(RowText(*formula), kTextLimit - 1);
            if (formula->TestFlags(kFormulaCommon))
                text += "*";
            // The empty braces fill the whole array with zeros. The sort compares all 64 bytes, so
            // the bytes behind the text must be the same in each record.
            SortRecord record{entry, {}};
            std::memcpy(record.text, text.GetString(), static_cast<size_t>(text.GetLength()));
            records.push_back(record);
        });
    // Sorts by byte value, not by language rules; a text that is the beginning of another comes
    // first because of its zero padding. Equal texts keep the order in which the table gave them.
    std::stable_sort(records.begin(), records.end(), [](const SortRecord& a, const SortRecord& b) {
        return std::memcmp(a.text, b.text, sizeof a.text) < 0;
    });
    for (const SortRecord& record : records)
        PutRow(m_all, NewRow(record.entry, CString(record.text)));
    if (m_selected.GetCount() > 0)
        m_selected.SetCurSel(0);
    UpdateSelectedButtons();
    UpdateAllButtons();
}

// Setting a selection from code sends no LBN_SELCHANGE, so methods that move the selection call
// this themselves. With three rows, row 0 allows Down but not Up, row 2 the reverse; with no
// selection (-1) all three buttons are off.
void CCommonTechSetDlg::UpdateSelectedButtons()
{
    const int at = m_selected.GetCurSel();
    const int count = m_selected.GetCount();
    GetDlgItem(kDown)->EnableWindow(at >= 0 && at < count - 1);
    GetDlgItem(kUp)->EnableWindow(at > 0);
    GetDlgItem(kRemove)->EnableWindow(at >= 0);
}

// A row showing "*" is already on the right, so Add is turned off for it. A double click on such a
// row still reaches MoveItem, which then just selects its partner.
void CCommonTechSetDlg::UpdateAllButtons()
{
    const int at = m_all.GetCurSel();
    GetDlgItem(kAdd)->EnableWindow(at >= 0 && TextAt(m_all, at).Find('*') < 0);
}

void CCommonTechSetDlg::Unmark(const CString& text)
{
    for (int i = 0; i < m_all.GetCount(); ++i) {
        if (TextAt(m_all, i).Find(text) < 0)
            continue;
        // A list box cannot change a row's text in place, so the row is deleted and inserted again
        // at the same index. Its record must be fetched before the delete, and its text changed
        // too, because that is the text drawn.
        Row* row = RowAt(m_all, i);
        m_all.DeleteString(static_cast<UINT>(i));
        if (row)
            row->text = text;
        const int index = m_all.InsertString(i, text);
        m_all.SetItemData(index, reinterpret_cast<DWORD_PTR>(row));
        m_all.SetCurSel(index);
        return;
    }
}

// The source list decides the direction: from the right a row is removed and its mark taken off,
// from the left it stays, gains the mark and gets a second row on the right.
void CCommonTechSetDlg::MoveItem(CDragListBoxEx* source, const CString&)
{
    if (source == &m_selected) {
        const int at = m_selected.GetCurSel();
        if (at < 0)
            return;
        const CString text = TextAt(m_selected, at);
        m_selected.DeleteString(static_cast<UINT>(at));
        // The row that moved up into the gap becomes current, or the last one if the end was
        // removed: taking row 4 of five leaves four rows, and min(4, 3) selects row 3.
        if (m_selected.GetCount() > 0)
            m_selected.SetCurSel(std::min(at, m_selected.GetCount() - 1));
        Unmark(text);
    } else if (source == &m_all) {
        const int at = m_all.GetCurSel();
        if (at < 0)
            return;
        CString text = TextAt(m_all, at);
        // The old mark comes off first, so a marked row does not end up with "**" and the plain
        // text can be compared with the right-hand rows.
        if (Marked(text))
            text = text.Left(text.GetLength() - 1);
        Row* row = RowAt(m_all, at);
        m_all.DeleteString(static_cast<UINT>(at));
        if (row)
            row->text = text + "*";
        const int index = m_all.InsertString(at, text + "*");
        m_all.SetItemData(index, reinterpret_cast<DWORD_PTR>(row));
        // The selection steps to the next row, so pressing Add repeatedly walks down the list; on
        // the last row it stays.
        m_all.SetCurSel(index + 1 < m_all.GetCount() ? index + 1 : index);
        int chosen = -1;
        for (int i = 0; i < m_selected.GetCount() && chosen < 0; ++i)
            if (TextAt(m_selected, i) == text)
                chosen = i;
        // A text already on the right is not added twice. A new row gets its own record, sharing
        // the formula-table entry with the left-hand one.
        if (chosen < 0)
            chosen = PutRow(m_selected, NewRow(row ? row->entry : nullptr, text));
        m_selected.SetCurSel(chosen);
    }
    UpdateSelectedButtons();
    UpdateAllButtons();
}

void CCommonTechSetDlg::OnDragListDoubleClick(CDragListBoxEx* list) { MoveItem(list, CString()); }

void CCommonTechSetDlg::OnAdd() { MoveItem(&m_all, CString()); }

void CCommonTechSetDlg::OnRemove() { MoveItem(&m_selected, CString()); }

void CCommonTechSetDlg::OnRemoveAll()
{
    // The marks must go while the right-hand list still holds its texts, so the reset comes after
    // this loop.
    for (int i = 0; i < m_selected.GetCount(); ++i)
        Unmark(TextAt(m_selected, i));
    m_selected.ResetContent();
    UpdateSelectedButtons();
    UpdateAllButtons();
}

void CCommonTechSetDlg::OnAddAll()
{
    const int kept = m_all.GetCurSel();
    for (int i = 0; i < m_all.GetCount(); ++i) {
        // MoveItem works on the current row and moves the selection itself, so the selection is
        // set anew on each pass. It replaces a left-hand row at its own index, which keeps i and
        // the row count valid.
        m_all.SetCurSel(i);
        MoveItem(&m_all, CString());
    }
    // Puts back the selection from before the loop; -1 clears it. Add must be judged again,
    // because its row may now carry the mark.
    m_all.SetCurSel(kept);
    UpdateAllButtons();
}

// A step of -1 moves the current row up, 1 moves it down. The new order has no effect outside the
// list until OnOK walks it.
void CCommonTechSetDlg::Swap(int step)
{
    if (MoveSelectedRow(m_selected, step))
        UpdateSelectedButtons();
}

void CCommonTechSetDlg::OnUp() { Swap(-1); }

void CCommonTechSetDlg::OnDown() { Swap(1); }

void CCommonTechSetDlg::OnOK()
{
    CPublicData* data = GetPublicData();
    CSymbolMap* common = GetGlobalNameMap();
    // Takes the mark off the formulas the registry still lists from before. This has to come
    // before the next loop, which sets it again for those that were kept; the other way round
    // would unmark them.
    for (int32_t i = 0; i < common->GetOrderSize(); ++i) {
        CExpression* formula = FormulaOf(common->GetOrderAt(i));
        if (!formula || formula->GetType() != 1)
            continue;
        formula->ClearFlags(kFormulaCommon);
        TellLibrary(formula);
    }
    data->LoadAdvanceFile(nullptr, 0, 0, 'd');
    // Entries are added from the top row down, so the row order set with Up and Down becomes the
    // registry's order. Rows without a formula are passed over.
    for (int i = 0; i < m_selected.GetCount(); ++i) {
        Row* row = RowAt(m_selected, i);
        CExpression* formula = FormulaOf(row ? row->entry : nullptr);
        if (!formula)
            continue;
        formula->SetFlags(kFormulaCommon);
        TellLibrary(formula);
        data->LoadAdvanceFile(row->entry, 0, 0, '+');
    }
    if (CFormulaLibrary* library = CFormulaLibrary::IfLoaded(); library && library->openExpress) {
        // The request lives on the stack and is passed by address, so it is valid only during this
        // call.
        ExpressRequest refresh(kRefreshTrees);
        library->openExpress(0, &refresh);
    }
    CQKPropertyPageBase::OnOK();
}
