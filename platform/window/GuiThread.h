#pragma once
// Work that must be done by the GUI thread whatever thread asks for it: a
// window belongs to the thread that makes it and is destroyed when that
// thread ends, so a window the whole program shares is made there.

#include <functional>

namespace tidemark::window {

// Runs `work` on the GUI thread (the one that made the application) and
// returns once it has run; at once when the caller is the GUI thread. The
// caller waits as SendMessage waits: it still handles what other threads
// send to it, so a GUI thread waiting in a send to the caller runs the work
// too (one that waits for the caller in no message loop at all keeps it
// waiting). False, the work not run, when there is no GUI thread or it has
// ended.
bool RunOnGuiThread(std::function<void()> work);

}  // namespace tidemark::window
