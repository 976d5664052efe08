// The dialog manager: the class "#32770" and DefDlgProc, dialogs made from
// templates, the modal loop of DialogBox, the dialog keyboard and tab order,
// and dialog units.

#include "platform/controls/detail/DialogManager.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinMenu.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/ResourceText.h"
#include "platform/controls/detail/TestHooks.h"
#include "platform/gdi/WinGdi.h"
#include "platform/window/NestedLoops.h"
#include "platform/window/Wnd.h"

namespace tidemark::controls::detail {

namespace {

// Maps each dialog window to its state. DefDlgProcA adds the entry at WM_NCCREATE and
// DialogDefault takes it out at WM_NCDESTROY, so a window without an entry is not a live dialog.
// The mutex guards the map itself; the fields of a DialogState are read and written without it.
struct DialogRegistry {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<DialogState>> states;
};

DialogRegistry& Registry()
{
    // Allocated once and not deleted, so a dialog destroyed while the program's static objects are
    // being torn down still finds a live mutex and map.
    static auto* registry = new DialogRegistry;
    return *registry;
}

// Returns shared ownership, so a caller can go on using the state after a message it sends has
// destroyed the dialog and erased the entry. RunDialogBox depends on this to read the result.
// Gives null for a window that is not in the map.
std::shared_ptr<DialogState> SharedState(HWND dialog)
{
    DialogRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.states.find(dialog);
    return it == registry.states.end() ? nullptr : it->second;
}

// What the dialog being made takes at WM_NCCREATE.
thread_local DLGPROC t_pendingProc = nullptr;
// Set by MarkNextDialogAsMessageBox and consumed by the next WM_NCCREATE on the same thread. It
// ends up in DialogState::messageBox, which keeps dialog scripts away from that dialog.
thread_local bool t_pendingMessageBox = false;

DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hWnd) { return static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_EXSTYLE)); }

std::string ClassNameOf(HWND hWnd)
{
    char name[64] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    return name;
}

bool IsButtonClass(HWND hWnd) { return CompareNoCase(ClassNameOf(hWnd), "Button") == 0; }

std::string WindowText(HWND hWnd)
{
    const int length = ::GetWindowTextLengthA(hWnd);
    // One char more than the reported length, for the terminating null. The resize below then cuts
    // the string to what was really copied, since the reported length may be larger than the text.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(hWnd, text.data(), length + 1)));
    return text;
}

// Controls of the dialog in tab order: children in Z order, walking into
// child dialogs and control parents instead of taking them.
void CollectTabOrder(HWND parent, std::vector<HWND>& out, int depth = 0)
{
    // Bounds the recursion: containers nested more than 16 levels below the dialog add nothing to
    // the order.
    if (depth > 16)
        return;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (IsControlParent(child)) {
            // A hidden or disabled container drops out with its whole subtree, because its
            // children may still carry WS_VISIBLE themselves. Single controls are not filtered
            // here; callers test them with IsTabStop or IsUsable.
            if ((StyleOf(child) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE)
                CollectTabOrder(child, out, depth + 1);
            continue;
        }
        out.push_back(child);
    }
}

bool IsTabStop(HWND hWnd)
{
    const DWORD style = StyleOf(hWnd);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool IsUsable(HWND hWnd)
{
    const DWORD style = StyleOf(hWnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Moves the default button to id, on behalf of DM_SETDEFID. Both style changes are limited to push
// buttons, because BM_SETSTYLE would turn a check box or radio button with that id into a push
// button. The id is recorded even when the dialog has no such control.
void SetDefaultButton(HWND dialog, DialogState& state, UINT id)
{
    if (state.defId && state.defId != id)
        if (HWND old = ::GetDlgItem(dialog, static_cast<int>(state.defId));
            old && IsButtonClass(old) && (StyleOf(old) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            ::SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    state.defId = id;
    if (HWND button = ::GetDlgItem(dialog, static_cast<int>(id));
        button && IsButtonClass(button) && (StyleOf(button) & BS_TYPEMASK) == BS_PUSHBUTTON)
        ::SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The control that a mnemonic character names: a control whose text has
// '&' before the character; a static names the control after it.
HWND FindMnemonic(HWND dialog, unsigned ch)
{
    // Upper case on both sides makes the match ignore case. The caller passes characters below
    // 0x80, which keeps the argument in the range toupper accepts.
    ch = static_cast<unsigned>(std::toupper(static_cast<int>(ch)));
    std::vector<HWND> order;
    CollectTabOrder(dialog, order);
    for (size_t i = 0; i < order.size(); ++i) {
        HWND control = order[i];
        if (!IsUsable(control))
            continue;
        const std::string text = WindowText(control);
        for (size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != '&')
                continue;
            // A doubled ampersand is a literal one, so both characters are skipped. In "Save &&
            // &Exit" the pair at index 5 is passed over and the '&' at index 8 names 'E'.
            if (text[k + 1] == '&') {
                ++k;
                continue;
            }
            // Read as unsigned, because a negative char must not reach toupper. Bytes from 0x80
            // up, such as the lead bytes of double-byte text, do not match.
            const auto c = static_cast<unsigned char>(text[k + 1]);
            if (c < 0x80 && static_cast<unsigned>(std::toupper(c)) == ch) {
                if (CompareNoCase(ClassNameOf(control), "Static") == 0) {
                    // A label cannot take the focus, so its mnemonic goes to the next tab stop
                    // after it in the order. If none follows, the search ends without trying later
                    // controls that have the same character.
                    for (size_t j = i + 1; j < order.size(); ++j)
                        if (IsTabStop(order[j]))
                            return order[j];
                    return nullptr;
                }
                return control;
            }
            // The first single '&' decides for this control; later ones in the same text are not
            // looked at.
            break;
        }
    }
    return nullptr;
}

// Acts on the control the character names. False means nothing was done, and IsDialogMessageA then
// translates and dispatches the message as usual.
bool DoMnemonic(HWND dialog, unsigned ch)
{
    HWND target = FindMnemonic(dialog, ch);
    if (!target)
        return false;
    const UINT code = static_cast<UINT>(::SendMessageA(target, WM_GETDLGCODE, 0, 0));
    if (code & DLGC_BUTTON) {
        const DWORD type = StyleOf(target) & BS_TYPEMASK;
        if (type == BS_GROUPBOX)
            return false;
        // A push button is reported as clicked straight to its parent, without moving the focus.
        // The parent may be a child dialog inside this one, since the tab order walks into those.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            ::SendMessageA(::GetParent(target), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(target), BN_CLICKED),
                           reinterpret_cast<LPARAM>(target));
            return true;
        }
        // Other buttons, such as check boxes and radio buttons, take the focus first and are then
        // clicked, so their state changes as with the mouse.
        FocusDialogControl(dialog, target, false);
        ::SendMessageA(target, BM_CLICK, 0, 0);
        return true;
    }
    FocusDialogControl(dialog, target, true);
    return true;
}

void PaintBackground(HWND dialog, HDC hdc)
{
    RECT client{};
    ::GetClientRect(dialog, &client);
    // The brush is asked for by message instead of being chosen here, so the dialog procedure can
    // answer WM_CTLCOLORDLG with its own. The system face brush stands in when the answer is null.
    auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageA(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(dialog)));
    ::FillRect(hdc, &client, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
}

// Handles what the dialog procedure left unhandled, and WM_NCDESTROY whatever the procedure
// returned. The shared state is held for the whole call, so it stays valid if a message sent from
// here destroys the dialog.
LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<DialogState> state = SharedState(dialog);
    switch (message) {
    case WM_CLOSE: {
        // Closing is turned into a posted Cancel command, so the dialog procedure decides whether
        // the dialog ends. A disabled Cancel button refuses with a beep; a dialog without one
        // still gets IDCANCEL, with a null control handle.
        HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
        if (cancel && !::IsWindowEnabled(cancel)) {
            ::MessageBeep(0);
            return 0;
        }
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_COMMAND:
        return 0;
    case DM_GETDEFID:
        // The id goes in the low word and the DC_HASDEFID mark in the high word; zero means there
        // is no default. The Enter key handling in IsDialogMessageA takes the two apart again.
        return state && state->defId ? MAKELRESULT(state->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (state)
            SetDefaultButton(dialog, *state, static_cast<UINT>(wParam));
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target = nullptr;
        // A nonzero low word of lParam means wParam is the handle of the control to focus.
        // Otherwise wParam is a direction: zero for the next tab stop, nonzero for the previous
        // one.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = ::GetNextDlgTabItem(dialog, ::GetFocus(), wParam != 0);
        if (target && ::IsWindow(target))
            FocusDialogControl(dialog, target, true);
        return 0;
    }
    case WM_SETFOCUS: {
        // The dialog window passes the focus on to the control that had it last, if that is still
        // inside the dialog, or else to the first tab stop. Text is not selected, so a user coming
        // back keeps the caret and selection.
        HWND target = state && state->savedFocus && ::IsChild(dialog, state->savedFocus) ? state->savedFocus
                                                                                          : ::GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (target)
            FocusDialogControl(dialog, target, false);
        return 0;
    }
    case WM_ACTIVATE:
        // A zero low word means the dialog is being deactivated. The focused control is remembered
        // now, and WM_SETFOCUS gives it the focus again later.
        if (LOWORD(wParam) == 0 && state) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(dialog, focus))
                state->savedFocus = focus;
        }
        return 0;
    case WM_SHOWWINDOW:
        // Hiding also takes the focus away, so the control is remembered here in the same way.
        if (!wParam && state) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(dialog, focus))
                state->savedFocus = focus;
        }
        return ::DefWindowProcA(dialog, message, wParam, lParam);
    case WM_GETFONT:
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_SETFONT:
        // The comparison protects the font in use: CreateDialogFromTemplate stores its font in the
        // state and then sends that same handle here, and without the test it would be deleted. A
        // different font replaces the owned one and stays the sender's to delete. The base units
        // follow the new font, so MapDialogRect changes with it.
        if (state && reinterpret_cast<HFONT>(wParam) != state->font) {
            if (state->ownsFont)
                ::DeleteObject(state->font);
            state->ownsFont = false;
            state->font = reinterpret_cast<HFONT>(wParam);
            state->baseUnits = FontBaseUnits(state->font);
        }
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // The brush fills the area around the text, while the background colour set in the DC
        // fills the cells behind the letters. Both must match or the text shows in boxes of
        // another colour.
        auto hdc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(hdc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(hdc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        auto hdc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(hdc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(hdc, ::GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CTLCOLORSCROLLBAR:
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_SCROLLBAR));
    case WM_ERASEBKGND:
        PaintBackground(dialog, reinterpret_cast<HDC>(wParam));
        // Nonzero tells the sender that the background is already erased.
        return 1;
    case WM_PAINT: {
        // BeginPaint erases the background (WM_ERASEBKGND) where it is due.
        PAINTSTRUCT ps{};
        ::BeginPaint(dialog, &ps);
        ::EndPaint(dialog, &ps);
        return 0;
    }
    // Draws the background into the caller's DC through WM_ERASEBKGND, so a dialog procedure that
    // paints its own background shows up here too.
    case WM_PRINTCLIENT:
        if (wParam)
            ::SendMessageA(dialog, WM_ERASEBKGND, wParam, 0);
        return 0;
    case WM_GETDLGCODE:
        return 0;
    case WM_NCDESTROY: {
        // The entry is taken out under the lock and the font deleted after the lock is released,
        // so no GDI call runs with the registry locked.
        std::shared_ptr<DialogState> gone;
        {
            DialogRegistry& registry = Registry();
            std::lock_guard lock(registry.mutex);
            auto it = registry.states.find(dialog);
            if (it != registry.states.end()) {
                gone = it->second;
                registry.states.erase(it);
            }
        }
        if (gone && gone->ownsFont && gone->font) {
            ::DeleteObject(gone->font);
            // Others may still hold this state, RunDialogBox for one, so the deleted handle is
            // cleared rather than left behind in it.
            gone->font = nullptr;
            gone->ownsFont = false;
        }
        return ::DefWindowProcA(dialog, message, wParam, lParam);
    }
    default:
        // CreateDialogFromTemplate posts this message after attaching a script, so the script runs
        // from the message loop, when the dialog is complete.
        if (message == DialogScriptMessage()) {
            RunAttachedDialogScript(dialog);
            return 0;
        }
        return ::DefWindowProcA(dialog, message, wParam, lParam);
    }
}

// For these messages the return value of the dialog procedure is itself the answer, for example
// the brush for WM_CTLCOLORDLG. For others a nonzero return just means "handled", and the answer
// is read from DWLP_MSGRESULT.
bool ResultGoesDirect(UINT message)
{
    switch (message) {
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The pointer does not keep the state alive. It is good until the dialog's WM_NCDESTROY; code that
// sends messages while using the state needs SharedState instead.
DialogState* DialogStateOf(HWND dialog) { return SharedState(dialog).get(); }

// True for a window with WS_EX_CONTROLPARENT and for a dialog that is itself a child window.
// CollectTabOrder walks into such windows, and IsDialogMessageA climbs out of them.
bool IsControlParent(HWND hWnd)
{
    return (ExStyleOf(hWnd) & WS_EX_CONTROLPARENT) || (DialogStateOf(hWnd) && (StyleOf(hWnd) & WS_CHILD));
}

// Climbs to the top-level window, because that is the one that can own a dialog and be disabled
// for a modal one. The WS_CHILD test stops the climb there, as GetParent on a popup would go on to
// its owner. Null gives null.
HWND DialogOwner(HWND parent)
{
    HWND top = parent;
    while (top && (StyleOf(top) & WS_CHILD)) {
        HWND up = ::GetParent(top);
        if (!up)
            break;
        top = up;
    }
    return top;
}

HFONT CreateDialogFont(int pointSize, const std::string& face, int weight, bool italic, BYTE charset)
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    LOGFONTA lf{};
    // A negative height asks for the character height without internal leading, which is how point
    // sizes are meant. At 96 dpi, 9 points give 9 * 96 / 72 = 12, so lfHeight is -12.
    lf.lfHeight = -::MulDiv(pointSize, dpi > 0 ? dpi : 96, 72);
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = charset;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face.c_str());
    return ::CreateFontIndirectA(&lf);
}

// Measures the average character width and the height that dialog units are based on. A null font
// is measured as DEFAULT_GUI_FONT.
SIZE FontBaseUnits(HFONT font)
{
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    ::GetTextExtentPoint32A(hdc, kAlphabet, 52, &extent);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
    // Dividing the width of 52 letters by 26 gives twice the average; adding 1 before halving
    // rounds it. An extent of 338 gives 13, then 14 / 2 = 7.
    SIZE units{(extent.cx / 26 + 1) / 2, tm.tmHeight};
    // When measuring yields nothing, 6 by 12 is used, since a zero unit would shrink every control
    // to nothing.
    if (units.cx <= 0)
        units.cx = 6;
    if (units.cy <= 0)
        units.cy = 12;
    return units;
}

// Moves the focus to a control and adjusts which push button looks like the default. It leaves
// state->defId as it is, so the button chosen by the template or DM_SETDEFID can get its look back
// when the focus leaves the push buttons.
void FocusDialogControl(HWND dialog, HWND control, bool selectText)
{
    if (!control)
        return;
    HWND oldFocus = ::GetFocus();
    const UINT code = static_cast<UINT>(::SendMessageA(control, WM_GETDLGCODE, 0, 0));
    std::shared_ptr<DialogState> state = SharedState(dialog);
    HWND defButton = state && state->defId ? ::GetDlgItem(dialog, static_cast<int>(state->defId)) : nullptr;
    // Changes the look of plain and default push buttons and nothing else, and sends no message
    // when the look is already right, which saves a redraw.
    auto setLook = [](HWND button, DWORD type) {
        if (button && IsButtonClass(button)) {
            const DWORD current = StyleOf(button) & BS_TYPEMASK;
            if ((current == BS_PUSHBUTTON || current == BS_DEFPUSHBUTTON) && current != type)
                ::SendMessageA(button, BM_SETSTYLE, type, TRUE);
        }
    };
    // The default push button follows the focus among push buttons.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        if (defButton != control)
            setLook(defButton, BS_PUSHBUTTON);
        setLook(control, BS_DEFPUSHBUTTON);
    } else {
        // The focus goes to something other than a push button, so a push button that borrowed the
        // default look gives it up and the dialog's own default takes it back. The IsChild test
        // leaves buttons of other windows alone.
        if (oldFocus && oldFocus != defButton && oldFocus != control && ::IsChild(dialog, oldFocus))
            setLook(oldFocus, BS_PUSHBUTTON);
        setLook(defButton, BS_DEFPUSHBUTTON);
    }
    ::SetFocus(control);
    // Selects the whole text, so typing replaces it. Controls that do not report DLGC_HASSETSEL
    // are not sent EM_SETSEL.
    if (selectText && (code & DLGC_HASSETSEL))
        ::SendMessageA(control, EM_SETSEL, 0, -1);
}

// Runs the modal loop until EndDialog marks the state or the window is gone, then gives the owner
// back its input and destroys the dialog. Returns the EndDialog result, or -1 if the loop stopped
// without one.
INT_PTR RunDialogBox(HWND dialog, HWND owner)
{
    std::shared_ptr<DialogState> state = SharedState(dialog);
    bool ownerDisabled = false;
    // An owner that was already disabled, perhaps by an outer modal dialog, is left out of this,
    // so it is not enabled too early when this dialog ends.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    if (::IsWindow(dialog) && !(StyleOf(dialog) & WS_VISIBLE))
        ::ShowWindow(dialog, SW_SHOWNORMAL);
    // Painted before the loop takes its first message: a paint waits for an
    // empty queue, and a busy program (pushes arriving, a page still
    // loading) would show the box blank for as long as its messages last.
    if (::IsWindow(dialog))
        ::UpdateWindow(dialog);
    // Hands over two ways to close the dialog while this loop runs. The first posts a Cancel
    // command, which the dialog procedure may refuse; the second ends the dialog outright with
    // IDCANCEL.
    const tidemark::window::NestedLoopScope nested(
        [dialog] {
            ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
        },
        [dialog] { ::EndDialog(dialog, IDCANCEL); });
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg{};
    // Both tests are needed, as the dialog may end through EndDialog or be destroyed directly. If
    // EndDialog was called during WM_INITDIALOG, the body does not run at all.
    while (::IsWindow(dialog) && !(state && state->ended)) {
        // With no message waiting, the owner is told the dialog is idle before the loop blocks in
        // GetMessageA.
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && owner)
            ::SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
        // The owner's WM_ENTERIDLE handler may have closed the dialog. Without this second test
        // GetMessageA could wait for a message on behalf of a window that no longer exists.
        if (!::IsWindow(dialog) || (state && state->ended))
            break;
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (!::IsDialogMessageA(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    const INT_PTR result = state && state->ended ? state->result : -1;
    // The owner is enabled before the dialog is destroyed. If it were still disabled at that
    // moment, the system would have to activate some other window.
    if (ownerDisabled)
        ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(owner) && ::GetActiveWindow() == dialog)
        ::SetActiveWindow(owner);
    if (::IsWindow(dialog))
        ::DestroyWindow(dialog);
    // GetMessageA has consumed the WM_QUIT, so it is posted again with its exit code; otherwise
    // the outer message loop would go on running.
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
    return result;
}

}  // namespace tidemark::controls::detail

using namespace tidemark::controls;
using namespace tidemark::controls::detail;

// ---------------------------------------------------------------------------
// The default dialog procedure

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first message that needs a state creates it. The pending values are exchanged for empty
    // ones, so a second dialog made while this one is being created does not inherit them.
    if (message == WM_NCCREATE) {
        auto state = std::make_shared<DialogState>();
        state->messageBox = std::exchange(t_pendingMessageBox, false);
        {
            DialogRegistry& registry = Registry();
            std::lock_guard lock(registry.mutex);
            registry.states[dialog] = state;
        }
        ::SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(std::exchange(t_pendingProc, nullptr)));
    }
    // Read from the window for each message, so a procedure replaced through DWLP_DLGPROC takes
    // effect with the next one.
    auto proc = reinterpret_cast<DLGPROC>(::GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    // WM_NCCREATE is kept from the dialog procedure. The result slot is cleared before each call,
    // so an answer left from an earlier message is not returned for this one.
    if (proc && message != WM_NCCREATE) {
        ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        // The default handling must run even if the procedure returned TRUE, because it removes
        // the registry entry and deletes the owned font.
        if (message == WM_NCDESTROY)
            return DialogDefault(dialog, message, wParam, lParam);
        if (handled) {
            if (ResultGoesDirect(message))
                return handled;
            // The procedure may have destroyed the dialog, and a destroyed window has no result
            // slot left to read.
            return ::IsWindow(dialog) ? ::GetWindowLongPtrA(dialog, DWLP_MSGRESULT) : 0;
        }
        if (!::IsWindow(dialog))
            return 0;
    }
    return DialogDefault(dialog, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Making dialogs

namespace tidemark::controls {

// Builds the dialog hidden: the font and units first, then the window, its controls, WM_INITDIALOG
// and the first focus, and shows it last. Handlers can destroy the dialog at several of these
// steps, so the window is tested after them and null is returned if it is gone. With an object,
// the window is created through that CWnd.
HWND CreateDialogFromTemplate(const DialogTemplate& t, HWND parent, DLGPROC dialogProc, LPARAM initParam,
                              CWnd* object)
{
    RegisterControlClasses();
    const bool child = (t.style & WS_CHILD) != 0;
    HFONT font = CreateDialogFont(t.pointSize, t.faceName, t.weight, t.italic, t.charset);
    const SIZE units = FontBaseUnits(font);
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. With units of 6 by 12, a 50 by 14 button becomes 75 by 21 pixels.
    auto px = [&](int v) { return ::MulDiv(v, units.cx, 4); };
    auto py = [&](int v) { return ::MulDiv(v, units.cy, 8); };
    const int width = px(t.cx);
    const int height = py(t.cy);
    int x = px(t.x);
    int y = py(t.y);
    HWND owner = child ? parent : DialogOwner(parent);
    if (!child) {
        if (t.style & (DS_CENTER | DS_CENTERMOUSE)) {
            // Centres on the owner's window if that is visible, otherwise on the screen. An owner
            // from 100 to 900 and a width of 300 give x = 100 + (800 - 300) / 2 = 350.
            RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
            if (owner && ::IsWindowVisible(owner))
                ::GetWindowRect(owner, &area);
            x = area.left + (area.right - area.left - width) / 2;
            y = area.top + (area.bottom - area.top - height) / 2;
        } else if (parent && !(t.style & DS_ABSALIGN)) {
            // Without DS_ABSALIGN the template position counts from the parent's client area, so
            // it is shifted to screen coordinates.
            POINT origin{0, 0};
            ::ClientToScreen(parent, &origin);
            x += origin.x;
            y += origin.y;
        }
    }
    DWORD exStyle = t.exStyle;
    if (t.style & DS_CONTROL)
        exStyle |= WS_EX_CONTROLPARENT;
    if (t.style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // WS_VISIBLE is held back until the end, so the dialog does not appear half built or before
    // WM_INITDIALOG has filled it.
    const DWORD style = t.style & ~WS_VISIBLE;
    const std::string className = t.className.empty() ? WC_DIALOG : t.className;
    HMENU menu = nullptr;
    // A child window gets no menu: for it, CreateWindowExA takes that argument as the control id.
    if (!t.menuName.empty() && !child)
        menu = ::LoadMenuA(nullptr, t.menuName.c_str());

    // Set just before creation, because WM_NCCREATE arrives inside the create call and picks it up
    // there.
    t_pendingProc = dialogProc;
    HWND dialog = nullptr;
    if (object) {
        // The qualified name calls CWnd's own CreateEx even if a derived class overrides it.
        if (object->CWnd::CreateEx(exStyle, className.c_str(), t.caption.c_str(), style, x, y, width, height,
                                   child ? parent : owner, menu, reinterpret_cast<LPVOID>(initParam)))
            dialog = object->m_hWnd;
    } else {
        dialog = ::CreateWindowExA(exStyle, className.c_str(), t.caption.c_str(), style, x, y, width, height,
                                   child ? parent : owner, menu, nullptr, reinterpret_cast<LPVOID>(initParam));
    }
    // Clears both pending values in case creation failed before WM_NCCREATE took them; the next
    // dialog on this thread would otherwise pick them up.
    t_pendingProc = nullptr;
    t_pendingMessageBox = false;
    // No state has taken over the font and no window has the menu yet, so both are released here.
    if (!dialog) {
        ::DeleteObject(font);
        if (menu)
            ::DestroyMenu(menu);
        return nullptr;
    }
    std::shared_ptr<DialogState> state = SharedState(dialog);
    if (state) {
        // From here on the state owns the font, and WM_NCDESTROY deletes it. It must be stored
        // before WM_SETFONT is sent below, which then sees the same handle and leaves it alone.
        state->font = font;
        state->ownsFont = true;
        state->baseUnits = units;
    }
    if (menu)
        ::SetMenu(dialog, menu);
    // The template gives the client size; a frame the display side draws comes on top.
    RECT client{};
    ::GetClientRect(dialog, &client);
    // Enlarges the window by what the client area lacks. If 300 is wanted and the client is 294
    // wide, the frame grows by 6. This comes after SetMenu because a menu bar also takes height
    // from the client area.
    if (client.right != width || client.bottom != height) {
        RECT frame{};
        ::GetWindowRect(dialog, &frame);
        ::SetWindowPos(dialog, nullptr, 0, 0, (frame.right - frame.left) + width - client.right,
                       (frame.bottom - frame.top) + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!::IsWindow(dialog))
        return nullptr;

    for (const DialogItemTemplate& item : t.items) {
        // Control ids travel as 16-bit words in WM_COMMAND, so -1 is stored as 0xFFFF instead of
        // being sign-extended into the handle argument.
        const int id = item.id == -1 ? 0xFFFF : item.id;
        HWND control = ::CreateWindowExA(
            item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
            px(item.x), py(item.y), px(item.cx), py(item.cy), dialog,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
            item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        if (!::IsWindow(dialog))
            return nullptr;
        if (!control) {
            // One control that cannot be made fails the whole dialog, unless DS_NOFAILCREATE asks
            // to go on without it. Destroying the window also frees the font through WM_NCDESTROY.
            if (!(t.style & DS_NOFAILCREATE)) {
                ::DestroyWindow(dialog);
                return nullptr;
            }
            continue;
        }
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (!item.listItems.empty()) {
            // Combo boxes and list boxes use different messages to add a string, so the class
            // decides which one is sent.
            const bool combo = CompareNoCase(item.className, WC_COMBOBOX) == 0 ||
                               CompareNoCase(item.className, "ComboBoxEx32") == 0;
            for (const std::string& text : item.listItems)
                ::SendMessageA(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // The first default push button in the template becomes the dialog's default. The id is
        // stored directly, as the button was created with the right look already.
        if (state && !state->defId && CompareNoCase(item.className, WC_BUTTON) == 0 &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            state->defId = static_cast<UINT>(id);
    }

    HWND first = ::GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero answer asks for the focus to be set on the first tab stop. Zero means the
    // procedure has placed the focus itself, or wants none.
    const LRESULT focusDefault = ::SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!::IsWindow(dialog))
        return nullptr;
    // A dialog that must not take the keyboard (a pushed notice) gets no
    // first focus: the focus would make it the active window.
    const bool noActivate = ExStyleOf(dialog) & WS_EX_NOACTIVATE;
    // WM_INITDIALOG may have destroyed that control or moved it out of the dialog, so it is
    // checked again before it gets the focus.
    if (focusDefault && first && !noActivate && ::IsWindow(first) && ::IsChild(dialog, first))
        FocusDialogControl(dialog, first, true);

    // A waiting test script is taken by a top-level dialog that is not a message box. It is posted
    // rather than run here, so the caller gets the dialog handle back first.
    if (!child && !(state && state->messageBox)) {
        tidemark::testing::DialogScript script;
        if (TakeDialogScript(script)) {
            AttachDialogScript(dialog, std::move(script));
            ::PostMessageA(dialog, DialogScriptMessage(), 0, 0);
        }
    }
    if (t.style & WS_VISIBLE)
        ::ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

namespace detail {
// Marks the next dialog made on this thread as a message box (no dialog scripts).
void MarkNextDialogAsMessageBox() { t_pendingMessageBox = true; }
}  // namespace detail

}  // namespace tidemark::controls

// ---------------------------------------------------------------------------
// Dialog functions

namespace {

const DialogTemplate* TemplateByName(LPCSTR name)
{
    if (!name)
        return nullptr;
    return FindDialogTemplate(ResourceNameText(name));
}

}  // namespace

HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    const DialogTemplate* t = TemplateByName(templateName);
    return t ? CreateDialogFromTemplate(*t, parent, dialogProc, initParam) : nullptr;
}

HWND CreateDialogIndirectParamA(HINSTANCE, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam)
{
    // The binary template is parsed into the same DialogTemplate that named templates use, so both
    // kinds are built by one function.
    auto t = ParseBinaryTemplate(dialogTemplate);
    return t ? CreateDialogFromTemplate(*t, parent, dialogProc, initParam) : nullptr;
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    const DialogTemplate* t = TemplateByName(templateName);
    if (!t)
        return -1;
    HWND dialog = CreateDialogFromTemplate(*t, parent, dialogProc, initParam);
    // The modal loop disables the top-level window above parent, so passing a child control as
    // parent still blocks its whole window.
    return dialog ? RunDialogBox(dialog, DialogOwner(parent)) : -1;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam)
{
    auto t = ParseBinaryTemplate(dialogTemplate);
    if (!t)
        return -1;
    HWND dialog = CreateDialogFromTemplate(*t, parent, dialogProc, initParam);
    return dialog ? RunDialogBox(dialog, DialogOwner(parent)) : -1;
}

// Records the result and leaves the window alone; RunDialogBox destroys it after its loop ends.
// This lets a dialog procedure call it and finish its handler with the window still there. FALSE
// means the window has no dialog state.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    std::shared_ptr<DialogState> state = SharedState(dialog);
    if (!state)
        return FALSE;
    state->ended = true;
    state->result = result;
    ::PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> order;
    CollectTabOrder(dialog, order);
    if (order.empty())
        return nullptr;
    const size_t n = order.size();
    // The focus may lie inside a control (the edit of a drop-down combo
    // box): that control's place in the order counts.
    auto it = order.end();
    // Climbs from the control through its parents until one of them is in the order, and stops at
    // the dialog.
    for (HWND c = control; c && c != dialog && it == order.end(); c = ::GetParent(c))
        it = std::find(order.begin(), order.end(), c);
    if (it == order.end()) {
        // With no starting point, as for a null control, going back begins at the last tab stop
        // and going forward at the first.
        if (previous) {
            for (size_t i = n; i-- > 0;)
                if (IsTabStop(order[i]))
                    return order[i];
        } else {
            for (size_t i = 0; i < n; ++i)
                if (IsTabStop(order[i]))
                    return order[i];
        }
        return nullptr;
    }
    const size_t at = static_cast<size_t>(it - order.begin());
    for (size_t step = 1; step <= n; ++step) {
        // Walks in a circle. Adding n before subtracting keeps the unsigned index from wrapping:
        // with n = 5 and at = 0, the previous index is (0 + 5 - 1) % 5 = 4. The last step comes
        // back to the starting control, so a lone tab stop finds itself.
        const size_t i = previous ? (at + n - step) % n : (at + step) % n;
        if (IsTabStop(order[i]))
            return order[i];
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!control)
        return ::GetNextDlgTabItem(dialog, nullptr, FALSE);
    HWND parent = ::GetParent(control);
    std::vector<HWND> siblings;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        siblings.push_back(child);
    auto it = std::find(siblings.begin(), siblings.end(), control);
    if (it == siblings.end())
        return control;
    size_t start = static_cast<size_t>(it - siblings.begin());
    // A group runs from the nearest WS_GROUP control at or before this one up to, but not
    // including, the next WS_GROUP control. The ends of the sibling list also bound it.
    while (start > 0 && !(StyleOf(siblings[start]) & WS_GROUP))
        --start;
    size_t end = static_cast<size_t>(it - siblings.begin()) + 1;
    while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP))
        ++end;
    const size_t count = end - start;
    const size_t at = static_cast<size_t>(it - siblings.begin()) - start;
    for (size_t step = 1; step <= count; ++step) {
        // Wraps inside the group. For a group of three starting at index 4, going forward from its
        // last member gives 4 + (2 + 1) % 3 = 4, the first.
        const size_t i = start + (previous ? (at + count - step) % count : (at + step) % count);
        // WS_TABSTOP is not required here, so the arrows reach radio buttons that the Tab key
        // passes by.
        if (IsUsable(siblings[i]))
            return siblings[i];
    }
    return control;
}

// Handles the dialog keys and sends on the rest itself. TRUE therefore means the message is
// finished, and the caller must not dispatch it again; FALSE means it was not for this dialog and
// has not been touched.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!dialog || !msg || !::IsWindow(dialog))
        return FALSE;
    // A child dialog (a property page, a dialog inside a dialog) leaves the
    // keyboard to the dialog it lies in.
    while ((StyleOf(dialog) & WS_CHILD) && IsControlParent(dialog)) {
        HWND up = ::GetParent(dialog);
        if (!up || !(DialogStateOf(up) || (ExStyleOf(up) & WS_EX_CONTROLPARENT)))
            break;
        dialog = up;
    }
    if (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        // The control is shown the message itself, as its answer may depend on the key. Leaving
        // the switch means the key goes to the control in the usual way.
        const UINT code = static_cast<UINT>(
            ::SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
        if (code & DLGC_WANTALLKEYS)
            break;
        switch (msg->wParam) {
        case VK_TAB:
            // A control that wants tabs keeps the key. Otherwise the move is sent as
            // WM_NEXTDLGCTL, which gives the dialog procedure a chance to handle it first.
            if (code & DLGC_WANTTAB)
                break;
            ::SendMessageA(dialog, WM_NEXTDLGCTL, ::GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = ::GetNextDlgGroupItem(dialog, msg->hwnd, back);
            if (next && next != msg->hwnd) {
                FocusDialogControl(dialog, next, true);
                const UINT nextCode = static_cast<UINT>(::SendMessageA(next, WM_GETDLGCODE, 0, 0));
                // An automatic radio button is also clicked, so the selection follows the arrows;
                // other controls just get the focus.
                if ((nextCode & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    ::SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND button = nullptr;
            int id = IDOK;
            // Enter presses the push button that has the focus. From any other control it asks the
            // dialog for its default id, and IDOK is used when there is none.
            if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsButtonClass(msg->hwnd)) {
                button = msg->hwnd;
                id = ::GetDlgCtrlID(button);
            } else {
                const LRESULT def = ::SendMessageA(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID)
                    id = LOWORD(def);
                button = ::GetDlgItem(dialog, id);
            }
            // A disabled button blocks the command with a beep. When no control has the id, the
            // command is still sent, with a null handle.
            if (button && !::IsWindowEnabled(button)) {
                ::MessageBeep(0);
                return TRUE;
            }
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE: {
            // Follows the same rule as WM_CLOSE: a disabled Cancel button refuses, and a missing
            // one does not. Here the command is sent at once instead of posted.
            HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
            if (cancel && !::IsWindowEnabled(cancel)) {
                ::MessageBeep(0);
                return TRUE;
            }
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        const UINT code = static_cast<UINT>(
            ::SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
        if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
            break;
        if (msg->wParam == '\t' && (code & DLGC_WANTTAB))
            break;
        if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B)
            return TRUE;  // already acted on as keys
        // A control that takes characters, such as an edit, gets them as typing. From other
        // controls a plain letter works as a mnemonic without Alt.
        if (code & DLGC_WANTCHARS)
            break;
        if (msg->wParam < 0x80 && DoMnemonic(dialog, static_cast<unsigned>(msg->wParam)))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        // With Alt held the control is not asked first, so mnemonics work even while an edit has
        // the focus. If nothing matches, the message is dispatched as usual.
        if (msg->wParam < 0x80 && DoMnemonic(dialog, static_cast<unsigned>(msg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    ::TranslateMessage(msg);
    ::DispatchMessageA(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect)
        return FALSE;
    SIZE units{};
    // Uses the units of this dialog's own font, so the result fits the controls made from its
    // template. A window without dialog state returns FALSE and leaves the rectangle unchanged.
    if (std::shared_ptr<DialogState> state = SharedState(dialog))
        units = state->baseUnits;
    else
        return FALSE;
    // With units of 6 by 12, the point (4, 8) maps to (6, 12).
    rect->left = ::MulDiv(rect->left, units.cx, 4);
    rect->right = ::MulDiv(rect->right, units.cx, 4);
    rect->top = ::MulDiv(rect->top, units.cy, 8);
    rect->bottom = ::MulDiv(rect->bottom, units.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    // Measured at the first call and kept, since it needs a font to be made and deleted. These
    // units belong to this fixed font; a dialog with another font needs MapDialogRect.
    static const SIZE units = [] {
        HFONT font = CreateDialogFont(9, "宋体", FW_NORMAL, false, GB2312_CHARSET);
        SIZE result = FontBaseUnits(font);
        ::DeleteObject(font);
        return result;
    }();
    // The width is in the low word and the height in the high word.
    return MAKELONG(units.cx, units.cy);
}
