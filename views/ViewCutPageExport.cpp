// Export of a page to a file: a page that hosts a report window lets its
// grid write the file; otherwise text and Excel through the root pane, a
// picture of the whole view as a bitmap file.

#include <vector>

#include "comm/tools/DataOutput.h"
#include "platform/base/ShownPath.h"
#include "draw/base/QKBase.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "pages/PageFrameBase.h"
#include "pages/TableBaseWnd.h"
#include "views/ViewCutPage.h"

namespace {

constexpr int kPictureFormat = 2;
constexpr UINT kExportCommand = 30250;

// The frame's 导出文件 command exports its active page.
const bool g_exportCommand = [] {
    RegisterFunctionCommand(kExportCommand, [](CQKChildFrame& frame, UINT) {
        if (auto* page = dynamic_cast<CViewCutPage*>(frame.GetActiveBaseView()))
            page->ExportToFile();
    });
    return true;
}();

}  // namespace

void CViewCutPage::ExportToFile()
{
    CDataOutput dialog(this, OUTPUT_FORMAT_TEXT | OUTPUT_FORMAT_EXCEL | OUTPUT_FORMAT_PICTURE);
    if (dialog.DoModal() != IDOK || dialog.m_fileName.IsEmpty())
        return;
    const CString path = dialog.m_fileName;
    CString question;
    question.Format(_access(path, 0) == 0 ? "文件：%s已存在，确定要覆盖吗？" : "确定输出文件到：%s吗？",
                    ShownPath(path).GetString());
    CWnd* owner = GetParent();
    if (::MessageBoxA(owner ? owner->m_hWnd : m_hWnd, question, "确认提示", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    ExportTo(path, dialog.m_tab, owner);
}

int CViewCutPage::ExportTo(const CString& path, int format, CWnd* owner)
{
    if (HostsReportWindow())
        return ExportHostedReport(path, format);
    CQKDrawObj* root = GetRootPane();
    if (!root)
        return 0;
    if (format == kPictureFormat)
        return SaveImageAs(path, 0, 0) ? 1 : 0;
    return root->SaveAs(path, format, owner);
}

BOOL CViewCutPage::HostsReportWindow()
{
    return !CPageFrameBase::IsProgramClosing() && GetHostedReportWindow() != nullptr;
}

int CViewCutPage::ExportHostedReport(const CString& path, int format)
{
    auto* host = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow());
    if (!host)
        return 0;
    // The grid's list is tab-separated text, which both the text and the
    // Excel choice take; the picture is the grid as the user sees it.
    return host->SaveGridToFile(path, format, 0) == 1 ? 1 : 0;
}

CTableBaseWnd* CViewCutPage::HostedReportForPrinting()
{
    return HostsReportWindow() ? dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow()) : nullptr;
}

void CViewCutPage::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    if (CTableBaseWnd* host = HostedReportForPrinting(); host && host->BeginPrinting(pDC, pInfo))
        return;
    CQKBaseView::OnBeginPrinting(pDC, pInfo);
}

void CViewCutPage::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    if (CTableBaseWnd* host = HostedReportForPrinting(); host && host->PrintPage(pDC, pInfo))
        return;
    CQKBaseView::OnPrint(pDC, pInfo);
}

void CViewCutPage::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    if (CTableBaseWnd* host = HostedReportForPrinting(); host && host->EndPrinting(pDC, pInfo))
        return;
    CQKBaseView::OnEndPrinting(pDC, pInfo);
}
