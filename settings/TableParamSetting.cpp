/*
 * Lets the user edit five day counts on a working copy, m_values, and writes them to the caller's
 * vector on OK. Ranges, defaults and control ids all come from kIntervals, whose order is also the
 * order of the values. OnOK checks the whole set before it stores anything, so a refused entry
 * leaves both copies as they were.
 */
#include "settings/TableParamSetting.h"

#include <algorithm>
#include <cstdlib>

#include "platform/controls/SpinButtonCtrl.h"
#include "platform/controls/WinDialogs.h"

BEGIN_MESSAGE_MAP(CTableParamSetting, CPymBaseDialog)
    ON_BN_CLICKED(kDefaultButton, OnDefaults)
END_MESSAGE_MAP()

CTableParamSetting::CTableParamSetting(CWnd* parent, std::vector<uint32_t>* values)
    : CPymBaseDialog(IDD, parent), m_caller(values)
{
    // Bounded by the shorter side: a caller's list of three values leaves the last two at 0, and
    // entries after the fifth are not read.
    if (values)
        std::copy_n(values->begin(), std::min(values->size(), m_values.size()), m_values.begin());
}

CString CTableParamSetting::CheckDayCounts(const std::array<uint32_t, 5>& values)
{
    // Reports the first bad interval, numbered from 1: 45 in the second field is refused with 区间2
    // and the limit 40.
    for (size_t i = 0; i < kIntervals.size(); ++i)
        if (values[i] < 1 || values[i] > kIntervals[i].most) {
            CString text;
            text.Format("区间%d设置错误，只能设置1~%u之间的值!", static_cast<int>(i + 1), kIntervals[i].most);
            return text;
        }
    return CString();
}

BOOL CTableParamSetting::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    for (const Interval& interval : kIntervals)
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(interval.spin)))
            spin->SetRange32(1, static_cast<int>(interval.most));
    ShowValues();
    return TRUE;
}

void CTableParamSetting::ShowValues()
{
    for (size_t i = 0; i < kIntervals.size(); ++i) {
        CString text;
        text.Format("%d", static_cast<int>(m_values[i]));
        SetDlgItemText(kIntervals[i].edit, text);
    }
}

void CTableParamSetting::OnDefaults()
{
    // Changes the working copy and the edits; the caller's list waits for OK.
    for (size_t i = 0; i < kIntervals.size(); ++i)
        m_values[i] = kIntervals[i].fallback;
    ShowValues();
}

void CTableParamSetting::OnOK()
{
    std::array<uint32_t, 5> typed{};
    for (size_t i = 0; i < kIntervals.size(); ++i) {
        CString text;
        GetDlgItemText(kIntervals[i].edit, text);
        // An empty or unreadable entry is out of every range.
        const long value = std::strtol(text, nullptr, 10);
        // Zero and negative numbers become 0, which CheckDayCounts refuses, so a negative entry
        // cannot wrap into a large unsigned one.
        typed[i] = value > 0 ? static_cast<uint32_t>(std::min<long>(value, 0x7FFFFFFF)) : 0;
    }
    if (const CString refusal = CheckDayCounts(typed); !refusal.IsEmpty()) {
        ::MessageBoxA(m_hWnd, refusal, "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    m_values = typed;
    if (!m_caller)
        return;
    // The size is compared first, so equal cannot read past a shorter list; a list of another
    // length counts as changed.
    if (m_caller->size() == typed.size() && std::equal(typed.begin(), typed.end(), m_caller->begin())) {
        EndDialog(IDCANCEL);
        return;
    }
    m_caller->assign(typed.begin(), typed.end());
    EndDialog(IDOK);
}
