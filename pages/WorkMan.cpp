/*
 * Runs the dialog that manages work areas, each of which is a section of the window-tab ini file
 * with its pages as keys. Choosing a row in the area list refills the page list from that section.
 * Each add, delete or rename is written to the file at once, so closing the dialog by another way
 * than OK does not undo it. OK only loads the selected area through the tab manager.
 */
#include "pages/WorkMan.h"

#include <vector>

#include "core/IniAccess.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "controls/DlgPublicInput.h"
#include "pages/PageSettings.h"
#include "pages/TabManagerWnd.h"

namespace {

constexpr int kAreaList = 1184;
constexpr int kPageList = 1145;

// Gives the first selected row, or -1 when there is none.
int Selected(const CListCtrl& list) { return list.GetNextItem(-1, LVNI_SELECTED); }

void SelectRow(CListCtrl& list, int row)
{
    // Setting both state bits makes the list send its change notice, so selecting an area row this
    // way also runs OnAreaChanged.
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(row, FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWorkMan, CPymBaseDialog)
    ON_BN_CLICKED(10071, OnAddArea)
    ON_BN_CLICKED(10065, OnDeleteArea)
    ON_BN_CLICKED(10066, OnRenameArea)
    ON_BN_CLICKED(10070, OnAddPage)
    ON_BN_CLICKED(10064, OnRemovePage)
    ON_NOTIFY(LVN_ITEMCHANGED, kAreaList, OnAreaChanged)
    ON_NOTIFY(LVN_BEGINLABELEDIT, kAreaList, OnBeginLabelEdit)
    ON_NOTIFY(LVN_BEGINLABELEDIT, kPageList, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, kAreaList, OnAreaLabelEdited)
    ON_NOTIFY(LVN_ENDLABELEDIT, kPageList, OnPageLabelEdited)
END_MESSAGE_MAP()

CWorkMan::CWorkMan(CWnd* parent) : CPymBaseDialog(kTemplateId, parent) {}

BOOL CWorkMan::PromptWorkAreaName(CString& name)
{
    CStringArray existing;
    // The names already in the list go to the input dialog along with the prompt.
    for (int row = 0; row < m_areas.GetItemCount(); ++row)
        existing.Add(m_areas.GetItemText(row, 0));
    InputTextDialog(&name, "请输入名称...", "工作区名称：", "", &existing, 0);
    // The dialog's own result is not read: an empty name counts as cancelled. The caller should
    // therefore pass in an empty string, as OnAddArea does.
    return name.IsEmpty() ? FALSE : TRUE;
}

BOOL CWorkMan::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The list objects have to be attached to their controls before any call on them below.
    m_areas.SubclassDlgItem(kAreaList, this);
    m_pages.SubclassDlgItem(kPageList, this);
    m_images.Create(10195, 16, 1, RGB(0xC0, 0xC0, 0xC0));
    for (CListCtrl* list : {&m_areas, &m_pages}) {
        list->SetImageList(&m_images, LVSIL_SMALL);
        list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
        CRect client;
        list->GetClientRect(&client);
        list->InsertColumn(0, "标题列表", LVCFMT_LEFT, client.Width());
    }
    CString current = GetCurrentWorkArea();
    int chosen = -1;
    for (const CString& name : GetWorkAreaNames()) {
        const int row = m_areas.InsertItem(m_areas.GetItemCount(), name, 0);
        // Names match without regard to case, and the first match wins.
        if (chosen < 0 && !current.IsEmpty() && name.CompareNoCase(current) == 0)
            chosen = row;
    }
    // With no current area the first one is taken. A current area that is not in the list leaves
    // no row selected, yet its pages are still read below.
    if (current.IsEmpty() && m_areas.GetItemCount() > 0) {
        current = m_areas.GetItemText(0, 0);
        chosen = 0;
    }
    if (chosen >= 0)
        SelectRow(m_areas, chosen);
    // Called directly because no change notice comes when no row was selected; a second fill does
    // no harm, since it begins by emptying the list.
    FillPageList(current);
    return TRUE;
}

void CWorkMan::FillPageList(const CString& area)
{
    m_pages.DeleteAllItems();
    if (area.IsEmpty())
        return;
    int firstPage = -1;
    for (const auto& [key, value] : ReadIniSectionPairs(area, GetWindowTabIniPath())) {
        PageInfo page;
        // The value is what has to name a readable page, while the key is what the list shows.
        // With keys A, B and C of which only B is readable, A is left out, B and C are listed and
        // B is selected.
        const bool reads = GetPageSettings().ReadPage(value, &page) != 0;
        // Keys before the first readable page are left out.
        if (firstPage < 0 && !reads)
            continue;
        const int row = m_pages.InsertItem(m_pages.GetItemCount(), key, 1);
        if (firstPage < 0)
            firstPage = row;
    }
    if (firstPage >= 0)
        SelectRow(m_pages, firstPage);
}

CString CWorkMan::SelectedArea() const
{
    const int row = Selected(m_areas);
    return row >= 0 ? m_areas.GetItemText(row, 0) : CString();
}

void CWorkMan::OnAreaChanged(NMHDR* header, LRESULT* result)
{
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    const UINT wanted = LVIS_SELECTED | LVIS_FOCUSED;
    // Reacts only when a row gains selection and focus together: old state 0 and new state 3
    // refills the pages, while the row losing its selection, 3 to 0, does nothing.
    if ((change->uOldState & wanted) == 0 && (change->uNewState & wanted) == wanted)
        FillPageList(m_areas.GetItemText(change->iItem, 0));
    *result = 0;
}

void CWorkMan::OnAddArea()
{
    CString name;
    if (!PromptWorkAreaName(name) || name.IsEmpty())
        return;
    // The new row goes in at the selection mark, or at the end when the mark is -1.
    int at = m_areas.GetSelectionMark();
    if (at < 0)
        at = m_areas.GetItemCount();
    const int row = m_areas.InsertItem(at, name, 0);
    SelectRow(m_areas, row);
    // An ini section needs a key to exist, so the area's name serves as its own first key and
    // value. FillPageList passes over it as long as no page of that name can be read.
    WritePrivateProfileStringA(name, name, name, GetWindowTabIniPath());
}

void CWorkMan::OnDeleteArea()
{
    const int row = Selected(m_areas);
    if (row < 0)
        return;
    // Copied before the row is deleted, because the name is still needed for the file.
    const CString name = m_areas.GetItemText(row, 0);
    CString question;
    question.Format("确定删除工作区 [%s] 吗？", name.GetString());
    if (::MessageBoxA(m_hWnd, question, "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // A null key removes the whole section, not just one entry.
    WritePrivateProfileStringA(name, nullptr, nullptr, GetWindowTabIniPath());
    m_areas.DeleteItem(row);
    // Cleared by hand, since OnAreaChanged acts only when a row gains the selection, not when the
    // selected row vanishes.
    m_pages.DeleteAllItems();
}

void CWorkMan::OnRenameArea()
{
    const int row = Selected(m_areas);
    if (row >= 0) {
        // A list control edits a label only while it has the focus, which the button has just
        // taken. The edit ends in OnAreaLabelEdited.
        m_areas.SetFocus();
        m_areas.EditLabel(row);
    }
}

// Zero lets the edit begin; a nonzero result would forbid it.
void CWorkMan::OnBeginLabelEdit(NMHDR*, LRESULT* result) { *result = 0; }

void CWorkMan::OnAreaLabelEdited(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    // A cancelled edit (no text) changes nothing.
    if (!info->item.pszText)
        return;
    const CString old = m_areas.GetItemText(info->item.iItem, 0);
    const CString renamed = info->item.pszText;
    // A change of letter case alone counts as no change.
    if (renamed.IsEmpty() || renamed.CompareNoCase(old) == 0)
        return;
    // The keys must be read before the old section is removed below, or the area's pages would be
    // lost.
    const auto pairs = ReadIniSectionPairs(old, GetWindowTabIniPath());
    // The zero result set above keeps the control from taking the new text itself, so it is set
    // here once the name is accepted.
    m_areas.SetItemText(info->item.iItem, 0, renamed);
    const CString path = GetWindowTabIniPath();
    WritePrivateProfileStringA(old, nullptr, nullptr, path);
    for (const auto& [key, value] : pairs)
        WritePrivateProfileStringA(renamed, key, key, path);
    // The stored current area has to follow the rename, or it would go on naming a section that is
    // gone.
    if (GetCurrentWorkArea().CompareNoCase(old) == 0)
        SetCurrentWorkArea(renamed);
}

void CWorkMan::OnPageLabelEdited(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    const CString area = SelectedArea();
    if (!info->item.pszText || area.IsEmpty())
        return;
    const CString old = m_pages.GetItemText(info->item.iItem, 0);
    const CString renamed = info->item.pszText;
    // The page itself is renamed first; if that fails, the list and the work area keep the old
    // name.
    if (renamed.CompareNoCase(old) == 0 || !GetPageSettings().RenamePage(old, renamed))
        return;
    m_pages.SetItemText(info->item.iItem, 0, renamed);
    const CString path = GetWindowTabIniPath();
    // A null value removes the single key. The page then returns under its new name as a new key.
    WritePrivateProfileStringA(area, old, nullptr, path);
    WritePrivateProfileStringA(area, renamed, renamed, path);
}

void CWorkMan::OnAddPage()
{
    const CString area = SelectedArea();
    if (area.IsEmpty())
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    CStringArray names;
    GetPageSettings().GetSectionNames(names);
    std::vector<CString> entries;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        PageInfo page;
        // Pages that cannot be read, or are not meant for the main menu, get neither a number nor
        // a place in entries.
        if (GetPageSettings().ReadPage(names[i], &page) == 0 || !page.m_nShowInMainMenu)
            continue;
        // Added before the menu item is made, so ids start at 1 and 0 stays free for a cancelled
        // menu. The third page shown has number and id 3 and is found again at entries[2].
        entries.push_back(names[i]);
        CString text;
        // The tab character puts the hot key in the menu's right-hand column.
        text.Format("%i、%s\t%s", static_cast<int>(entries.size()), names[i].GetString(), page.m_strHotKey.GetString());
        UINT flags = MF_STRING;
        if (i > 0 && i % 20 == 0)
            flags |= MF_MENUBARBREAK;
        menu.AppendMenu(flags, entries.size(), text);
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, cursor.x, cursor.y, this);
    if (chosen == 0 || chosen > entries.size())
        return;
    const CString& name = entries[chosen - 1];
    WritePrivateProfileStringA(area, name, name, GetWindowTabIniPath());
    int at = m_pages.GetSelectionMark();
    if (at < 0)
        at = m_pages.GetItemCount();
    const int row = m_pages.InsertItem(at, name, 1);
    SelectRow(m_pages, row);
}

void CWorkMan::OnRemovePage()
{
    const CString area = SelectedArea();
    const int row = Selected(m_pages);
    if (area.IsEmpty() || row < 0)
        return;
    const CString name = m_pages.GetItemText(row, 0);
    CString question;
    question.Format("确定从工作区里删除页面 [%s] 吗？", name.GetString());
    if (::MessageBoxA(m_hWnd, question, "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_pages.DeleteItem(row);
    // Only the area's key goes; the page's own settings are not touched here.
    WritePrivateProfileStringA(area, name, nullptr, GetWindowTabIniPath());
}

void CWorkMan::OnOK()
{
    const CString area = SelectedArea();
    // Without a selected area or a tab manager the dialog just closes.
    if (CTabManagerWnd* tabs = GetTabManager(); tabs && !area.IsEmpty())
        tabs->LoadWorkArea(area, TRUE);
    EndDialog(IDOK);
}
