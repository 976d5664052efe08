#pragma once
// The window layer's only contact with Qt (implemented in QtBridge.cpp, the
// one source file of the layer that includes Qt headers).

#include <cstdint>
#include <functional>

#include "platform/window/detail/ThreadQueue.h"

namespace tidemark::window::detail::qt {

// Whether the calling thread has a Qt event dispatcher to wait in.
bool ThreadHasEventLoop();
// Nesting level of Qt event loops (QEventLoop::exec) on the calling thread.
int LoopLevel();
// Processes pending Qt events; with `wait`, blocks until at least one arrives.
void ProcessEvents(bool wait);
// Waits for and processes Qt events other than sockets' for at most
// `milliseconds` (negative: until one arrives).
void WaitForEventsExceptSockets(int milliseconds);

// The queue's Qt pump object: receives our wake-up events and the timer that
// wakes the thread for the next WM_TIMER (owner thread).
void EnsurePump(ThreadQueue& queue);
void DestroyPump(ThreadQueue& queue);
// Asks Qt to deliver a wake-up event to the pump (any thread, queue.mutex held).
void RequestPump(QtPump* pump);
// Wakes the owner thread after `milliseconds`; negative cancels.
void ArmTimer(ThreadQueue& queue, int milliseconds);

// Socket watches of the GUI thread (platform/window/SocketWatch.h): 0 or
// false on a thread without an event loop.
uint32_t WatchReadable(int fd, std::function<void()> ready);
bool EndWatch(uint32_t watch);

// The process's Qt application object: made once, headless unless a display is there.
bool CreateApplication(int argc, char** argv);
void DestroyApplication();
bool ApplicationExists();

}  // namespace tidemark::window::detail::qt
