/*
 * Edits the rules that close a position, working on a copy of the settings in m_close.
 * AttachSettings fills the copy, and OnShowPage writes it into the controls through Load. When the
 * user moves on, OnKillActive lets Check read the controls and, if that passes, SaveControls reads
 * them again into m_close and hands the result on through ApplySettings. SaveControls tests no
 * value itself, so Check has to run first.
 */
#include "formgate/tools/backtest/ExchPageClose.h"
#include "formgate/wizard/PageSheetDialog.h"

#include <cstdlib>

#include "platform/window/WinUser.h"

CExchPageClose::CExchPageClose(CWnd* parent) : CExchPageBase(IDD, parent) { m_part = &m_close; }

// Takes a settings part of any kind and returns 0, with m_close untouched, unless it is an
// ExchCloseSet. The controls do not change here; they follow at the next OnShowPage.
int CExchPageClose::AttachSettings(const ExchSettingPart& part)
{
    const auto* close = dynamic_cast<const ExchCloseSet*>(&part);
    if (!close)
        return 0;
    m_close = *close;
    return 1;
}

// Load comes after the base call and overwrites the controls from m_close, so text that was typed
// but not saved is replaced by the last stored values.
void CExchPageClose::OnShowPage()
{
    CExchPageBase::OnShowPage();
    Load();
}

void CExchPageClose::Load()
{
    const std::pair<int, int32_t> boxes[] = {{IDC_TARGET, m_close.targetRule},
                                             {IDC_TAKE_PROFIT, m_close.takeProfitRule},
                                             {IDC_STOP_LOSS, m_close.stopLossRule},
                                             {IDC_PULL_BACK, m_close.pullBackRule},
                                             {IDC_SIDEWAYS, m_close.sidewaysRule}};
    for (const auto& [id, on] : boxes)
        CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
    // A fraction kept from the stored value shows as typed ("0.5"), a whole one without decimals.
    const auto number = [](float value) {
        // The format drops trailing zeros: 5.0 shows as 5 and 12.5 as 12.5.
        CString text;
        text.Format("%g", static_cast<double>(value));
        return text;
    };
    SetDlgItemText(IDC_TARGET_PERIODS, number(m_close.targetPeriods));
    SetDlgItemText(IDC_PROFIT_PERCENT, number(m_close.takeProfitPercent));
    SetDlgItemText(IDC_LOSS_PERCENT, number(m_close.stopLossPercent));
    CString text;
    // These four are 16-bit whole numbers, so they are printed without the fraction handling
    // above.
    const std::pair<int, int16_t> edits[] = {{IDC_PULL_BACK_DAYS, m_close.pullBackDays},
                                             {IDC_PULL_BACK_PERCENT, m_close.pullBackPercent},
                                             {IDC_SIDEWAYS_DAYS, m_close.sidewaysDays},
                                             {IDC_SIDEWAYS_PERCENT, m_close.sidewaysPercent}};
    for (const auto& [id, value] : edits) {
        text.Format("%d", value);
        SetDlgItemText(id, text);
    }
}

// Looks at the controls and leaves m_close alone, so a refusal changes no setting. It stops at the
// first failing rule, which means the user sees one message at a time, in the order of the table
// below.
bool CExchPageClose::Check()
{
    const auto text = [this](int id) {
        CString value;
        GetDlgItemText(id, value);
        value.Trim();
        return value;
    };
    const auto on = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
    // One row ties a check box to its edit and holds the message for an empty value, the message
    // for one that is too low, and the bound. With inclusive set the bound itself passes;
    // otherwise the value must lie above it.
    struct Rule {
        int box;
        int edit;
        const char* empty;
        const char* low;
        double least;
        bool inclusive;
    };
    // The period count needs at least 1 because SaveControls cuts it to a whole number: 0.5 would
    // be stored as 0. Percentages need only be above 0, so 0.5 passes and 0 does not.
    const Rule rules[] = {
        {IDC_TARGET, IDC_TARGET_PERIODS, "平仓周期不能为空", "平仓周期必须大于0", 1.0, true},
        {IDC_TAKE_PROFIT, IDC_PROFIT_PERCENT, "目标利润止赢不能为空", "目标利润止赢必须大于0", 0.0, false},
        {IDC_STOP_LOSS, IDC_LOSS_PERCENT, "损失止损不能为空", "最大损失止损必须大于0", 0.0, false},
    };
    for (const Rule& rule : rules) {
        // The edit of a rule that is switched off is not looked at, so it may be empty.
        if (!on(rule.box))
            continue;
        const CString value = text(rule.edit);
        if (value.IsEmpty()) {
            ExchMessage(this, rule.empty);
            return false;
        }
        // atof gives 0 for text that does not start with a number, so such input ends in the "too
        // low" message.
        const double number = std::atof(value.GetString());
        if (rule.inclusive ? number < rule.least : number <= rule.least) {
            ExchMessage(this, rule.low);
            return false;
        }
    }
    // Without a rule nothing would close a position, so at least one of the five boxes must be
    // checked.
    if (!on(IDC_TARGET) && !on(IDC_TAKE_PROFIT) && !on(IDC_STOP_LOSS) && !on(IDC_PULL_BACK) && !on(IDC_SIDEWAYS)) {
        ExchMessage(this, "平仓条件不能为空");
        return false;
    }
    return true;
}

// Stores the values of switched-off rules as well, so they are still there when the page is shown
// again. An empty edit is stored as 0.
int CExchPageClose::SaveControls()
{
    const auto on = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0; };
    const auto value = [this](int id) {
        CString text;
        GetDlgItemText(id, text);
        return std::atof(text.GetString());
    };
    m_close.targetRule = on(IDC_TARGET);
    m_close.takeProfitRule = on(IDC_TAKE_PROFIT);
    m_close.stopLossRule = on(IDC_STOP_LOSS);
    m_close.pullBackRule = on(IDC_PULL_BACK);
    m_close.sidewaysRule = on(IDC_SIDEWAYS);
    // Percentages keep their fraction: 0.5 % passes the check and must not be stored as 0.
    m_close.targetPeriods = static_cast<float>(static_cast<int>(value(IDC_TARGET_PERIODS)));
    m_close.takeProfitPercent = static_cast<float>(value(IDC_PROFIT_PERCENT));
    m_close.stopLossPercent = static_cast<float>(value(IDC_LOSS_PERCENT));
    // The cast cuts the fraction instead of rounding: 3.7 becomes 3.
    m_close.pullBackDays = static_cast<int16_t>(value(IDC_PULL_BACK_DAYS));
    m_close.sidewaysDays = static_cast<int16_t>(value(IDC_SIDEWAYS_DAYS));
    m_close.pullBackPercent = static_cast<int16_t>(value(IDC_PULL_BACK_PERCENT));
    m_close.sidewaysPercent = static_cast<int16_t>(value(IDC_SIDEWAYS_PERCENT));
    return ApplySettings();
}

// A negative direction leaves the page without checking or saving, so going back works even with
// incomplete input. For 0 and above, both the check and the save must succeed.
BOOL CExchPageClose::OnKillActive(int direction)
{
    if (direction < 0)
        return TRUE;
    if (!Check())
        return FALSE;
    return SaveControls() ? TRUE : FALSE;
}
