/*
 * Holds two folder strings shared by the whole process and lets the user edit them in a dialog
 * together with a caller's option struct. Opening the dialog copies the current folders and
 * options into its controls, and a folder choice changes nothing but the edit text. OnOK is the
 * one place where the dialog writes the values back, so leaving it another way keeps the old ones.
 */
#include "comm/tools/DataDownPath.h"

#include <mutex>

#include "comm/tools/ToolDialogTemplate.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/ShellFolder.h"

namespace {

// Guards both folder strings. The getters return a copy made under the lock, so a caller holds no
// reference that another thread could change.
std::mutex g_folderLock;
CString g_downloadFolder;
CString g_historyRoot;

constexpr const char* kPathTemplate = R"dlg(
DIALOG 10207 0 0 240 130
CAPTION "数据路径"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static IDC_STATIC "当日数据：" 7 10 40 10 SS_LEFT
CONTROL Edit 10036 "" 50 8 140 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 10070 "选择" 194 7 38 14 WS_TABSTOP
CONTROL Static IDC_STATIC "盘后数据：" 7 28 40 10 SS_LEFT
CONTROL Edit 10037 "" 50 26 140 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 10071 "选择" 194 25 38 14 WS_TABSTOP
CONTROL Button 10177 "同时将数据转发到另一台服务器" 7 46 200 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 10178 "不补充当日数据" 7 59 200 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 10181 "自动下载分笔数据" 7 72 200 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 10179 "转换到 SUN-Linux 数据结构" 7 85 200 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 10180 "历史分时数据使用大结构" 7 98 200 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 1 "确定" 124 111 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 2 "取消" 182 111 50 14 WS_TABSTOP
)dlg";

// Lets callers append a file name directly: "D:\data" becomes "D:\data/", while "D:\data\" stays
// as it is. An empty folder stays empty, since a lone "/" would mean the root and not "no folder
// set".
CString WithSeparator(CString folder)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/')
        folder += '/';
    return folder;
}

}  // namespace

CString GetServerDownloadFolder()
{
    std::lock_guard guard(g_folderLock);
    return g_downloadFolder;
}

void SetServerDownloadFolder(const CString& folder)
{
    std::lock_guard guard(g_folderLock);
    g_downloadFolder = WithSeparator(folder);
}

CString GetServerHistoryRoot()
{
    std::lock_guard guard(g_folderLock);
    return g_historyRoot;
}

void SetServerHistoryRoot(const CString& folder)
{
    std::lock_guard guard(g_folderLock);
    g_historyRoot = WithSeparator(folder);
}

BEGIN_MESSAGE_MAP(CDataDownPath, CPymBaseDialog)
    ON_BN_CLICKED(IDC_PATH_TODAY_CHOOSE, OnChooseToday)
    ON_BN_CLICKED(IDC_PATH_HISTORY_CHOOSE, OnChooseHistory)
END_MESSAGE_MAP()

CDataDownPath::CDataDownPath(CWnd* parent, ServerModeOptions& options)
    : CPymBaseDialog(IDD_DATA_DOWN_PATH, parent), m_options(options)
{
    // The template must be registered before the window is created from its id. call_once keeps
    // later dialogs, on whatever thread, from registering it again.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_DATA_DOWN_PATH, kPathTemplate);
    });
}

BOOL CDataDownPath::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetDlgItemText(IDC_PATH_TODAY, GetServerDownloadFolder());
    SetDlgItemText(IDC_PATH_HISTORY, GetServerHistoryRoot());
    CheckDlgButton(IDC_PATH_FORWARD, m_options.forward ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PATH_COMPLETE, m_options.completeData ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PATH_TICKS, m_options.tickFiles ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PATH_WORD_ORDER, m_options.wordOrder ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PATH_CONVERT, m_options.recordConversion ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// edit is the id of the edit control that receives the chosen path.
void CDataDownPath::Choose(int edit)
{
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = m_hWnd;
    info.pszDisplayName = name;
    info.lpszTitle = "请选择目录。";
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    // Null means the user cancelled; the edit keeps its text.
    if (!chosen)
        return;
    char path[MAX_PATH] = {};
    // A shell item that is not a file-system folder has no path, and then the edit also keeps its
    // text.
    if (SHGetPathFromIDListA(chosen, path))
        SetDlgItemText(edit, path);
    // The item list belongs to the caller, so it is freed whether or not a path was found.
    ILFree(chosen);
}

void CDataDownPath::OnChooseToday() { Choose(IDC_PATH_TODAY); }
void CDataDownPath::OnChooseHistory() { Choose(IDC_PATH_HISTORY); }

void CDataDownPath::OnOK()
{
    CString folder;
    GetDlgItemText(IDC_PATH_TODAY, folder);
    SetServerDownloadFolder(folder);
    GetDlgItemText(IDC_PATH_HISTORY, folder);
    SetServerHistoryRoot(folder);
    // m_options refers to the caller's struct, which must therefore outlive the dialog.
    m_options.forward = IsDlgButtonChecked(IDC_PATH_FORWARD) != 0;
    m_options.completeData = IsDlgButtonChecked(IDC_PATH_COMPLETE) ? 1 : 0;
    m_options.tickFiles = IsDlgButtonChecked(IDC_PATH_TICKS) ? 1 : 0;
    m_options.wordOrder = IsDlgButtonChecked(IDC_PATH_WORD_ORDER) ? 1 : 0;
    m_options.recordConversion = IsDlgButtonChecked(IDC_PATH_CONVERT) ? 1 : 0;
    EndDialog(IDOK);
}
