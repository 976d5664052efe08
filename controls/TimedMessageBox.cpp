/*
 * Shows a standard message box that can count down and close itself. A thread timer fires while
 * the modal call pumps messages, and its callback uses the timer id to find the state object on
 * the caller's stack. Each tick locates the box and its text control if still unknown, then either
 * rewrites the text or posts the closing command. The state must stay registered until the modal
 * call returns and be removed before the function ends.
 */
#include "controls/TimedMessageBox.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#include "platform/base/CString.h"
#include "platform/base/Time.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"

namespace {

constexpr UINT kTickMs = 1000;

class CTimedBox {
public:
    HWND owner = nullptr;
    HWND box = nullptr;
    HWND textControl = nullptr;
    CString text;
    CString format;
    CString caption;
    // The last text composed, which is also what FindText compares with to recognise the control.
    CString current;
    UINT type = 0;
    DWORD timeout = 0;  // the time-out less one millisecond
    DWORD start = 0;
    UINT_PTR timer = 0;
    bool running = false;
    bool closedByTimer = false;
    UINT closeId = IDOK;
    DWORD ticks = 0;

    void Compose(DWORD remainingSeconds)
    {
        current = text;
        if (!format.IsEmpty()) {
            CString countdown;
            countdown.Format(format.GetString(), static_cast<int>(remainingSeconds));
            current += countdown;
        }
    }

    // Time passed since the start: the clock's, but never less than the
    // ticks that arrived, so a held test clock still moves the countdown.
    DWORD Elapsed() const { return std::max<DWORD>(::GetTickCount() - start, ticks * kTickMs); }

    void Tick()
    {
        if (!running)
            return;
        // Counted even when the box is not found yet, so failed searches do not stretch the
        // countdown.
        ++ticks;
        if (!box)
            box = FindBox();
        // This search has to come before Compose below, which changes the text that the control is
        // matched against.
        if (box && !textControl)
            textControl = FindText();
        if (!box || !textControl)
            return;
        const DWORD elapsed = Elapsed();
        if (elapsed < timeout) {
            // For a 5000 ms time-out, timeout is 4999; at 1000 ms elapsed this gives 4099 / 1000,
            // so 4 is shown. The extra 100 ms absorbs a slightly late tick: at 1050 ms it is still
            // 4.
            Compose((timeout - elapsed + 100) / 1000);
            ::SetWindowTextA(textControl, current.GetString());
        } else {
            // Recorded before posting, so the caller can tell this close from a user's answer with
            // the same button id.
            closedByTimer = true;
            ::PostMessageA(box, WM_COMMAND, closeId, 0);
        }
    }

private:
    HWND FindBox() const
    {
        struct Search {
            const CTimedBox* self;
            HWND found;
        } search{this, nullptr};
        ::EnumWindows(
            [](HWND hWnd, LPARAM lParam) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lParam);
                // Owner, visibility and title together identify the box, because MessageBoxA does
                // not hand out its window handle.
                if (!::IsWindowVisible(hWnd) || ::GetWindow(hWnd, GW_OWNER) != s->self->owner)
                    return TRUE;
                char title[512] = {};
                ::GetWindowTextA(hWnd, title, sizeof title);
                if (strcasecmp(title, s->self->caption.GetString()) != 0)
                    return TRUE;
                s->found = hWnd;
                // FALSE stops the enumeration at the first match.
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND FindText() const
    {
        for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char name[32] = {};
            ::GetClassNameA(child, name, sizeof name);
            if (::GetDlgCtrlID(child) <= 9 || strcasecmp(name, "STATIC") != 0)
                continue;
            char shown[2048] = {};
            ::GetWindowTextA(child, shown, sizeof shown);
            if (strcasecmp(shown, current.GetString()) == 0)
                return child;
        }
        return nullptr;
    }
};

std::mutex g_timerLock;
// The callback receives only a timer id, so this map leads from the id back to the box it serves.
std::map<UINT_PTR, CTimedBox*>& Timers()
{
    static std::map<UINT_PTR, CTimedBox*> timers;
    return timers;
}

void TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    CTimedBox* box = nullptr;
    {
        // The lock covers only the lookup and is released before Tick makes its window calls.
        std::lock_guard lock(g_timerLock);
        if (auto it = Timers().find(id); it != Timers().end())
            box = it->second;
    }
    if (box)
        box->Tick();
}

}  // namespace

int TimedMessageBox(UINT type, const char* text, const char* caption, int timeoutMs, UINT closeId,
                    const char* countdownFormat, HWND owner, BOOL* answered)
{
    CTimedBox box;
    box.text = text ? text : "";
    box.format = countdownFormat ? countdownFormat : "";
    box.caption = caption ? caption : "";
    box.type = type;
    // Zero and negative time-outs are raised to 1 and end up as 0, so the first tick that finds
    // the box and its text closes it.
    box.timeout = static_cast<DWORD>(std::max(timeoutMs, 1) - 1);
    box.closeId = closeId;
    box.owner = owner;
    if (!box.owner)
        if (CWnd* main = AfxGetMainWnd())
            box.owner = main->GetSafeHwnd();
    {
        std::lock_guard lock(g_timerLock);
        // With no window given, the system picks the timer id, so the box can be registered only
        // after this call.
        box.timer = ::SetTimer(nullptr, 0, kTickMs, &TimerProc);
        Timers()[box.timer] = &box;
        box.running = true;
        box.start = ::GetTickCount();
    }
    // Must precede the modal call, which displays this text; adding the millisecond back makes
    // 4999 start at 5 seconds.
    box.Compose((box.timeout + 1) / 1000);
    const int result = ::MessageBoxA(box.owner, box.current.GetString(), caption, type);
    box.running = false;
    {
        std::lock_guard lock(g_timerLock);
        ::KillTimer(nullptr, box.timer);
        // The map holds a pointer to a local object, so the entry must go before this function
        // returns.
        Timers().erase(box.timer);
    }
    if (answered)
        *answered = box.closedByTimer ? FALSE : TRUE;
    return result;
}
