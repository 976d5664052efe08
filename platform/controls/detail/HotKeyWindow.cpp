// The hot-key control ("msctls_hotkey32"): an edit-like box that shows a
// key with its modifiers and takes the next key the user presses. The
// modifiers held while it is pressed go with it; a combination the rules
// forbid (HKM_SETRULES) gets the rules' modifiers instead. Backspace or
// Delete alone clears it. Each change the user makes sends EN_CHANGE.

#include <cstdio>
#include <string>

#include "platform/base/CString.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/HotKeyCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

// The name of a key as the control shows it.
std::string HotKeyKeyName(UINT vk, bool extended)
{
    // Virtual key codes of digits and letters equal their ASCII characters, so the code itself is
    // the name.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return std::string(1, static_cast<char>(vk));
    // The function keys F1 to F24 have consecutive codes, so VK_F11 lies 10 above VK_F1 and gives
    // "F11".
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return "F" + std::to_string(vk - VK_F1 + 1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return "Num " + std::to_string(vk - VK_NUMPAD0);
    switch (vk) {
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num Del";
    // The two divide keys and the two Enter keys are told apart by the extended flag alone.
    case VK_DIVIDE: return extended ? "Num /" : "/";
    case VK_SPACE: return "Space";
    case VK_TAB: return "Tab";
    case VK_RETURN: return extended ? "Num Enter" : "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_BACK: return "Backspace";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "Page Up";
    case VK_NEXT: return "Page Down";
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_PAUSE: return "Pause";
    case VK_SCROLL: return "Scroll Lock";
    case VK_NUMLOCK: return "Num Lock";
    case VK_CAPITAL: return "Caps Lock";
    case VK_SNAPSHOT: return "Print Screen";
    case VK_APPS: return "Application";
    // Punctuation keys are named by the character they carry on a US keyboard, whatever layout is
    // active.
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    default: {
        // Any other key is shown by its code, such as "0x5B". Code 0 means no key and gives an
        // empty name.
        char code[8] = {};
        std::snprintf(code, sizeof code, "0x%02X", vk & 0xFFu);
        return vk ? std::string(code) : std::string();
    }
    }
}

// "Ctrl + Shift + F11"; "无" for no key.
std::string HotKeyText(BYTE vk, BYTE modifiers)
{
    // The modifiers come in a fixed order, whichever was pressed first. With vk 0 the trailing " +
    // " stays, which is what Paint shows while only modifiers are held.
    std::string text;
    if (modifiers & HOTKEYF_CONTROL)
        text += "Ctrl + ";
    if (modifiers & HOTKEYF_SHIFT)
        text += "Shift + ";
    if (modifiers & HOTKEYF_ALT)
        text += "Alt + ";
    if (vk)
        text += HotKeyKeyName(vk, (modifiers & HOTKEYF_EXT) != 0);
    return text.empty() ? "无" : text;
}

namespace {

// The HKCOMB_ bit of a set of modifiers.
UINT CombinationOf(BYTE modifiers)
{
    // HOTKEYF_EXT is masked out, as it describes the key and not the combination. Each combination
    // has a bit of its own, so OnKeyDown can test it against the forbidden set with a single &.
    switch (modifiers & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT)) {
    case 0: return HKCOMB_NONE;
    case HOTKEYF_SHIFT: return HKCOMB_S;
    case HOTKEYF_CONTROL: return HKCOMB_C;
    case HOTKEYF_ALT: return HKCOMB_A;
    case HOTKEYF_SHIFT | HOTKEYF_CONTROL: return HKCOMB_SC;
    case HOTKEYF_SHIFT | HOTKEYF_ALT: return HKCOMB_SA;
    case HOTKEYF_CONTROL | HOTKEYF_ALT: return HKCOMB_CA;
    default: return HKCOMB_SCA;
    }
}

// Returns 0 for a key that is no modifier, so callers use the result as the test too.
BYTE ModifierOfKey(UINT vk)
{
    switch (vk) {
    case VK_SHIFT: return HOTKEYF_SHIFT;
    case VK_CONTROL: return HOTKEYF_CONTROL;
    case VK_MENU: return HOTKEYF_ALT;
    default: return 0;
    }
}

BYTE ModifiersHeld()
{
    BYTE held = 0;
    // GetKeyState sets the high bit of its SHORT for a key that is down, which makes the value
    // negative.
    if (::GetKeyState(VK_SHIFT) < 0)
        held |= HOTKEYF_SHIFT;
    if (::GetKeyState(VK_CONTROL) < 0)
        held |= HOTKEYF_CONTROL;
    if (::GetKeyState(VK_MENU) < 0)
        held |= HOTKEYF_ALT;
    return held;
}

// Holds the set key (m_vk with m_modifiers) apart from what is being typed (m_held and m_pending).
// Key messages update the held modifiers, and the first key that is no modifier turns them into a
// new hot key through Set, which notifies the parent. Until then HKM_GETHOTKEY still returns the
// old key, even while Paint shows the modifiers.
class HotKeyWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case HKM_SETHOTKEY:
            // The key is in the low byte and the modifiers in the high byte: 'K' with Ctrl and Alt
            // is 0x064B. A key set this way is not checked against the rules and sends no
            // EN_CHANGE.
            m_vk = LOBYTE(LOWORD(wParam));
            m_modifiers = HIBYTE(LOWORD(wParam));
            m_pending = 0;
            Redraw();
            return 0;
        case HKM_GETHOTKEY:
            return MAKEWORD(m_vk, m_modifiers);
        case HKM_SETRULES:
            // The rules apply to keys pressed from now on; the key already set is not checked
            // again.
            m_invalid = static_cast<UINT>(wParam);
            m_ruleModifiers = static_cast<BYTE>(LOWORD(lParam));
            return 0;
        case WM_KEYDOWN:
        // Combinations with Alt arrive as WM_SYSKEYDOWN. They are not passed on to Default, so
        // Windows does not act on them as menu or system keys. Bit 24 of lParam marks an extended
        // key.
        case WM_SYSKEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam), (static_cast<DWORD>(lParam) & 0x01000000u) != 0);
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // Modifiers let go before any key: back to the key set.
            if (const BYTE modifier = ModifierOfKey(static_cast<UINT>(wParam))) {
                // Tracked even when nothing is pending, so a second key pressed while Ctrl is
                // still down gets Ctrl as well. With Ctrl and Shift pending, letting go of Shift
                // shows "Ctrl + ", and letting go of Ctrl too brings back the set key.
                m_held &= static_cast<BYTE>(~modifier);
                if (m_pending) {
                    m_pending = m_held;
                    Redraw();
                }
            }
            return 0;
        case WM_CHAR:
        case WM_SYSCHAR:
            return 0;  // the keys did it
        case WM_GETDLGCODE:
            // In a dialog this brings arrow keys and characters to the control instead of moving
            // the focus.
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            ::SetFocus(hwnd);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            m_pending = 0;
            // Key messages sent before the focus came went to another window, so the modifiers
            // already down must be read once here. On losing the focus they are dropped, because
            // their release will not be seen.
            m_held = message == WM_SETFOCUS ? ModifiersHeld() : 0;
            Redraw();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = FillWithParentBrush(hdc, WM_CTLCOLOREDIT, Enabled() ? COLOR_WINDOW : COLOR_BTNFACE);
        // While modifiers are held before a key: "Ctrl + ".
        const std::string text = m_pending ? HotKeyText(0, m_pending) : HotKeyText(m_vk, m_modifiers);
        ::SetBkMode(hdc, TRANSPARENT);
        RECT area = client;
        area.left += 2;
        ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (Focused()) {
            RECT measured = area;
            ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &measured,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CALCRECT);
            const int height = FontHeight(Font());
            const int top = (client.bottom - height) / 2;
            RECT caret{measured.right, top, measured.right + 1, top + height};
            ::FillRect(hdc, &caret, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
    }

private:
    BYTE m_vk = 0;
    BYTE m_modifiers = 0;
    BYTE m_pending = 0;  // modifiers held while no key has come yet
    // The modifiers down, followed through the key messages in their order
    // (the keyboard's state now may already be past them).
    BYTE m_held = 0;
    UINT m_invalid = 0;
    // Replaces the held modifiers when their combination is in m_invalid.
    BYTE m_ruleModifiers = 0;

    void OnKeyDown(UINT vk, bool extended)
    {
        if (const BYTE modifier = ModifierOfKey(vk)) {
            m_held |= modifier;
            m_pending = m_held;
            Redraw();
            return;
        }
        BYTE modifiers = m_held;
        // Tested before the rules, so clearing works even where keys without modifiers are
        // forbidden. Ctrl + Delete is an ordinary hot key.
        if ((vk == VK_BACK || vk == VK_DELETE) && !modifiers) {
            Set(0, 0);
            return;
        }
        // If the rules forbid HKCOMB_S and supply Ctrl and Alt, Shift + K becomes Ctrl + Alt + K.
        // The extended flag is added afterwards, or the replacement would lose it.
        if (m_invalid & CombinationOf(modifiers))
            modifiers = m_ruleModifiers;
        if (extended)
            modifiers |= HOTKEYF_EXT;
        Set(static_cast<BYTE>(vk), modifiers);
    }

    void Set(BYTE vk, BYTE modifiers)
    {
        m_pending = 0;
        // Compared before the new values are stored. The parent is notified last, so reading the
        // key during EN_CHANGE gives the new one; pressing the same combination again sends
        // nothing.
        const bool changed = vk != m_vk || modifiers != m_modifiers;
        m_vk = vk;
        m_modifiers = modifiers;
        Redraw();
        if (changed)
            NotifyCommand(EN_CHANGE);
    }
};

}  // namespace

void RegisterHotKeyClass() { RegisterControlClass(HOTKEY_CLASSA, &ControlProc<HotKeyWindow>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace tidemark::controls::detail

// ---------------------------------------------------------------------------
// CHotKeyCtrl

IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)

CHotKeyCtrl::~CHotKeyCtrl() = default;

BOOL CHotKeyCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The window class must already be registered through RegisterHotKeyClass, or the window
    // cannot be created.
    return CWnd::Create(HOTKEY_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CHotKeyCtrl::GetHotKey(WORD& wVirtualKeyCode, WORD& wModifiers) const
{
    const DWORD key = GetHotKey();
    wVirtualKeyCode = LOBYTE(LOWORD(key));
    // HOTKEYF_EXT is part of this byte, so a caller comparing modifiers has to allow for it.
    wModifiers = HIBYTE(LOWORD(key));
}

CString CHotKeyCtrl::GetHotKeyName() const
{
    const DWORD key = GetHotKey();
    // Uses the same text function as Paint, so the name matches what the control shows for a set
    // key, including the text for no key.
    return CString(tidemark::controls::detail::HotKeyText(LOBYTE(LOWORD(key)), HIBYTE(LOWORD(key))).c_str());
}

CString CHotKeyCtrl::GetKeyName(UINT vk, BOOL fExtended)
{
    return CString(tidemark::controls::detail::HotKeyKeyName(vk, fExtended != FALSE).c_str());
}
