#pragma once
// The program's own message box: the system box's types, buttons and icons
// in the program's Chinese font, built in memory, with an optional
// "do not ask again" / "do not show again" check box whose answer is kept
// per notice in again.ini.

#include <string>

#include "platform/base/CString.h"
#include "platform/controls/WinDialogs.h"

// Type bits of the program's own.
constexpr UINT MB_PYM_ASK_AGAIN = 0x1000000;   // "下次不再询问!"
constexpr UINT MB_PYM_SHOW_AGAIN = 0x2000000;  // "下次不再提示!"

// The pressed button's id, plus the check box's bit when it was ticked; 2
// when again.ini suppresses the notice; with `modeless` the box's window
// handle (the box is not waited for).
int PymMessageBox(HWND owner, const CString& text, const char* caption, UINT type, UINT helpContext = 0,
                  BOOL modeless = FALSE, const char* section = nullptr);

namespace tidemark::ui {

// The template of a box, as PymMessageBox lays it out (for tests and for
// code that wants the layout without the run): the binary template bytes.
struct MessageBoxLayout {
    std::string caption;
    int buttonCount = 0;
    bool hasCancel = false;
    bool hasIcon = false;
    UINT checkMode = 0;  // MB_PYM_ASK_AGAIN, MB_PYM_SHOW_AGAIN or 0
    int defaultButton = 0;
    RECT textRect{};  // pixels
    SIZE boxSize{};   // pixels
};
MessageBoxLayout LayoutPymMessageBox(const CString& text, const char* caption, UINT type);

}  // namespace tidemark::ui
