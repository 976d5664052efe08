#pragma once
// What the host answered about the member stocks of blocks during one
// report run on this thread. Every member of a block would otherwise cost a
// synchronous round trip to the window thread for each sector figure; with
// a memo in place a member's answers are asked for once per run and taken
// from here after. The run installs the memo for its own duration, so an
// answer never outlives the run that asked for it.

#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "core/StockCode.h"

class SectorRunMemo {
public:
    // The host's answers about one member, each asked for when first needed.
    struct Member {
        // The reference price of the host's stock record; an empty inner
        // value when the host does not know the stock.
        std::optional<std::optional<int32_t>> hostBasePrice;
        // From the member's finance block.
        bool financeRead = false;
        double tradableCapital = 0.0;
        double earningsPerShare = 0.0;
        std::optional<int64_t> priceUnit;
    };

    SectorRunMemo() : m_previous(t_current) { t_current = this; }
    ~SectorRunMemo() { t_current = m_previous; }
    SectorRunMemo(const SectorRunMemo&) = delete;
    SectorRunMemo& operator=(const SectorRunMemo&) = delete;

    Member& Of(const StockCode& stock) { return m_members[KeyOf(stock)]; }

    // The memo of this thread's run, null outside one.
    static SectorRunMemo* Current() { return t_current; }

private:
    // Market and the six code characters in one word.
    static uint64_t KeyOf(const StockCode& stock)
    {
        uint64_t code = 0;
        std::memcpy(&code, stock.m_szCode, sizeof stock.m_szCode);
        return code << 16 | stock.m_wMarket;
    }

    static inline thread_local SectorRunMemo* t_current = nullptr;
    std::unordered_map<uint64_t, Member> m_members;
    SectorRunMemo* m_previous;
};
