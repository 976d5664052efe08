#pragma once
// The stocks a client asked to be kept informed of: the push registrations
// its requests carry (0x0A01 quotes, 0x0A0A futures, 0x0A02 ticker indices,
// 0x0A03 watched stocks; {u16 type; u16 count at 16; 8-byte codes from 20}).
// Each registration replaces the one of its type before it (a connection
// serves one channel, and a batch's members lose their class bits anyway);
// the server pushes a client only the stocks of its registrations. A quote
// request (0x0201) sent alone, as a quote board sends the rows it shows,
// counts as the registration of its stocks too: the board sends no other.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/StockCode.h"

namespace loopback {

class PushWatch {
public:
    // Takes the registrations of a request packet (a batch is walked); the
    // number taken. Counts past the packet's bytes are cut to them.
    int Take(const uint8_t* packet, int length);
    bool Watches(const StockCode& code) const;
    // The codes of the registration of one type (empty when none came).
    const std::vector<StockCode>& Codes(uint16_t type) const;
    // Every code registered, each once.
    size_t Size() const { return m_codes.size(); }

private:
    void Rebuild();
    // Registration type -> its codes.
    std::map<uint16_t, std::vector<StockCode>> m_lists;
    std::set<std::string> m_codes;
};

bool IsPushRegistration(uint16_t type);

}  // namespace loopback
