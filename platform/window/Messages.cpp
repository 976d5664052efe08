// Sending, posting and retrieving messages, registered message numbers and timers.

#include <algorithm>
#include <map>
#include <string>

#include "platform/base/ProfileBurst.h"
#include "platform/base/Time.h"
#include "platform/window/NestedLoops.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowPeer.h"
#include "platform/window/detail/Hooks.h"
#include "platform/window/detail/WindowTable.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace {

// Moves messages between windows and threads and keeps the timers. A send to a window of the
// calling thread runs its procedure directly; for another thread's window the owner's queue is
// looked up under the table lock and used after the lock is released. Retrieval records the
// position and key modifiers of the message it hands out, TranslateMessage adds character messages
// for key presses, and DispatchMessageA calls the timer or window procedure. The quit request, the
// timers and the last message's position and time live in the thread's queue, while registered
// names are shared by the process.
constexpr DWORD kErrorInvalidThreadId = 1444;

// Returns a shared pointer, so the queue stays alive for the caller after the table lock is
// released, even if the window goes meanwhile. Null means that no such window was found, which
// callers report as an invalid handle.
std::shared_ptr<ThreadQueue> QueueOfWindow(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    return record ? record->queueRef : nullptr;
}

// Copies the list under the lock and lets go before anything is delivered, so window procedures
// run without the table locked. A window destroyed during a broadcast can therefore still be in
// the list; the call for it then fails its own lookup.
std::vector<HWND> BroadcastTargets()
{
    std::lock_guard lock(TableMutex());
    return TopLevelLocked();
}

POINT CursorNow()
{
    POINT pt{0, 0};
    GetCursorPos(&pt);
    return pt;
}

// Both function pointers are atomic because they are set and read without a lock. Null means none
// is installed: TranslateMessage then uses DefaultKeyCharacter, and NoteRetrievedMessage clears
// the modifiers.
std::atomic<KeyTranslator> g_keyTranslator{nullptr};
std::atomic<KeyModifierReader> g_keyModifierReader{nullptr};

// The character a key makes on a US keyboard, for TranslateMessage when the
// display layer has not installed a translator of its own.
UINT DefaultKeyCharacter(const MSG& msg)
{
    const int key = static_cast<int>(msg.wParam);
    // GetKeyState reports a held key in its sign bit and a toggle in its lowest bit, hence the
    // different test for Caps Lock.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool caps = GetKeyState(VK_CAPITAL) & 1;
    if (key >= 'A' && key <= 'Z') {
        // Control with a letter gives a control code: Ctrl+C is 'C' - 'A' + 1 = 3. Otherwise Shift
        // and Caps Lock cancel each other, so with both active the letter is lower case.
        if (control)
            return static_cast<UINT>(key - 'A' + 1);
        return static_cast<UINT>((shift != caps) ? key : key - 'A' + 'a');
    }
    // The string is indexed by digit, starting at zero: Shift+2 picks index 2, '@'. Control is not
    // considered here or in the table below.
    if (key >= '0' && key <= '9')
        return shift ? static_cast<UINT>(")!@#$%^&*("[key - '0']) : static_cast<UINT>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return static_cast<UINT>('0' + key - VK_NUMPAD0);
    struct Pair {
        int key;
        char plain;
        char shifted;
    };
    static constexpr Pair table[] = {
        {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},   {VK_BACK, '\b', '\b'},     {VK_TAB, '\t', '\t'},
        {VK_ESCAPE, 27, 27},       {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
        {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},      {VK_OEM_3, '`', '~'},
        {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},
        {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},
        {VK_DIVIDE, '/', '/'},
    };
    for (const Pair& pair : table)
        if (pair.key == key)
            return static_cast<UINT>(static_cast<unsigned char>(shift ? pair.shifted : pair.plain));
    return 0;
}

// ---------------------------------------------------------------------------
// Registered messages: one table per process (the platform is one shared library).

struct MessageNames {
    std::mutex mutex;
    std::map<std::string, UINT> numbers;
    UINT next = TM_FIRST_REGISTERED_MESSAGE;
};

MessageNames& Names()
{
    static auto* names = new MessageNames;  // usable from any static initialiser or destructor
    return *names;
}

}  // namespace

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Names are compared without regard to ASCII case, so "Refresh" and "REFRESH" share one
    // number. Other bytes stay as they are.
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    MessageNames& names = Names();
    std::lock_guard lock(names.mutex);
    // try_emplace leaves an existing entry alone, so a name keeps the number it first got, and the
    // counter moves on for new names alone.
    auto [it, added] = names.numbers.try_emplace(key, names.next);
    if (added) {
        // 0xFFFF is the last number given out. The entry just added must go again, or the next
        // call with this name would find it and return a number beyond the range.
        if (names.next > 0xFFFFu) {
            names.numbers.erase(it);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        ++names.next;
    }
    return it->second;
}

// ---------------------------------------------------------------------------
// Sending

LRESULT SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window of this thread is called directly, without a queue, so the call returns when the
    // procedure has finished.
    if (WindowRecord* record = FindOwned(hWnd)) {
        if (ThreadHasHooks()) {
            HookCallWndProc(hWnd, message, wParam, lParam, true);
            record = FindOwned(hWnd);  // a hook may have destroyed the window
            if (!record)
                return 0;
        }
        return CallProcedure(*record, hWnd, message, wParam, lParam);
    }
    if (hWnd == HWND_BROADCAST) {
        for (HWND target : BroadcastTargets())
            SendMessageA(target, message, wParam, lParam);
        return 0;
    }
    auto target = QueueOfWindow(hWnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Stays 0 when SendToThread delivers no result, so the caller cannot tell a failed send from a
    // procedure that returned 0.
    LRESULT result = 0;
    SendToThread(target, hWnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
    return result;
}

BOOL SendNotifyMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a window of this thread a notification is an ordinary synchronous send. For other
    // threads it goes to NotifyThread, which is given no place to store a result.
    if (FindOwned(hWnd)) {
        SendMessageA(hWnd, message, wParam, lParam);
        return TRUE;
    }
    if (hWnd == HWND_BROADCAST) {
        for (HWND target : BroadcastTargets())
            SendNotifyMessageA(target, message, wParam, lParam);
        return TRUE;
    }
    auto target = QueueOfWindow(hWnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return NotifyThread(target, hWnd, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageTimeoutA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result)
{
    // Cleared first, so each failing path leaves the caller with 0 rather than an old value.
    if (result)
        *result = 0;
    // On the calling thread the procedure runs at once; flags and timeout play no part, since
    // there is no other thread to wait for.
    if (WindowRecord* record = FindOwned(hWnd)) {
        if (ThreadHasHooks()) {
            HookCallWndProc(hWnd, message, wParam, lParam, true);
            record = FindOwned(hWnd);
            if (!record)
                return FALSE;
        }
        LRESULT value = CallProcedure(*record, hWnd, message, wParam, lParam);
        if (result)
            *result = static_cast<DWORD_PTR>(value);
        return TRUE;
    }
    auto target = QueueOfWindow(hWnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // SMTO_NOTIMEOUTIFNOTHUNG replaces the caller's limit with an endless one; the flags are still
    // passed on to SendToThread with it.
    const DWORD limit = (flags & SMTO_NOTIMEOUTIFNOTHUNG) ? INFINITE : timeout;
    LRESULT value = 0;
    if (!SendToThread(target, hWnd, message, wParam, lParam, flags, limit, &value))
        return FALSE;
    if (result)
        *result = static_cast<DWORD_PTR>(value);
    return TRUE;
}

BOOL InSendMessage()
{
    ThreadQueue* queue = CurrentQueueIfAny();
    return queue && queue->incomingDepth > 0;
}

// ---------------------------------------------------------------------------
// Posting

BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Time and cursor position are taken at posting, not at retrieval. A broadcast calls back into
    // this function per window, so those copies get stamps of their own.
    const MSG msg{hWnd, message, wParam, lParam, GetTickCount(), CursorNow()};
    // Without a window the message goes to the calling thread's own queue, and DispatchMessageA
    // later ignores it unless it is a timer message with a procedure.
    if (!hWnd)
        return PostTo(CurrentQueue(), msg) ? TRUE : FALSE;
    if (hWnd == HWND_BROADCAST) {
        for (HWND target : BroadcastTargets())
            PostMessageA(target, message, wParam, lParam);
        return TRUE;
    }
    if (FindOwned(hWnd))
        return PostTo(CurrentQueue(), msg) ? TRUE : FALSE;
    auto target = QueueOfWindow(hWnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostTo(*target, msg) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto target = FindQueue(threadId);
    if (!target) {
        SetLastError(kErrorInvalidThreadId);
        return FALSE;
    }
    return PostTo(*target, MSG{nullptr, message, wParam, lParam, GetTickCount(), CursorNow()}) ? TRUE : FALSE;
}

// The quit is kept as a flag and a code on the queue, not posted as a message here. A second call
// before it is consumed replaces the exit code.
void PostQuitMessage(int exitCode)
{
    ThreadQueue& queue = CurrentQueue();
    queue.quitPosted = true;
    queue.quitCode = exitCode;
}

// ---------------------------------------------------------------------------
// Retrieving and dispatching

BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax)
{
    // The error value -1 is not zero, so a loop that merely tests for a true result keeps running
    // on it.
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The handle value -1 is a filter for messages without a window, so it must skip the IsWindow
    // check.
    if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    ThreadQueue& queue = CurrentQueue();
    // A message an input hook discards is gone; the next one is waited for.
    do {
        Retrieve(queue, msg, hWnd, filterMin, filterMax, PM_REMOVE, true, true);
    } while (ThreadHasHooks() && !HookRetrieved(*msg, PM_REMOVE));
    // Recorded after the hook loop, so a message that a hook discarded leaves no trace in
    // GetMessagePos or the modifiers.
    queue.lastMessagePos = msg->pt;
    NoteRetrievedMessage(*msg);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    MSG scratch;
    ThreadQueue& queue = CurrentQueue();
    // Retrieve needs somewhere to write, so a null msg is served by a local one and the caller
    // learns just whether a message was there.
    MSG* out = msg ? msg : &scratch;
    do {
        if (!Retrieve(queue, out, hWnd, filterMin, filterMax, removeFlags, false, true))
            return FALSE;
    } while (ThreadHasHooks() && !HookRetrieved(*out, removeFlags));
    // A message that is merely looked at must not change the state that belongs to the last one
    // taken out.
    if (removeFlags & PM_REMOVE) {
        queue.lastMessagePos = out->pt;
        NoteRetrievedMessage(*out);
    }
    return TRUE;
}

DWORD GetMessagePos()
{
    ThreadQueue* queue = CurrentQueueIfAny();
    const POINT pt = queue ? queue->lastMessagePos : POINT{0, 0};
    // Each coordinate is cut to 16 bits: (-5, 10) becomes 0x000AFFFB. Callers must read the halves
    // as signed to get -5 back.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
}

BOOL WaitMessage()
{
    MSG msg;
    // PM_NOREMOVE leaves the message that ends the wait in the queue for the next retrieval.
    Retrieve(CurrentQueue(), &msg, nullptr, 0, 0, PM_NOREMOVE, true, true);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    KeyTranslator translator = g_keyTranslator.load();
    // A translator has three answers: a character, 0 for a key that makes none, or
    // kUseDefaultCharacter to hand the key to the built-in US table.
    UINT character = translator ? translator(*msg) : kUseDefaultCharacter;
    if (character == kUseDefaultCharacter)
        character = DefaultKeyCharacter(*msg);
    if (character == 0)
        return FALSE;
    const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    if (msg->hwnd && FindOwned(msg->hwnd))
        PostAheadOfInput(CurrentQueue(), MSG{msg->hwnd, charMessage, character, msg->lParam, GetTickCount(), CursorNow()});
    else
        PostMessageA(msg->hwnd, charMessage, character, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // Counts this dispatch until the function returns. A handler that runs its own message loop
    // dispatches at depth 2, and InsideNestedLoop then reports true.
    const tidemark::window::DispatchScope dispatching;
    // The keys a handler writes reach each file in one synced replacement
    // as it returns, however many it writes.
    const tidemark::ProfileWriteBurst profileWrites;
    ThreadQueue& queue = CurrentQueue();
    queue.lastMessageTime = msg->time;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only the procedure of a live timer is called: a message kept after
        // KillTimer (or made up) does nothing.
        auto it = std::find_if(queue.timers.begin(), queue.timers.end(), [&](const Timer& t) {
            return t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam;
        });
        if (it == queue.timers.end())
            return 0;
        // Copied out before the call because the procedure may call SetTimer or KillTimer, which
        // change the vector and can invalidate the iterator.
        TIMERPROC proc = it->proc;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    WindowRecord* record = FindOwned(msg->hwnd);
    if (!record)
        return 0;
    return CallProcedure(*record, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime()
{
    ThreadQueue* queue = CurrentQueueIfAny();
    return queue ? queue->lastMessageTime : 0;
}

// ---------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    // A timer can be set just by the thread that owns the window, since it is stored in that
    // thread's queue. The error tells another thread's window from a handle that is no window.
    if (hWnd && !FindOwned(hWnd)) {
        SetLastError(IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ThreadQueue& queue = CurrentQueue();
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto existing = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
    if (!hWnd && (id == 0 || existing == queue.timers.end())) {
        // A new thread timer gets an id of its own.
        static std::atomic<UINT_PTR> nextThreadTimer{0x7FFF};
        // Skips 0, which would read as failure, and ids that other thread timers still use after
        // the counter has wrapped. The first id handed out is 0x7FFF, whatever id the caller
        // passed.
        do {
            id = nextThreadTimer++;
        } while (id == 0 || std::any_of(queue.timers.begin(), queue.timers.end(),
                                        [&](const Timer& t) { return !t.hwnd && t.id == id; }));
        existing = queue.timers.end();
    }
    Timer timer{hWnd, id, elapse, proc, TimerNow() + std::chrono::milliseconds(elapse), false, 0};
    if (existing != queue.timers.end())
        *existing = timer;  // replaced and restarted; a pending WM_TIMER of the old one is dropped
    else
        queue.timers.push_back(timer);
    UpdateTimerWake(queue);
    // Zero means failure, so a window timer with id 0 reports 1 instead.
    return hWnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id)
{
    ThreadQueue* queue = CurrentQueueIfAny();
    if (!queue || (hWnd && !FindOwned(hWnd)))
        return FALSE;
    // Matches window and id together, because two windows may use the same id. The wake time is
    // recomputed afterwards, as the removed timer may have been the next one due.
    auto removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
    UpdateTimerWake(*queue);
    return removed ? TRUE : FALSE;
}

namespace tidemark::window {

void SetKeyTranslator(KeyTranslator translator) { g_keyTranslator = translator; }

void SetKeyModifierReader(KeyModifierReader reader) { g_keyModifierReader = reader; }

void NoteRetrievedMessage(const MSG& msg)
{
    bool shift = false, control = false, alt = false;
    const KeyModifierReader reader = g_keyModifierReader.load();
    // The range also holds WM_CHAR, whose number lies between the key messages. For other
    // messages, or if the reader declines, the modifiers are cleared so that those of an earlier
    // key do not linger.
    const bool key = msg.message >= WM_KEYDOWN && msg.message <= WM_SYSKEYUP;
    if (key && reader && reader(msg, shift, control, alt))
        SetMessageModifiers(shift, control, alt);
    else
        ClearMessageModifiers();
}

}  // namespace tidemark::window
