// Registers the window classes of the controls, dialogs and popup menus.

#include "platform/controls/detail/ControlClasses.h"

#include <mutex>

#include "platform/controls/AnimateCtrl.h"
#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ComboBoxEx.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/Edit.h"
#include "platform/controls/HeaderCtrl.h"
#include "platform/controls/HotKeyCtrl.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/ProgressCtrl.h"
#include "platform/controls/RichEditCtrl.h"
#include "platform/controls/ScrollBar.h"
#include "platform/controls/SliderCtrl.h"
#include "platform/controls/SpinButtonCtrl.h"
#include "platform/controls/Static.h"
#include "platform/controls/TabCtrl.h"
#include "platform/controls/ToolTipCtrl.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/controls/WinDialogs.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/TemporaryWndClass.h"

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

// A control got without an object of its own (GetDlgItem, a control's part
// such as the list view's header) is handed out as an object of its wrapper
// class, which its callers cast it to.
void RegisterControlWrappers()
{
    using tidemark::window::RegisterTemporaryWndClass;
    RegisterTemporaryWndClass<CButton>(WC_BUTTON);
    RegisterTemporaryWndClass<CStatic>(WC_STATIC);
    RegisterTemporaryWndClass<CEdit>(WC_EDIT);
    RegisterTemporaryWndClass<CListBox>(WC_LISTBOX);
    RegisterTemporaryWndClass<CComboBox>(WC_COMBOBOX);
    RegisterTemporaryWndClass<CScrollBar>(WC_SCROLLBAR);
    RegisterTemporaryWndClass<CHeaderCtrl>(WC_HEADER);
    RegisterTemporaryWndClass<CListCtrl>(WC_LISTVIEW);
    RegisterTemporaryWndClass<CTreeCtrl>(WC_TREEVIEW);
    RegisterTemporaryWndClass<CTabCtrl>(WC_TABCONTROL);
    for (const char* name : {RICHEDIT_CLASSA, "RichEdit20W", RICHEDIT_CLASS10A, MSFTEDIT_CLASS})
        RegisterTemporaryWndClass<CRichEditCtrl>(name);
    RegisterTemporaryWndClass<CSpinButtonCtrl>(UPDOWN_CLASSA);
    RegisterTemporaryWndClass<CSliderCtrl>(TRACKBAR_CLASSA);
    RegisterTemporaryWndClass<CProgressCtrl>(PROGRESS_CLASSA);
    RegisterTemporaryWndClass<CDateTimeCtrl>(DATETIMEPICK_CLASSA);
    RegisterTemporaryWndClass<CToolTipCtrl>(TOOLTIPS_CLASSA);
    RegisterTemporaryWndClass<CAnimateCtrl>(ANIMATE_CLASSA);
    RegisterTemporaryWndClass<CComboBoxEx>(WC_COMBOBOXEXA);
    RegisterTemporaryWndClass<CHotKeyCtrl>(HOTKEY_CLASSA);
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
        RegisterControlWrappers();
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
