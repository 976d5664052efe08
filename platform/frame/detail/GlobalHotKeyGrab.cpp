/*
 * Grabs keys on the X root window and turns their presses into WM_HOTKEY messages posted to the
 * window that asked. GrabGlobalHotKey translates the virtual key to a key symbol and then to a key
 * code, grabs it under each lock state and records it in Grabs(). The event filter, installed with
 * the first successful grab, looks incoming key events up in that list, and UngrabGlobalHotKey
 * releases the X grab and removes the entry. The list has no lock: X11Connection yields nothing
 * off the application's thread, so both entry points return there before they reach it.
 */
#include "platform/frame/detail/GlobalHotKeyGrab.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/frame/Shell.h"
#include "platform/window/WinUser.h"

namespace tidemark::frame::detail {

namespace {

// The lock states a user may have on (caps lock, num lock): the grab is made
// for each combination, so the key works with either on.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers that must match exactly. Masking an event's state with these drops the lock and
// mouse button bits, so a press with caps lock on still finds its grab.
constexpr uint16_t kModifierMasks = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

struct Grab {
    HWND hWnd;
    int id;
    UINT modifiers;  // MOD_*
    UINT vk;
    // Found once, when the grab is made; the filter compares with it and Ungrab releases it
    // without reading the keyboard mapping again.
    xcb_keycode_t keycode;
    uint16_t xMods;
};

std::vector<Grab>& Grabs()
{
    static std::vector<Grab> grabs;
    return grabs;
}

// The X key symbol of a virtual key; 0 for keys without one here.
uint32_t KeySymOf(UINT vk)
{
    // Letters map to the lower-case symbol, which is the unshifted one: 'A' (0x41) gives 0x61.
    if (vk >= 'A' && vk <= 'Z')
        return vk - 'A' + 'a';
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE)
        return vk;
    // Covers F1 to F24; F5 gives 0xFFBE + 4 = 0xFFC2.
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return 0xFFBE + (vk - VK_F1);  // XK_F1 onwards
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return 0xFFB0 + (vk - VK_NUMPAD0);  // XK_KP_0 onwards
    switch (vk) {
    case 0x08: return 0xFF08;  // back space
    case 0x09: return 0xFF09;  // tab
    case 0x0D: return 0xFF0D;  // return
    case 0x13: return 0xFF13;  // pause
    case 0x1B: return 0xFF1B;  // escape
    case 0x21: return 0xFF55;  // page up
    case 0x22: return 0xFF56;  // page down
    case 0x23: return 0xFF57;  // end
    case 0x24: return 0xFF50;  // home
    case 0x25: return 0xFF51;  // left
    case 0x26: return 0xFF52;  // up
    case 0x27: return 0xFF53;  // right
    case 0x28: return 0xFF54;  // down
    case 0x2D: return 0xFF63;  // insert
    case 0x2E: return 0xFFFF;  // delete
    default: return 0;
    }
}

// Alt is taken as Mod1 and the Windows key as Mod4, the usual X assignment. Flags other than these
// four are dropped. MOD_CONTROL | MOD_ALT gives 4 | 8 = 12.
uint16_t XModifiersOf(UINT modifiers)
{
    uint16_t mods = 0;
    if (modifiers & MOD_SHIFT)
        mods |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_CONTROL)
        mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_ALT)
        mods |= XCB_MOD_MASK_1;
    if (modifiers & MOD_WIN)
        mods |= XCB_MOD_MASK_4;
    return mods;
}

// The first key code whose keyboard mapping holds the symbol.
std::optional<xcb_keycode_t> KeyCodeOf(xcb_connection_t* connection, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Both ends are inclusive, hence the + 1: codes 8 to 255 make 248, which still fits the
    // request's 8-bit count.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!reply)
        return std::nullopt;
    // The reply is malloc'ed by xcb and the caller's to free. The symbols read below lie inside
    // it, so the owner has to live until the search ends.
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> owner(reply, &std::free);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    // The table holds perCode symbols for each key code in turn. With 7 per code and a lowest code
    // of 8, entry 210 is the first symbol of code 38. Each column is searched, so a symbol on a
    // shifted level matches too.
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < perCode; ++i)
            if (syms[code * perCode + i] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    return std::nullopt;
}

struct X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// Gives the connection and the first screen's root; nothing without a QGuiApplication, off its
// thread, or when Qt does not run on X11.
std::optional<X11> X11Connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return std::nullopt;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    return X11{connection, screen->root};
}

// Takes the grabbed keys' presses on the root window before the toolkit
// looks for a window of its own for them (it has none for the root).
class RootKeyFilter : public QAbstractNativeEventFilter {
public:
    explicit RootKeyFilter(xcb_window_t root) : m_root(root) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events another client sent with SendEvent; without the mask their
        // type would not compare equal.
        const uint8_t type = event->response_type & 0x7F;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // Key releases have the same layout as key presses in xcb, so one cast serves both.
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (key->event != m_root)
            return false;
        const uint16_t mods = key->state & kModifierMasks;
        const auto hit = std::find_if(Grabs().begin(), Grabs().end(),
                                      [&](const Grab& g) { return g.keycode == key->detail && g.xMods == mods; });
        if (hit == Grabs().end())
            return false;
        // Only the press posts. The release is consumed as well, so the toolkit never sees half of
        // a key stroke. For MOD_CONTROL (2) and 'K' (0x4B) the lParam is 0x004B0002.
        if (type == XCB_KEY_PRESS)
            ::PostMessageA(hit->hWnd, WM_HOTKEY, static_cast<WPARAM>(hit->id), MAKELPARAM(hit->modifiers, hit->vk));
        return true;
    }

private:
    xcb_window_t m_root;
};

void InstallFilterOnce(xcb_window_t root)
{
    // One filter serves all grabs. It stays installed after the last one is released and then lets
    // events through, as no entry matches.
    static RootKeyFilter* filter = nullptr;
    if (filter)
        return;
    filter = new RootKeyFilter(root);  // lives as long as the application
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

void Ungrab(const X11& x, const Grab& grab)
{
    for (uint16_t lock : kLockMasks)
        xcb_ungrab_key(x.connection, grab.keycode, x.root, grab.xMods | lock);
    // Ungrab requests have no reply and would otherwise wait in the output buffer until something
    // else flushes it.
    xcb_flush(x.connection);
}

}  // namespace

bool GrabGlobalHotKey(HWND hWnd, int id, UINT modifiers, UINT vk)
{
    const std::optional<X11> x = X11Connection();
    const uint32_t keysym = KeySymOf(vk);
    if (!x || keysym == 0)
        return false;
    const std::optional<xcb_keycode_t> keycode = KeyCodeOf(x->connection, keysym);
    if (!keycode)
        return false;
    const Grab grab{hWnd, id, modifiers, vk, *keycode, XModifiersOf(modifiers)};
    bool taken = false;
    for (uint16_t lock : kLockMasks) {
        // The checked form with xcb_request_check waits for the server's answer, so a conflict is
        // known before this function returns.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(x->connection, 1, x->root, grab.xMods | lock, grab.keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(x->connection, cookie)) {
            std::free(error);
            taken = true;  // another client holds this key
        }
    }
    if (taken) {
        // Some lock states may have been grabbed before or after the refused one. Releasing all
        // four keeps a hot key from working only with, say, num lock off.
        Ungrab(*x, grab);
        return false;
    }
    InstallFilterOnce(x->root);
    // Recorded only once each lock state is grabbed, so the filter never matches a refused key.
    Grabs().push_back(grab);
    return true;
}

void UngrabGlobalHotKey(HWND hWnd, int id)
{
    // Grabs are made and kept on the toolkit's thread only.
    const std::optional<X11> x = X11Connection();
    if (!x)
        return;
    auto& grabs = Grabs();
    const auto it = std::find_if(grabs.begin(), grabs.end(), [&](const Grab& g) { return g.hWnd == hWnd && g.id == id; });
    if (it == grabs.end())
        return;
    // The X grab goes first because it needs the entry's key code and modifiers, and the erase
    // makes the iterator invalid.
    Ungrab(*x, *it);
    grabs.erase(it);
}

}  // namespace tidemark::frame::detail
