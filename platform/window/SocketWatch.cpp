/*
 * Hands socket watches to the Qt bridge, after turning away negative descriptors, empty callbacks
 * and the failure value 0.
 */
#include "platform/window/SocketWatch.h"

#include "platform/window/detail/QtBridge.h"

namespace tidemark::window {

uint32_t WatchReadable(int fd, std::function<void()> ready)
{
    if (fd < 0 || !ready)
        return 0;
    return detail::qt::WatchReadable(fd, std::move(ready));
}

bool EndWatch(uint32_t watch) { return watch != 0 && detail::qt::EndWatch(watch); }

}  // namespace tidemark::window
