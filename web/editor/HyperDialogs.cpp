/*
 * Moves values between three property dialogs and the document the HTML editor shows. Each Edit
 * routine checks that the selection lies in a fitting element, copies its properties into the
 * dialog's members, runs the dialog modally and writes back after IDOK; the insert routine starts
 * from the dialog's defaults and pastes built HTML instead. The dialogs themselves never touch the
 * document. Most controls pass through DoDataExchange, but the table's rules list and the
 * paragraph's line height are moved by hand in OnInitDialog and OnOK, so both ends must stay in
 * step.
 */
#include "web/editor/HyperDialogs.h"

#include <cstdlib>

#include "platform/controls/ComboBox.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/WinDialogs.h"
#include "web/editor/HtmlEditor.h"
#include "web/editor/HtmlStyleText.h"
#include "web/editor/HyperToolBar.h"

// --- the rule ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CHyperHrProperties, CPymBaseDialog)

CHyperHrProperties::CHyperHrProperties(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CHyperHrProperties::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1012, m_width);
    DDX_Text(pDX, 1014, m_colour);
    DDX_Text(pDX, 1013, m_size);
    DDX_CBIndex(pDX, 1010, m_shadeIndex);
}

// --- the table -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CHyperTableProperties, CPymBaseDialog)

CHyperTableProperties::CHyperTableProperties(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

// The rules list, control 1389, is left out here; OnInitDialog and OnOK carry m_rulesIndex
// instead.
void CHyperTableProperties::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1002, m_border);
    DDX_Text(pDX, 1003, m_borderColour);
    DDX_Text(pDX, 1006, m_background);
    DDX_Text(pDX, 1004, m_cellPadding);
    DDX_Text(pDX, 1005, m_cellSpacing);
    DDX_Text(pDX, 1012, m_width);
    DDX_Text(pDX, 1007, m_height);
    DDX_Text(pDX, 1008, m_rows);
    DDX_Text(pDX, 1009, m_columns);
}

// Rows and columns can be typed in for a new table only; for an existing one they are shown
// greyed, as the caller does not write them back.
BOOL CHyperTableProperties::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (CWnd* rows = GetDlgItem(1008))
        rows->EnableWindow(m_insertion != 0);
    if (CWnd* columns = GetDlgItem(1009))
        columns->EnableWindow(m_insertion != 0);
    // An index of -1 leaves the list with no selection.
    SendDlgItemMessage(1389, CB_SETCURSEL, static_cast<WPARAM>(m_rulesIndex));
    return TRUE;
}

// Reads the list before the base class ends the dialog, while the control still exists. With
// nothing selected the result is CB_ERR, which is -1, the same value the member starts with.
// Cancel does not come through here, so m_rulesIndex then keeps its old value.
void CHyperTableProperties::OnOK()
{
    m_rulesIndex = static_cast<int>(SendDlgItemMessage(1389, CB_GETCURSEL));
    CPymBaseDialog::OnOK();
}

// --- the paragraph -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CHyperParagraphProp, CPymBaseDialog)

CHyperParagraphProp::CHyperParagraphProp(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CHyperParagraphProp::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 10419, m_marginTop);
    DDX_Text(pDX, 10420, m_marginBottom);
    DDX_Text(pDX, 10421, m_marginLeft);
    DDX_Text(pDX, 10422, m_marginRight);
    DDX_CBIndex(pDX, 10042, m_alignIndex);
    DDX_Text(pDX, 10040, m_textIndent);
    DDX_Text(pDX, 10041, m_letterSpacing);
    DDX_CBIndex(pDX, 10043, m_preset);
    // Attaches the edit to its member instead of exchanging text, so m_lineHeight has to be copied
    // to and from the control explicitly.
    DDX_Control(pDX, 10044, m_lineHeightEdit);
}

// The base call comes first because its data exchange attaches m_lineHeightEdit, which the
// following lines use.
BOOL CHyperParagraphProp::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CRect edit;
    m_lineHeightEdit.GetWindowRect(&edit);
    // The list drops down at least as wide as the line height edit.
    SendDlgItemMessage(10043, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(edit.Width()));
    // The edit shows the paragraph's line height from the start, so an
    // untouched dialog gives it back unchanged.
    m_lineHeightEdit.SetWindowText(m_lineHeight);
    return TRUE;
}

// Routes the preset list's notifications by hand. A nonzero lParam means that a control sent the
// message, not a menu or an accelerator. Other codes and controls go on to the base class.
BOOL CHyperParagraphProp::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 10043 && lParam) {
        switch (HIWORD(wParam)) {
        case CBN_SELCHANGE:
            OnPresetChange();
            return TRUE;
        case CBN_DROPDOWN:
            OnPresetDropDown();
            return TRUE;
        case CBN_CLOSEUP:
            OnPresetCloseUp();
            return TRUE;
        default:
            break;
        }
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

// Turns the chosen preset into text in the line height edit. Entry 1 clears the height, and
// entries 2 to 4 give "1", "1.5" and "2"; entry 0 and no selection leave m_lineHeight as it was.
void CHyperParagraphProp::OnPresetChange()
{
    // Fetches all the fields, not just the preset, so that the UpdateData(FALSE) below does not
    // overwrite what the user has typed elsewhere.
    UpdateData(TRUE);
    constexpr const char* kPresets[] = {nullptr, "", "1", "1.5", "2"};
    if (m_preset >= 1 && m_preset <= 4)
        m_lineHeight = kPresets[m_preset];
    m_lineHeightEdit.SetWindowText(m_lineHeight);
    // The list serves as a picker, not as a stored value: its selection is cleared once the text
    // has been taken over.
    m_preset = -1;
    UpdateData(FALSE);
    m_lineHeightEdit.SetFocus();
}

// Opens the list without a selected entry. The fields are read first for the same reason as in
// OnPresetChange.
void CHyperParagraphProp::OnPresetDropDown()
{
    UpdateData(TRUE);
    m_preset = -1;
    UpdateData(FALSE);
    m_lineHeightEdit.SetWindowText(m_lineHeight);
    m_lineHeightEdit.SetFocus();
}

void CHyperParagraphProp::OnPresetCloseUp()
{
    UpdateData(TRUE);
    SetDlgItemText(10043, m_lineHeight);
    m_lineHeightEdit.SetWindowText(m_lineHeight);
    m_lineHeightEdit.SetFocus();
}

// The line height is read from the edit, so a typed value such as "1.8" counts as much as a
// preset. It must be read before the base class closes the window.
void CHyperParagraphProp::OnOK()
{
    UpdateData(TRUE);
    m_lineHeightEdit.GetWindowText(m_lineHeight);
    CPymBaseDialog::OnOK();
}

// --- the tool bar's routines -------------------------------------------------------------

namespace {

void ErrorBox(CWnd* owner, const char* text) { ::MessageBoxA(owner->GetSafeHwnd(), text, "Error", MB_OK | MB_ICONERROR); }

}  // namespace

// Needs the rule itself to be selected. Property 0 is the colour, 1 the size and 2 the width; all
// three and the shade are written on OK, whether changed or not.
void CHyperToolBar::EditHorizontalRule()
{
    const CHtmlHRule rule(m_editor->GetDocument()->GetSelectionElement(TRUE));
    if (!rule.IsValid()) {
        ErrorBox(this, "Please select a <HR> element. (horizontal line)");
        return;
    }
    CHyperHrProperties dialog(this);
    dialog.m_colour = rule.GetProperty(0);
    dialog.m_width = rule.GetProperty(2);
    dialog.m_size = rule.GetProperty(1);
    // Entry 0 reads "阴影" (shade), entry 1 "无阴影" (no shade).
    dialog.m_shadeIndex = rule.HasShade() ? 0 : 1;
    if (dialog.DoModal() != IDOK)
        return;
    rule.SetProperty(0, dialog.m_colour);
    rule.SetProperty(2, dialog.m_width);
    rule.SetProperty(1, dialog.m_size);
    rule.SetShade(dialog.m_shadeIndex == 0);
}

// Looks upwards from the selection for the table, so the cursor may stand anywhere inside it. Row
// and column counts are filled in for display and not written back.
void CHyperToolBar::EditTableProperties()
{
    CHtmlTable table(m_editor->GetDocument()->GetSelectionElement(TRUE).FindAncestor("TABLE"));
    if (!table.IsValid()) {
        ErrorBox(this, "Please set the cursor into a table!");
        return;
    }
    CHyperTableProperties dialog(this);
    dialog.m_insertion = 0;
    dialog.m_rows.Format("%u", static_cast<unsigned>(table.GetRowCount()));
    dialog.m_columns.Format("%u", static_cast<unsigned>(table.GetColumnCount()));
    dialog.m_rulesIndex = table.GetRules();
    dialog.m_background = table.GetBgColor();
    dialog.m_borderColour = table.GetBorderColor();
    dialog.m_border = table.GetBorder();
    dialog.m_cellSpacing = table.GetCellSpacing();
    dialog.m_cellPadding = table.GetCellPadding();
    const CHtmlStyle style = table.GetStyle();
    dialog.m_width = style.GetProperty(kStyleWidth);
    dialog.m_height = style.GetProperty(kStyleHeight);
    // The user edits pixel lengths as bare numbers: "300px" is shown as "300" and gets its unit
    // back below, while "50%" passes through both steps unchanged.
    dialog.m_width.Replace("px", "");
    dialog.m_height.Replace("px", "");
    if (dialog.DoModal() != IDOK)
        return;
    table.SetRules(dialog.m_rulesIndex);
    table.SetBgColor(dialog.m_background);
    table.SetBorderColor(dialog.m_borderColour);
    table.SetBorder(dialog.m_border);
    table.SetCellSpacing(dialog.m_cellSpacing);
    table.SetCellPadding(dialog.m_cellPadding);
    // An empty length stays empty rather than becoming a lone "px".
    for (CString* length : {&dialog.m_width, &dialog.m_height})
        if (!length->IsEmpty() && length->Find('%') < 0)
            *length += "px";
    style.SetProperty(kStyleWidth, dialog.m_width);
    style.SetProperty(kStyleHeight, dialog.m_height);
}

// Starts from the dialog's own defaults, 4 rows and 4 columns, and hands the values on as text. If
// BuildTableInsertion returns nothing, the document is not touched.
void CHyperToolBar::InsertTableFromDialog()
{
    CHyperTableProperties dialog(this);
    dialog.m_insertion = 1;
    if (dialog.DoModal() != IDOK)
        return;
    TableInsertion values;
    values.rows = dialog.m_rows;
    values.columns = dialog.m_columns;
    values.width = dialog.m_width;
    values.height = dialog.m_height;
    values.cellSpacing = dialog.m_cellSpacing;
    values.cellPadding = dialog.m_cellPadding;
    values.rules = dialog.m_rulesIndex;
    values.border = dialog.m_border;
    values.borderColour = dialog.m_borderColour;
    values.background = dialog.m_background;
    const CString html = BuildTableInsertion(values);
    if (!html.IsEmpty())
        m_editor->GetDocument()->PasteHtml(html);
}

// Shows and changes the first of the selected paragraphs; the others are left alone.
void CHyperToolBar::EditParagraph()
{
    std::vector<CHtmlElement> paragraphs;
    m_editor->GetDocument()->CollectSelectedParagraphs(paragraphs);
    // An empty element stands in when no paragraph was collected, so that the one IsValid test
    // covers this case too.
    const CHtmlParagraph paragraph(paragraphs.empty() ? CHtmlElement() : paragraphs.front());
    if (!paragraph.IsValid()) {
        ErrorBox(this, "Please set the cursor into a paragraph!");
        return;
    }
    const CHtmlStyle style = paragraph.GetStyle();
    // This list and the fields array below run in parallel: entry i of one is stored in entry i of
    // the other, so both must be changed together, along with the count of 7.
    constexpr int kKinds[] = {kStyleMarginTop, kStyleMarginBottom, kStyleMarginLeft, kStyleMarginRight,
                              kStyleTextIndent, kStyleLineHeight, kStyleLetterSpacing};
    CHyperParagraphProp dialog;
    CString* fields[] = {&dialog.m_marginTop, &dialog.m_marginBottom, &dialog.m_marginLeft, &dialog.m_marginRight,
                         &dialog.m_textIndent, &dialog.m_lineHeight, &dialog.m_letterSpacing};
    CString before[7];
    // Keeps a copy of each value as loaded, to compare with after the dialog. If just the left
    // margin is edited, index 2 is the one property written.
    for (int i = 0; i < 7; ++i)
        before[i] = *fields[i] = style.GetProperty(kKinds[i]);
    dialog.m_alignIndex = paragraph.GetAlign();
    const int alignBefore = dialog.m_alignIndex;
    if (dialog.DoModal() != IDOK)
        return;
    // Only what the user changed is written.
    for (int i = 0; i < 7; ++i)
        if (*fields[i] != before[i])
            style.SetProperty(kKinds[i], *fields[i]);
    if (dialog.m_alignIndex != alignBefore)
        paragraph.SetAlign(dialog.m_alignIndex);
}
