// The print library: printer DCs' surfaces on Qt's print support, the
// system's printers and the print dialog. Opened by the platform layer the
// first time a printer DC or the print dialog is needed (detail/PrintSupport.h).
//
// A printer surface draws on a QPrinter: the device "PDF" (and any device
// when the job names an output file) writes a PDF file, other names go to
// the system printer of that name. Until StartDoc the DC only measures (a
// job starts with the first page); EndDoc finishes the file.

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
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
#include "platform/frame/detail/PrintSupport.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/detail/Surface.h"

using tidemark::gdi::detail::DeviceInfo;
using tidemark::gdi::detail::Surface;

namespace tidemark::frame::detail {
namespace {

constexpr int kPrinterDpi = 300;

// Switches between two paint devices: a 1 x 1 image with the printer's resolution while no job
// runs, and the QPrinter during one. m_inDoc makes the choice in Device(), so StartDoc, EndDoc and
// AbortDoc each call EndPainting before they change it; a painter left open would still draw on
// the old device.
class PrinterSurface : public Surface {
public:
    PrinterSurface(std::string device, bool pdf) : m_device(std::move(device)), m_pdf(pdf)
    {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setResolution(kPrinterDpi);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        // Puts the drawing origin at the corner of the printable area, which fits the offset
        // Info() reports.
        m_printer->setFullPage(false);
        if (m_pdf)
            m_printer->setOutputFormat(QPrinter::PdfFormat);
        else
            m_printer->setPrinterName(QString::fromStdString(m_device));
        m_measure = QImage(1, 1, QImage::Format_RGB32);
        // QImage takes dots per metre: 300 / 0.0254 is 11811 after truncation. Text measured on
        // this image thus comes out in printer pixels.
        m_measure.setDotsPerMeterX(static_cast<int>(kPrinterDpi / 0.0254));
        m_measure.setDotsPerMeterY(static_cast<int>(kPrinterDpi / 0.0254));
    }
    ~PrinterSurface() override
    {
        // The painter has to close before the members it may be drawing on are destroyed. A job
        // still open is aborted, not finished.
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
        // The printable area gives the resolution and the whole sheet the physical size. A4 at 300
        // dpi is about 2480 by 3508 pixels, and the printable area is smaller by the margins.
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
            // The document name becomes a file name, so path separators and colons are replaced:
            // "a/b:c" is written to a_b_c.pdf.
            for (char& c : name)
                if (c == '/' || c == '\\' || c == ':')
                    c = '_';
            const std::filesystem::path folder = std::filesystem::path(DataRoot()) / "print";
            // The error code form keeps a failure from throwing; its value is not looked at and
            // StartDoc goes on.
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            output = (folder / (name + ".pdf")).string();
        } else if (!output.empty()) {
            output = ToNativePath(output);
        }
        if (!output.empty()) {
            // A named output file forces PDF even on a surface made for a system printer.
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(QString::fromStdString(output));
        }
        if (info && info->lpszDocName)
            m_printer->setDocName(QString::fromUtf8(info->lpszDocName));
        // Closes the painter on the measuring image before Device() starts to answer with the
        // printer.
        EndPainting();
        m_inDoc = true;
        m_pages = 0;
        // Opens the painter on the printer now, so that a failure is reported by StartDoc and the
        // surface falls back to measuring.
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
        // Counts the pages started, so that newPage is skipped for the first one; a job of three
        // pages calls it twice. Without that the job would begin with a blank sheet.
        ++m_pages;
        return 1;
    }
    // Nothing to do here: the page is closed by the next StartPage's newPage or by EndDoc.
    int EndPage() override { return m_inDoc ? 1 : SP_ERROR; }
    int EndDoc() override
    {
        if (!m_inDoc)
            return SP_ERROR;
        // Ending the painter is what completes a QPrinter job, so it must happen while the printer
        // is still the device.
        EndPainting();
        m_inDoc = false;
        return 1;
    }
    int AbortDoc() override
    {
        if (!m_inDoc)
            return SP_ERROR;
        // Abort comes before EndPainting, since ending the painter first would complete the job.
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

class QtPrintSupport final : public PrintSupport {
public:
    std::string DefaultPrinter() override { return QPrinterInfo::defaultPrinterName().toUtf8().toStdString(); }

    bool HasPrinter(const std::string& name) override
    {
        const QString wanted = QString::fromStdString(name);
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        return std::any_of(printers.begin(), printers.end(),
                           [&](const QPrinterInfo& info) { return info.printerName() == wanted; });
    }

    std::shared_ptr<Surface> MakePrinterSurface(const std::string& device, bool pdf) override
    {
        return std::make_shared<PrinterSurface>(device, pdf);
    }

    bool AskForPrinter(const PRINTDLGA& pd, tidemark::testing::PrintAnswer& answer) override
    {
        QPrinter printer;
        // A count of zero in the record is raised to one copy.
        printer.setCopyCount(std::max<int>(1, pd.nCopies));
        QPrintDialog dialog(&printer);
        // The page limits are passed on only when they form a range and the caller has not ruled
        // page numbers out.
        if (pd.nMaxPage >= pd.nMinPage && !(pd.Flags & PD_NOPAGENUMS))
            dialog.setMinMax(pd.nMinPage, pd.nMaxPage);
        if (pd.Flags & PD_PRINTSETUP)
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // PDF output is reported under the device name "PDF", not under a printer's name, so that
        // the name selects the PDF writer again.
        answer.printerName = printer.outputFormat() == QPrinter::PdfFormat
                                 ? std::string("PDF")
                                 : printer.printerName().toUtf8().toStdString();
        answer.copies = printer.copyCount();
        // The page fields are filled only when the user chose a range; otherwise the answer keeps
        // what the caller put there.
        if (printer.printRange() == QPrinter::PageRange) {
            answer.fromPage = printer.fromPage();
            answer.toPage = printer.toPage();
        }
        return true;
    }
};

}  // namespace
}  // namespace tidemark::frame::detail

extern "C" [[gnu::visibility("default")]] tidemark::frame::detail::PrintSupport* TidemarkPrintSupport()
{
    // Built on the first call and kept by the library; callers get a plain pointer and must not
    // delete it.
    static tidemark::frame::detail::QtPrintSupport support;
    return &support;
}
