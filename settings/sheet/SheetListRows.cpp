/*
 * Works on the controls alone: a move rewrites two list box rows, and the combo readers return
 * copies of the texts.
 */
#include "settings/sheet/SheetListRows.h"

bool MoveSelectedRow(CListBox& list, int step)
{
    const int at = list.GetCurSel();
    const int to = at + step;
    // Without a selection `at` is -1, and a step of 1 would make `to` a valid 0, so `at` needs its
    // own test.
    if (at < 0 || to < 0 || to >= list.GetCount())
        return false;
    CString text, otherText;
    list.GetText(at, text);
    list.GetText(to, otherText);
    const DWORD_PTR data = list.GetItemData(at);
    const DWORD_PTR otherData = list.GetItemData(to);
    // Each row is deleted and refilled at its own index, so the other rows keep their places.
    list.DeleteString(static_cast<UINT>(at));
    list.InsertString(at, otherText);
    list.SetItemData(at, otherData);
    list.DeleteString(static_cast<UINT>(to));
    list.InsertString(to, text);
    list.SetItemData(to, data);
    list.SetCurSel(to);
    return true;
}

CString SelectedComboText(const CComboBox& combo)
{
    CString text;
    const int at = combo.GetSafeHwnd() ? combo.GetCurSel() : CB_ERR;
    if (at != CB_ERR)
        combo.GetLBText(at, text);
    return text;
}

CStringArray ComboTexts(const CComboBox& combo)
{
    CStringArray names;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString name;
        combo.GetLBText(i, name);
        names.Add(name);
    }
    return names;
}
