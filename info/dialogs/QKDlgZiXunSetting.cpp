/*
 * Fills a tick list and a drop-down from the same keys of one ini section and writes the answers
 * back when the user presses OK. The ticks go to the application profile, one integer per provider
 * under its own name, while the drop-down's choice goes through SetCurrentInfoProvider.
 * OnInitDialog stores nothing, so a cancelled dialog leaves both settings as they were.
 */
#include "info/dialogs/QKDlgZiXunSetting.h"

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "info/InfoPaths.h"
#include "platform/window/WinApp.h"

namespace {

constexpr int IDC_PROVIDER_LIST = 10281;
constexpr int IDC_PROVIDER_SHOWN = 10282;
constexpr const char* kProviderSection = "资讯商配置";

}  // namespace

CQKDlgZiXunSetting::CQKDlgZiXunSetting(CWnd* parent) : CPymBaseDialog(IDD_INFO_PROVIDER_SETTINGS, parent) {}

CQKDlgZiXunSetting::~CQKDlgZiXunSetting() = default;

void CQKDlgZiXunSetting::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_PymControl(pDX, IDC_PROVIDER_LIST, m_providers);
    DDX_PymControl(pDX, IDC_PROVIDER_SHOWN, m_shown);
}

BOOL CQKDlgZiXunSetting::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CStringArray providers;
    ReadIniSectionKeys(nullptr, providers, GetFolderPath(FOLDER_SETTING) + kInfoPathFile);
    CWinApp* app = AfxGetApp();
    // Both lists sort; a provider never ticked or unticked reads as ticked.
    for (INT_PTR i = providers.GetSize() - 1; i >= 0; --i) {
        // The returned line has to take the tick, not i: in a sorting list the name lands at its
        // sorted place.
        const int line = m_providers.AddString(providers[i]);
        const UINT ticked = app ? app->GetProfileInt(kProviderSection, providers[i], 1) : 1;
        m_providers.SetCheck(line, ticked != 0 ? BST_CHECKED : BST_UNCHECKED);
        m_shown.AddString(providers[i]);
    }
    const CString& current = GetCurrentInfoProvider();
    if (!current.IsEmpty())
        m_shown.SetCurSel(m_shown.FindStringExact(-1, current));
    return TRUE;
}

void CQKDlgZiXunSetting::OnOK()
{
    if (CWinApp* app = AfxGetApp()) {
        for (int line = 0; line < m_providers.GetCount(); ++line) {
            CString provider;
            m_providers.GetText(line, provider);
            app->WriteProfileInt(kProviderSection, provider, m_providers.GetCheck(line));
        }
    }
    // Without a selection GetCurSel gives -1 and the current provider stays as it is.
    if (const int chosen = m_shown.GetCurSel(); chosen >= 0) {
        CString provider;
        m_shown.GetLBText(chosen, provider);
        SetCurrentInfoProvider(provider, true);
    }
    CPymBaseDialog::OnOK();
}

bool ShowInfoProviderSettings(CWnd* parent)
{
    CQKDlgZiXunSetting dialog(parent);
    return dialog.DoModal() == IDOK;
}
