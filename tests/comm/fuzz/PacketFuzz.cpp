// Fuzz entry for the packet splitter and unpacker: whatever arrives as a
// received packet goes through the page frame's order of handling (unpack,
// split, per-type slots) and through the splitter and inflater directly.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/BatchPacket.h"
#include "comm/PacketUnpack.h"
#include "comm/ReceivedPacketHandler.h"

namespace {

// Reads every byte a slot is promised, so an over-long claim shows up.
class TouchingHandler : public CReceivedPacketHandler {
public:
    unsigned sum = 0;

protected:
    void OnServerPacket(CommEvent* e, int length, uint32_t) override { Touch(e->m_pData, length); }
    void OnServerInfo(CommEvent* e) override { Touch(e->m_pData, e->m_nTotal); }
    void OnServerNotice(uint8_t* packet, CommEvent* e) override { Touch(packet, e->m_nTotal); }

private:
    void Touch(const uint8_t* p, int length)
    {
        for (int i = 0; i < length; ++i)
            sum += p[i];
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> packet(data, data + size);
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int>(size);
    TouchingHandler handler;
    handler.SetLogDrops(false);
    handler.HandleDataEvent(&event);

    SplitBatchPacket(packet.data(), static_cast<int>(size), [](uint8_t*, int) {}, false);
    std::vector<uint8_t> out;
    InflatePacket(packet.data(), static_cast<int>(size), out);
    return 0;
}
