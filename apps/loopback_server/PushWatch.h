#pragma once
// The stocks a client asked to be kept informed of: the push registrations
// its requests carry (0x0A01 quotes, 0x0A0A futures, 0x0A02 ticker indices,
// 0x0A03 watched stocks; {u16 type; u8 class << 2 at 3; u16 count at 16;
// 8-byte codes from 20}). Each registration replaces the one of its type and
// class before it: a server of several channels keeps one list per channel,
// so a page's futures contract, registered on the futures class, stays
// while the quote class's lists change (its requests come over the quote
// channel when the server declares the futures class). The server pushes a
// client only the stocks of its registrations; a quote request (0x0201)
// registers nothing, whether it comes alone or in a batch.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/StockCode.h"

namespace loopback {

class PushWatch {
public:
    // Takes the registrations of a request packet (a batch is walked); the
    // number taken. Counts past the packet's bytes are cut to them.
    int Take(const uint8_t* packet, int length);
    bool Watches(const StockCode& code) const;
    // The codes of the registrations of one type, of every class, each once
    // (empty when none came).
    std::vector<StockCode> Codes(uint16_t type) const;
    // Every code registered, each once.
    size_t Size() const { return m_codes.size(); }

private:
    void Rebuild();
    // (registration type, class) -> its codes.
    std::map<std::pair<uint16_t, int>, std::vector<StockCode>> m_lists;
    std::set<std::string> m_codes;
};

bool IsPushRegistration(uint16_t type);

}  // namespace loopback
