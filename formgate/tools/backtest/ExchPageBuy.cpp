/*
 * Edits the buying side of a back-test: test dates, buy condition, funds per purchase and repeat
 * purchases. Load copies m_buy into the controls, OnCommand reshapes the controls as choices
 * change, and SaveControls reads them back into m_buy and passes it to the engine. The layout
 * helpers overwrite texts and lists with defaults, so stored values have to be written after they
 * run. The test dates are the exception: they live in ExchShared, are shown once in OnInitDialog,
 * and only their length in days is kept in m_buy.
 */
#include "formgate/tools/backtest/ExchPageBuy.h"
#include "formgate/wizard/PageSheetDialog.h"

#include <cstdlib>

#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Time.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/window/WinUser.h"

namespace {

// The controls that describe a buy condition; OperatorLayout hides them as a group when the
// formula type is not 1.
constexpr int kConditionControls[] = {CExchPageBuy::IDC_LINE,   CExchPageBuy::IDC_OPERATOR, CExchPageBuy::IDC_FIRST,
                                      CExchPageBuy::IDC_SECOND, CExchPageBuy::IDC_JOIN,     CExchPageBuy::IDC_BETWEEN};

// Splits a yyyymmdd number into midnight of that day: 20240315 gives 20240315 / 10000 = 2024,
// 202403 % 100 = 3 and 20240315 % 100 = 15.
CTime TimeOf(int32_t date) { return CTime(date / 10000, date / 100 % 100, date % 100, 0, 0, 0); }

}  // namespace

// The base class works through m_part, which points at this page's own member. AttachSettings
// therefore assigns into m_buy rather than redirecting the pointer.
CExchPageBuy::CExchPageBuy(CWnd* parent) : CExchPageBase(IDD, parent) { m_part = &m_buy; }

int CExchPageBuy::AttachSettings(const ExchSettingPart& part)
{
    // The pointer form of dynamic_cast yields null for another kind of part, which leaves m_buy
    // untouched.
    const auto* buy = dynamic_cast<const ExchBuySet*>(&part);
    if (!buy)
        return 0;
    m_buy = *buy;
    return 1;
}

// Asks the table's entry for the formula, not the formula passed in, for its compiled form, and
// falls back to the passed one when the entry has none. The result is empty only when the formula
// is null or not found in the table; a formula found without any named line yields the single
// entry kExchFirstLine.
std::vector<CString> CExchPageBuy::LineNames(const CExpression* formula)
{
    std::vector<CString> names;
    CValue* entry = nullptr;
    if (!formula || !LookupFormula(GetFormulaTable(), formula->GetName(), formula->GetType(), entry) || !entry)
        return names;
    CExpression* compiled = entry->GetCompiledFormula();
    if (!compiled)
        compiled = const_cast<CExpression*>(formula);
    CArray<OutputLineRecord> lines;
    compiled->GetOutputLines(nullptr, lines);
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CString name(ReadGbkField(lines[i].name, sizeof lines[i].name).c_str());
        if (!name.IsEmpty())
            names.push_back(name);
    }
    if (names.empty())
        names.emplace_back(kExchFirstLine);
    return names;
}

CString CExchPageBuy::Text(int id) const
{
    CString text;
    GetDlgItemText(id, text);
    return text;
}

void CExchPageBuy::Show(int id, bool show)
{
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CExchPageBuy::Enable(int id, bool enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable);
}

std::vector<CString> CExchPageBuy::ComboItems(int id) const
{
    std::vector<CString> items;
    const auto count = static_cast<int>(SendDlgItemMessage(id, CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

// Replaces the list, leaving out items equal to except; an empty except keeps every item that has
// a name. The text is then set to "5", so a caller that wants a particular value has to select it
// afterwards, as Load does with SelectText.
void CExchPageBuy::FillCombo(int id, const std::vector<CString>& items, const CString& except)
{
    SendDlgItemMessage(id, CB_RESETCONTENT);
    for (const CString& item : items)
        if (item != except)
            SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.GetString()));
    SetDlgItemText(id, "5");
}

// Picks the first item that equals the text exactly. When none does, the two operand boxes take
// the text as typed, so a number such as 12 survives a reload, while other combos fall back to
// their first row. An empty text never matches and also leads to the first row.
void CExchPageBuy::SelectText(int id, const CString& text)
{
    const std::vector<CString> items = ComboItems(id);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text && !text.IsEmpty()) {
            SendDlgItemMessage(id, CB_SETCURSEL, i);
            return;
        }
    const bool editable = id == IDC_FIRST || id == IDC_SECOND;
    if (editable && !text.IsEmpty())
        SetDlgItemText(id, text);
    else
        SendDlgItemMessage(id, CB_SETCURSEL, 0);
}

// Packs the picker's date into yyyymmdd: 15 March 2024 becomes 20240000 + 300 + 15 = 20240315. A
// missing picker or one without a valid time gives 0.
int32_t CExchPageBuy::PickerDate(int id) const
{
    auto* picker = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(::GetDlgItem(m_hWnd, id)));
    CTime time;
    if (!picker || picker->GetTime(time) != GDT_VALID)
        return 0;
    return time.GetYear() * 10000 + time.GetMonth() * 100 + time.GetDay();
}

void CExchPageBuy::SetPickerDate(int id, int32_t date)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date / 10000);
    time.wMonth = static_cast<WORD>(date / 100 % 100);
    time.wDay = static_cast<WORD>(date % 100);
    SendDlgItemMessage(id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

BOOL CExchPageBuy::OnInitDialog()
{
    CExchPageBase::OnInitDialog();
    SYSTEMTIME range[2]{};
    range[0].wYear = 1978;
    range[0].wMonth = 1;
    range[0].wDay = 1;
    range[1].wYear = 2038;
    range[1].wMonth = 1;
    range[1].wDay = 1;
    for (int id : {IDC_START, IDC_END}) {
        SendDlgItemMessage(id, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("yyyy年MM月dd日 dddd"));
        SendDlgItemMessage(id, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
    }
    // The shared dates are used only when this part already has a test length and both dates are
    // set; otherwise the range is built from today's date.
    if (m_buy.testDays != 0 && ExchShared().startDate > 0 && ExchShared().endDate > 0) {
        SetPickerDate(IDC_START, ExchShared().startDate);
        SetPickerDate(IDC_END, ExchShared().endDate);
    } else {
        const CTime now = CTime::GetCurrentTime();
        const int32_t today = now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
        SetPickerDate(IDC_END, today);
        SetPickerDate(IDC_START, today - 10000);
    }
    Load();
    return TRUE;
}

// The formula or its lines may differ since the last showing, so the lists are rebuilt each time.
// Edits not saved into m_buy are replaced by its values; the date pickers are left alone, since
// Load does not touch them.
void CExchPageBuy::OnShowPage()
{
    CExchPageBase::OnShowPage();
    Load();
}

void CExchPageBuy::Load()
{
    // The controls exist only once the dialog window does; before that, m_buy simply waits for
    // OnInitDialog.
    if (!m_hWnd)
        return;
    const CExchCalcMain* engine = CurrentTestEngine();
    const CExpression* formula = engine ? engine->Formula() : nullptr;
    SendDlgItemMessage(IDC_LINE, CB_RESETCONTENT);
    for (const CString& name : LineNames(formula))
        SendDlgItemMessage(IDC_LINE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
    // Selected before OperatorLayout runs, because that call reads this combo's text to leave the
    // line out of the operand lists.
    SelectText(IDC_LINE, m_buy.line);
    // OperatorLayout may overwrite the line and first operand in m_buy, so the stored part is set
    // aside and put back after the layout calls.
    const ExchBuySet kept = m_buy;
    OperatorLayout(m_buy.condition.op);
    FundLayout(m_buy.fundMode);
    m_buy = kept;
    CheckDlgButton(IDC_EXCLUDE, m_buy.excludeForced ? BST_CHECKED : BST_UNCHECKED);
    // The layout calls have refilled the operand lists and put "5" in them, so the stored choices
    // can only be selected now.
    SelectText(IDC_LINE, m_buy.line);
    SelectText(IDC_FIRST, m_buy.condition.first);
    SelectText(IDC_SECOND, m_buy.condition.second);
    if (m_buy.condition.op <= kExchFallAfter)
        SendDlgItemMessage(IDC_OPERATOR, CB_SETCURSEL, m_buy.condition.op);
    SendDlgItemMessage(IDC_FUND_MODE, CB_SETCURSEL, static_cast<WPARAM>(m_buy.fundMode));
    SendDlgItemMessage(IDC_REPEAT, CB_SETCURSEL, static_cast<WPARAM>(m_buy.repeatMode));
    CString text;
    // Has to follow FundLayout, which writes "30" into the amount box for every mode but
    // kExchAllFunds.
    text.Format("%.2f", m_buy.amount);
    SetDlgItemText(IDC_AMOUNT, text);
    text.Format("%.2f", m_buy.stepPercent);
    SetDlgItemText(IDC_STEP, text);
    CheckDlgButton(IDC_IGNORE, m_buy.ignoreRepeats ? BST_CHECKED : BST_UNCHECKED);
    text.Format("%d", m_buy.ignoreCount);
    SetDlgItemText(IDC_IGNORE_COUNT, text);
}

// Arranges the condition controls for one operator. A formula whose type is not 1 offers no
// condition to choose: the line and first operand are fixed in m_buy from its first two output
// lines, or as ENTERLONG and EXITLONG when it has fewer, and the controls are hidden. With no
// formula, the operator layout is still applied.
void CExchPageBuy::OperatorLayout(int op)
{
    const CExchCalcMain* engine = CurrentTestEngine();
    const CExpression* formula = engine ? engine->Formula() : nullptr;
    if (formula && formula->GetType() != 1) {
        const std::vector<CString> lines = LineNames(formula);
        if (lines.size() >= 2) {
            m_buy.line = lines[0];
            m_buy.condition.first = lines[1];
        } else {
            m_buy.line = "ENTERLONG";
            m_buy.condition.first = "EXITLONG";
        }
        for (int id : kConditionControls)
            Show(id, false);
        return;
    }
    for (int id : {IDC_LINE, IDC_OPERATOR, IDC_FIRST})
        Show(id, true);
    SendDlgItemMessage(IDC_OPERATOR, CB_SETCURSEL, static_cast<WPARAM>(op));
    const CString line = Text(IDC_LINE);
    const std::vector<CString> lines = ComboItems(IDC_LINE);
    switch (op) {
    case kExchBetween: {
        Show(IDC_SECOND, true);
        Show(IDC_JOIN, true);
        SetDlgItemText(IDC_JOIN, "与");
        FillCombo(IDC_FIRST, lines, line);
        // Built from the first operand's list, so the chosen line is missing here too: with lines
        // MA1, MA2 and MA3 and MA1 chosen, the first list holds MA2 and MA3, and this one starts
        // from those two.
        FillCombo(IDC_SECOND, ComboItems(IDC_FIRST), Text(IDC_FIRST));
        Show(IDC_BETWEEN, true);
        break;
    }
    case kExchRiseAfter:
    case kExchFallAfter:
        Show(IDC_SECOND, true);
        Show(IDC_JOIN, true);
        Show(IDC_BETWEEN, false);
        FillCombo(IDC_SECOND, lines, line);
        // Here the first operand is a number of periods, not a line, so its list stays empty and
        // only the "5" from FillCombo remains. Together the controls read like "5 周期后上穿 MA2".
        FillCombo(IDC_FIRST, {}, CString());
        SetDlgItemText(IDC_JOIN, op == kExchRiseAfter ? "周期后上穿" : "周期后下破");
        break;
    default:
        for (int id : {IDC_SECOND, IDC_JOIN, IDC_BETWEEN})
            Show(id, false);
        FillCombo(IDC_FIRST, lines, line);
        break;
    }
}

// The amount and its labels make sense only when part of the funds is used. With kExchAllFunds
// they are hidden and the repeat-purchase controls are disabled.
void CExchPageBuy::FundLayout(int mode)
{
    const bool shown = mode != kExchAllFunds;
    for (int id : {IDC_AMOUNT_LABEL, IDC_AMOUNT_UNIT, IDC_AMOUNT})
        Show(id, shown);
    switch (mode) {
    case kExchPartFunds:
        SetDlgItemText(IDC_AMOUNT_LABEL, "每次投入");
        SetDlgItemText(IDC_AMOUNT_UNIT, "%的可用资金");
        break;
    case kExchFixedMoney:
        SetDlgItemText(IDC_AMOUNT_LABEL, "每次投入");
        SetDlgItemText(IDC_AMOUNT_UNIT, "元资金");
        break;
    case kExchFixedShares:
        SetDlgItemText(IDC_AMOUNT_LABEL, "每次买入");
        SetDlgItemText(IDC_AMOUNT_UNIT, "股");
        break;
    default: break;
    }
    if (shown)
        SetDlgItemText(IDC_AMOUNT, "30");
    if (shown) {
        Enable(IDC_REPEAT, true);
        Enable(IDC_STEP, true);
        // Runs after the two Enable calls because the repeat mode decides whether the step shows
        // and whether the ignore controls can be used.
        RepeatLayout(static_cast<int>(SendDlgItemMessage(IDC_REPEAT, CB_GETCURSEL)));
    } else {
        for (int id : {IDC_REPEAT, IDC_STEP, IDC_IGNORE, IDC_IGNORE_COUNT})
            Enable(id, false);
    }
}

void CExchPageBuy::RepeatLayout(int mode)
{
    const bool stepped = mode == kExchLessAgain || mode == kExchMoreAgain;
    Show(IDC_STEP_LABEL, stepped);
    Show(IDC_STEP, stepped);
    if (stepped)
        SetDlgItemText(IDC_STEP_LABEL, mode == kExchLessAgain ? "较上次递减百分之" : "较上次递增百分之");
    // A range test, so it relies on the repeat modes from kExchSameAgain to kExchMoreAgain having
    // consecutive values.
    const bool repeats = mode >= kExchSameAgain && mode <= kExchMoreAgain;
    Enable(IDC_IGNORE, repeats);
    Enable(IDC_IGNORE_COUNT, repeats);
}

// Reads the controls into m_buy, checking as it goes. A failed check shows a message and returns 0
// before the engine is reached, though the fields and shared dates read up to then stay changed.
// On success the result is the engine's own answer.
int CExchPageBuy::SaveControls()
{
    m_buy.excludeForced = IsDlgButtonChecked(IDC_EXCLUDE) == BST_CHECKED ? 1 : 0;
    m_buy.ignoreRepeats = IsDlgButtonChecked(IDC_IGNORE) == BST_CHECKED ? 1 : 0;
    const int32_t end = PickerDate(IDC_END);
    const int32_t start = PickerDate(IDC_START);
    ExchShared().endDate = end;
    ExchShared().startDate = start;
    // Both ends are midnights, so 10 to 15 March gives 432000 / 86400 = 5 days. Equal dates give 0
    // and reversed ones a negative length; both are refused.
    const CTimeSpan length = TimeOf(end) - TimeOf(start);
    m_buy.testDays = static_cast<int32_t>(length.GetTotalSeconds() / 86400);
    if (m_buy.testDays <= 0) {
        ExchMessage(this, "测试时间长度不能为0!");
        return 0;
    }
    if (m_buy.ignoreRepeats) {
        const CString count = Text(IDC_IGNORE_COUNT);
        if (count.IsEmpty()) {
            ExchMessage(this, "请填写忽略周期");
            return 0;
        }
        // atoi gives 0 for text that does not start with a number, so such input is refused here
        // as well. When the box is not ticked, ignoreCount keeps its earlier value.
        if (std::atoi(count.GetString()) < 1) {
            ExchMessage(this, "忽略周期必须大于0");
            return 0;
        }
        m_buy.ignoreCount = static_cast<int16_t>(std::atoi(count.GetString()));
    }
    m_buy.stepPercent = static_cast<float>(std::atof(Text(IDC_STEP).GetString()));
    m_buy.amount = static_cast<float>(std::atof(Text(IDC_AMOUNT).GetString()));
    // CB_GETCURSEL answers -1 when nothing is selected; the maximum turns that into row 0. The
    // operator below needs the same, as -1 cast to uint8_t would become 255.
    m_buy.fundMode = static_cast<int16_t>(std::max<LRESULT>(0, SendDlgItemMessage(IDC_FUND_MODE, CB_GETCURSEL)));
    m_buy.repeatMode = static_cast<int16_t>(std::max<LRESULT>(0, SendDlgItemMessage(IDC_REPEAT, CB_GETCURSEL)));
    const CExchCalcMain* engine = CurrentTestEngine();
    const CExpression* formula = engine ? engine->Formula() : nullptr;
    if (!GetSheet() || !formula) {
        ExchMessage(this, "公式数据不正确!");
        return 0;
    }
    // For types 4, 8 and 2 the operator follows from the formula type, and the operator combo is
    // not consulted. Type 4 also gets fixed line names, which is why the control texts are skipped
    // for it further down.
    switch (formula->GetType()) {
    case 4:
        m_buy.condition.op = kExchTradingSystem;
        m_buy.line = "ENTERLONG";
        m_buy.condition.first = "EXITLONG";
        m_buy.condition.second.Empty();
        break;
    case 8: m_buy.condition.op = kExchColourKLine; break;
    case 2: m_buy.condition.op = kExchScreening; break;
    default:
        m_buy.condition.op =
            static_cast<uint8_t>(std::max<LRESULT>(0, SendDlgItemMessage(IDC_OPERATOR, CB_GETCURSEL)));
        break;
    }
    if (formula->GetType() != 4) {
        m_buy.condition.first = Text(IDC_FIRST);
        m_buy.condition.second = Text(IDC_SECOND);
        m_buy.line = Text(IDC_LINE);
    }
    return ApplySettings();
}

// Going back is allowed without saving, so half-filled controls do not hold the user. Any other
// direction needs SaveControls to succeed.
BOOL CExchPageBuy::OnKillActive(int direction)
{
    if (direction < 0)
        return TRUE;
    return SaveControls() ? TRUE : FALSE;
}

BOOL CExchPageBuy::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Typing counts as a change only in the first operand, whose text the second list depends on.
    // CB_SETCURSEL sent by the program raises no CBN_SELCHANGE, so the selections made in Load do
    // not come back through here.
    if (code == CBN_SELCHANGE || (id == IDC_FIRST && code == CBN_EDITCHANGE)) {
        switch (id) {
        case IDC_OPERATOR:
            OperatorLayout(static_cast<int>(SendDlgItemMessage(IDC_OPERATOR, CB_GETCURSEL)));
            return TRUE;
        case IDC_LINE: {
            const int op = static_cast<int>(SendDlgItemMessage(IDC_OPERATOR, CB_GETCURSEL));
            const std::vector<CString> lines = ComboItems(IDC_LINE);
            // Refills the operand lists to suit the operator, as OperatorLayout does, but without
            // leaving out the chosen line. Earlier operand choices are dropped.
            if (op == kExchBetween) {
                FillCombo(IDC_FIRST, lines, CString());
                FillCombo(IDC_SECOND, ComboItems(IDC_FIRST), CString());
            } else if (op == kExchRiseAfter || op == kExchFallAfter) {
                FillCombo(IDC_FIRST, {}, CString());
                FillCombo(IDC_SECOND, lines, CString());
            } else {
                FillCombo(IDC_FIRST, lines, CString());
            }
            return TRUE;
        }
        case IDC_FIRST:
            FillCombo(IDC_SECOND, ComboItems(IDC_FIRST), Text(IDC_FIRST));
            return TRUE;
        case IDC_FUND_MODE:
            FundLayout(static_cast<int>(SendDlgItemMessage(IDC_FUND_MODE, CB_GETCURSEL)));
            return TRUE;
        case IDC_REPEAT:
            RepeatLayout(static_cast<int>(SendDlgItemMessage(IDC_REPEAT, CB_GETCURSEL)));
            return TRUE;
        default: break;
        }
    }
    return CExchPageBase::OnCommand(wParam, lParam);
}
