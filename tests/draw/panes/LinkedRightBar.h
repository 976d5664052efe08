#pragma once
// A page view linked to a right bar whose quote table asks for a day of
// 600000 under whatever serial it is given, and a reader of the batches the
// request road sends, for checking which serial each request went under.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "tests/draw/panes/PaneFixtures.h"

namespace pane_fixtures {

// The right bar's quote table: asks for the stock's day (0x0301) or another
// type with the serial it is given.
class RightQuoteTable : public CQKDrawObj {
public:
    explicit RightQuoteTable(uint16_t type = 0x0301) : m_type(type) {}
    void* MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray*, CWordArray*) override
    {
        uint8_t* packet = AllocRequestPacket(28);
        const int16_t items = 1;
        std::memcpy(packet, &m_type, 2);
        packet[2] = serial;
        packet[3] = 1 << 2;  // the quote channel
        const StockCode code = Code600000();
        std::memcpy(packet + 8, &code, 8);
        std::memcpy(packet + 16, &items, 2);
        std::memcpy(packet + 20, &code, 8);
        *length = 28;
        return packet;
    }

private:
    uint16_t m_type;
};

// Owns its manager pane, as a right view does.
class RightBarView : public CQKView {
public:
    explicit RightBarView(uint16_t type = 0x0301) { m_pRightManager = new RightQuoteTable(type); }
};

class LinkedPageView : public CQKView {
public:
    CQKView* linked = nullptr;
    CQKView* GetLinkedViewObj() override { return linked; }
};

// Sub-requests of a batch of type 0x8FFE: (type, serial) in order.
inline std::vector<std::pair<uint16_t, uint8_t>> BatchMembers(const std::vector<uint8_t>& batch)
{
    std::vector<std::pair<uint16_t, uint8_t>> members;
    uint16_t count = 0;
    std::memcpy(&count, batch.data() + 16, 2);
    size_t at = 18 + 2u * count;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t length = 0, type = 0;
        std::memcpy(&length, batch.data() + 18 + 2u * i, 2);
        if (length >= 3 && at + length <= batch.size()) {
            std::memcpy(&type, batch.data() + at, 2);
            members.emplace_back(type, batch[at + 2]);
        }
        at += length;
    }
    return members;
}

inline std::vector<std::pair<uint16_t, uint8_t>> AllMembers(const std::vector<std::vector<uint8_t>>& batches)
{
    std::vector<std::pair<uint16_t, uint8_t>> members;
    for (const auto& batch : batches)
        for (const auto& member : BatchMembers(batch))
            members.push_back(member);
    return members;
}

}  // namespace pane_fixtures
