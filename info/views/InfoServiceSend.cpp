/*
 * Wraps a service body into a temporary packet, hands it to the active page frame and releases it,
 * then pauses whether or not anything went out.
 */
#include "info/views/InfoServiceSend.h"

#include <chrono>
#include <thread>

#include "frames/QKChildFrame.h"
#include "info/InfoServiceRequest.h"
#include "pages/PageFrameBase.h"

bool SendServiceBody(const DataBlock& body, uint32_t owner)
{
    DataBlock packet;
    const int size = WrapServiceBody(&body, &packet, owner);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    const bool sent = size > 0 && frame;
    if (sent)
        frame->Send(packet.data, size, 1, 1);
    packet.Free();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    return sent;
}
