#pragma once
// The printer side that needs Qt's print support: printer surfaces, the list
// of the system's printers and the print dialog. It is a library of its own
// (print/), opened the first time a printer DC or the print dialog is needed,
// so a program that never prints never loads Qt's print support (and the
// printing system's libraries behind it).

#include <memory>
#include <string>

#include "platform/testing/Dialogs.h"

struct PRINTDLGA;

namespace tidemark::gdi::detail {
class Surface;
}

namespace tidemark::frame::detail {

class PrintSupport {
public:
    // The system's default printer; empty when there is none.
    virtual std::string DefaultPrinter() = 0;
    // Whether the system has a printer of that name.
    virtual bool HasPrinter(const std::string& name) = 0;
    // The surface of a printer DC: the PDF writer when `pdf`, else the system printer.
    virtual std::shared_ptr<tidemark::gdi::detail::Surface> MakePrinterSurface(const std::string& device, bool pdf) = 0;
    // The system's print dialog for the record's copies, page range and
    // set-up flag; true with the choice when the user accepted it.
    virtual bool AskForPrinter(const PRINTDLGA& pd, tidemark::testing::PrintAnswer& answer) = 0;

protected:
    ~PrintSupport() = default;  // the library's own object, never deleted
};

// The print support, the library opened on the first call; null (said once
// on the error stream) when it cannot be opened: there is then no printer,
// not even the PDF writer, and no print dialog.
PrintSupport* Printing();

// The print library's file, beside the platform layer's, and its one export.
inline constexpr char kPrintLibraryFile[] = "libtmplatformprint.so";
inline constexpr char kPrintLibraryEntry[] = "TidemarkPrintSupport";
using PrintEntry = PrintSupport* (*)();

}  // namespace tidemark::frame::detail
