#pragma once
// The process-wide table of windows behind HWND values. A handle packs a
// slot index (low 16 bits) and the slot's generation (bits 16-30), so a handle
// kept after its window ended never names the window that reuses the slot,
// and every handle fits a signed 32-bit field. Slots live for the whole
// process, so a lookup never touches freed memory.
//
// Threading: `handle` and `queue` are atomics that any thread may read. The
// window procedure and the permanent object are written
// only on the window's own thread and read there without a lock. Everything
// else is guarded by TableMutex(). Never call out (send a message, run a
// window procedure) while holding it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/WinUser.h"
#include "platform/window/WindowPeer.h"
#include "platform/window/detail/ThreadQueue.h"

class CWnd;

namespace tidemark::window::detail {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    ATOM atom = 0;
};

// One of a window's own scroll bars (WS_VSCROLL / WS_HSCROLL).
struct FrameScrollBar {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    UINT disabledArrows = ESB_ENABLE_BOTH;  // ESB_DISABLE_ flags
};

struct WindowRecord {
    std::atomic<uint32_t> handle{0};  // 0 while the slot is free
    std::atomic<ThreadQueue*> queue{nullptr};
    uint16_t generation = 0;

    // Owner thread.
    WNDPROC proc = nullptr;
    CWnd* object = nullptr;  // permanent class-library object

    // Guarded by TableMutex().
    std::shared_ptr<ThreadQueue> queueRef;
    std::shared_ptr<const WindowClass> wndClass;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    HWND parent = nullptr;
    HWND owner = nullptr;
    bool messageOnly = false;
    int destroyStage = 0;  // 0 alive, 1 WM_DESTROY sent, 2 WM_NCDESTROY sent
    std::vector<HWND> children;  // in Z order: the first is on top
    std::string text;
    LONG_PTR userData = 0;
    std::vector<std::pair<std::string, HANDLE>> props;
    std::vector<BYTE> extra;
    RECT rect{};    // window rectangle: screen coordinates, or the parent's client coordinates
    RECT client{};  // client rectangle, relative to the window rectangle's top-left corner
    FrameScrollBar vScroll;
    FrameScrollBar hScroll;
    std::unique_ptr<WindowPeer> peer;
};

std::mutex& TableMutex();

inline uint32_t HandleValue(HWND hWnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hWnd)); }
inline HWND MakeHandle(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

// The record of a live window, or null. Without TableMutex the fields other
// than the atomics may only be read on the window's own thread.
WindowRecord* Find(HWND hWnd);
// The record when the window is live and belongs to the calling thread.
WindowRecord* FindOwned(HWND hWnd);

// A new slot for a window of the calling thread (TableMutex not held by the
// caller); null when the table is full.
WindowRecord* Allocate();
// A slot that belongs to no thread (the desktop window): messages to it fail.
WindowRecord* AllocateDetached();
// Frees the slot; the handle becomes invalid (TableMutex held by the caller).
void ReleaseLocked(WindowRecord* record);

// Top-level windows (no parent), in Z order: the first is on top. TableMutex held.
std::vector<HWND>& TopLevelLocked();
// Every live window, for scans (TableMutex held).
template <class F>
void ForEachLocked(F&& visit);
std::vector<WindowRecord*> AllRecordsLocked();

template <class F>
void ForEachLocked(F&& visit)
{
    for (WindowRecord* record : AllRecordsLocked())
        visit(*record);
}

// Calls the window procedure of a window of the calling thread.
LRESULT CallProcedure(WindowRecord& record, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Class library hooks into window creation and destruction (Wnd.cpp).
void AttachCreatingObject(WindowRecord& record, HWND hWnd);
void ForgetObject(WindowRecord& record);

// Windows of an ending thread are invalidated without messages.
void ReleaseThreadWindows(ThreadQueue* queue);

}  // namespace tidemark::window::detail
