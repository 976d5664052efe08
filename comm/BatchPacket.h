#pragma once
// Packing several requests of one channel into one BatchRequest (0x8FFE) and
// walking the members of a received one. The walk checks the whole size
// table against the packet before it hands out a single member, so a batch
// from the network can never make a reader step past its end.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/base/WinTypes.h"

// One member to pack; a null pointer or a size of 0 is an empty slot.
struct BatchMember {
    const uint8_t* data = nullptr;
    int size = 0;
};

// Builds the BatchRequest of the members in slot order into out. The request
// flags at +3 are the OR of the members' bits 0-1, or 1 with forceFlag; in
// the timing variant every member gets the 16-byte timing prefix (stamped
// with tick) and byte 3 stays 0. Bits 2-7 of each member's channel byte are
// cleared in the copy. False (out empty) when a member or the total does not
// fit the batch's 16-bit size fields.
bool BuildBatchPacket(std::span<const BatchMember> members, bool forceFlag, bool timing, DWORD tick,
                      std::vector<uint8_t>& out);

// Why a batch was refused.
enum class BatchCheck {
    Ok,
    TooShort,        // shorter than the batch header
    NotBatch,        // type is not 0x8FFE
    BadCount,        // negative member count
    SizeTableCut,    // the size table runs past the packet
    BadMemberSize,   // a negative member size
    MembersCut,      // the members run past the packet
};

// Checks a received batch: header, count, size table and members all inside
// length bytes.
BatchCheck CheckBatchPacket(const uint8_t* packet, int length);

// Hands every non-empty member of a batch, in order, to visit(member, size).
// Returns the number of members handed out, or -1 when the batch is refused
// (then none is); with log the refusal is written to the run log.
int SplitBatchPacket(uint8_t* packet, int length, const std::function<void(uint8_t*, int)>& visit,
                     bool log = true);

// Text of a check result for log lines.
const char* BatchCheckText(BatchCheck check);
