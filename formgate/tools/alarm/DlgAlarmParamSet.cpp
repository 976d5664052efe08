/*
 * Edits a sound file, the period held behind AlarmCalcPeriod() and two check-box options, for
 * either one alarm or a list of them. The constructor picks the mode by whether a list was passed
 * and loads the members, OnInitDialog shows them, and OnOK reads the controls back and writes to
 * the alarms. The alarm and the list are borrowed, so both must outlive the dialog. The two
 * options are not written anywhere: they stay in m_shared and m_save for the caller to read.
 */
#include "formgate/tools/alarm/DlgAlarmParamSet.h"

#include <cstdlib>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/window/WinUser.h"

namespace {

constexpr int kLongestPeriod = 86400;

}  // namespace

CDlgAlarmParamSet::CDlgAlarmParamSet(AlarmCondition* alarm, std::vector<AlarmCondition*>* list, int index,
                                     uint16_t options, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_alarm(alarm), m_list(list), m_index(index), m_options(options)
{
    m_period = AlarmCalcPeriod();
    if (m_list) {
        m_listMode = 1;
        if (m_index >= 0 && m_index < static_cast<int>(m_list->size()))
            m_sound = (*m_list)[static_cast<size_t>(m_index)]->soundFile;
    } else if (m_alarm) {
        m_sound = m_alarm->soundFile;
    }
    m_shared = (m_options & 0x0002) ? 1 : 0;
    m_save = (m_options & 0x0001) ? 1 : 0;
}

BOOL CDlgAlarmParamSet::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    for (int id : {IDC_SHARED, IDC_SAVE})
        if (CWnd* box = GetDlgItem(id))
            box->EnableWindow(m_listMode != 0);
    if (m_listMode) {
        CheckDlgButton(IDC_SHARED, m_shared ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_SAVE, m_save ? BST_CHECKED : BST_UNCHECKED);
    }
    SetDlgItemText(IDC_SOUND_FILE, m_sound);
    SetDlgItemInt(IDC_PERIOD, static_cast<UINT>(m_period), TRUE);
    CenterWindow(GetParent());
    return TRUE;
}

void CDlgAlarmParamSet::Step(int delta)
{
    // The delta is subtracted: from 5, a delta of 1 gives 4. Leaving the range lands on its other
    // end, whatever the overshoot: 1 with delta 1 gives 0 and becomes 86400, and 86400 with delta
    // -1 becomes 1.
    m_period -= delta;
    if (m_period > kLongestPeriod)
        m_period = 1;
    else if (m_period <= 0)
        m_period = kLongestPeriod;
    if (m_hWnd)
        SetDlgItemInt(IDC_PERIOD, static_cast<UINT>(m_period), TRUE);
}

BOOL CDlgAlarmParamSet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_SPIN && header->code == UDN_DELTAPOS) {
        CString text;
        // The field is read first, so the step starts from what the user typed; text without a
        // number counts as 0.
        GetDlgItemText(IDC_PERIOD, text);
        m_period = std::atoi(text.GetString());
        Step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        // A nonzero result stops the up-down control from changing its own position as well.
        if (pResult)
            *pResult = 1;
        return TRUE;
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CDlgAlarmParamSet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        CFileDialog dialog(TRUE, "wav", nullptr, OFN_HIDEREADONLY, "声音文件(*.wav)|*.wav|所有文件|*.*||", this);
        if (dialog.DoModal() == IDOK)
            SetDlgItemText(IDC_SOUND_FILE, dialog.GetFileName());
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

void CDlgAlarmParamSet::OnOK()
{
    CString text;
    GetDlgItemText(IDC_PERIOD, text);
    m_period = static_cast<int>(std::atol(text.GetString()));
    GetDlgItemText(IDC_SOUND_FILE, m_sound);
    m_shared = IsDlgButtonChecked(IDC_SHARED) == BST_CHECKED ? 1 : 0;
    m_save = IsDlgButtonChecked(IDC_SAVE) == BST_CHECKED ? 1 : 0;
    bool stored = false;
    if (!m_listMode) {
        if (m_alarm) {
            m_alarm->soundFile = m_sound;
            stored = true;
        }
    } else if (m_list && m_shared) {
        for (AlarmCondition* alarm : *m_list)
            alarm->soundFile = m_sound;
        stored = true;
    } else if (m_list && m_index >= 0 && m_index < static_cast<int>(m_list->size())) {
        (*m_list)[static_cast<size_t>(m_index)]->soundFile = m_sound;
        stored = true;
    }
    // The period is published only if the sound file had a target. An index outside the list with
    // m_shared off leaves it alone, while an empty list with m_shared on still saves it.
    if (stored)
        AlarmCalcPeriod() = m_period;
    EndDialog(IDOK);
}
