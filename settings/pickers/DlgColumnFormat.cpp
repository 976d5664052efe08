/*
 * Loads a catalogue column's properties into the controls and packs them back into the record's
 * fields and style bits. The group combo fills the field list, each list entry carries its column
 * id, and LoadColumn and SaveColumn find the record by that id. Saves happen along the way, on the
 * list's cancel notice and on a group change as well as on OK. With the all-fields box checked,
 * one set of controls is applied to every listed column, and blank entries mean "leave as is".
 * m_nSaves counts the written records and decides the dialog's result.
 */
#include "settings/pickers/DlgColumnFormat.h"

#include <cstdlib>

#include "draw/base/PublicData.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/controls/WinDialogs.h"

namespace {

constexpr int32_t Bit(int n) { return int32_t{1} << n; }
// Covers every bit used in kTypeBits, so that clearing it removes the old type completely; a new
// type bit must be added here too.
constexpr int32_t kTypeMask = Bit(16) | Bit(17) | Bit(18) | Bit(19) | Bit(20) | Bit(25) | Bit(26) | Bit(27);
// The same for kDecorationBits.
constexpr int32_t kDecorationMask = Bit(8) | Bit(9) | Bit(10) | Bit(11);
constexpr int32_t kSameColorBit = Bit(12);
constexpr int32_t kFixedBit = Bit(21);
constexpr int32_t kWidthModeBit = Bit(22);
constexpr int32_t kAbsoluteBit = Bit(23);
constexpr int kTypeCount = 8;
constexpr int kDecorationCount = 6;

// Indexed by the type combo's position. Bit 27 is shared by the last three entries, so it alone
// does not identify the type.
constexpr int32_t kTypeBits[kTypeCount] = {Bit(16), Bit(17), Bit(18), Bit(19), Bit(20),
                                           Bit(25) | Bit(27), Bit(26) | Bit(27), Bit(27)};
constexpr int32_t kDecorationBits[kDecorationCount] = {Bit(8), Bit(9), Bit(10), Bit(11), Bit(9) | Bit(10),
                                                       Bit(10) | Bit(11)};

// Alignment in the low two bits: 0 left, 1 (DT_CENTER) centre, 2 (DT_RIGHT) right.
int AlignmentIndex(int32_t value) { return (value & 2) ? 2 : (value & 1) ? 1 : 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgColumnFormat, CPymBaseDialog)
    ON_LBN_SELCHANGE(CDlgColumnFormat::kFieldList, OnFieldChange)
    ON_LBN_SELCANCEL(CDlgColumnFormat::kFieldList, OnFieldCancel)
    ON_CBN_SELCHANGE(CDlgColumnFormat::kGroupCombo, OnGroupChange)
    ON_CBN_SELCHANGE(CDlgColumnFormat::kTypeCombo, OnTypeChange)
    ON_BN_CLICKED(CDlgColumnFormat::kAllFields, OnAllFields)
    ON_EN_CHANGE(CDlgColumnFormat::kCaption, OnCaptionChange)
END_MESSAGE_MAP()

CDlgColumnFormat::CDlgColumnFormat(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

// An index out of range, such as CB_ERR (-1), gives 0, which sets no bit.
int32_t CDlgColumnFormat::TypeBits(int index) { return index >= 0 && index < kTypeCount ? kTypeBits[index] : 0; }

int32_t CDlgColumnFormat::DecorationBits(int index)
{
    return index >= 0 && index < kDecorationCount ? kDecorationBits[index] : 0;
}

// The reverse of TypeBits. Bits 25 and 26 are tested and bit 27 is not: 25 with 27 gives 5, 26
// with 27 gives 6, and 27 alone falls through to 7.
int CDlgColumnFormat::TypeIndexOf(int32_t flags)
{
    const int bits[] = {16, 17, 18, 19, 20, 25, 26};
    for (int i = 0; i < 7; ++i)
        if (flags & Bit(bits[i]))
            return i;
    return 7;
}

// The reverse of DecorationBits. Bit 8 wins over the others, then single bits are told from pairs:
// 9 with 10 gives 4, 10 with 11 gives 5.
int CDlgColumnFormat::DecorationIndexOf(int32_t flags)
{
    const bool b9 = flags & Bit(9), b10 = flags & Bit(10), b11 = flags & Bit(11);
    if (flags & Bit(8))
        return 0;
    if (b9 && !b10 && !b11)
        return 1;
    if (b10 && !b9 && !b11)
        return 2;
    if (b11 && !b9 && !b10)
        return 3;
    if ((b9 || b10) && !b11)
        return 4;
    return 5;
}

bool CDlgColumnFormat::AllFields() const { return IsDlgButtonChecked(kAllFields) == BST_CHECKED; }

// Reads three radio buttons with consecutive ids; -1 means none is set.
int CDlgColumnFormat::RadioIndex(int first) const
{
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(first + i) == BST_CHECKED)
            return i;
    return -1;
}

// An index of -1 clears all three, the neutral state for all fields.
void CDlgColumnFormat::SetRadio(int first, int index)
{
    for (int i = 0; i < 3; ++i)
        CheckDlgButton(first + i, i == index ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CDlgColumnFormat::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_groupCombo.SubclassDlgItem(kGroupCombo, this);
    m_typeCombo.SubclassDlgItem(kTypeCombo, this);
    m_decorationCombo.SubclassDlgItem(kDecorationCombo, this);
    m_colorCombo.SubclassDlgItem(kColorCombo, this);
    m_fieldList.SubclassDlgItem(kFieldList, this);

    // The automatic entry must stay first: LoadColumn selects index 0 when a record's colour is
    // unknown.
    m_colorCombo.AddSample(LineSample{-1, "自动"}, "自动");
    for (CColorItem* item : GetPublicData()->GetColorList())
        m_colorCombo.AddSample(LineSample{item->m_nId, item->m_strName.GetString()}, item->m_strName.GetString());

    // Two groups of the catalogue are kept out of the choice.
    for (const CString& name : ColumnGroupNames())
        if (name != "明细表" && name != "内部使用")
            m_groupCombo.AddString(name.GetString());
    if (m_groupCombo.SelectString(-1, m_strInitialGroup.GetString()) == CB_ERR)
        m_groupCombo.SetCurSel(0);
    // Must follow the group selection, because FillFields takes the group from the combo.
    FillFields(m_strInitialCaption);
    return TRUE;
}

void CDlgColumnFormat::FillFields(const CString& selection)
{
    m_fieldList.ResetContent();
    CString name;
    if (m_groupCombo.GetCurSel() != CB_ERR)
        m_groupCombo.GetLBText(m_groupCombo.GetCurSel(), name);
    if (const ColumnGroup* group = FindColumnGroup(name))
        for (uint16_t id : group->Order()) {
            const ColumnProperty* record = group->Find(id);
            // Leaves out columns without a caption and, in the user-defined group, ids that have
            // no definition yet.
            if (!record || record->Caption.IsEmpty() || (name == "自定义" && !IsUserColumnDefined(id)))
                continue;
            const int at = m_fieldList.AddString(record->Caption.GetString());
            // The id goes to the position AddString returned, which need not be the last one if
            // the list box sorts.
            m_fieldList.SetItemData(at, id);
        }
    int at = selection.IsEmpty() ? 0 : m_fieldList.FindStringExact(-1, selection.GetString());
    if (at == LB_ERR)
        at = 0;
    if (m_fieldList.GetCount() > 0) {
        // SetCurSel sends no selection notice, so the column has to be loaded explicitly.
        m_fieldList.SetCurSel(at);
        LoadColumn();
    }
}

void CDlgColumnFormat::LoadColumn()
{
    // Blank texts, cleared radios and combos at -1 are the values SaveRecord passes over, so each
    // column keeps its own setting there.
    if (AllFields()) {
        SetDlgItemText(kCaption, "");
        SetDlgItemText(kWidth, "");
        SetRadio(kFieldAlign, -1);
        SetRadio(kTextAlign, -1);
        CheckDlgButton(kFixed, BST_UNCHECKED);
        CheckDlgButton(kSameColor, BST_UNCHECKED);
        CheckDlgButton(kAbsoluteSort, BST_UNCHECKED);
        m_decorationCombo.SetCurSel(-1);
        m_typeCombo.SetCurSel(-1);
        m_colorCombo.SetCurSel(-1);
        return;
    }
    const int at = m_fieldList.GetCurSel();
    ColumnProperty* record = at == LB_ERR ? nullptr : GetColumnProperty(static_cast<int>(m_fieldList.GetItemData(at)));
    if (!record)
        return;
    SetDlgItemText(kCaption, record->Caption);
    CString width;
    width.Format("%d", static_cast<int>(record->SavedWidthChars));
    SetDlgItemText(kWidth, width);
    const int32_t flags = record->ColumnStyle;
    // -1 stands for a style never set. It has every bit on, so testing it like normal flags would
    // show all boxes checked.
    if (flags == -1) {
        CheckDlgButton(kFixed, BST_UNCHECKED);
        CheckDlgButton(kSameColor, BST_UNCHECKED);
        CheckDlgButton(kAbsoluteSort, BST_UNCHECKED);
        m_decorationCombo.SetCurSel(0);
        m_typeCombo.SetCurSel(-1);
        GetDlgItem(kAbsoluteSort)->EnableWindow(TRUE);
    } else {
        CheckDlgButton(kSameColor, (flags & kSameColorBit) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(kFixed, (flags & kFixedBit) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(kAbsoluteSort, (flags & kAbsoluteBit) ? BST_CHECKED : BST_UNCHECKED);
        // Testing the flag itself as well keeps the box usable where it is already set, so that it
        // can be cleared.
        GetDlgItem(kAbsoluteSort)->EnableWindow((flags & (kAbsoluteBit | Bit(17) | Bit(18))) != 0);
        m_typeCombo.SetCurSel(TypeIndexOf(flags));
        m_decorationCombo.SetCurSel(DecorationIndexOf(flags));
    }
    CheckDlgButton(kWidthMode, BST_CHECKED);
    SetRadio(kFieldAlign, AlignmentIndex(record->HeaderFormat));
    SetRadio(kTextAlign, AlignmentIndex(record->CellFormat));
    if (GetPublicData()->GetColorItem(record->ColorItemId))
        m_colorCombo.SelectByValue(record->ColorItemId);
    else
        m_colorCombo.SetCurSel(0);
}

// Changes the catalogue's record in place and then stores it. Style bits that have no control here
// are kept.
void CDlgColumnFormat::SaveRecord(int id, ColumnProperty& record)
{
    const bool all = AllFields();
    CString caption;
    GetDlgItemText(kCaption, caption);
    // One caption cannot serve several columns, so it is skipped for all fields; an empty one
    // never replaces the old.
    if (!all && !caption.IsEmpty())
        record.Caption = caption;
    // A style never set starts from 0. With the controls untouched after loading, such a column is
    // saved as 256, bit 8 from decoration 0.
    int32_t flags = record.ColumnStyle == -1 ? 0 : record.ColumnStyle;
    // The bit is the reverse of the box: checked clears it.
    if (IsDlgButtonChecked(kWidthMode) == BST_CHECKED)
        flags &= ~kWidthModeBit;
    else
        flags |= kWidthModeBit;
    CString width;
    GetDlgItemText(kWidth, width);
    if (!width.IsEmpty())
        record.WidthChars = record.SavedWidthChars = static_cast<int8_t>(std::atoi(width.GetString()));
    auto follow = [&flags](bool on, int32_t bit) { flags = on ? (flags | bit) : (flags & ~bit); };
    follow(IsDlgButtonChecked(kFixed) == BST_CHECKED, kFixedBit);
    follow(IsDlgButtonChecked(kSameColor) == BST_CHECKED, kSameColorBit);
    follow(IsDlgButtonChecked(kAbsoluteSort) == BST_CHECKED, kAbsoluteBit);
    // The old type's bits go first: from type 1 to type 5, bit 17 is cleared and bits 25 and 27
    // are set.
    if (const int type = m_typeCombo.GetCurSel(); type != CB_ERR)
        flags = (flags & ~kTypeMask) | TypeBits(type);
    if (const int decoration = m_decorationCombo.GetCurSel(); decoration != CB_ERR)
        flags = (flags & ~kDecorationMask) | DecorationBits(decoration);
    record.ColumnStyle = flags;
    if (const LineSample* colour = m_colorCombo.SampleAt(m_colorCombo.GetCurSel()))
        if (!all || colour->value != -1)
            record.ColorItemId = colour->value;
    // Changes only the low two bits: centre turns 2 into 1, right turns 1 into 2. With all fields
    // on and no radio set, the value stays as it was.
    auto align = [all](int32_t& value, int radio) {
        if (radio == 1)
            value = (value & ~2) | 1;
        else if (radio == 2)
            value = (value & ~1) | 2;
        else if (!all || (value & 3) == 0)
            value &= ~3;
    };
    align(record.HeaderFormat, RadioIndex(kFieldAlign));
    align(record.CellFormat, RadioIndex(kTextAlign));
    SaveColumnProperty(id, &record);
    // Counts written records, whether or not a value differs.
    ++m_nSaves;
}

// Saves the selected column or, for all fields, every column in the list. Without a selection,
// single mode saves nothing.
void CDlgColumnFormat::SaveColumn()
{
    const bool all = AllFields();
    for (int i = 0; i < m_fieldList.GetCount(); ++i) {
        if (!all && i != m_fieldList.GetCurSel())
            continue;
        const int id = static_cast<int>(m_fieldList.GetItemData(i));
        if (ColumnProperty* record = GetColumnProperty(id))
            SaveRecord(id, *record);
    }
}

void CDlgColumnFormat::OnFieldChange()
{
    LoadColumn();
    const BOOL single = !AllFields();
    GetDlgItem(kCaption)->EnableWindow(single);
    GetDlgItem(kGroupCombo)->EnableWindow(single);
}

void CDlgColumnFormat::OnFieldCancel() { SaveColumn(); }

void CDlgColumnFormat::OnGroupChange()
{
    // Must come before FillFields: the list still holds the old group's ids, although the combo
    // already shows the new group.
    SaveColumn();
    FillFields(CString());
}

void CDlgColumnFormat::OnTypeChange()
{
    const int type = m_typeCombo.GetCurSel();
    // Types 0 and 3, or no type, lock the box.
    GetDlgItem(kAbsoluteSort)->EnableWindow(type != CB_ERR && type != 0 && type != 3);
}

void CDlgColumnFormat::OnAllFields()
{
    const bool all = AllFields();
    m_fieldList.EnableWindow(!all);
    SetDlgItemText(IDOK, all ? "保存" : "确定");
    SetDlgItemText(IDCANCEL, all ? "关闭" : "取消");
    // Blanks the controls on entering the all-fields mode and shows the still selected column
    // again on leaving it.
    LoadColumn();
}

void CDlgColumnFormat::OnCaptionChange()
{
    const int at = m_fieldList.GetCurSel();
    // LoadColumn's own SetDlgItemText also triggers this notice. Without the all-fields test,
    // blanking the edit would blank the selected list entry.
    if (at == LB_ERR || AllFields())
        return;
    CString caption;
    GetDlgItemText(kCaption, caption);
    // A list box entry's text cannot be changed in place, so it is deleted and inserted again. The
    // id is lost with the deletion and must be read first; InsertString keeps the position even in
    // a sorted list.
    const DWORD_PTR id = m_fieldList.GetItemData(at);
    m_fieldList.DeleteString(static_cast<UINT>(at));
    m_fieldList.InsertString(at, caption.GetString());
    m_fieldList.SetItemData(at, id);
    m_fieldList.SetCurSel(at);
}

void CDlgColumnFormat::OnOK()
{
    SaveColumn();
    if (AllFields())
        return;  // "保存" keeps the dialog open
    // IDOK if anything was written while the dialog was open.
    EndDialog(m_nSaves > 0 ? IDOK : IDCANCEL);
}

void CDlgColumnFormat::OnCancel()
{
    if (AllFields())
        SaveColumn();
    // In single mode the current edits are dropped, but earlier saves stay in the catalogue, so
    // the result can be IDOK here too.
    EndDialog(m_nSaves > 0 ? IDOK : IDCANCEL);
}
