/*
 * Adds a text-option row to the toolbar customize dialog and passes the user's choice to the
 * toolbar. OnInitDialog lets the standard set-up run, then creates a label and a combo box below
 * the old client area and enlarges the window to show them. m_textOption holds the choice even
 * before the combo exists; SetTextOption and the selection handler keep the two in step.
 */
#include "ui/shell/CustomizeDialog.h"

#include "platform/controls/WinDialogs.h"
#include "ui/shell/ToolBarEx.h"

IMPLEMENT_DYNAMIC(CCustomizeDialog, CWnd)

BEGIN_MESSAGE_MAP(CCustomizeDialog, CWnd)
    ON_CBN_SELENDOK(IDC_CUSTOMIZE_TEXT_OPTION, OnTextOptionChosen)
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

namespace {

constexpr const char* kTextOptionNames[] = {"显示文字标签", "选择性地将文字置于右侧", "无文字标签"};

}  // namespace

CCustomizeDialog::CCustomizeDialog(CToolBarEx* toolBar, int textOption, int iconOption)
    : m_toolBar(toolBar), m_textOption(textOption), m_iconOption(iconOption)
{
}

// Image height plus 6 pixels: 24 + 6 = 30 with icon option 1, otherwise 15 + 6 = 21.
int CCustomizeDialog::ListItemHeight() { return (CToolBarEx::GetIconOption() == 1 ? 24 : 15) + 6; }

void CCustomizeDialog::SetTextOption(int option)
{
    m_textOption = option;
    // Before creation only the number is stored; OnInitDialog selects it later.
    if (m_textOptions.m_hWnd)
        m_textOptions.SetCurSel(option);
}

LRESULT CCustomizeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CCustomizeDialog::OnInitDialog(WPARAM wParam, LPARAM lParam)
{
    // The dialog's own set-up first (it fills the lists and answers focus).
    const LRESULT result = CWnd::WindowProc(WM_INITDIALOG, wParam, lParam);
    // Read before the window grows, so client.bottom is the old lower edge, where the new row
    // starts.
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    CFont* font = GetFont();
    auto units = [this](int x, int y, int cx, int cy) {
        CRect rect(x, y, x + cx, y + cy);
        ::MapDialogRect(m_hWnd, &rect);
        return rect;
    };
    CRect label = units(4, 2, 49, 8);
    label.OffsetRect(client.left, client.bottom);
    m_label.Create("文字选项:", WS_CHILD | WS_VISIBLE, label, this, 0xFFFF);
    // For a drop-down combo the height of 50 units covers the opened list, not just the closed
    // field.
    CRect combo = units(52, 0, 123, 50);
    combo.OffsetRect(client.left, client.bottom);
    m_textOptions.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, combo, this,
                         IDC_CUSTOMIZE_TEXT_OPTION);
    // Controls made by Create do not inherit the dialog's font.
    if (font) {
        m_label.SetFont(font, TRUE);
        m_textOptions.SetFont(font, TRUE);
    }
    for (const char* name : kTextOptionNames)
        m_textOptions.AddString(name);
    m_textOptions.SetCurSel(m_textOption);
    // The room for the new row: 24 dialog units and 3 pixels more.
    const CRect grow = units(0, 0, 0, 24);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + grow.Height() + 3, SWP_NOMOVE | SWP_NOZORDER);
    if (m_toolBar && m_toolBar->m_hWnd) {
        CString barText;
        m_toolBar->GetWindowText(barText);
        if (!barText.IsEmpty()) {
            CString title;
            GetWindowText(title);
            SetWindowText((title + " - " + barText).GetString());
        }
    }
    return result;
}

void CCustomizeDialog::OnTextOptionChosen()
{
    m_textOption = m_textOptions.GetCurSel();
    // GetCurSel gives -1 when nothing is selected; the toolbar is not told of that.
    if (m_toolBar && m_textOption >= 0)
        m_toolBar->SetTextOption(m_textOption, TRUE);
}

void CCustomizeDialog::OnMeasureItem(int controlId, LPMEASUREITEMSTRUCT measure)
{
    if (measure && measure->CtlType == ODT_LISTBOX &&
        (controlId == IDC_CUSTOMIZE_AVAILABLE || controlId == IDC_CUSTOMIZE_CURRENT)) {
        measure->itemHeight = static_cast<UINT>(ListItemHeight());
        return;
    }
    CWnd::OnMeasureItem(controlId, measure);
}
