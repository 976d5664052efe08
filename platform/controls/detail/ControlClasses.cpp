// Registers the window classes of the controls, dialogs and popup menus.

#include "platform/controls/detail/ControlClasses.h"

#include <mutex>

#include "platform/controls/WinDialogs.h"
#include "platform/gdi/WinUserDraw.h"

namespace tidemark::controls {

namespace detail {

void RegisterDialogClass()
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA + 10;  // DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER, 8 bytes each
    wc.lpszClassName = WC_DIALOG;
    ::RegisterClassA(&wc);
}

}  // namespace detail

void RegisterControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace detail;
        RegisterDialogClass();
        RegisterButtonClass();
        RegisterStaticClass();
        RegisterEditClass();
        RegisterListBoxClass();
        RegisterComboBoxClass();
        RegisterScrollBarClass();
        RegisterHeaderClass();
        RegisterListViewClass();
        RegisterTreeViewClass();
        RegisterTabClass();
        RegisterRichEditClass();
        RegisterUpDownClass();
        RegisterTrackBarClass();
        RegisterProgressClass();
        RegisterDateTimeClass();
        RegisterToolTipClass();
        RegisterAnimateClass();
        RegisterComboBoxExClass();
        RegisterHotKeyClass();
        RegisterPopupMenuClass();
    });
}

namespace {
// Code that makes controls with CreateWindowEx by class name needs no call first.
const bool kRegistered = [] {
    RegisterControlClasses();
    return true;
}();
}  // namespace

}  // namespace tidemark::controls
