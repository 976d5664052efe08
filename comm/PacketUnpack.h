#pragma once
// Compressed answers (type 0x8001): a 12-byte head with the packed and the
// unpacked length, then a zlib stream that inflates to one complete packet.

#include <cstdint>
#include <vector>

#include "comm/Packet.h"

// Largest packet a compressed answer may announce; a larger claim is refused
// before anything is allocated.
constexpr int MAX_UNPACKED_PACKET = 64 * 1024 * 1024;

enum class UnpackCheck {
    Ok,
    TooShort,         // shorter than the 12-byte head
    NotCompressed,    // type is not 0x8001
    BadLength,        // a length is not positive
    TooLarge,         // announces more than MAX_UNPACKED_PACKET
    PackedCut,        // the stream runs past the packet
    InflateFailed,    // zlib refused the stream
    LengthMismatch,   // inflated to another length than announced
};

// Inflates a compressed packet of length bytes into out (exactly the
// announced length); out is empty unless the result is Ok.
UnpackCheck InflatePacket(const uint8_t* packet, int length, std::vector<uint8_t>& out);

// The packet to use for a received packet of length bytes: a compressed one
// is inflated into holder, the event (when given) is pointed at it (packet
// address and both lengths; the caller restores them after handling), and
// holder's data is returned; any other packet comes back unchanged with
// holder empty. Null when the packet cannot be unpacked (written to the run
// log when log is set).
uint8_t* UnpackPacket(uint8_t* packet, int length, CommEvent* event, std::vector<uint8_t>& holder, bool log = true);

// Builds a compressed packet of a packet (zlib compress); used by servers
// and tests. Empty when compression fails.
std::vector<uint8_t> CompressPacket(const uint8_t* packet, int length);

const char* UnpackCheckText(UnpackCheck check);
