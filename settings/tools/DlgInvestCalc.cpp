/*
 * Works out what buying and selling a share position costs and earns, and the ex-rights price, and
 * shows both in a modeless dialog. CalculateInvestment turns plain inputs into finished strings
 * and touches no window. The dialog reads its controls into m_in with UpdateData(TRUE), and
 * Calculate passes m_in on and writes the strings to the result controls. The fee rate and the
 * minimum fee come from the program profile in OnInitDialog and go back in OnCancel, which also
 * destroys the window.
 */
#include "settings/tools/DlgInvestCalc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"
#include "platform/controls/DataExchange.h"
#include "platform/frame/Shell.h"
#include "platform/window/WinApp.h"

namespace {

constexpr const char* kSection = "UserData";

// Amounts are compared as the fee rule compares them: at five decimals.
int64_t AtFiveDecimals(double value) { return static_cast<int64_t>(value * 100000); }

// One side's fee: the per-mille charge, or the minimum when it is below it.
// A side that trades nothing pays nothing: a minimum charged on an empty
// trade would show an empty calculator losing 200%.
double SideFee(double amount, double rate, double minimum)
{
    if (amount == 0)
        return 0;
    // The rate is already a fraction here. At 0.0055, an amount of 10000 pays 55, while 1000 would
    // pay 5.5 and is raised to a minimum of 10.
    const double fee = amount * rate;
    return AtFiveDecimals(fee) < AtFiveDecimals(minimum) ? minimum : fee;
}

CString Fixed3(double value)
{
    CString text;
    text.Format("%.3f", value);
    return text;
}

}  // namespace

InvestResults CalculateInvestment(const InvestInputs& in)
{
    const double q = in.quantity;
    const double pb = in.buyPrice, ps = in.sellPrice, m = in.minimumFee;
    // Per mille to fraction: "5.5" becomes 0.0055. Text that doesn't start with a number reads as
    // 0.
    const double r = std::atof(in.rateText) * 0.001;
    InvestResults out;

    double breakEven = 0;
    // Both cases would divide by zero below; the break-even then stays 0.
    if (in.quantity != 0 && r != 1) {
        // The price x at which x * (1 - r) equals pb * (1 + r). Buying at 10 with r = 0.0055 gives
        // 10.111. For 1000 shares the selling fee there is about 55.6, above a minimum of 10, so
        // it stands. For 100 shares it is only 5.56, so the answer becomes (1000 + 20) / 100 =
        // 10.2.
        const double proportional = (1 + r) * pb / (1 - r);
        // Below the minimum the selling fee at that price is the minimum
        // itself, so both sides' minimums are spread over the shares.
        breakEven = AtFiveDecimals(q * proportional * r) >= AtFiveDecimals(m) ? proportional : (pb * q + 2 * m) / q;
    }
    out.breakEven = Fixed3(breakEven);
    const double buyFee = SideFee(q * pb, r, m), sellFee = SideFee(q * ps, r, m);
    out.totalFee = Fixed3(buyFee + sellFee);
    // Profit and ratio start from these float values. 1000 shares bought at 10 and sold at 11, at
    // 5.5 per mille, give 10000 + 55 = 10055 and 11000 - 60.5 = 10939.5: a profit of 884.5, or
    // 8.80%.
    const float invested = static_cast<float>(q * pb + buyFee);
    const float returned = static_cast<float>(q * ps - sellFee);
    out.invested = Fixed3(invested);
    out.returned = Fixed3(returned);
    out.profit = Fixed3(static_cast<double>(returned) - invested);
    // Guards the division: an invested amount below 1 is cut to 0 and counts as none.
    if (static_cast<int64_t>(invested) == 0)
        out.ratio = "0.000";
    else
        out.ratio.Format("%.2f%%", (static_cast<double>(returned) - invested) / invested * 100);

    // The dividend leaves the price, the rights money joins it, and the sum is spread over old and
    // new shares. Base 10, dividend 0.5, 0.3 rights shares at 6 and 0.2 bonus shares give 11.3 /
    // 1.5 = 7.533.
    const double exRights = (static_cast<double>(in.basePrice) - in.dividend +
                             static_cast<double>(in.rightsPrice) * in.rightsShares) /
                            (static_cast<double>(in.bonusShares) + in.rightsShares + 1);
    // Values that cut to 0 at three decimals are written as plain zero, so a tiny negative one
    // doesn't show as "-0.000".
    out.exRights = static_cast<int64_t>(exRights * 1000) == 0 ? CString("0.000") : Fixed3(exRights);
    return out;
}

BEGIN_MESSAGE_MAP(CDlgInvestCalc, CPymBaseDialog)
    ON_BN_CLICKED(kReset, OnReset)
    ON_BN_CLICKED(kSystemCalculator, OnSystemCalculator)
    ON_EN_KILLFOCUS(kCode, OnCodeKillFocus)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CDlgInvestCalc::CDlgInvestCalc(CWnd* parent, std::function<void(CDlgInvestCalc*)> gone)
    : CPymBaseDialog(IDD, parent), m_gone(std::move(gone))
{
    m_self = this;
    SetOwnerLink(&m_self);
    // Create runs OnInitDialog before it returns, so the members that needs must be set by now.
    if (Create(IDD, parent))
        CenterWindow(parent);
}

// Carries the inputs only; the results are written by Calculate.
void CDlgInvestCalc::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kCode, m_stockCode);
    DDX_Text(pDX, kQuantity, m_in.quantity);
    DDX_Text(pDX, kRate, m_in.rateText);
    DDX_Text(pDX, kBuyPrice, m_in.buyPrice);
    DDX_Text(pDX, kSellPrice, m_in.sellPrice);
    DDX_Text(pDX, kBonus, m_in.bonusShares);
    DDX_Text(pDX, kRightsShares, m_in.rightsShares);
    DDX_Text(pDX, kDividend, m_in.dividend);
    DDX_Text(pDX, kRightsPrice, m_in.rightsPrice);
    DDX_Text(pDX, kBasePrice, m_in.basePrice);
    DDX_Text(pDX, kMinimumFee, m_in.minimumFee);
}

BOOL CDlgInvestCalc::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CWinApp* app = AfxGetApp();
    // The same defaults apply when there is no application object and when the profile lacks the
    // key.
    m_in.rateText = app ? app->GetProfileString(kSection, "PoundAge", "5.5") : CString("5.5");
    const CString minimum = app ? app->GetProfileString(kSection, "MinPound", "10") : CString("10");
    m_in.minimumFee = static_cast<float>(std::atof(minimum));
    UpdateData(FALSE);
    Calculate();
    return TRUE;
}

// Reads m_in, not the controls, so a caller that wants what the user typed must run
// UpdateData(TRUE) first.
void CDlgInvestCalc::Calculate()
{
    const InvestResults out = CalculateInvestment(m_in);
    SetDlgItemText(kBreakEven, out.breakEven);
    SetDlgItemText(kInvested, out.invested);
    SetDlgItemText(kReturned, out.returned);
    SetDlgItemText(kTotalFee, out.totalFee);
    SetDlgItemText(kProfit, out.profit);
    SetDlgItemText(kRatio, out.ratio);
    SetDlgItemText(kExRights, out.exRights);
}

// Doesn't call the base class, so the window stays open for the next calculation. Input that can't
// be read leaves the old results standing.
void CDlgInvestCalc::OnOK()
{
    if (UpdateData(TRUE))
        Calculate();
}

void CDlgInvestCalc::OnReset()
{
    // The stock code and the fee rate are held.
    const CString code = m_stockCode, rate = m_in.rateText;
    // The copies above have to be taken first: a fresh InvestInputs would put the rate back to
    // "5.5".
    m_in = InvestInputs{};
    m_in.rateText = rate;
    m_stockCode = code;
    UpdateData(FALSE);
    UpdateData(TRUE);
    Calculate();
}

void CDlgInvestCalc::OnSystemCalculator()
{
    ShellExecuteA(m_hWnd, "open", "calc.exe", nullptr, nullptr, SW_SHOWNORMAL);
}

// Brings the members up to date with the controls without recalculating.
void CDlgInvestCalc::OnCodeKillFocus() { UpdateData(TRUE); }

LRESULT CDlgInvestCalc::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    // A message without a record, or one that yields no stock record, changes nothing.
    const DragDataRecord* chosen = lParam ? drag::StockRecordOf(wParam, lParam) : nullptr;
    if (!chosen)
        return 0;
    m_stockCode = chosen->stock.GetCode();
    UpdateData(FALSE);
    SetFocus();
    return 0;
}

BOOL CDlgInvestCalc::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && ::IsChild(m_hWnd, pMsg->hwnd)) {
        const int focused = ::GetDlgCtrlID(pMsg->hwnd);
        // Enter in a field moves to the next control, while on OK and Cancel it keeps its usual
        // meaning. The key still goes on to the base class; only one taken by OnKeyToWizard in the
        // code field stops here.
        if (pMsg->wParam == VK_RETURN && focused != IDOK && focused != IDCANCEL)
            NextDlgCtrl();
        else if (focused == kCode && CQKChildFrame::OnKeyToWizard(this, pMsg))
            return TRUE;
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CDlgInvestCalc::OnCancel()
{
    // The controls must be read while the window still exists. The outcome isn't checked, so
    // unreadable input doesn't keep the window from closing.
    UpdateData(TRUE);
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileString(kSection, "PoundAge", m_in.rateText);
        CString minimum;
        minimum.Format("%.3f", m_in.minimumFee);
        app->WriteProfileString(kSection, "MinPound", minimum);
    }
    // A modeless window is ended by destroying it; EndDialog is for modal ones.
    DestroyWindow();
}

void CDlgInvestCalc::OnBeforeSelfDelete()
{
    CPymBaseDialog::OnBeforeSelfDelete();
    // The object is still whole during this call, but the opener should let go of its pointer here
    // and must not delete it.
    if (m_gone)
        m_gone(this);
}
