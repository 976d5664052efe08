/*
 * Lets the user pick a day and passes it as a yyyymmdd number. PickDay presets m_time, the dialog
 * exchanges it with the picker, and PickDay packs the result.
 */
#include "settings/DlgHisBuySellSetDate.h"

#include "platform/controls/DataExchange.h"
#include "platform/controls/DateTimeCtrl.h"

CDlgHisBuySellSetDate::CDlgHisBuySellSetDate(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

BOOL CDlgHisBuySellSetDate::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (auto* picker = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(::GetDlgItem(m_hWnd, kPicker)))) {
        const CTime first(1978, 1, 1, 0, 0, 0);
        const CTime last(2038, 1, 1, 0, 0, 0);
        picker->SetRange(&first, &last);
        picker->SetFormat("yyyy-MM-dd dddd");
    }
    // The range is set first so the preset date is not clipped by the default one.
    UpdateData(FALSE);
    return TRUE;
}

void CDlgHisBuySellSetDate::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_DateTimeCtrl(pDX, kPicker, m_time);
}

bool CDlgHisBuySellSetDate::PickDay(CWnd* parent, int32_t& date)
{
    CDlgHisBuySellSetDate dialog(parent);
    // Splits 20240315 into 2024, 3 and 15; zero or a negative number presets nothing.
    if (date > 0)
        dialog.m_time = CTime(date / 10000, date / 100 % 100, date % 100, 0, 0, 0);
    // On cancel or an empty time the caller's date stays unchanged.
    if (dialog.DoModal() != IDOK || dialog.m_time.GetTime() == 0)
        return false;
    date = dialog.m_time.GetYear() * 10000 + dialog.m_time.GetMonth() * 100 + dialog.m_time.GetDay();
    return true;
}
