/*
 * Fills an About dialog when it opens: the texts come from string resources whose ids equal the
 * control ids, the module list from version texts collected for the executable and the shared
 * libraries. Controls that the template lacks are skipped, as the caller chooses the template. The
 * data exchange has to attach the list before columns are added, so OnInitDialog runs the base
 * class first.
 */
#include "controls/VerInfoDlg.h"

#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/StringTable.h"
#include "controls/ModuleInfo.h"

namespace {

constexpr int kModuleList = 26107;
constexpr int kProductName = 26108;
constexpr int kLegalNotice = 26109;
constexpr int kSupportMail = 26110;
constexpr int kWebAddress = 26111;
constexpr int kVersionLabel = 26112;

// Pieces between tabs; runs of tabs are one separator, leading tabs are skipped.
std::vector<std::string> SplitAtTabs(const std::string& text)
{
    std::vector<std::string> parts;
    size_t at = 0;
    // A tab, a, two tabs and b give the two pieces a and b. After a last piece without a tab
    // behind it, at is npos, which ends the loop.
    while ((at = text.find_first_not_of('\t', at)) != std::string::npos) {
        const size_t end = text.find('\t', at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return parts;
}

}  // namespace

BEGIN_MESSAGE_MAP(CVerInfoDlg, CPymBaseDialog)
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CVerInfoDlg::CVerInfoDlg(UINT templateId, CWnd* parent) : CPymBaseDialog(templateId, parent) {}
CVerInfoDlg::~CVerInfoDlg() = default;

void CVerInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    if (GetDlgItem(kModuleList))
        DDX_Control(pDX, kModuleList, m_modules);
}

BOOL CVerInfoDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    for (int id : {kProductName, kVersionLabel, kLegalNotice}) {
        CString text;
        if (GetDlgItem(id) && text.LoadString(static_cast<UINT>(id)))
            SetDlgItemText(id, text);
    }
    if (m_modules.m_hWnd) {
        m_modules.SetExtendedStyle(m_modules.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        m_modules.InsertColumn(0, "程序名称", LVCFMT_LEFT, 200);
        m_modules.InsertColumn(1, "版本号", LVCFMT_LEFT, 80);
        // The real files: the program's own first, then the shared libraries
        // beside it (the formula library among them) and in the lib folder
        // next to it (the module file name of the platform is the data root's).
        const std::string folder = ExecutableFolder();
        CStringArray texts;
        CollectModuleInfos(ExecutablePath().c_str(), &texts, 1);
        for (const char* pattern : {"*.so", "../lib/*.so"})
            CollectModuleInfos((folder + pattern).c_str(), &texts, 1);
        FillModuleList(texts);
    }
    // The font is a member because the controls go on using it after this method returns; SetFont
    // does not copy it.
    m_linkFont.CreateFont(-9, 0, 0, 0, FW_BOLD, FALSE, TRUE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
    for (int id : {kSupportMail, kWebAddress}) {
        CWnd* control = GetDlgItem(id);
        if (!control)
            continue;
        control->SetFont(&m_linkFont);
        CString text;
        if (text.LoadString(static_cast<UINT>(id)))
            control->SetWindowText(text);
    }
    CenterWindow();
    return TRUE;
}

void CVerInfoDlg::FillModuleList(const CStringArray& texts)
{
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        const auto parts = SplitAtTabs(texts[i].GetString());
        if (parts.empty())
            continue;  // its number is not reused
        CString label;
        label.Format("%i、%s", static_cast<int>(i + 1), parts[0].c_str());
        // After a skipped text i can exceed the number of rows; the row then goes to the end, and
        // the returned index is the one to use.
        const int item = m_modules.InsertItem(static_cast<int>(i), label);
        // The first three characters of the version piece are cut off: abc1.2 shows as 1.2, and a
        // piece of three or fewer shows as empty.
        if (parts.size() > 1)
            m_modules.SetItemText(item, 1, parts[1].size() > 3 ? parts[1].substr(3).c_str() : "");
    }
}

HBRUSH CVerInfoDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CPymBaseDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // A COLORREF holds blue in its high byte, so static texts become pure blue.
    if (nCtlColor == CTLCOLOR_STATIC)
        pDC->SetTextColor(0xFF0000);
    return brush;
}
