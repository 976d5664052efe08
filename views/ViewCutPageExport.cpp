// Export of a page to a file: a page that hosts a report window lets its
// grid write the file; otherwise text and Excel through the root pane, a
// picture of the whole view as a bitmap file.

#include <vector>

#include "comm/tools/DataOutput.h"
#include "draw/base/QKBase.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "ui/pages/PageFrameBase.h"
#include "ui/pages/TableBaseWnd.h"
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

template <typename T>
void Put(std::vector<uint8_t>& out, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

}  // namespace

bool CViewCutPage::ExportPicture(const CString& path)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return false;
    UpdateWindow();
    CClientDC window(this);
    CDC memory;
    memory.CreateCompatibleDC(&window);
    CBitmap image;
    image.CreateCompatibleBitmap(&window, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&image);
    memory.BitBlt(0, 0, client.Width(), client.Height(), &window, 0, 0, SRCCOPY);
    memory.SelectObject(old);

    // Bottom-up rows of 24-bit pixels, each padded to four bytes.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = client.Width();
    info.bmiHeader.biHeight = client.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const uint32_t stride = (static_cast<uint32_t>(client.Width()) * 3 + 3) & ~3u;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(client.Height()));
    if (!::GetDIBits(window.GetSafeHdc(), static_cast<HBITMAP>(image.GetSafeHandle()), 0,
                     static_cast<UINT>(client.Height()), pixels.data(), &info, DIB_RGB_COLORS))
        return false;
    std::vector<uint8_t> file;
    Put<uint16_t>(file, 0x4D42);
    Put<uint32_t>(file, static_cast<uint32_t>(14 + 40 + pixels.size()));
    Put<uint32_t>(file, 0);
    Put<uint32_t>(file, 14 + 40);
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
    const auto* header = reinterpret_cast<const uint8_t*>(&info.bmiHeader);
    file.insert(file.end(), header, header + 40);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return ReplaceFileContent(path.GetString(), file.data(), file.size()) != FALSE;
}

void CViewCutPage::ExportToFile()
{
    CDataOutput dialog(this, OUTPUT_FORMAT_TEXT | OUTPUT_FORMAT_EXCEL | OUTPUT_FORMAT_PICTURE);
    if (dialog.DoModal() != IDOK || dialog.m_fileName.IsEmpty())
        return;
    const CString path = dialog.m_fileName;
    CString question;
    question.Format(_access(path, 0) == 0 ? "文件：%s已存在，确定要覆盖吗？" : "确定输出文件到：%s吗？", path.GetString());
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
        return ExportPicture(path) ? 1 : 0;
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
