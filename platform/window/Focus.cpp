// Keyboard focus, activation of top-level windows and mouse capture.
//
// Windows keeps these per thread. One state serves here (a person types into
// one window at a time, whichever thread owns it); the getters answer only
// the thread that owns the window (as a thread without windows sees none on
// Windows), and the keyboard's input goes to the owner's queue.

#include <mutex>

#include "platform/window/detail/DisplayPeer.h"
#include "platform/window/detail/Hooks.h"
#include "platform/window/detail/ThreadQueue.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace {

struct FocusState {
    std::mutex mutex;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    bool applicationActive = false;
};

FocusState& State()
{
    static auto* state = new FocusState;
    return *state;
}

HWND Read(HWND FocusState::*field)
{
    FocusState& s = State();
    std::lock_guard lock(s.mutex);
    HWND h = s.*field;
    if (h && !IsWindow(h))
        s.*field = h = nullptr;
    return h;
}

// The old value.
HWND Exchange(HWND FocusState::*field, HWND value)
{
    FocusState& s = State();
    std::lock_guard lock(s.mutex);
    HWND old = s.*field;
    s.*field = value;
    return (old && IsWindow(old)) ? old : nullptr;
}

bool InTree(HWND root, HWND hWnd) { return hWnd && (hWnd == root || IsChild(root, hWnd)); }

HWND Owned(HWND hWnd) { return FindOwned(hWnd) ? hWnd : nullptr; }

void TellApplication(bool active)
{
    std::vector<HWND> tops;
    {
        std::lock_guard lock(TableMutex());
        for (HWND top : TopLevelLocked())
            if (FindOwned(top))
                tops.push_back(top);
    }
    for (HWND top : tops)
        if (IsWindow(top))
            SendMessageA(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

HWND ChangeFocus(HWND hWnd, bool toQt)
{
    HWND old = Read(&FocusState::focus);
    if (old == hWnd)
        return old;
    Exchange(&FocusState::focus, hWnd);
    // Losing windows of another thread are told without waiting (here and at
    // activation), so moving the focus never waits on a busy or blocked thread.
    if (old && IsWindow(old))
        SendNotifyMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && Read(&FocusState::focus) == hWnd && IsWindow(hWnd))
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    if (toQt && hWnd && Read(&FocusState::focus) == hWnd)
        GiveQtFocus(hWnd);
    return old;
}

// The window to activate when the active one goes: its owner, else the
// topmost visible enabled top-level window of this thread.
HWND NextToActivate(HWND leaving)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(leaving);
    auto usable = [&](HWND h) {
        WindowRecord* r = FindOwned(h);
        if (!r || h == leaving || r->destroyStage != 0 || !(r->style & WS_VISIBLE) || (r->style & WS_DISABLED))
            return false;
        for (WindowRecord* up = r; up && up->owner; up = Find(up->owner))
            if (up->owner == leaving)
                return false;  // owned by the window that goes
        return true;
    };
    if (record && record->owner && usable(record->owner))
        return record->owner;
    for (HWND top : TopLevelLocked())
        if (usable(top) && !(Find(top)->exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)))
            return top;
    return nullptr;
}

}  // namespace

namespace tidemark::window::detail {

HWND FocusWindow() { return Read(&FocusState::focus); }

bool RefusesActivation(HWND top)
{
    std::lock_guard lock(TableMutex());
    const WindowRecord* record = Find(top);
    return record && (record->exStyle & WS_EX_NOACTIVATE) && IsTopLevelLocked(*record);
}
HWND ActiveWindow() { return Read(&FocusState::active); }
HWND CaptureWindow() { return Read(&FocusState::capture); }

void Activate(HWND top, int how, bool raiseWidget)
{
    HWND old = Read(&FocusState::active);
    if (old == top) {
        if (top && raiseWidget)
            RaiseWidget(top);
        return;
    }
    if (top && ThreadHasHooks()) {
        CBTACTIVATESTRUCT info{how == WA_CLICKACTIVE, old};
        if (HookCbt(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&info)))
            return;
    }
    bool tellApplication = false;
    {
        FocusState& s = State();
        std::lock_guard lock(s.mutex);
        s.active = top;
        if (top && !s.applicationActive) {
            s.applicationActive = true;
            tellApplication = true;
        }
    }
    if (old) {
        SendNotifyMessageA(old, WM_NCACTIVATE, FALSE, 0);
        if (IsWindow(old))
            SendNotifyMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(top));
    }
    if (tellApplication)
        TellApplication(true);
    if (!top) {
        if (HWND focus = Read(&FocusState::focus); focus && old && InTree(old, focus))
            ChangeFocus(nullptr, false);
        return;
    }
    if (Read(&FocusState::active) != top || !IsWindow(top))
        return;
    {
        std::lock_guard lock(TableMutex());
        if (WindowRecord* record = Find(top))
            ZOrderLocked(*record, top, HWND_TOP);
    }
    SendMessageA(top, WM_NCACTIVATE, TRUE, 0);
    if (IsWindow(top))
        SendMessageA(top, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(top) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    if (Read(&FocusState::active) == top && IsWindow(top)) {
        HWND focus = Read(&FocusState::focus);
        if (!focus || GetAncestor(focus, GA_ROOT) != top)
            ChangeFocus(top, true);
        if (raiseWidget)
            RaiseWidget(top);
    }
}

void ApplicationActivated(bool active)
{
    {
        FocusState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.applicationActive == active)
            return;
        s.applicationActive = active;
    }
    if (active) {
        TellApplication(true);
        return;
    }
    HWND old = Exchange(&FocusState::active, nullptr);
    if (old) {
        SendNotifyMessageA(old, WM_NCACTIVATE, FALSE, 0);
        if (IsWindow(old))
            SendNotifyMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), 0);
    }
    TellApplication(false);
    if (Read(&FocusState::focus))
        ChangeFocus(nullptr, false);
}

void FocusFromWidget(HWND hWnd)
{
    if (!FindOwned(hWnd) || Read(&FocusState::focus) == hWnd)
        return;
    HWND top = GetAncestor(hWnd, GA_ROOT);
    if (top && Read(&FocusState::active) != top) {
        if (RefusesActivation(top))
            return;
        Activate(top, WA_CLICKACTIVE, false);
    }
    ChangeFocus(hWnd, false);
}

void LeaveWindow(HWND hWnd, bool destroying)
{
    if (InTree(hWnd, Read(&FocusState::capture)))
        ::ReleaseCapture();
    if (HWND focus = Read(&FocusState::focus); InTree(hWnd, focus)) {
        HWND parent = GetAncestor(hWnd, GA_PARENT);
        if (parent == GetDesktopWindow() || (parent && !IsWindowVisible(parent)))
            parent = nullptr;
        ChangeFocus(parent, true);
    }
    if (Read(&FocusState::active) == hWnd) {
        // A hidden window that no other can follow (its owner still disabled
        // by its modal loop) stays active, so the loop's end can hand the
        // activation back to the owner; a destroyed one leaves none.
        HWND next = NextToActivate(hWnd);
        if (next || destroying)
            Activate(next, WA_ACTIVE, next != nullptr);
    }
    ForgetMouseWindow(hWnd);
}

}  // namespace tidemark::window::detail

namespace tidemark::window::detail::display {

void BeforeDisable(HWND hWnd)
{
    SendMessageA(hWnd, WM_CANCELMODE, 0, 0);
    if (InTree(hWnd, Read(&FocusState::focus)))
        ChangeFocus(nullptr, false);
}

}  // namespace tidemark::window::detail::display

// ---------------------------------------------------------------------------
// The functions

HWND SetFocus(HWND hWnd)
{
    if (hWnd) {
        if (!FindOwned(hWnd)) {
            SetLastError(IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    if (ThreadHasHooks() &&
        HookCbt(HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(Read(&FocusState::focus))))
        return nullptr;
    if (hWnd) {
        HWND top = GetAncestor(hWnd, GA_ROOT);
        if (top && top != DesktopHandle() && Read(&FocusState::active) != top) {
            Activate(top, WA_ACTIVE, false);
            if (!IsWindow(hWnd))
                return nullptr;
        }
    }
    return Owned(ChangeFocus(hWnd, true));
}

HWND GetFocus() { return Owned(Read(&FocusState::focus)); }

HWND SetActiveWindow(HWND hWnd)
{
    HWND old = Read(&FocusState::active);
    if (hWnd && !FindOwned(hWnd))
        return nullptr;
    HWND top = hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr;
    // A change of the active window moves the window system's activation
    // (and so the keyboard) with it: after a modal box the owner takes the
    // keys again, with or without a window manager.
    Activate(top, WA_ACTIVE, top != nullptr && top != old);
    return Owned(old);
}

HWND GetActiveWindow() { return Owned(Read(&FocusState::active)); }

BOOL SetForegroundWindow(HWND hWnd)
{
    HWND top = GetAncestor(hWnd, GA_ROOT);
    if (!top || top == DesktopHandle())
        return FALSE;
    if (FindOwned(top)) {
        Activate(top, WA_ACTIVE, true);
        return TRUE;
    }
    // A window of another thread of the program (a dialog with its own
    // thread) is activated on its own thread, as its input is: this thread
    // must not wait on one that may be waiting on it. This thread's window
    // lets go at once, so that hiding it next hands nothing to its owner.
    if (HWND active = Read(&FocusState::active); active && active != top && FindOwned(active))
        Activate(nullptr, WA_INACTIVE, false);
    return RunInputOnWindowThread(top, [top] {
        if (IsWindow(top) && IsWindowVisible(top) && IsWindowEnabled(top) && !RefusesActivation(top))
            Activate(top, WA_ACTIVE, true);
    }) ? TRUE : FALSE;
}

HWND GetForegroundWindow() { return Read(&FocusState::active); }

HWND SetCapture(HWND hWnd)
{
    if (hWnd && !FindOwned(hWnd))
        return nullptr;
    HWND old = Read(&FocusState::capture);
    if (old == hWnd)
        return Owned(old);
    Exchange(&FocusState::capture, hWnd);
    if (old)
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return Owned(old);
}

BOOL ReleaseCapture()
{
    HWND old = Exchange(&FocusState::capture, nullptr);
    if (old)
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return Owned(Read(&FocusState::capture)); }
