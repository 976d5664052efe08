/*
 * Lets the user pick a pen style and width from two sample lists and writes them into the caller's
 * colour item. The constructor registers the dialog template, OnInitDialog fills the lists and
 * selects the item's values, and only OnOK writes back, so cancelling leaves the item unchanged.
 * The item must outlive the dialog.
 */
#include "draw/figures/DlgSetLineStyle.h"

#include "draw/base/PublicData.h"
#include "draw/figures/LineStylePage.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinDialogs.h"

namespace {

// The dialog number and the two combo box numbers must match IDD, kStyleCombo and kWidthCombo in
// the class.
constexpr const char* kTemplate = R"dlg(
DIALOG 10098 0 0 180 76
CAPTION "设置线条风格"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static IDC_STATIC "线型：" 10 12 30 10 SS_LEFT
CONTROL ComboBox 1136 "" 44 10 120 90 CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP
CONTROL Static IDC_STATIC "线宽：" 10 32 30 10 SS_LEFT
CONTROL ComboBox 1151 "" 44 30 120 110 CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP
CONTROL Button 1 "确定" 60 54 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 2 "取消" 114 54 50 14 BS_PUSHBUTTON | WS_TABSTOP
)dlg";

// The order must match CLineStylePage::ListPenStyle, which supplies the pen style for the same
// index.
constexpr const char* kStyleNames[] = {"实线", "点线", "虚线", "点划线", "双点划线"};
constexpr int kWidths = 7;

void RegisterTemplate()
{
    // The registration outlasts one dialog, so later ones skip the parsing.
    if (tidemark::controls::FindDialogTemplate(CDlgSetLineStyle::IDD))
        return;
    if (auto parsed = tidemark::controls::ParseDialogTemplate(kTemplate))
        tidemark::controls::RegisterDialogTemplate(std::move(*parsed));
}

}  // namespace

CDlgSetLineStyle::CDlgSetLineStyle(CColorItem* item, CWnd* parent) : CPymBaseDialog(IDD, parent), m_pItem(item)
{
    RegisterTemplate();
}

BOOL CDlgSetLineStyle::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The lists must be attached to their controls before samples are added.
    m_styleCombo.SubclassDlgItem(kStyleCombo, this);
    m_widthCombo.SubclassDlgItem(kWidthCombo, this);
    for (int w = 1; w <= kWidths; ++w) {
        CString text;
        text.Format("%d", w);
        m_widthCombo.AddSample(LineSample{w, {}}, text.GetString());
    }
    for (int i = 0; i < 5; ++i)
        m_styleCombo.AddSample(LineSample{CLineStylePage::ListPenStyle(i), {}}, kStyleNames[i]);
    if (m_pItem) {
        m_widthCombo.SelectByValue(m_pItem->m_nPenWidth);
        m_styleCombo.SelectByValue(m_pItem->m_nPenStyle);
    }
    return TRUE;
}

void CDlgSetLineStyle::OnOK()
{
    if (m_pItem) {
        // A list without a choice leaves its field as it was.
        if (const LineSample* width = m_widthCombo.SampleAt(m_widthCombo.GetCurSel()))
            m_pItem->m_nPenWidth = width->value;
        if (const LineSample* style = m_styleCombo.SampleAt(m_styleCombo.GetCurSel()))
            m_pItem->m_nPenStyle = style->value;
    }
    CPymBaseDialog::OnOK();
}
