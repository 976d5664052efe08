/*
 * Works out the cost, the profit and the target prices of one futures trade, and keeps the
 * contract rates it needs in an INI file. The calculator owns the settings object, which loads in
 * its constructor and saves in its destructor, so edits stay in memory until the calculator object
 * goes. Input runs from the controls through DoDataExchange into the trade, through Calculate into
 * the result, and back out with UpdateData(FALSE). The fee dialog edits the same settings object
 * through a pointer. Both dialogs know a contract by its table index, so combo box rows must keep
 * the table order.
 */
#include "settings/tools/DlgFuturesCalc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr const char* kFutures = "futures";
constexpr const char* kSystem = "system";

CString Real(float value)
{
    // Six significant digits, not six decimals: 0.5 shows as "0.5", 1234567 as "1.23457e+06".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", 6, static_cast<double>(value));
    return buffer;
}

// "%.3f" without its trailing zeros and then without a trailing point.
CString Trimmed(float value, const char* format = "%.3f")
{
    CString text;
    text.Format(format, static_cast<double>(value));
    // Zeros go first, then the point: "12.500" becomes "12.5", and "10.000" becomes "10." and then
    // "10". The point keeps the zeros of the whole part from being trimmed, so a format passed in
    // must print decimals.
    text.TrimRight('0');
    text.TrimRight('.');
    return text;
}

// Only digits and points after trimming blanks; empty reads as 0.
bool ReadNumber(CWnd& dialog, int id, float& value)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    text.Trim();
    // SpanIncluding stops at the first character outside the set, so a minus sign, a comma or a
    // letter makes the two texts differ. On refusal the caller's value is left as it was.
    if (text.SpanIncluding("0123456789.") != text)
        return false;
    value = static_cast<float>(std::atof(text));
    return true;
}

}  // namespace

// --- settings ---------------------------------------------------------------

FuturesSettings::FuturesSettings(CString path) : m_path(path.IsEmpty() ? DefaultPath() : path) { Load(); }

// Writes the file on every destruction, whether or not anything was changed.
FuturesSettings::~FuturesSettings() { Save(); }

// No separator is added here, so the folder path has to end with one.
CString FuturesSettings::DefaultPath() { return GetFolderPath(FOLDER_SETTING) + "FuturesCalc.ini"; }

// Rebuilds the table in the order in which the section keys are handed back, then reads the single
// values, and returns the number of contracts taken.
int FuturesSettings::Load()
{
    // Emptied first so that loading again doesn't double the table. Pointers handed out by Get die
    // here.
    m_contracts.clear();
    CStringArray keys;
    ReadIniSectionKeys(kFutures, keys, m_path);
    for (INT_PTR k = 0; k < keys.GetSize(); ++k) {
        CString value;
        if (!ReadIniString(kFutures, keys[k], value, m_path) || value.IsEmpty())
            continue;
        CStringArray pieces;
        SplitString(value, ";", pieces);
        // An entry with fewer than six pieces is logged and left out of the table; pieces after
        // the sixth are ignored.
        if (pieces.GetSize() < 6) {
            WriteErrorLog(MODULE_PROGRAM, "DlgFuturesSetting", 73, value);
            continue;
        }
        auto contract = std::make_unique<FuturesContract>();
        contract->name = keys[k];
        // The order of the pieces is the one Save writes. "10;0.2;5;0;0.1;1" gives a margin of 10,
        // a fee of 0.2, a unit of 5, fee kind 0, a T+0 fee of 0.1 and T+0 kind 1.
        contract->marginRate = static_cast<float>(std::atof(pieces[0]));
        contract->fee = static_cast<float>(std::atof(pieces[1]));
        contract->unit = static_cast<float>(std::atof(pieces[2]));
        contract->feeKind = static_cast<uint8_t>(std::atoi(pieces[3]));
        contract->t0Fee = static_cast<float>(std::atof(pieces[4]));
        // Read as a real number and then cut, so "1" and "1.000" both give 1.
        contract->t0FeeKind = static_cast<uint8_t>(static_cast<int>(std::atof(pieces[5])));
        m_contracts.push_back(std::move(contract));
    }
    // A missing key reads as 0, here and for the other four single values.
    maxLoss = static_cast<float>(std::atof(ReadIniStringOr(kSystem, "Loss", "0", m_path)));
    minProfit = static_cast<float>(std::atof(ReadIniStringOr(kSystem, "minprofit", "0", m_path)));
    direction = ReadIniIntOr(kSystem, "Type", 0, m_path);
    selectedKind = ReadIniIntOr(kSystem, "Market", 0, m_path);
    t0 = ReadIniIntOr(kSystem, "T0", 0, m_path);
    return Count();
}

void FuturesSettings::Save() const
{
    // Has to come before the loop, or it would wipe the keys the loop has just written.
    WriteIniString(kFutures, nullptr, nullptr, m_path);
    for (const auto& c : m_contracts) {
        CString value;
        // Must keep the piece order that Load reads by position. The margin rate and both fees are
        // stored with three decimals, so 0.01234 comes back as 0.012.
        value.Format("%.3f;%.3f;%2f;%d;%.3f;%d", c->marginRate, c->fee, c->unit, c->feeKind, c->t0Fee, c->t0FeeKind);
        WriteIniString(kFutures, c->name, value, m_path);
    }
    CString text;
    text.Format("%.3f", maxLoss);
    WriteIniString(kSystem, "Loss", text, m_path);
    text.Format("%.3f", minProfit);
    WriteIniString(kSystem, "minprofit", text, m_path);
    WriteIniInt(kSystem, "Type", direction, m_path);
    WriteIniInt(kSystem, "Market", selectedKind, m_path);
    WriteIniInt(kSystem, "T0", t0, m_path);
}

// Gives nullptr for an index outside the table, including the -1 a combo box reports when nothing
// is selected. The pointer survives Append, because the vector holds pointers to the contracts,
// but not Load or the deletion of that contract.
FuturesContract* FuturesSettings::Get(int index)
{
    return index >= 0 && index < Count() ? m_contracts[static_cast<size_t>(index)].get() : nullptr;
}

// Exact comparison of names; the first match wins, and -1 means not found.
int FuturesSettings::Find(const CString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_contracts[static_cast<size_t>(i)]->name == name)
            return i;
    return -1;
}

// Adds a contract with all rates at 0 and returns its index. It doesn't check for duplicates, so
// callers look the name up first: the name is the INI key, and of two equal names only the later
// one would be left after Save.
int FuturesSettings::Append(const CString& name)
{
    auto contract = std::make_unique<FuturesContract>();
    contract->name = name;
    m_contracts.push_back(std::move(contract));
    return Count() - 1;
}

// Contracts behind the deleted one move down by one, so an index held elsewhere may need adjusting
// afterwards. An index outside the table is ignored.
void FuturesSettings::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_contracts.erase(m_contracts.begin() + index);
}

// --- calculation ------------------------------------------------------------

bool CalculateFutures(const FuturesContract& c, const FuturesTrade& t, int direction, float minProfit, float maxLoss,
                      FuturesResult& out)
{
    // Written as a negation so that NaN is refused along with zero and negative quantities. The
    // result is untouched in that case.
    if (!(t.quantity > 0))
        return false;
    const double po = t.openPrice, pc = t.closePrice, n = t.quantity, u = c.unit;
    // Opening at 3000 and closing at 3100 with 2 hands of 10 units gives amounts of 60000 and
    // 62000. A margin rate of 10 percent then gives margins of 6000 and 6200.
    const double ao = po * n * u, ac = pc * n * u;
    const double openMargin = c.marginRate * ao * 0.01, closeMargin = ac * c.marginRate * 0.01;
    // Both kinds charge the opening and the closing. Per hand, a fee of 3 on 2 hands costs 2 * 3 *
    // 2 = 12; per mille, a fee of 0.1 on 60000 and 62000 costs 12.2.
    const double fee = c.feeKind == 1 ? 2.0 * c.fee * n : (ac + ao) * c.fee * 0.001;
    double net = 0, breakEven = 0, minPrice = 0, lossPrice = 0;
    // A short trade gains when the price falls, so its profit is the opening less the closing
    // amount, its minimum-profit price lies below the break-even and its stop above. A direction
    // other than 1 counts as long.
    if (direction == 1) {
        net = ao - ac - fee;
        breakEven = po - fee / n;
        minPrice = breakEven - minProfit * po * 0.01;
        lossPrice = breakEven + maxLoss * po * 0.01;
    } else {
        net = ac - ao - fee;
        breakEven = po + fee / n;
        minPrice = breakEven + minProfit * po * 0.01;
        lossPrice = breakEven - maxLoss * po * 0.01;
    }
    // The profit rate is measured against both margins plus the fee. In the long example, net
    // 1987.8 over 12.2 + 6000 + 6200 gives about 16.3 percent.
    const double base = fee + openMargin + closeMargin;
    out.openAmount = static_cast<float>(ao);
    out.closeAmount = static_cast<float>(ac);
    out.openMargin = static_cast<float>(openMargin);
    out.closeMargin = static_cast<float>(closeMargin);
    out.fee = static_cast<float>(fee);
    out.netProfit = static_cast<float>(net);
    // Nothing put up (no margin, no fee) has no rate.
    out.netProfitRate = base != 0 ? static_cast<float>(net / base * 100) : 0.0f;
    out.breakEven = static_cast<float>(breakEven);
    out.minProfitPrice = static_cast<float>(minPrice);
    out.maxLossPrice = static_cast<float>(lossPrice);
    return true;
}

// --- calculator -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgFuturesCalc, CPymBaseDialog)
    ON_CBN_SELCHANGE(kKinds, OnKindChange)
    ON_BN_CLICKED(kLong, OnLong)
    ON_BN_CLICKED(kShort, OnShort)
    ON_BN_CLICKED(kClear, OnClear)
    ON_BN_CLICKED(kEdit, OnEditSettings)
    ON_BN_CLICKED(kT0, OnT0)
    ON_BN_CLICKED(3, OnNothing)
    ON_BN_CLICKED(4, OnNothing)
END_MESSAGE_MAP()

CDlgFuturesCalc::CDlgFuturesCalc(CString settingsPath) : CPymBaseDialog(IDD, nullptr), m_settings(settingsPath) {}

void CDlgFuturesCalc::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    // FillKinds and Calculate work through m_kinds, so this binding must have run before either of
    // them.
    DDX_Control(pDX, kKinds, m_kinds);
    DDX_Text(pDX, kOpen, m_trade.openPrice);
    DDX_Text(pDX, kClose, m_trade.closePrice);
    DDX_Text(pDX, kQuantity, m_trade.quantity);
    // The results only travel outwards: text in the result controls is never read back into
    // m_result.
    if (!pDX->m_bSaveAndValidate) {
        const std::pair<int, float> results[] = {
            {kOpenMargin, m_result.openMargin}, {kCloseMargin, m_result.closeMargin}, {kFee, m_result.fee},
            {kOpenAmount, m_result.openAmount}, {kCloseAmount, m_result.closeAmount}, {kNetProfit, m_result.netProfit},
            {kNetRate, m_result.netProfitRate}, {kBreakEven, m_result.breakEven},
            {kMinProfitPrice, m_result.minProfitPrice}, {kMaxLossPrice, m_result.maxLossPrice}};
        for (const auto& [id, value] : results)
            SetDlgItemText(id, Real(value));
    }
}

BOOL CDlgFuturesCalc::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CheckRadioButton(kLong, kShort, m_settings.direction == 1 ? kShort : kLong);
    FillKinds();
    UpdateData(FALSE);
    return TRUE;
}

// Adds the names in table order, since Calculate uses the selected row as the table index.
void CDlgFuturesCalc::FillKinds()
{
    m_kinds.ResetContent();
    for (int i = 0; i < m_settings.Count(); ++i)
        m_kinds.AddString(m_settings.Get(i)->name);
    // A stored index past the end of the list leaves nothing selected, and Calculate then refuses
    // to work.
    m_kinds.SetCurSel(m_settings.selectedKind);
}

// Works from m_trade and the selected row, not from the edit controls. Callers read the controls
// first where they need fresh input, and show m_result afterwards with UpdateData(FALSE).
void CDlgFuturesCalc::Calculate()
{
    const FuturesContract* contract = m_settings.Get(m_kinds.GetCurSel());
    if (!contract) {
        MessageBox("计算失败", "提示");
        return;
    }
    // Every figure divides by the quantity: none is refused, nothing changes.
    if (!(m_trade.quantity > 0)) {
        MessageBox("请输入数量!", "提示");
        return;
    }
    // The return value can be dropped: the quantity, its one reason to fail, has been checked
    // above.
    CalculateFutures(*contract, m_trade, m_settings.direction, m_settings.minProfit, m_settings.maxLoss, m_result);
}

// The base class version isn't called, so confirming calculates and leaves the dialog open.
void CDlgFuturesCalc::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    Calculate();
    UpdateData(FALSE);
}

void CDlgFuturesCalc::OnKindChange()
{
    Calculate();
    UpdateData(FALSE);
}

// The direction buttons only store the choice; the figures follow at the next calculation.
void CDlgFuturesCalc::OnLong() { m_settings.direction = 0; }
void CDlgFuturesCalc::OnShort() { m_settings.direction = 1; }
void CDlgFuturesCalc::OnT0() { m_settings.t0 = 0; }

// Zeroes the trade and its results; the chosen kind and the direction stay.
void CDlgFuturesCalc::OnClear()
{
    m_trade = FuturesTrade{};
    m_result = FuturesResult{};
    UpdateData(FALSE);
}

void CDlgFuturesCalc::OnEditSettings()
{
    CDlgFuturesSetting dialog(&m_settings, m_kinds.GetCurSel(), this);
    if (dialog.DoModal() != IDOK)
        return;
    // The list is refilled before calculating, because contracts added or deleted in the dialog
    // change which row stands for which contract.
    FillKinds();
    Calculate();
    UpdateData(FALSE);
}

// --- fee settings -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgFuturesSetting, CPymBaseDialog)
    ON_CBN_SELCHANGE(kName, OnNameChange)
    ON_BN_CLICKED(kAdd, OnAdd)
    ON_BN_CLICKED(kDelete, OnDelete)
END_MESSAGE_MAP()

CDlgFuturesSetting::CDlgFuturesSetting(FuturesSettings* settings, int selected, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_settings(settings), m_current(selected < 0 ? 0 : selected)
{
}

BOOL CDlgFuturesSetting::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // Has to come before FillNames, which already works through m_names.
    m_names.SubclassDlgItem(kName, this);
    FillNames();
    ShowContract();
    SetDlgItemText(kMinProfit, Trimmed(m_settings->minProfit));
    SetDlgItemText(kMaxLoss, Trimmed(m_settings->maxLoss));
    return TRUE;
}

void CDlgFuturesSetting::FillNames()
{
    m_names.ResetContent();
    for (int i = 0; i < m_settings->Count(); ++i)
        m_names.AddString(m_settings->Get(i)->name);
}

void CDlgFuturesSetting::ShowContract()
{
    const FuturesContract* c = m_settings->Get(m_current);
    // With no contract to show, the controls keep their contents.
    if (!c)
        return;
    m_names.SetCurSel(m_current);
    SetDlgItemText(kMargin, Trimmed(c->marginRate));
    SetDlgItemText(kFee, Trimmed(c->fee));
    SetDlgItemText(kT0Fee, Trimmed(c->t0Fee));
    SetDlgItemText(kUnit, Trimmed(c->unit, "%.2f"));
    // Kind 1 selects the per-hand button; other values show as per mille, matching the test in
    // CalculateFutures.
    CheckRadioButton(kPerMille, kPerHand, c->feeKind == 1 ? kPerHand : kPerMille);
    CheckRadioButton(kT0PerMille, kT0PerHand, c->t0FeeKind == 1 ? kT0PerHand : kT0PerMille);
}

void CDlgFuturesSetting::OnNameChange()
{
    m_current = m_names.GetCurSel();
    ShowContract();
}

// Takes the name typed into the combo box. The rate boxes aren't refreshed, so what they show
// becomes the new contract's rates on OK.
void CDlgFuturesSetting::OnAdd()
{
    CString name;
    m_names.GetWindowText(name);
    name.Trim();
    if (name.IsEmpty())
        return;
    if (m_settings->Exists(name)) {
        MessageBox("对不起，此名称已使用!", "提示");
        return;
    }
    m_current = m_settings->Append(name);
    // The row AddString returns has to equal the index Append returned, which holds while the list
    // is in table order.
    m_names.SetCurSel(m_names.AddString(name));
}

void CDlgFuturesSetting::OnDelete()
{
    m_settings->Delete(m_current);
    // Deleting the last of three contracts (index 2) leaves a count of 2 and moves the current
    // index to 1. Deleting the only one gives -1, meaning none.
    if (m_current >= m_settings->Count())
        m_current = m_settings->Count() - 1;
    // The list shows what the table holds.
    FillNames();
    if (m_current >= 0)
        ShowContract();
    else
        m_names.SetWindowText("");
}

void CDlgFuturesSetting::OnOK()
{
    // Every field is checked before any is taken: a bad one leaves the
    // dialog open and the table as it was.
    struct Field {
        int id;
        const char* refusal;
        float value = 0;
    };
    // The order matters: the values are picked out by position, 0 to 5, once all have passed.
    Field fields[] = {{kMargin, "不合法的保证金比例!"}, {kFee, "不合法的交易手续费!"}, {kUnit, "不合法的手数单位!"},
                      {kT0Fee, "不合法的T+0手续费!"},   {kMinProfit, "不合法的最小盈利!"}, {kMaxLoss, "不合法的最大止损!"}};
    for (Field& f : fields) {
        if (!ReadNumber(*this, f.id, f.value)) {
            MessageBox(f.refusal, "提示");
            GotoDlgCtrl(GetDlgItem(f.id));
            return;
        }
    }
    FuturesContract* c = m_settings->Get(m_current);
    // With no current contract, the typed name decides: an existing contract of that name is
    // updated, otherwise one is appended. An empty name stores only the two percentages.
    if (!c) {
        CString name;
        m_names.GetWindowText(name);
        name.Trim();
        if (!name.IsEmpty()) {
            m_current = m_settings->Find(name);
            if (m_current < 0)
                m_current = m_settings->Append(name);
            c = m_settings->Get(m_current);
        }
    }
    if (c) {
        c->marginRate = fields[0].value;
        c->fee = fields[1].value;
        c->unit = fields[2].value;
        c->feeKind = IsDlgButtonChecked(kPerHand) ? 1 : 0;
        c->t0Fee = fields[3].value;
        c->t0FeeKind = IsDlgButtonChecked(kT0PerHand) ? 1 : 0;
    }
    // These two belong to the settings as a whole and not to the contract being edited.
    m_settings->minProfit = fields[4].value;
    m_settings->maxLoss = fields[5].value;
    EndDialog(IDOK);
}
