/*
 * Lets the user choose and order the cells linked to one split cell. FillLists fills both list
 * boxes from the frame's cells and the saved unit numbers, and every item carries its cell pointer
 * as item data, which is how an entry in one list is matched with its counterpart in the other. A
 * trailing "*" on the left mirrors membership of the right list, so adding and removing touch both
 * lists. The button handlers change only the list boxes; nothing is written to the settings before
 * OnOK.
 */
#include "pages/LinkedPagesDialog.h"

#include <algorithm>
#include <vector>

#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/QKSplitViewBase.h"

namespace {

constexpr UINT kAvailableList = 10004;
constexpr UINT kChosenList = 10008;
constexpr UINT kAdd = 10009;
constexpr UINT kAddAll = 10139;
constexpr UINT kRemove = 1218;
constexpr UINT kRemoveAll = 1219;
constexpr UINT kUp = 10010;
constexpr UINT kDown = 10011;

// Takes off one trailing "*": "2、Chart*" gives "2、Chart", and unmarked text comes back unchanged.
// Callers can therefore apply it before marking a row without doubling the star.
CString Unmarked(CString text)
{
    if (text.GetLength() > 0 && text[text.GetLength() - 1] == '*')
        text = text.Left(text.GetLength() - 1);
    return text;
}

CString ItemText(const CListBox& list, int index)
{
    CString text;
    list.GetText(index, text);
    return text;
}

// Searches by cell pointer, since the texts of the two lists differ by the mark; -1 when the cell
// is not listed.
int FindData(const CListBox& list, void* data)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetItemDataPtr(i) == data)
            return i;
    }
    return -1;
}

// Rewrites an item's text, keeping its data and place.
void SetItemText(CListBox& list, int index, const CString& text)
{
    // The data must be read before the delete, as it goes with the item. The delete also drops a
    // selection on that row, so AddSelected and OnRemove select again afterwards.
    void* data = list.GetItemDataPtr(index);
    list.DeleteString(index);
    list.InsertString(index, text);
    list.SetItemDataPtr(index, data);
}

}  // namespace

BEGIN_MESSAGE_MAP(CLinkedPagesDialog, CPymBaseDialog)
    ON_BN_CLICKED(kAdd, OnAdd)
    ON_BN_CLICKED(kAddAll, OnAddAll)
    ON_BN_CLICKED(kRemove, OnRemove)
    ON_BN_CLICKED(kRemoveAll, OnRemoveAll)
    ON_BN_CLICKED(kUp, OnUp)
    ON_BN_CLICKED(kDown, OnDown)
    ON_LBN_DBLCLK(kAvailableList, OnAdd)
    ON_LBN_DBLCLK(kChosenList, OnRemove)
END_MESSAGE_MAP()

CLinkedPagesDialog::CLinkedPagesDialog(CQKSplitViewBase* owner) : CPymBaseDialog(kTemplateId, owner), m_owner(owner) {}

CString CLinkedPagesDialog::PageName() const
{
    CPageFrameBase* frame = m_owner ? DYNAMIC_DOWNCAST(CPageFrameBase, m_owner->GetParentFrame()) : nullptr;
    if (!frame)
        frame = GetActivePageFrame();
    return frame ? frame->GetPageInfo().m_strName : CString();
}

BOOL CLinkedPagesDialog::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_available.SubclassDlgItem(kAvailableList, this);
    m_chosen.SubclassDlgItem(kChosenList, this);
    if (m_owner) {
        CString caption;
        GetWindowText(caption);
        CString formatted;
        formatted.Format(caption, m_owner->GetTitle().GetString());
        SetWindowText(formatted);
    }
    FillLists();
    return TRUE;
}

void CLinkedPagesDialog::FillLists()
{
    m_available.ResetContent();
    m_chosen.ResetContent();
    if (!m_owner)
        return;
    CString key;
    key.Format("%i", m_owner->GetUnitNumber());
    CStringArray linked;
    const CString page = PageName();
    if (!page.IsEmpty())
        GetPageSettings().ReadPageList(key, linked, page);
    // The numbers are compared as text after trimming, so " 3" matches unit 3. An empty piece from
    // the trailing comma that OnOK writes matches no unit.
    auto isLinked = [&](int number) {
        CString text;
        text.Format("%i", number);
        for (int i = 0; i < linked.GetSize(); ++i) {
            if (linked[i].Trim() == text)
                return true;
        }
        return false;
    };
    // Counts only the cells that are listed, so skipped ones leave no gap. It is a display number;
    // the links are saved by unit number.
    int running = 0;
    for (CQKSplitViewBase* cell : m_owner->FrameCells()) {
        if (cell == m_owner || !::IsWindow(cell->GetSafeHwnd()))
            continue;
        const CString title = cell->GetTitle();
        if (title.IsEmpty())
            continue;
        CString text;
        text.Format("%i、%s", ++running, title.GetString());
        const bool chosen = isLinked(cell->GetUnitNumber());
        const int at = m_available.AddString(chosen ? text + "*" : text);
        m_available.SetItemDataPtr(at, cell);
        if (chosen)
            m_chosen.SetItemDataPtr(m_chosen.AddString(text), cell);
    }
    m_available.SetCurSel(m_available.GetCount() > 0 ? 0 : -1);
    m_chosen.SetCurSel(m_chosen.GetCount() > 0 ? 0 : -1);
}

BOOL CLinkedPagesDialog::AddSelected()
{
    const int index = m_available.GetCurSel();
    if (index < 0)
        return FALSE;
    void* cell = m_available.GetItemDataPtr(index);
    const CString text = Unmarked(ItemText(m_available, index));
    SetItemText(m_available, index, text + "*");
    // Steps on to the next row, so repeated adding walks down the list: of three rows, row 1 leads
    // to row 2, and row 2 stays.
    m_available.SetCurSel(index + 1 < m_available.GetCount() ? index + 1 : index);
    int at = FindData(m_chosen, cell);
    // A cell that is already linked is not entered twice; its existing entry is only selected.
    if (at < 0) {
        at = m_chosen.AddString(text);
        m_chosen.SetItemDataPtr(at, cell);
    }
    m_chosen.SetCurSel(at);
    return TRUE;
}

void CLinkedPagesDialog::OnAdd() { AddSelected(); }

void CLinkedPagesDialog::OnAddAll()
{
    const int kept = m_available.GetCurSel();
    for (int i = 0; i < m_available.GetCount(); ++i) {
        // AddSelected works on the selection and moves it, so each row is selected explicitly and
        // the user's own selection is put back at the end.
        m_available.SetCurSel(i);
        if (!AddSelected())
            break;
    }
    m_available.SetCurSel(kept);
}

void CLinkedPagesDialog::OnRemove()
{
    const int index = m_chosen.GetCurSel();
    if (index < 0)
        return;
    void* cell = m_chosen.GetItemDataPtr(index);
    m_chosen.DeleteString(index);
    if (m_chosen.GetCount() > 0)
        m_chosen.SetCurSel(std::min(index, m_chosen.GetCount() - 1));
    const int at = FindData(m_available, cell);
    if (at >= 0) {
        SetItemText(m_available, at, Unmarked(ItemText(m_available, at)));
        m_available.SetCurSel(at);
    }
}

void CLinkedPagesDialog::OnRemoveAll()
{
    m_chosen.ResetContent();
    for (int i = 0; i < m_available.GetCount(); ++i)
        SetItemText(m_available, i, Unmarked(ItemText(m_available, i)));
}

void CLinkedPagesDialog::Swap(int upper)
{
    // The upper item is taken out and put back one place lower: with A, B, C and upper 0, deleting
    // A leaves B, C and inserting at 1 gives B, A, C. The callers set the selection.
    const int lower = upper + 1;
    if (upper < 0 || lower >= m_chosen.GetCount())
        return;
    const CString text = ItemText(m_chosen, upper);
    void* data = m_chosen.GetItemDataPtr(upper);
    m_chosen.DeleteString(upper);
    m_chosen.InsertString(lower, text);
    m_chosen.SetItemDataPtr(lower, data);
}

void CLinkedPagesDialog::OnUp()
{
    const int index = m_chosen.GetCurSel();
    if (index <= 0)
        return;
    Swap(index - 1);
    m_chosen.SetCurSel(index - 1);
}

void CLinkedPagesDialog::OnDown()
{
    const int index = m_chosen.GetCurSel();
    if (index < 0 || index + 1 >= m_chosen.GetCount())
        return;
    Swap(index);
    m_chosen.SetCurSel(index + 1);
}

void CLinkedPagesDialog::OnOK()
{
    CString value;
    // The order of the right list becomes the order of the numbers, each followed by a comma:
    // units 3 and 5 give "3,5,". An empty list gives an empty value.
    for (int i = 0; i < m_chosen.GetCount(); ++i) {
        const auto* cell = static_cast<CQKSplitViewBase*>(m_chosen.GetItemDataPtr(i));
        CString number;
        number.Format("%i,", cell->GetUnitNumber());
        value += number;
    }
    const CString page = PageName();
    if (m_owner && !page.IsEmpty()) {
        CString key;
        key.Format("%i", m_owner->GetUnitNumber());
        GetPageSettings().WritePageString(key, value, page);
    }
    CPymBaseDialog::OnOK();
}
