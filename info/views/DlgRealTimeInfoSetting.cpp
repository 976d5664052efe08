/*
 * Shows the commentary providers as rows with an on or off image and saves the user's choice in
 * the profile. OnInitDialog sets up the list, has FillProviders read the rows from the settings
 * file, and then applies the stored master switch. A row's item data holds the provider's id and
 * its image holds the choice, so OnOK can work out the result from the list alone. Nothing is
 * written before OnOK.
 */
#include "info/views/DlgRealTimeInfoSetting.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "frames/ServerConnection.h"
#include "info/views/QKFloatWnd.h"
#include "platform/controls/Button.h"
#include "platform/window/WinApp.h"

namespace {

constexpr const char* kSection = "UserData";
constexpr const char* kOpenKey = "RealtimeInfoOpen";
// The value under this key is the list of hidden providers, so a provider that is not named there
// is not recorded as hidden.
constexpr const char* kOffKey = "实时解盘";
// The connection kinds in the order the page reads their sections.
constexpr int kKinds[] = {266, 263, 264, 265, 258, 267};

}  // namespace

CDlgRealTimeInfoSetting::CDlgRealTimeInfoSetting(CWnd* parentSheet)
    : CQKPropertyPageBase(IDD_REALTIME_INFO_SETTING, parentSheet)
{
}

void CDlgRealTimeInfoSetting::DoDataExchange(CDataExchange* pDX)
{
    CQKPropertyPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REALTIME_INFO_LIST, m_list);
}

BOOL CDlgRealTimeInfoSetting::OnInitDialog()
{
    CQKPropertyPageBase::OnInitDialog();
    m_list.SetStyleKind(18);
    m_list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SINGLESEL);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, "分类名称", LVCFMT_LEFT, static_cast<int>(client.Width() * 0.4));
    m_list.InsertColumn(1, "服务器", LVCFMT_LEFT, static_cast<int>(client.Width() * 0.49));
    FillProviders();
    CWinApp* app = AfxGetApp();
    // A missing value reads as 1, so commentary is on by default. The box means the opposite of
    // the stored value: it is checked when the value is 0.
    const bool open = !app || app->GetProfileInt(kSection, kOpenKey, 1) != 0;
    CheckDlgButton(IDC_REALTIME_INFO_OFF, open ? BST_UNCHECKED : BST_CHECKED);
    m_list.EnableWindow(open);
    return TRUE;
}

void CDlgRealTimeInfoSetting::FillProviders()
{
    const CString file = GetFolderPath(FOLDER_SETTING) + "serversetting.ini";
    for (int position = 0; position < static_cast<int>(std::size(kKinds)); ++position) {
        CString section;
        section.Format("实时解盘-%d", kKinds[position]);
        for (const auto& [key, value] : ReadIniSectionPairs(section, file)) {
            CStringArray parts;
            // The first part between semicolons is the name shown; an entry without a value is
            // skipped.
            if (SplitString(value, ";", parts) < 1 || value.IsEmpty())
                continue;
            const int id = std::atoi(key);
            // Inserted at the kind's position: a later row of the same kind
            // goes above the earlier one, a position past the end appends.
            const int row = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, position, parts[0], 0, 0,
                                              CQKFloatWnd::IsProviderShown(id) ? 1 : 0, id);
            // Uses the returned row, which can differ from the position asked for: position 5 in
            // an empty list gives row 0.
            if (row >= 0)
                m_list.SetItemText(row, 1, GetChannelServerName(kKinds[position]));
        }
    }
}

BOOL CDlgRealTimeInfoSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_REALTIME_INFO_OFF && HIWORD(wParam) == BN_CLICKED) {
        // Only greys the list. The rows keep their images, so OnOK still saves the single choices
        // while everything is switched off.
        m_list.EnableWindow(IsDlgButtonChecked(IDC_REALTIME_INFO_OFF) != BST_CHECKED);
        return TRUE;
    }
    return CQKPropertyPageBase::OnCommand(wParam, lParam);
}

void CDlgRealTimeInfoSetting::OnOK()
{
    CString off;
    int shown = 0;
    const int rows = m_list.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        m_list.GetItem(&item);
        if (item.iImage != 0) {
            ++shown;
            continue;
        }
        CString id;
        id.Format("%d", static_cast<int>(m_list.GetItemData(row)));
        // The separator goes in front of every id but the first, so hidden ids 7 and 12 give
        // "7;12".
        off += (off.IsEmpty() ? "" : ";") + id;
    }
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileString(kSection, kOffKey, off);
        // Hiding every provider counts as switching commentary off. An empty list does not, or a
        // settings file without providers would turn it off.
        const bool allOff = rows > 0 && shown == 0;
        const bool boxSet = IsDlgButtonChecked(IDC_REALTIME_INFO_OFF) == BST_CHECKED;
        app->WriteProfileInt(kSection, kOpenKey, allOff || boxSet ? 0 : 1);
    }
    CQKPropertyPageBase::OnOK();
}
