#pragma once
// The message queue of one thread: posted messages, messages sent to it from
// other threads, the quit request, its timers and the windows waiting for
// WM_PAINT. Internal to the window layer.
//
// A thread waits for messages in one of two ways. A thread with a Qt event
// loop (the GUI thread) waits inside Qt, so Qt's sockets, timers and widgets
// keep working while our loops run; other threads wait on a condition
// variable. Either way, posting or sending to the thread wakes it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/window/WinUser.h"
#include "platform/window/detail/TimerClock.h"

namespace tidemark::window::detail {

struct ThreadQueue;

// A message sent from one thread to a window of another; the sender waits
// until `done` is set.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    // Set under sender->mutex; read without it by a sender that spins a
    // moment before it sleeps.
    std::atomic<bool> done{false};
    std::shared_ptr<ThreadQueue> sender;  // null: nobody waits (SendNotifyMessage)
    std::function<void()> work;           // run in place of a window procedure when set
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point next;  // when it elapses next, on the timer clock
    bool due = false;        // elapsed, WM_TIMER not yet retrieved
    uint64_t dueOrder = 0;   // the order in which timers became due
};

class QtPump;

struct ThreadQueue {
    explicit ThreadQueue(DWORD id) : threadId(id) {}
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    const DWORD threadId;

    // Shared with other threads; guarded by mutex.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    // Input the window system gave to this thread's windows (a click on a
    // widget the GUI thread owns), turned into messages by this thread.
    std::deque<std::function<void()>> input;
    std::vector<HWND> paintPending;
    uint64_t changes = 0;  // bumped whenever something above arrives
    bool alive = true;
    QtPump* pump = nullptr;  // created and destroyed by the owner thread
    std::atomic<bool> pumpRequested{false};
    // For SMTO_ABORTIFHUNG: retrievals in progress, and when the last one ended (steady-clock ms).
    std::atomic<int> retrieving{0};
    std::atomic<int64_t> lastRetrieval{0};

    // Owner thread only.
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    uint64_t dueCounter = 0;
    Clock::time_point armedDeadline = Clock::time_point::max();
    int waitMark = -1;      // Qt loop level at which our retrieval waits inside Qt; -1 none
    int incomingDepth = 0;  // > 0 while handling a message sent from another thread
    int sendWaitDepth = 0;  // > 0 while waiting for a message sent to another thread
    DWORD lastMessageTime = 0;
    POINT lastMessagePos{0, 0};  // of the last message GetMessage or PeekMessage removed
};

// The calling thread's queue, made on first use.
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueueRef();
// Null when the calling thread has not used the layer yet.
ThreadQueue* CurrentQueueIfAny();
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);

// Appends a posted message and wakes the owner. FALSE when the thread has
// ended or its queue is full.
bool PostTo(ThreadQueue& queue, const MSG& msg);
// Posts a message ahead of the keyboard and mouse input still waiting, as
// Windows takes posted messages before input: the character TranslateMessage
// makes of a key comes before the keys typed after it.
bool PostAheadOfInput(ThreadQueue& queue, const MSG& msg);
// Wakes the owner thread after a change (any thread; caller holds queue.mutex).
void WakeLocked(ThreadQueue& queue);

// Posts input made from the mouse or keyboard to the window's thread;
// `coalesceMove` folds it into an equal mouse move still waiting at the end.
bool PostInput(HWND hWnd, const MSG& msg, bool coalesceMove);

// Handles every message sent to this thread from other threads (owner thread).
void ServeIncoming(ThreadQueue& queue);
// Hands input to the thread that owns the window: the work runs inside that
// thread's next retrieval, where Windows turns raw input into messages. Runs
// at once when the calling thread owns the window, is not waiting in a
// send (a thread blocked in SendMessage handles no input) and no earlier
// input waits. False when the window or its thread has gone.
bool RunInputOnWindowThread(HWND hWnd, std::function<void()> work);
// The same for a key, which goes to the focus window: while a press or
// release of a mouse button waits in the queue (its window may take the
// focus), the work waits until the messages posted before it have been
// handled, as Windows picks a key's window when it retrieves the key.
bool RunKeyOnWindowThread(HWND hWnd, std::function<void()> work);
// The same for the mouse: a move or release routed while the press before it
// still waits would miss the capture the press's handler takes, and a press
// routed while the release before it waits would go to the capture the
// release's handler gives back.
bool RunMouseOnWindowThread(HWND hWnd, std::function<void()> work);
// What the display does at the start of every retrieval and before a send
// waits (hands what the thread drew to the screen); null: nothing.
using RetrievalHook = void (*)();
void SetRetrievalHook(RetrievalHook hook);
// Hands the result to the waiting sender.
void CompleteSend(SentMessage& sent, LRESULT result);
// Hands a message to a window of another thread without waiting for it
// (handled there as a sent message). FALSE when the thread has ended.
bool NotifyThread(const std::shared_ptr<ThreadQueue>& target, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sends to a window of another thread and waits for the result. FALSE when the
// limit passed, the window's thread has ended, or SMTO_ABORTIFHUNG found it hung.
bool SendToThread(const std::shared_ptr<ThreadQueue>& target, HWND hWnd, UINT message, WPARAM wParam,
                  LPARAM lParam, UINT flags, DWORD timeoutMs, LRESULT* result);

// Runs `work` on the target's thread and waits for it as SendToThread does
// (at once when the target is the caller's own queue). FALSE when the
// thread has ended.
bool RunOnThread(const std::shared_ptr<ThreadQueue>& target, std::function<void()> work);
// The GUI thread's queue (the thread with Qt's event loop), once known; null before.
void SetGuiQueue(const std::shared_ptr<ThreadQueue>& queue);
std::shared_ptr<ThreadQueue> GuiQueue();

// Retrieval for GetMessage/PeekMessage. `wait` blocks until a message
// matches; `withQt` lets a Qt thread process its Qt events first.
bool Retrieve(ThreadQueue& queue, MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags, bool wait,
              bool withQt, bool allowQuit = true);

// Drops what is queued for a window that is going away, and completes sends
// waiting for it with 0 (owner thread).
void PurgeWindow(ThreadQueue& queue, HWND hWnd);

// Re-arms the Qt wake-up for the next timer deadline (owner thread).
void UpdateTimerWake(ThreadQueue& queue);

// Called by the Qt pump when Qt delivered our wake-up event or timer: when no
// retrieval of ours is waiting at this loop level, a loop of Qt's own is
// running, and we dispatch what is queued as a message loop would.
void OnQtWake(ThreadQueue& queue);

}  // namespace tidemark::window::detail
