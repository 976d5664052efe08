// CException::ReportError shows its text in the class library's message box.

#include "platform/base/Exception.h"
#include "platform/controls/MessageBox.h"

namespace {

const bool g_installed = [] {
    tidemark::SetExceptionReporter([](const char* text, UINT type) { return AfxMessageBox(text, type); });
    return true;
}();

}  // namespace
