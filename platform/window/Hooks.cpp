// Thread hooks: one chain per kind and thread, newest first.

#include "platform/window/detail/Hooks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "platform/base/Thread.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace tidemark::window::detail {
// Keeps each thread's hooks in thread-local chains, so no lock guards them. The functions at the
// end of the file pack a message or event into the structure its hook kind expects and hand it to
// RunChain, which calls the newest live hook; older ones run only if that hook passes the call on
// through CallNextHookEx. Unhooking marks an entry, and the entry leaves the vector once its chain
// is idle. t_hookCount follows the live hooks of the thread: it drops at the unhook, even while a
// marked entry lingers.
thread_local int t_hookCount = 0;
}

namespace {

constexpr DWORD kErrorInvalidHookFilter = 1426;
constexpr DWORD kErrorInvalidFilterProc = 1427;
constexpr DWORD kErrorInvalidHookHandle = 1404;

constexpr int kFirstKind = WH_MSGFILTER;
constexpr int kLastKind = WH_MOUSE;

struct Hook {
    HHOOK handle = nullptr;
    HOOKPROC proc = nullptr;
    bool removed = false;  // unhooked while a chain of its kind was running
};

struct KindChain {
    std::vector<Hook> hooks;  // newest first
    int running = 0;          // depth of calls into this chain
};

struct ThreadHooks {
    std::array<KindChain, kLastKind - kFirstKind + 1> kinds;
};

thread_local ThreadHooks t_hooks;

// Kinds between the first and the last that are not listed have a slot in the array but no
// RunChain call here, so they are refused.
bool Supported(int kind)
{
    switch (kind) {
    case WH_MSGFILTER:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_MOUSE:
        return true;
    default:
        return false;
    }
}

// WH_MSGFILTER is -1, so it takes slot 0 and WH_MOUSE (7) takes slot 8. `kind` must lie in that
// range.
KindChain& ChainOf(int kind) { return t_hooks.kinds[static_cast<size_t>(kind - kFirstKind)]; }

HHOOK NewHandle()
{
    // One counter serves all threads, so another thread's handle matches nothing here. It is only
    // a number and is never dereferenced.
    static std::atomic<uintptr_t> next{0x10};
    return reinterpret_cast<HHOOK>(next.fetch_add(4));
}

// Hooks unhooked during a call are dropped once no call of their kind runs,
// so the chain never changes under a running hook.
void Compact(KindChain& chain)
{
    if (chain.running == 0)
        std::erase_if(chain.hooks, [](const Hook& hook) { return hook.removed; });
}

// Calls the first live hook at or after `from`; 0 when the chain ends there.
LRESULT CallFrom(KindChain& chain, size_t from, int code, WPARAM wParam, LPARAM lParam)
{
    for (size_t i = from; i < chain.hooks.size(); ++i) {
        if (chain.hooks[i].removed)
            continue;
        const HOOKPROC proc = chain.hooks[i].proc;
        ++chain.running;
        // The destructor lowers the depth even if the hook throws. A hook that calls
        // CallNextHookEx takes it to 2; entries are erased only at 0, after the outermost call.
        struct Leave {
            KindChain& chain;
            ~Leave()
            {
                --chain.running;
                Compact(chain);
            }
        } leave{chain};
        return proc(code, wParam, lParam);
    }
    return 0;
}

bool HasLive(const KindChain& chain)
{
    return std::any_of(chain.hooks.begin(), chain.hooks.end(), [](const Hook& hook) { return !hook.removed; });
}

// Runs a chain from its newest hook. A chain is not entered again from inside
// one of its own hooks (a hook that sends a message does not see it), which
// keeps a hook from recursing without end.
LRESULT RunChain(int kind, int code, WPARAM wParam, LPARAM lParam)
{
    KindChain& chain = ChainOf(kind);
    // CallNextHookEx goes to CallFrom directly, so this test does not stop a running chain from
    // reaching its older hooks.
    if (chain.running > 0 || !HasLive(chain))
        return 0;
    return CallFrom(chain, 0, code, wParam, lParam);
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool IsMouseMessage(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMOUSEMOVE + 0x0D);
}

}  // namespace

// Thread id 0 is taken as the calling thread. Another thread's id fails, as its chains cannot be
// reached from here.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (!Supported(idHook)) {
        SetLastError(kErrorInvalidHookFilter);
        return nullptr;
    }
    if (!proc) {
        SetLastError(kErrorInvalidFilterProc);
        return nullptr;
    }
    if (threadId != 0 && threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HHOOK handle = NewHandle();
    auto& hooks = ChainOf(idHook).hooks;
    hooks.insert(hooks.begin(), Hook{handle, proc, false});
    ++t_hookCount;
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    // A marked entry counts as not found, so unhooking twice fails and the count drops once.
    for (KindChain& chain : t_hooks.kinds) {
        auto it = std::find_if(chain.hooks.begin(), chain.hooks.end(),
                               [&](const Hook& h) { return h.handle == hook && !h.removed; });
        if (it == chain.hooks.end())
            continue;
        it->removed = true;
        --t_hookCount;
        Compact(chain);
        return TRUE;
    }
    SetLastError(kErrorInvalidHookHandle);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    for (KindChain& chain : t_hooks.kinds) {
        // Removed entries match too: a hook that unhooks itself and then passes the call on still
        // finds its place.
        auto it = std::find_if(chain.hooks.begin(), chain.hooks.end(), [&](const Hook& h) { return h.handle == hook; });
        if (it != chain.hooks.end())
            return CallFrom(chain, static_cast<size_t>(it - chain.hooks.begin()) + 1, code, wParam, lParam);
    }
    return 0;
}

BOOL CallMsgFilterA(LPMSG msg, int code)
{
    if (!msg || !ThreadHasHooks())
        return FALSE;
    return RunChain(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}

namespace tidemark::window::detail {

// False means a keyboard or mouse hook swallowed the message, and WH_GETMESSAGE hooks then do not
// see it. Those get a pointer to the caller's own message and may change it.
bool HookRetrieved(MSG& msg, UINT removeFlags)
{
    const bool removing = (removeFlags & PM_REMOVE) != 0;
    if (removing && IsKeyMessage(msg.message)) {
        if (RunChain(WH_KEYBOARD, HC_ACTION, msg.wParam, msg.lParam))
            return false;
    } else if (removing && IsMouseMessage(msg.message)) {
        const bool client = msg.message >= WM_MOUSEFIRST;
        // For a nonclient message wParam already holds the hit code.
        MOUSEHOOKSTRUCT info{msg.pt, msg.hwnd, client ? static_cast<UINT>(HTCLIENT) : static_cast<UINT>(msg.wParam), 0};
        if (RunChain(WH_MOUSE, HC_ACTION, msg.message, reinterpret_cast<LPARAM>(&info)))
            return false;
    }
    RunChain(WH_GETMESSAGE, HC_ACTION, removing ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&msg));
    return true;
}

// The hook sees a local copy and its result is dropped, so it can watch but not alter the call.
void HookCallWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromThisThread)
{
    CWPSTRUCT info{lParam, wParam, message, hWnd};
    RunChain(WH_CALLWNDPROC, HC_ACTION, fromThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&info));
}

bool HookCbt(int code, WPARAM wParam, LPARAM lParam) { return RunChain(WH_CBT, code, wParam, lParam) != 0; }

}  // namespace tidemark::window::detail
