#include "platform/window/GuiThread.h"

#include "platform/window/detail/ThreadQueue.h"

namespace tidemark::window {

bool RunOnGuiThread(std::function<void()> work)
{
    const auto gui = detail::GuiQueue();
    if (!gui)
        return false;
    // A thread that ends with the work still queued releases the caller
    // without running it.
    bool ran = false;
    const bool answered = detail::RunOnThread(gui, [&] {
        work();
        ran = true;
    });
    return answered && ran;
}

}  // namespace tidemark::window
