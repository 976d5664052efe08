#pragma once
// The printer side of the frame layer (printer DCs on Qt's print support).

#include <string>

namespace tidemark::frame::detail {

// The device that writes PDF files.
inline constexpr const char* kPdfPrinter = "PDF";
// The system's default printer, or the PDF device when there is none.
std::string DefaultPrinterName();
// Installs the printer DC factory of the drawing layer (done once).
void EnsurePrinterDCs();

}  // namespace tidemark::frame::detail
