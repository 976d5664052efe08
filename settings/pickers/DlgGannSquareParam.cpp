/*
 * Two parameter dialogs that edit a struct owned by the caller, one for the square and one for the
 * hexagon. OnInitDialog shows the fields, and OnOK reads them back, checking typed numbers with
 * IsNumberText before converting them. A refused text shows a message and keeps the dialog open.
 * The pointer must outlive the dialog; if it is null, the controls are not filled and OK closes
 * without storing anything.
 */
#include "settings/pickers/DlgGannSquareParam.h"

#include <cstdlib>

#include "draw/figures/GannParams.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/WinDialogs.h"

namespace {

CString Formatted(const char* format, double value)
{
    CString text;
    text.Format(format, value);
    return text;
}

}  // namespace

// Checks characters, not the form of a number: "-0.5" passes and "1e3" does not, and a point is
// refused when integerOnly is set. Empty text passes too, and atof or atoi then gives 0. The text
// is a copy, so trimming does not touch the caller's string.
bool IsNumberText(CString text, bool integerOnly)
{
    text.Trim();
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        const bool ok = (c >= '0' && c <= '9') || c == '-' || c == '+' || (c == '.' && !integerOnly);
        if (!ok)
            return false;
    }
    return true;
}

// --- the square -------------------------------------------------------------------

CDlgGannSquareParam::CDlgGannSquareParam(CWnd* parent, GannSquareParams* params)
    : CPymBaseDialog(IDD, parent), m_params(params)
{
}

BOOL CDlgGannSquareParam::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (!m_params)
        return TRUE;
    SetDlgItemText(kStep, Formatted("%.3f", m_params->step));
    CString cells;
    // The combo entries for 7 and 25 carry a mark, so the search text needs it as well: 25 is
    // looked up as "25 *", 9 as "9".
    cells.Format(m_params->cells == 7 || m_params->cells == 25 ? "%d *" : "%d", m_params->cells);
    SendDlgItemMessage(kCells, CB_SETCURSEL,
                       static_cast<WPARAM>(SendDlgItemMessage(kCells, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                              reinterpret_cast<LPARAM>(cells.GetString()))));
    // The stored value doubles as the combo index; anything other than 0 selects the second entry.
    SendDlgItemMessage(kAlgorithm, CB_SETCURSEL, m_params->algorithm != 0 ? 1 : 0);
    SetDlgItemText(kStartPrice, Formatted("%.3f", m_params->startPrice));
    SendDlgItemMessage(kArrangement, CB_SETCURSEL, m_params->arrangement != 0 ? 1 : 0);
    CheckDlgButton(kShowNumbers, m_params->showNumbers ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgGannSquareParam::OnOK()
{
    if (!m_params) {
        CPymBaseDialog::OnOK();
        return;
    }
    // Only shows the message. The return after each call is what skips the base OnOK and keeps the
    // dialog open.
    auto refuse = [this](const char* text) { MessageBox(text, "提示", MB_OK | MB_ICONWARNING); };
    CString step;
    GetDlgItemText(kStep, step);
    if (!IsNumberText(step, false)) {
        refuse("步长输入不合法!");
        return;
    }
    m_params->step = std::atof(step.GetString());
    CString cells;
    GetDlgItemText(kCells, cells);
    // Undoes the mark in three steps: "25 *" loses trailing blanks, then the star, then the blank
    // before it, leaving "25" for the integer check.
    cells.TrimRight();
    cells.TrimRight('*');
    cells.TrimRight();
    if (!IsNumberText(cells, true)) {
        refuse("格数输入不合法!");
        return;
    }
    m_params->cells = std::atoi(cells.GetString());
    m_params->algorithm = static_cast<int32_t>(SendDlgItemMessage(kAlgorithm, CB_GETCURSEL));
    CString price;
    GetDlgItemText(kStartPrice, price);
    if (!IsNumberText(price, false)) {
        refuse("起始价格输入不合法!");
        return;
    }
    m_params->startPrice = std::atof(price.GetString());
    m_params->arrangement = static_cast<int32_t>(SendDlgItemMessage(kArrangement, CB_GETCURSEL));
    m_params->showNumbers = IsDlgButtonChecked(kShowNumbers) == BST_CHECKED ? 1 : 0;
    CPymBaseDialog::OnOK();
}

// --- the hexagon ------------------------------------------------------------------

CDlgGannHexagon::CDlgGannHexagon(CWnd* parent, GannHexagonParams* params) : CPymBaseDialog(IDD, parent), m_params(params)
{
}

BOOL CDlgGannHexagon::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (!m_params)
        return TRUE;
    // The date is one decimal number, year first: 20240315 splits into 2024, 3 and 15. With 0 or
    // less the picker keeps the date it already shows.
    const int date = m_params->startDate;
    if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kDate)); picker && date > 0) {
        SYSTEMTIME time{};
        time.wYear = static_cast<WORD>(date / 10000);
        time.wMonth = static_cast<WORD>(date / 100 % 100);
        time.wDay = static_cast<WORD>(date % 100);
        ::SendMessage(picker->m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
    SetDlgItemText(kStartPrice, Formatted("%.3f", m_params->startPrice));
    SetDlgItemText(kCoefficient, Formatted("%.3f", m_params->coefficient));
    return TRUE;
}

void CDlgGannHexagon::OnOK()
{
    if (!m_params) {
        CPymBaseDialog::OnOK();
        return;
    }
    auto refuse = [this](const char* text) { MessageBox(text, "提示", MB_OK | MB_ICONWARNING); };
    CString price;
    GetDlgItemText(kStartPrice, price);
    if (!IsNumberText(price, false)) {
        refuse("起始价格输入不合法!");
        return;
    }
    m_params->startPrice = std::atof(price.GetString());
    CString coefficient;
    GetDlgItemText(kCoefficient, coefficient);
    if (!IsNumberText(coefficient, false)) {
        refuse("变换系数输入不合法!");
        return;
    }
    m_params->coefficient = std::atof(coefficient.GetString());
    SYSTEMTIME time{};
    // Packs the date back as 2024 * 10000 + 3 * 100 + 15 = 20240315. If the control reports no
    // valid date, the stored one is kept.
    if (::SendDlgItemMessageA(m_hWnd, kDate, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) == GDT_VALID)
        m_params->startDate = time.wYear * 10000 + time.wMonth * 100 + time.wDay;
    CPymBaseDialog::OnOK();
}
