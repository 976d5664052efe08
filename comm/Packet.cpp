/*
 * Reads and writes the few envelope fields that decide where a request goes and whether an answer
 * is still wanted. The request serial is shared state: advancing it makes answers that echo an
 * older value stale, apart from the chart family. Channel lookup prefers the number stored in the
 * packet and falls back to the market class of a stock code.
 */
#include "comm/Packet.h"

#include <cstring>

namespace {

// Both are plain bytes used on the user-interface thread; the transport of
// the quote channel may write the trace switch.
BYTE g_requestSerial = 0;
BYTE g_traceSwitch = 0;

// Copies the bytes because a packet field may lie at an unaligned address.
uint16_t ReadU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

} // namespace

BYTE NextRequestSerial(int step)
{
    g_requestSerial = static_cast<BYTE>(g_requestSerial + step);
    return g_requestSerial;
}

BOOL IsAnswerForCurrentRequest(const void* packet, int length)
{
    if (!packet || length < 3)
        return FALSE;
    auto* p = static_cast<const uint8_t*>(packet);
    uint16_t type = ReadU16(p);
    if ((type & 0xFF00) == 0x0A00)
        return TRUE;
    return p[2] == g_requestSerial;
}

BYTE* GetTraceSwitch() { return &g_traceSwitch; }

int GetMarketChannel(const StockCode* code)
{
    if (!code)
        return -1;
    switch (code->m_wMarket & 0xF000) {
    case 0x1000: return 1;
    case 0x4000: return 2;
    case 0x8000: return 4;
    case 0x2000: return 5;
    case 0x5000: return 6;
    default: return -1;
    }
}

int GetRequestChannel(const void* packet, int length)
{
    if (!packet || length < 16)
        return -1;
    auto* p = static_cast<const uint8_t*>(packet);
    // Byte 3 = 0x17 holds channel 5 and sender flags 3; the shift drops the flags.
    if ((p[3] & 0xFC) != 0)
        return static_cast<int8_t>(p[3]) >> 2;
    // A batch has reserved bytes where other requests keep the stock. The 28 bytes cover the
    // header and one 8-byte code after it, which the fallback below reads.
    if (ReadU16(p) == PKT_BATCH || length < MIN_BODY_REQUEST_SIZE)
        return -1;
    StockCode code;
    std::memcpy(&code, p + 8, sizeof(code));
    if (code.m_wMarket == 0)
        std::memcpy(&code, p + REQUEST_HEADER_SIZE, sizeof(code));
    return GetMarketChannel(&code);
}

void SetRequestChannel(void* packet, int length, int connectKind)
{
    if (!packet || length < MIN_BODY_REQUEST_SIZE)
        return;
    auto* p = static_cast<uint8_t*>(packet);
    int channel = ChannelOfConnectKind(connectKind);
    // Kind 263 is channel 5, so with flags 2 the byte becomes 0x16.
    p[3] = static_cast<uint8_t>((channel << 2) | (p[3] & 3));
}

BOOL ChannelServesMarketClass(int channel, int classMask)
{
    int bit = 0;
    switch (channel) {
    case 1: bit = 0x01; break;
    case 5: bit = 0x02; break;
    case 6: bit = 0x04; break;
    case 2: bit = 0x08; break;
    case 4: bit = 0x10; break;
    default: return FALSE;
    }
    return (classMask & bit) != 0;
}

uint16_t GetPacketType(const void* packet, int length)
{
    if (!packet || length < 2)
        return 0;
    return ReadU16(static_cast<const uint8_t*>(packet));
}
