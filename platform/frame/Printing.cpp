// Printing: printer device contexts and the view's print loop. The
// printers themselves (Qt's print support) are in the print library, opened
// the first time a printer DC is made (detail/PrintSupport.h).

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/CompanionLibrary.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/PreviewView.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/frame/detail/PrintSupport.h"
#include "platform/frame/detail/Printer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/detail/Surface.h"
#include "platform/window/WinApp.h"

namespace tidemark::frame::detail {
namespace {

HDC MakePrinterDC(LPCSTR, LPCSTR device, const void*, bool informationOnly)
{
    std::string name = device && *device ? device : DefaultPrinterName();
    const bool pdf = name == kPdfPrinter;
    PrintSupport* printing = Printing();
    // A printer the system does not know cannot print.
    if (!printing || (!pdf && !printing->HasPrinter(name)))
        return nullptr;
    tidemark::gdi::detail::SurfaceDcOptions options;
    options.printer = true;
    options.informationOnly = informationOnly;
    return tidemark::gdi::detail::CreateSurfaceDC(printing->MakePrinterSurface(name, pdf), options);
}

}  // namespace

PrintSupport* Printing()
{
    static PrintSupport* const support = [] {
        const auto entry =
            reinterpret_cast<PrintEntry>(tidemark::base::CompanionEntry(kPrintLibraryFile, kPrintLibraryEntry));
        return entry ? entry() : nullptr;
    }();
    return support;
}

std::string DefaultPrinterName()
{
    PrintSupport* printing = Printing();
    const std::string name = printing ? printing->DefaultPrinter() : std::string();
    return name.empty() ? std::string(kPdfPrinter) : name;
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
