#include "apps/loopback_server/PushWatch.h"

#include <algorithm>
#include <cstring>

#include "apps/loopback_server/RequestMembers.h"
#include "comm/Packet.h"

namespace loopback {

namespace {

constexpr int kCountOffset = 16;
constexpr int kCodesOffset = 20;

// The channel class a registration names in byte 3; a batch builder that
// strips the channel bits leaves 0, which is the quote class as every class
// outside 2 to 6 is when requests are grouped.
int RegistrationClass(const uint8_t* member)
{
    const int cls = member[3] >> 2;
    return cls >= 2 && cls <= 6 ? cls : 1;
}

std::string Key(const StockCode& code) { return std::string(reinterpret_cast<const char*>(&code), sizeof code); }

}  // namespace

bool IsPushRegistration(uint16_t type) { return type == 0x0A01 || type == 0x0A02 || type == 0x0A03 || type == 0x0A0A; }

int PushWatch::Take(const uint8_t* packet, int length)
{
    if (!packet || length < kCodesOffset)
        return 0;
    int taken = 0;
    // A quote request (0x0201) is answered once and registers nothing, alone
    // or in a batch: a client that wants its stocks pushed registers them.
    auto takeOne = [&](const uint8_t* member, int size, bool) {
        if (size < kCodesOffset || !IsPushRegistration(GetPacketType(member, size)))
            return;
        uint16_t type = 0;
        uint16_t count = 0;
        std::memcpy(&type, member, 2);
        std::memcpy(&count, member + kCountOffset, 2);
        const int fits = (size - kCodesOffset) / static_cast<int>(sizeof(StockCode));
        std::vector<StockCode> codes(static_cast<size_t>(std::min<int>(count, fits)));
        if (!codes.empty())
            std::memcpy(codes.data(), member + kCodesOffset, codes.size() * sizeof(StockCode));
        m_lists[{type, RegistrationClass(member)}] = std::move(codes);
        ++taken;
    };
    ForEachRequestMember(packet, length, takeOne);
    if (taken)
        Rebuild();
    return taken;
}

bool PushWatch::Watches(const StockCode& code) const { return m_codes.count(Key(code)) != 0; }

std::vector<StockCode> PushWatch::Codes(uint16_t type) const
{
    std::vector<StockCode> codes;
    std::set<std::string> seen;
    for (const auto& [key, list] : m_lists)
        if (key.first == type)
            for (const StockCode& code : list)
                if (seen.insert(Key(code)).second)
                    codes.push_back(code);
    return codes;
}

void PushWatch::Rebuild()
{
    m_codes.clear();
    for (const auto& [key, codes] : m_lists)
        for (const StockCode& code : codes)
            m_codes.insert(Key(code));
}

}  // namespace loopback
