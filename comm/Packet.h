#pragma once
// The envelope every packet shares: the request and answer headers, the
// combined request (0x8FFE), the compressed answer (0x8001), the event record
// with which the transport and the local data server hand over a received
// packet, the request serial and the binding of a request to a channel.
// All packet fields are little-endian and packed.

#include <cstddef>
#include <cstdint>

#include "comm/PacketTypes.h"
#include "core/StockCode.h"
#include "outside/relaywire/CommEvent.h"
#include "platform/base/WinTypes.h"

#pragma pack(push, 1)

// First 20 bytes of every request except a BatchRequest. The packet length
// travels beside the packet, never inside it.
struct RequestHeader {
    uint16_t m_wType;
    uint8_t m_bySerial;        // from NextRequestSerial, echoed in the answer
    uint8_t m_byChannel;       // bits 2-7 channel 1-6 (0 = by market class); bits 0-1 sender flags
    uint32_t m_dwOwner;        // owner key, echoed unchanged
    StockCode m_stock;         // current stock; market type 0 = none
    int16_t m_nCount;          // 8-byte items that follow; negative: a body of its own
    uint16_t m_wOption;        // type-specific option word
};
static_assert(sizeof(RequestHeader) == 20);

// First 16 bytes of every answer; list answers put their count at +16.
struct AnswerHeader {
    uint16_t m_wType;
    uint8_t m_bySerial;
    uint8_t m_byZero;          // the channel byte is not echoed
    uint32_t m_dwOwner;
    StockCode m_stock;
};
static_assert(sizeof(AnswerHeader) == 16);

// Head of a BatchRequest; the s16 size table and the members follow.
struct BatchRequestHeader {
    uint16_t m_wType;          // PKT_BATCH
    uint8_t m_byZero;
    uint8_t m_byFlags;         // OR of the members' bits 0-1 (0 in the timing variant)
    uint8_t m_reserved[12];
    uint16_t m_wCount;
};
static_assert(sizeof(BatchRequestHeader) == 18);

// Prefix of each member while the trace switch is on; the member's size word
// counts it too.
struct BatchTimingPrefix {
    uint16_t m_wKind;          // PKT_BATCH_TIMING
    uint16_t m_wZero;
    uint32_t m_dwLength;       // member length without the prefix
    uint32_t m_dwTick;         // sender's tick count at packing time
    uint32_t m_dwZero;
};
static_assert(sizeof(BatchTimingPrefix) == 16);

// Compressed packet: the zlib stream follows the header.
struct CompressedHeader {
    uint16_t m_wType;          // PKT_COMPRESSED
    uint16_t m_wReserved;
    int32_t m_nPacked;         // length of the zlib stream
    int32_t m_nUnpacked;       // length of the packet it holds
};
static_assert(sizeof(CompressedHeader) == 12);

#pragma pack(pop)

constexpr int REQUEST_HEADER_SIZE = 20;
constexpr int ANSWER_HEADER_SIZE = 16;
constexpr int BATCH_HEADER_SIZE = 18;
constexpr int COMPRESSED_HEADER_SIZE = 12;
// A request with a negative count is at least this long.
constexpr int MIN_BODY_REQUEST_SIZE = 28;

// --- request serial ---------------------------------------------------------

// Adds step to the program-wide one-byte request serial (wrapping) and
// returns it; step 0 reads it. User-interface thread only.
BYTE NextRequestSerial(int step);
// True for answers of types 0x0A00-0x0AFF, otherwise when byte 2 equals the
// current serial. A packet shorter than 3 bytes is never current.
BOOL IsAnswerForCurrentRequest(const void* packet, int length = 3);

// The trace switch: while non-zero, batches carry the timing prefix. The
// transport of the quote channel may write it through its address.
BYTE* GetTraceSwitch();

// --- channels ---------------------------------------------------------------

// Channel of the code's market class: 0x1000 -> 1, 0x4000 -> 2, 0x8000-0x8FFF
// -> 4, 0x2000 -> 5, 0x5000 -> 6; -1 for NULL and every other class.
int GetMarketChannel(const StockCode* code);
// Explicit channel of byte 3, else the market channel of the current stock,
// else of the first item; -1 when it cannot be told.
int GetRequestChannel(const void* packet, int length);
// Writes the channel of a connection kind into bits 2-7 of byte 3 (0 for an
// unknown kind), keeping bits 0-1; nothing for packets shorter than 28 bytes.
void SetRequestChannel(void* packet, int length, int connectKind);
// Whether a channel's market-class mask admits the channel number:
// 1 -> 0x01, 5 -> 0x02, 6 -> 0x04, 2 -> 0x08, 4 -> 0x10.
BOOL ChannelServesMarketClass(int channel, int classMask);

// Packet type of a packet, 0 for one shorter than 2 bytes.
uint16_t GetPacketType(const void* packet, int length);
