/*
 * Builds one push registration per channel from a list of codes and appends heap copies to two
 * parallel arrays, a packet and its length sharing an index. Both builders use the same
 * registration body and differ in the type stamped on it.
 */
#include "frames/PushRequests.h"

#include <cstring>

#include "core/MarketTable.h"
#include "draw/base/RequestGrouping.h"

namespace {

constexpr int kCodeCountOffset = 16;

// The type overwrites the first two bytes of the copy only, so one built packet can be appended
// again under another type.
void Append(const std::vector<uint8_t>& packet, uint16_t type, CPtrArray* requests, CWordArray* lengths)
{
    const int length = static_cast<int>(packet.size());
    uint8_t* copy = AllocRequestPacket(length);
    std::memcpy(copy, packet.data(), packet.size());
    std::memcpy(copy, &type, sizeof type);
    requests->Add(copy);
    lengths->Add(static_cast<WORD>(length));
}

// Needs a packet of at least 18 bytes; memcpy avoids an unaligned read.
uint16_t CodeCount(const std::vector<uint8_t>& packet)
{
    uint16_t n;
    std::memcpy(&n, packet.data() + kCodeCountOffset, sizeof n);
    return n;
}

} // namespace

int BuildAlarmStockRequests(const std::vector<StockCode>& watched, CPtrArray* requests, CWordArray* lengths)
{
    if (!requests || !lengths)
        return 0;
    // Filtered once, before the channel loop; order and duplicates stay.
    std::vector<StockCode> known;
    for (const StockCode& code : watched)
        if (FindStockByCode(&code, FALSE))
            known.push_back(code);
    for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
        std::vector<uint8_t> packet = BuildPushRegistration(PKT_PUSH_REGISTER, 0, channel, known);
        Append(packet, PKT_PUSH_ALARM, requests, lengths);
        // With codes on two of the six channels, 6 + 2 = 8 packets are appended.
        if (CodeCount(packet) > 0)
            Append(packet, PKT_QUOTES, requests, lengths);
    }
    return 0;
}

int BuildIndexTickerRequests(const std::vector<StockCode>& indices, CPtrArray* requests, CWordArray* lengths)
{
    if (!requests || !lengths)
        return 0;
    int appended = 0;
    for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
        std::vector<uint8_t> packet = BuildPushRegistration(PKT_PUSH_REGISTER, 0, channel, indices);
        // Skipped channels are not counted, so the result is 0 to 6.
        if (CodeCount(packet) == 0)
            continue;
        Append(packet, PKT_PUSH_TICKER, requests, lengths);
        ++appended;
    }
    return appended;
}
