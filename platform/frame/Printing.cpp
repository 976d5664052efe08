// Printing: printer device contexts on Qt's print support, and the view's
// print loop.
//
// A printer DC draws on a QPrinter: the device "PDF" (and any device when
// the job names an output file) writes a PDF file, other names go to the
// system printer of that name. Until StartDoc the DC only measures (a job
// starts with the first page); EndDoc finishes the file.

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/PreviewView.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/frame/detail/Printer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/detail/Surface.h"
#include "platform/window/WinApp.h"

using tidemark::gdi::detail::DeviceInfo;
using tidemark::gdi::detail::Surface;

namespace tidemark::frame::detail {
namespace {

constexpr int kPrinterDpi = 300;

class PrinterSurface : public Surface {
public:
    PrinterSurface(std::string device, bool pdf) : m_device(std::move(device)), m_pdf(pdf)
    {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setResolution(kPrinterDpi);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setFullPage(false);
        if (m_pdf)
            m_printer->setOutputFormat(QPrinter::PdfFormat);
        else
            m_printer->setPrinterName(QString::fromStdString(m_device));
        m_measure = QImage(1, 1, QImage::Format_RGB32);
        m_measure.setDotsPerMeterX(static_cast<int>(kPrinterDpi / 0.0254));
        m_measure.setDotsPerMeterY(static_cast<int>(kPrinterDpi / 0.0254));
    }
    ~PrinterSurface() override
    {
        EndPainting();
        if (m_inDoc)
            m_printer->abort();
    }

    QPaintDevice* Device() override { return m_inDoc ? static_cast<QPaintDevice*>(m_printer.get()) : &m_measure; }
    QImage* Image() override { return nullptr; }

    DeviceInfo Info() const override
    {
        DeviceInfo info;
        info.technology = DT_RASPRINTER;
        info.dpiX = info.dpiY = kPrinterDpi;
        const QRect page = m_printer->pageLayout().paintRectPixels(kPrinterDpi);
        const QRect paper = m_printer->pageLayout().fullRectPixels(kPrinterDpi);
        info.resolution = SIZE{page.width(), page.height()};
        info.physical = SIZE{paper.width(), paper.height()};
        info.physicalOffset = POINT{page.left(), page.top()};
        return info;
    }

    int StartDoc(const DOCINFOA* info) override
    {
        if (m_inDoc)
            return SP_ERROR;
        std::string output = info && info->lpszOutput ? info->lpszOutput : "";
        if (m_pdf && output.empty()) {
            // A PDF without a named file goes to the print folder of the data root.
            std::string name = info && info->lpszDocName && *info->lpszDocName ? info->lpszDocName : "document";
            for (char& c : name)
                if (c == '/' || c == '\\' || c == ':')
                    c = '_';
            const std::filesystem::path folder = std::filesystem::path(DataRoot()) / "print";
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            output = (folder / (name + ".pdf")).string();
        } else if (!output.empty()) {
            output = ToNativePath(output);
        }
        if (!output.empty()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(QString::fromStdString(output));
        }
        if (info && info->lpszDocName)
            m_printer->setDocName(QString::fromUtf8(info->lpszDocName));
        EndPainting();
        m_inDoc = true;
        m_pages = 0;
        if (!Painter()) {
            m_inDoc = false;
            return SP_ERROR;
        }
        return 1;
    }
    int StartPage() override
    {
        if (!m_inDoc)
            return SP_ERROR;
        // The painter's first page is open already; later ones need a new page.
        if (m_pages > 0 && !m_printer->newPage())
            return SP_ERROR;
        ++m_pages;
        return 1;
    }
    int EndPage() override { return m_inDoc ? 1 : SP_ERROR; }
    int EndDoc() override
    {
        if (!m_inDoc)
            return SP_ERROR;
        EndPainting();
        m_inDoc = false;
        return 1;
    }
    int AbortDoc() override
    {
        if (!m_inDoc)
            return SP_ERROR;
        m_printer->abort();
        EndPainting();
        m_inDoc = false;
        return 1;
    }

private:
    std::string m_device;
    bool m_pdf;
    std::unique_ptr<QPrinter> m_printer;
    QImage m_measure;
    bool m_inDoc = false;
    int m_pages = 0;
};

HDC MakePrinterDC(LPCSTR, LPCSTR device, const void*, bool informationOnly)
{
    std::string name = device && *device ? device : DefaultPrinterName();
    const bool pdf = name == kPdfPrinter;
    if (!pdf) {
        // A printer the system does not know cannot print.
        bool known = false;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            if (info.printerName() == QString::fromStdString(name))
                known = true;
        if (!known)
            return nullptr;
    }
    tidemark::gdi::detail::SurfaceDcOptions options;
    options.printer = true;
    options.informationOnly = informationOnly;
    return tidemark::gdi::detail::CreateSurfaceDC(std::make_shared<PrinterSurface>(name, pdf), options);
}

}  // namespace

std::string DefaultPrinterName()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? std::string(kPdfPrinter) : info.printerName().toStdString();
}

void EnsurePrinterDCs()
{
    static const bool installed = [] {
        tidemark::gdi::detail::SetPrinterDcFactory(&MakePrinterDC);
        return true;
    }();
    (void)installed;
}

}  // namespace tidemark::frame::detail

// The printer DCs are there for any code that asks CreateDC for a printer.
static const bool tm_printerDCs = (tidemark::frame::detail::EnsurePrinterDCs(), true);

// ---------------------------------------------------------------------------
// CPrintInfo

CPrintInfo::CPrintInfo() = default;

CPrintInfo::~CPrintInfo()
{
    if (m_hDC)
        ::DeleteDC(m_hDC);
}

// ---------------------------------------------------------------------------
// The view's print loop

namespace {

// The printer dialog for the job: printer, copies and pages into the record.
bool AskForPrinter(CPrintInfo* pInfo)
{
    CPrintDialog local(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE | PD_NOSELECTION);
    CPrintDialog* dialog = pInfo->m_pPD ? pInfo->m_pPD : &local;
    dialog->m_pd.nMinPage = static_cast<WORD>(std::min<UINT>(pInfo->GetMinPage(), 0xFFFF));
    dialog->m_pd.nMaxPage = static_cast<WORD>(std::min<UINT>(pInfo->GetMaxPage(), 0xFFFF));
    CWinApp* app = AfxGetApp();
    const INT_PTR result = app ? app->DoPrintDialog(dialog) : dialog->DoModal();
    // The dialog's own DC is not used: the print loop makes its DC below.
    if (HDC dc = std::exchange(dialog->m_pd.hDC, nullptr))
        ::DeleteDC(dc);
    if (result != IDOK)
        return false;
    pInfo->m_strDevice = dialog->GetDeviceName();
    if (dialog->PrintRange()) {
        pInfo->SetFromPage(dialog->GetFromPage());
        pInfo->SetToPage(dialog->GetToPage());
    }
    return true;
}

}  // namespace

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    if (!pInfo)
        return FALSE;
    tidemark::frame::detail::EnsurePrinterDCs();
    // A caller that named the device has chosen. Otherwise printing asks
    // with the printer dialog; direct printing and preview take the
    // application's printer (set-up dialog), else the system's default.
    if (pInfo->m_strDevice.IsEmpty() && !pInfo->m_bDirect && !pInfo->m_bPreview) {
        if (!AskForPrinter(pInfo))
            return FALSE;
    }
    if (pInfo->m_strDevice.IsEmpty()) {
        const CWinApp* app = AfxGetApp();
        pInfo->m_strDevice = app && !app->GetPrinterDeviceName().empty()
                                 ? app->GetPrinterDeviceName().c_str()
                                 : tidemark::frame::detail::DefaultPrinterName().c_str();
    }
    if (pInfo->m_hDC)
        ::DeleteDC(pInfo->m_hDC);
    pInfo->m_hDC = ::CreateDCA("WINSPOOL", pInfo->m_strDevice.GetString(), nullptr, nullptr);
    if (!pInfo->m_hDC) {
        tidemark::frame::detail::ShowFrameworkMessage(AFX_IDP_PRINTER_UNAVAILABLE);
        return FALSE;
    }
    // The range asked for stays within the pages the document has.
    if (pInfo->GetFromPage() < pInfo->GetMinPage())
        pInfo->SetFromPage(pInfo->GetMinPage());
    if (pInfo->GetToPage() > pInfo->GetMaxPage())
        pInfo->SetToPage(pInfo->GetMaxPage());
    return TRUE;
}

void CView::OnFilePrint()
{
    CPrintInfo printInfo;
    if (const MSG* msg = GetCurrentMessage(); msg && msg->message == WM_COMMAND &&
                                              LOWORD(msg->wParam) == ID_FILE_PRINT_DIRECT)
        printInfo.m_bDirect = TRUE;
    PrintDocument(printInfo);
}

BOOL CView::PrintDocument(CPrintInfo& printInfo)
{
    if (!OnPreparePrinting(&printInfo) || !printInfo.m_hDC)
        return FALSE;
    CDC dcPrint;
    dcPrint.Attach(std::exchange(printInfo.m_hDC, nullptr));
    dcPrint.m_bPrinting = TRUE;

    CString title;
    if (CDocument* doc = GetDocument())
        title = doc->GetTitle();
    if (title.IsEmpty())
        if (CWnd* top = GetTopLevelParent())
            top->GetWindowText(title);
    DOCINFOA docInfo{};
    docInfo.cbSize = sizeof docInfo;
    docInfo.lpszDocName = title.GetString();
    docInfo.lpszOutput = printInfo.m_strOutput.IsEmpty() ? nullptr : printInfo.m_strOutput.GetString();

    OnBeginPrinting(&dcPrint, &printInfo);
    if (dcPrint.StartDoc(&docInfo) <= 0) {
        OnEndPrinting(&dcPrint, &printInfo);
        tidemark::frame::detail::ShowFrameworkMessage(AFX_IDP_FAILED_TO_START_PRINT);
        return FALSE;
    }
    const UINT first = std::max(printInfo.GetFromPage(), printInfo.GetMinPage());
    const UINT last = std::min(printInfo.GetToPage(), printInfo.GetMaxPage());
    bool failed = false;
    for (printInfo.m_nCurPage = first; printInfo.m_nCurPage <= last && printInfo.m_bContinuePrinting;
         ++printInfo.m_nCurPage) {
        OnPrepareDC(&dcPrint, &printInfo);
        if (!printInfo.m_bContinuePrinting)
            break;
        if (dcPrint.StartPage() < 0) {
            failed = true;
            break;
        }
        // A page starts with a fresh device state: prepare it again.
        OnPrepareDC(&dcPrint, &printInfo);
        printInfo.m_rectDraw.SetRect(0, 0, dcPrint.GetDeviceCaps(HORZRES), dcPrint.GetDeviceCaps(VERTRES));
        dcPrint.DPtoLP(&printInfo.m_rectDraw);
        OnPrint(&dcPrint, &printInfo);
        if (dcPrint.EndPage() < 0) {
            failed = true;
            break;
        }
    }
    if (failed)
        dcPrint.AbortDoc();
    else
        dcPrint.EndDoc();
    OnEndPrinting(&dcPrint, &printInfo);
    dcPrint.DeleteDC();
    return !failed;
}

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo)
{
    // Without a known page count one page is printed.
    if (pInfo)
        pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
}

void CView::OnFilePrintPreview()
{
    auto state = std::make_unique<CPrintPreviewState>();
    if (DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, this, RUNTIME_CLASS(CPreviewView), state.get()))
        state.release();  // the preview owns it until it closes
    else
        tidemark::frame::detail::ShowFrameworkMessage(AFX_IDP_COMMAND_FAILURE);
}
