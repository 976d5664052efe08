/*
 * Puts a chosen icon into a copy of the running program, never into the running file itself, and
 * can export the current main icon as a starting point. The path edit is the link between the
 * steps: browsing fills it, and OnOK reads it back before copying the program and calling
 * ReplaceMainIcon on the copy.
 */
#include "settings/DlgChangeIcon.h"
#include "platform/base/ShownPath.h"

#include "core/FolderTable.h"
#include "core/ProgramIcon.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/CommonDialogs.h"

namespace {

constexpr UINT kPathEdit = 10036;
constexpr UINT kBrowseButton = 10064;
constexpr UINT kExportButton = 10070;
// Fixed target of the export; no file dialog asks for another place.
constexpr const char* kExportFile = "C:\\hqicon.ico";
constexpr const char* kNewProgramName = "NewLumo.exe";

// The running program's file as the system names it (in the data root).
CString ProgramFile()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgChangeIcon, CPymBaseDialog)
    ON_BN_CLICKED(kBrowseButton, OnBrowse)
    ON_BN_CLICKED(kExportButton, OnExport)
END_MESSAGE_MAP()

CDlgChangeIcon::CDlgChangeIcon(CWnd* parent) : CPymBaseDialog(kTemplateId, parent) {}

// Messages about the program name the new copy, since that is the file being changed; messages
// about the icon source name iconFile. Unknown codes get a general text.
CString CDlgChangeIcon::ResultText(int result, const CString& newFile, const CString& iconFile)
{
    CString text;
    switch (result) {
    case REPLACE_ICON_OK: text.Format("更改成功，更改后的文件是：%s!", newFile.GetString()); break;
    case REPLACE_ICON_NO_NAME: text = "更改失败：参数不合法！"; break;
    case REPLACE_ICON_NO_PROGRAM: text.Format("更改失败：%s文件不存在或不能打开!", newFile.GetString()); break;
    case REPLACE_ICON_NO_ICON_FILE: text.Format("更改失败：%s文件不存在或不能打开!", iconFile.GetString()); break;
    case REPLACE_ICON_NO_RESOURCES: text.Format("更改失败：%s文件不合法(无资源段)!", newFile.GetString()); break;
    case REPLACE_ICON_NO_GROUP_ICONS: text.Format("更改失败：%s文件不合法(无组图标)!", newFile.GetString()); break;
    case REPLACE_ICON_NO_MEMORY: text = "更改失败：内存不足!"; break;
    case REPLACE_ICON_NO_ICON_IMAGES: text.Format("更改失败：%s文件不合法(无图标)!", newFile.GetString()); break;
    case REPLACE_ICON_NO_MAIN_ICON: text.Format("更改失败：%s文件不合法(无主图标)!", newFile.GetString()); break;
    case REPLACE_ICON_SHAPE_DIFFERS:
        text.Format("更改失败：%s文件不合法(与要求的组图标分类数不一对)!", iconFile.GetString());
        break;
    case REPLACE_ICON_IMAGE_TOO_LARGE:
        text.Format("更改失败：%s文件不合法(图标数据长度不一至)!", iconFile.GetString());
        break;
    default: text = "未知的返回"; break;
    }
    return text;
}

void CDlgChangeIcon::OnBrowse()
{
    CFileDialog dialog(TRUE, "*.ico", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "图标文件(*.ico)|*.ico|全部文件|*.*||", this);
    // Cancelling keeps the path chosen or typed before.
    if (dialog.DoModal() != IDOK)
        return;
    m_iconFile = dialog.GetPathName();
    SetDlgItemText(kPathEdit, m_iconFile.GetString());
}

void CDlgChangeIcon::OnExport()
{
    if (ExportMainIcon(kExportFile)) {
        CString text;
        text.Format("成功导出图标到文件：%s!", ShownPath(kExportFile).GetString());
        MessageBox(text.GetString(), "导出成功", MB_ICONWARNING);
    } else {
        MessageBox("导出失败", "失败", MB_ICONERROR);
    }
}

// Does not call the base OnOK, which is what keeps the dialog open after success and failure
// alike.
void CDlgChangeIcon::OnOK()
{
    // The edit may have been typed into rather than filled by "...".
    GetDlgItemText(kPathEdit, m_iconFile);
    const CString program = ProgramFile();
    const CString newFile = GetProgramFolder() + kNewProgramName;
    // TRUE makes CopyFile fail if the target already exists, so an earlier result is not
    // overwritten; the user gets the message and no icon is replaced.
    if (!::CopyFileA(program.GetString(), newFile.GetString(), TRUE)) {
        CString text;
        text.Format("不能将文件%s复制到%s", ShownPath(program).GetString(), ShownPath(newFile).GetString());
        MessageBox(text.GetString(), "失败", MB_ICONERROR);
        return;
    }
    const int result = ReplaceMainIcon(newFile.GetString(), m_iconFile.GetString());
    // ShownPath is applied for the message only; the file operations above use the real paths.
    MessageBox(ResultText(result, ShownPath(newFile), ShownPath(m_iconFile)).GetString(), "更改提示", MB_ICONWARNING);
}
