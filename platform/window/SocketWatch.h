#pragma once
// Waiting for a socket inside the message loop of the GUI thread.
//
// A transport that reads its socket on a thread of its own must wake the GUI
// thread for every packet it receives: two thread switches per packet, and
// on a busy machine each of them waits for a processor. A watch lets the
// GUI thread's own wait include the socket instead, so the packet wakes the
// thread that handles it.

#include <cstdint>
#include <functional>

namespace tidemark::window {

// Calls `ready` on the calling thread, from its message loop (GetMessage,
// PeekMessage, modal loops and Qt's own), whenever `fd` has something to
// read, has ended or has failed; again and again while that lasts, so
// `ready` reads what is there. `ready` must not run a message loop of its
// own (post a message for work that may). Only a thread with a Qt event loop
// (the GUI thread) can watch: 0 on any other thread, whose caller then waits
// for the socket on a thread of its own.
uint32_t WatchReadable(int fd, std::function<void()> ready);

// Ends a watch, on the thread that made it (also from inside its `ready`);
// `ready` is not called again. The socket may be closed once it returns.
// False for an unknown watch or another thread.
bool EndWatch(uint32_t watch);

}  // namespace tidemark::window
