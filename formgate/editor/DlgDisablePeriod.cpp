/*
 * Lets the user tick periods off in a row of check boxes and pick a default from those left in a
 * combo box. A click on a check box reaches OnCommand, which reads the boxes into m_disabled and
 * rebuilds the combo from it. kPeriodNames, m_disabled and the check box ids share one index, so
 * their order must match. OK and Cancel hide the window without destroying it, so GetDefaultPeriod
 * can still read the controls later.
 */
#include "formgate/editor/DlgDisablePeriod.h"

#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

constexpr const char* kPeriodNames[CDlgDisablePeriod::kPeriodCount] = {
    "分笔成交", "1分钟线", "5分钟线", "15分钟线", "30分钟线", "60分钟线", "日线", "周线", "月线", "多日线",
};
constexpr int kDaily = 6;

// Selects exactly that text (a prefix match could pick another period).
void SelectExact(CComboBox* combo, const CString& text)
{
    if (!combo)
        return;
    const int index = combo->FindStringExact(-1, text.GetString());
    if (index >= 0)
        combo->SetCurSel(index);
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgDisablePeriod, CPymBaseDialog)

CDlgDisablePeriod::CDlgDisablePeriod(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

// The position in kPeriodNames is the bit number: "日线" stands at index 6 and gives 1 << 6 = 64,
// the value GetDefaultPeriod returns without a window.
uint16_t CDlgDisablePeriod::PeriodCode(const CString& name)
{
    CString trimmed = name;
    trimmed.Trim();
    for (int i = 0; i < kPeriodCount; ++i)
        if (trimmed == kPeriodNames[i])
            return static_cast<uint16_t>(1u << i);
    return 0;
}

BOOL CDlgDisablePeriod::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    RefillDefaults();
    SelectExact(static_cast<CComboBox*>(GetDlgItem(IDC_DEFAULT_PERIOD)), kPeriodNames[kDaily]);
    return TRUE;
}

void CDlgDisablePeriod::Reset()
{
    m_disabled.fill(0);
    if (!m_hWnd)
        return;
    for (int i = 0; i < kPeriodCount; ++i)
        CheckDlgButton(static_cast<int>(IDC_FIRST_PERIOD) + i, BST_UNCHECKED);
    RefillDefaults();
    SelectExact(static_cast<CComboBox*>(GetDlgItem(IDC_DEFAULT_PERIOD)), kPeriodNames[kDaily]);
}

void CDlgDisablePeriod::ReadChecks()
{
    if (!m_hWnd)
        return;
    for (int i = 0; i < kPeriodCount; ++i)
        m_disabled[static_cast<size_t>(i)] =
            IsDlgButtonChecked(static_cast<int>(IDC_FIRST_PERIOD) + i) == BST_CHECKED ? 1 : 0;
}

CString CDlgDisablePeriod::SelectedText() const
{
    CString text;
    auto* combo = m_hWnd ? static_cast<CComboBox*>(GetDlgItem(IDC_DEFAULT_PERIOD)) : nullptr;
    if (combo && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), text);
    text.Trim();
    return text;
}

void CDlgDisablePeriod::RefillDefaults()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_DEFAULT_PERIOD));
    if (!combo)
        return;
    // Disabled periods are skipped, so a combo row is no period index; the choice is therefore
    // carried around as text.
    combo->ResetContent();
    for (int i = 0; i < kPeriodCount; ++i)
        if (m_disabled[static_cast<size_t>(i)] == 0)
            combo->AddString(kPeriodNames[i]);
}

uint16_t CDlgDisablePeriod::GetDefaultPeriod()
{
    ReadChecks();
    // A dialog never opened keeps a new formula's daily period.
    if (!m_hWnd)
        return 64;
    return PeriodCode(SelectedText());
}

BOOL CDlgDisablePeriod::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_FIRST_PERIOD && id < IDC_FIRST_PERIOD + kPeriodCount) {
        // The choice must be read before RefillDefaults, because ResetContent drops it.
        const CString chosen = SelectedText();
        ReadChecks();
        RefillDefaults();
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_DEFAULT_PERIOD));
        // If the chosen period has just been disabled, SelectExact finds no such row and the combo
        // stays without a choice, which OnOK refuses.
        if (!chosen.IsEmpty())
            SelectExact(combo, chosen);
        else if (m_disabled[kDaily] == 0)
            SelectExact(combo, kPeriodNames[kDaily]);
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

void CDlgDisablePeriod::OnOK()
{
    UpdateData(TRUE);
    ReadChecks();
    if (SelectedText().IsEmpty()) {
        MessageBox("请选择默认周期，谢谢！", "禁用周期", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowWindow(SW_HIDE);
}

void CDlgDisablePeriod::OnCancel() { ShowWindow(SW_HIDE); }
