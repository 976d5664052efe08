/*
 * Presents single and batched packets to a visitor in the same way. A batch is split in a local
 * copy, so the visitor must copy member bytes it wants to keep.
 */
#include "apps/loopback_server/RequestMembers.h"

#include <vector>

#include "comm/BatchPacket.h"
#include "comm/Packet.h"

void ForEachRequestMember(const uint8_t* packet, int length,
                          const std::function<void(const uint8_t* member, int size, bool alone)>& visit)
{
    if (GetPacketType(packet, length) != PKT_BATCH) {
        visit(packet, length, true);
        return;
    }
    // The split works in place; the caller's bytes stay as they came.
    std::vector<uint8_t> copy(packet, packet + length);
    SplitBatchPacket(
        copy.data(), length,
        [&](uint8_t* member, int size) {
            // A member holding nothing but the prefix arrives with size 0.
            if (size >= 16 && GetPacketType(member, size) == PKT_BATCH_TIMING) {
                member += 16;
                size -= 16;
            }
            visit(member, size, false);
        },
        false);
}
