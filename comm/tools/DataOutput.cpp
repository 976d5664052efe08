/*
 * Lets the user choose an export format and turns the choice into a file name and tab number for
 * the caller. The constructor registers the template, OnInitDialog adds a tab and an m_extensions
 * entry for each offered format, and the tab, browse and OK handlers then update m_fileName and
 * m_tab. m_extensions runs parallel to the tabs, so a tab index goes through TabInRange before it
 * is used there.
 */
#include "comm/tools/DataOutput.h"

#include <mutex>

#include "comm/tools/ToolDialogTemplate.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/DialogTemplate.h"

namespace {

struct OutputFormat {
    int bit;
    const char* tab;
    const char* extension;
    const char* filter;
};
// OnBrowse takes its filters from here by position, so the order must stay text, Excel, picture.
constexpr OutputFormat kFormats[] = {
    {OUTPUT_FORMAT_TEXT, "文本文件", ".txt", "Text Files(*.txt)|*.txt|All Files(*.*)|*.*||"},
    {OUTPUT_FORMAT_EXCEL, "Excel文件", ".xls", "Excel Files(*.xls)|*.xls|All Files(*.*)|*.*||"},
    {OUTPUT_FORMAT_PICTURE, "图形文件", ".bmp", "Bitmap Files(*.bmp)|*.bmp|All Files(*.*)|*.*||"},
};

constexpr const char* kOutputTemplate = R"dlg(
DIALOG 464 0 0 230 110
CAPTION "导出文件"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL SysTabControl32 1100 "" 7 7 216 60 WS_TABSTOP
CONTROL Static 1034 "将当前屏幕数据导出到一个格式化文本文件中，可以在其它排版软件或统计软件(如Excel)中进行处理。" 14 25 202 36 SS_LEFT
CONTROL Edit 1379 "" 7 73 170 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 1603 "浏览..." 181 72 42 15 WS_TABSTOP
CONTROL Button 1 "确定" 115 91 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 2 "取消" 173 91 50 14 WS_TABSTOP
)dlg";

}  // namespace

void RegisterOutputTemplates()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_DATA_OUTPUT, kOutputTemplate);
    });
}

BEGIN_MESSAGE_MAP(CDataOutput, CPymBaseDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_OUTPUT_TABS, OnTabChange)
    ON_BN_CLICKED(IDC_OUTPUT_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CDataOutput::CDataOutput(CWnd* parent, int formats) : CPymBaseDialog(IDD_DATA_OUTPUT, parent), m_formats(formats)
{
    RegisterOutputTemplates();
}

void CDataOutput::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OUTPUT_TABS, m_tabs);
    DDX_Text(pDX, IDC_OUTPUT_FILE, m_fileName);
}

// line is the caller's __LINE__, so the log entry shows which method met the bad index, for
// example -1 when no tab is selected.
bool CDataOutput::TabInRange(int tab, int line)
{
    if (tab >= 0 && tab < m_extensions.GetSize())
        return true;
    WriteErrorLog(MODULE_PROGRAM, "DataOutput", line, "文件输出TAB选择出错");
    return false;
}

CString CDataOutput::DefaultFileName(int tab)
{
    if (!TabInRange(tab, __LINE__))
        return CString();
    return GetProgramFolder() + "QK" + m_extensions[tab];
}

BOOL CDataOutput::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    for (const OutputFormat& format : kFormats) {
        if (!(m_formats & format.bit))
            continue;
        // The list size before Add is the new tab's index. With formats 5 (1 + 4) tab 0 is .txt
        // and tab 1 is .bmp, so a tab number is not a position in kFormats.
        m_tabs.InsertItem(static_cast<int>(m_extensions.GetSize()), format.tab);
        m_extensions.Add(format.extension);
    }
    m_tab = 0;
    if (!m_extensions.IsEmpty())
        SetDlgItemText(IDC_OUTPUT_FILE, DefaultFileName(0));
    return TRUE;
}

void CDataOutput::OnTabChange(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    const int tab = m_tabs.GetCurSel();
    if (!TabInRange(tab, __LINE__))
        return;
    m_tab = tab;
    m_fileName = DefaultFileName(tab);
    SetDlgItemText(IDC_OUTPUT_FILE, m_fileName);
}

void CDataOutput::OnBrowse()
{
    if (!TabInRange(m_tab, __LINE__))
        return;
    const CString extension = m_extensions[m_tab];
    // The filter is matched by extension because tab numbers shift when a format is not offered;
    // the picture filter is what remains.
    const char* filter = kFormats[2].filter;
    if (extension == ".txt")
        filter = kFormats[0].filter;
    else if (extension == ".xls")
        filter = kFormats[1].filter;
    CFileDialog dialog(FALSE, extension, "QK", OFN_HIDEREADONLY, filter, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_fileName = dialog.GetPathName();
    SetDlgItemText(IDC_OUTPUT_FILE, m_fileName);
}

void CDataOutput::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_fileName.IsEmpty()) {
        MessageBox("请输入文件名", "提示");
        return;
    }
    const int dot = m_fileName.ReverseFind('.');
    if (dot >= 0) {
        const CString extension = m_fileName.Mid(dot + 1);
        if (extension.CompareNoCase("txt") != 0 && extension.CompareNoCase("xls") != 0 &&
            extension.CompareNoCase("bmp") != 0) {
            MessageBox("请输入合法文件名", "提示");
            return;
        }
    } else {
        // A name without an extension gives way to the tab's default name.
        const CString name = DefaultFileName(m_tab);
        if (name.IsEmpty())
            return;
        m_fileName = name;
    }
    // A name with no drive colon and no leading slash is taken relative to the program folder:
    // "a.txt" gets the folder in front, "C:\a.txt" stays. Indexing [0] is valid because an empty
    // name has already returned.
    if (m_fileName.Find(':') < 0 && m_fileName[0] != '/' && m_fileName[0] != '\\')
        m_fileName = GetProgramFolder() + m_fileName;
    // The completed name is only in m_fileName, not in the edit box. Another UpdateData(TRUE),
    // which MFC's own OnOK performs, would overwrite it with the typed text.
    EndDialog(IDOK);
}
