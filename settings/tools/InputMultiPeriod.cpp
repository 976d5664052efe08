/*
 * Asks for a bar length in days or minutes and keeps it in the program profile. The check box
 * chooses between two stored counts: opening the dialog and clicking the box both go through
 * LoadCount. OK writes the unit and the count of that unit alone, so the other count stays as it
 * was.
 */
#include "settings/tools/InputMultiPeriod.h"

#include "platform/controls/DataExchange.h"
#include "platform/window/WinApp.h"

namespace {

constexpr const char* kSection = "多日线天数";
constexpr const char* kKindKey = "多周期类型";
constexpr const char* kDaysKey = "多日线天数";
constexpr const char* kMinutesKey = "多分钟";

}  // namespace

BEGIN_MESSAGE_MAP(CInputMultiPeriod, CPymBaseDialog)
    ON_BN_CLICKED(kMinutes, OnMinutes)
END_MESSAGE_MAP()

CInputMultiPeriod::CInputMultiPeriod(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CInputMultiPeriod::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kCount, m_nCount);
    DDX_Check(pDX, kMinutes, m_bMinutes);
}

BOOL CInputMultiPeriod::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CWinApp* app = AfxGetApp();
    m_bMinutes = app && app->GetProfileInt(kSection, kKindKey, 0) == 1 ? 1 : 0;
    LoadCount();
    UpdateData(FALSE);
    return TRUE;
}

void CInputMultiPeriod::LoadCount()
{
    CWinApp* app = AfxGetApp();
    // The caller sets m_bMinutes first, as it picks the stored count, and calls UpdateData(FALSE)
    // afterwards to show the number.
    m_nCount = m_bMinutes ? (app ? static_cast<int>(app->GetProfileInt(kSection, kMinutesKey, 3)) : 3)
                          : (app ? static_cast<int>(app->GetProfileInt(kSection, kDaysKey, 10)) : 10);
    SetDlgItemText(kUnit, m_bMinutes ? "分" : "日");
}

void CInputMultiPeriod::OnMinutes()
{
    if (!UpdateData(TRUE))
        return;
    // A number typed but not yet confirmed gives way here to the stored count of the unit just
    // chosen.
    LoadCount();
    UpdateData(FALSE);
}

void CInputMultiPeriod::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // A period of no bars cannot be drawn.
    if (m_nCount < 1) {
        if (CWnd* edit = GetDlgItem(kCount))
            edit->SetFocus();
        return;
    }
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileInt(kSection, kKindKey, m_bMinutes ? 1 : 0);
        app->WriteProfileInt(kSection, m_bMinutes ? kMinutesKey : kDaysKey, m_nCount);
    }
    EndDialog(IDOK);
}
