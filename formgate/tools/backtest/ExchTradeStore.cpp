/*
 * Keeps one copy of equal stock runs and trade lists for all threads, in hash tables split into
 * shards with a mutex each. Keep looks a walked run up by RunHash and SameRun and returns the kept
 * one; failing that, it copies the run into the caller's arena, after KeepTrades has settled its
 * trades in the same way. The tables hold bare pointers into arena memory. A record must be
 * complete before Add, since other threads may read it from then on.
 */
#include "formgate/tools/backtest/ExchTradeStore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>
#include <tuple>

namespace {

uint64_t HashBytes(const void* bytes, size_t size)
{
    return std::hash<std::string_view>()(std::string_view(static_cast<const char*>(bytes), size));
}

// Hashed by its size and a few of its trades, which tell most lists apart;
// the bytes decide. The stock only spreads the lists.
uint64_t ListHash(const void* stock, const ExchTradeList& trades)
{
    const size_t n = trades.size();
    uint64_t hash = (reinterpret_cast<uintptr_t>(stock) * 0x9E3779B97F4A7C15ULL) ^ (n * 0xC2B2AE3D27D4EB4FULL);
    if (n > 0) {
        // First, one third, two thirds and last: 10 trades give places 0, 3, 6 and 9, and a single
        // trade gives place 0 four times.
        const std::array<ExchTrade, 4> sample = {trades[0], trades[n / 3], trades[2 * n / 3], trades[n - 1]};
        hash ^= HashBytes(sample.data(), sizeof sample);
    }
    return hash;
}

bool SameTrades(const ExchTradeList& a, const ExchTrade* b, size_t size)
{
    return a.size() == size && (size == 0 || std::memcmp(a.data(), b, size * sizeof(ExchTrade)) == 0);
}

// Floating fields go in as bits, so a NaN equals itself and 0.0 differs from -0.0. RunHash picks
// cash, bestFloating and worstFloating by their places 2, 14 and 15, so a field put in before them
// shifts those.
auto Fields(const ExchStockRun& r)
{
    const auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
    return std::make_tuple(r.shares, r.closedBuys, bits(r.cash), bits(r.firstClose), bits(r.lastClose), r.bars,
                           r.buySignals, r.successes, r.rise5, r.rise10, r.rise20, r.riseTarget, bits(r.boughtAmount),
                           r.signalBars, bits(r.bestFloating), bits(r.worstFloating), r.closedBuyBars);
}

uint64_t RunHash(const void* stock, const ExchStockRun& run)
{
    const auto fields = Fields(run);
    const std::array<uint64_t, 6> mixed = {std::get<2>(fields), std::get<14>(fields), std::get<15>(fields),
                                           static_cast<uint64_t>(run.buySignals), static_cast<uint64_t>(run.successes),
                                           static_cast<uint64_t>(run.signalBars)};
    return ListHash(stock, run.trades) ^ (HashBytes(mixed.data(), sizeof mixed) * 0xFF51AFD7ED558CCDULL);
}

}  // namespace

bool ExchTradeStore::SameRun(const ExchStockRun& a, const ExchStockRun& b)
{
    return a.stock == b.stock && Fields(a) == Fields(b) && a.name == b.name &&
           SameTrades(a.trades, b.trades.data(), b.trades.size());
}

std::shared_ptr<ExchRunArena> ExchTradeStore::NewArena(const std::shared_ptr<ExchTradeStore>& store)
{
    std::lock_guard lock(store->m_arenasMutex);
    store->m_arenas.push_back(std::make_unique<ExchRunArena>());
    // The aliasing constructor: the pointer leads to the arena but shares ownership of the store.
    return std::shared_ptr<ExchRunArena>(store, store->m_arenas.back().get());
}

// The caller holds the shard's mutex. The probe ends at a match or a free place, and Add leaves at
// least half of the places free.
template <class Same>
const void* ExchTradeStore::Shard::Find(uint64_t hash, const Same& same) const
{
    if (kept.empty())
        return nullptr;
    const size_t mask = kept.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Kept& k = kept[at];
        if (!k.item)
            return nullptr;
        if (k.hash == static_cast<uint32_t>(hash) && same(k))
            return k.item;
    }
}

void ExchTradeStore::Shard::Add(const Kept& item)
{
    // At most half full: the probes stay short.
    if (2 * (used + 1) > kept.size()) {
        // The first table has 1024 places; the 513th record makes 2 * 513 = 1026 and doubles it to
        // 2048. Places depend on the mask, so the old records are added anew, and filling at most
        // a quarter they cannot trigger another growth.
        std::vector<Kept> old(std::max<size_t>(1024, 2 * kept.size()));
        old.swap(kept);
        used = 0;
        for (const Kept& k : old)
            if (k.item)
                Add(k);
    }
    const size_t mask = kept.size() - 1;
    size_t at = item.hash & mask;
    while (kept[at].item)
        at = (at + 1) & mask;
    kept[at] = item;
    ++used;
}

void ExchTradeStore::Shard::Clear()
{
    std::lock_guard lock(mutex);
    std::vector<Kept>().swap(kept);
    used = 0;
}

ExchTradeList ExchTradeStore::KeepTrades(const void* stock, const ExchTradeList& trades, ExchRunArena& arena)
{
    // An empty list is not entered: it has nothing to share, and a null data pointer would read as
    // a free place.
    const ExchRunAllocator<ExchTrade> to(&arena);
    if (trades.empty())
        return ExchTradeList(to);
    const uint64_t hash = ListHash(stock, trades);
    Shard& shard = ShardOf(m_lists, hash);
    const ExchTrade* found = nullptr;
    {
        std::lock_guard lock(shard.mutex);
        found = static_cast<const ExchTrade*>(shard.Find(hash, [&](const Kept& k) {
            return SameTrades(trades, static_cast<const ExchTrade*>(k.item), k.size);
        }));
    }
    if (found) {
        // Kept lists are never written again: other threads read them.
        arena.Lay(const_cast<ExchTrade*>(found));
        ExchTradeList laid(trades.begin(), trades.end(), to);
        arena.EndLay();
        return laid;
    }
    ExchTradeList kept(trades.begin(), trades.end(), to);
    // The lock was open during the copy, so another thread may have added an equal list meanwhile.
    // Both then stay, which costs memory but no correctness.
    std::lock_guard lock(shard.mutex);
    shard.Add(Kept{static_cast<uint32_t>(hash), static_cast<uint32_t>(kept.size()), kept.data()});
    return kept;
}

ExchStockRun* ExchTradeStore::Keep(const void* stock, ExchStockRun& walked, ExchRunArena& arena)
{
    const uint64_t hash = RunHash(stock, walked);
    Shard& shard = ShardOf(m_runs, hash);
    {
        std::lock_guard lock(shard.mutex);
        const void* found =
            shard.Find(hash, [&](const Kept& k) { return SameRun(*static_cast<const ExchStockRun*>(k.item), walked); });
        if (found)
            return const_cast<ExchStockRun*>(static_cast<const ExchStockRun*>(found));
    }
    ExchTradeList trades = KeepTrades(stock, walked.trades, arena);
    // The copy takes every field but the trades, which are the kept list.
    ExchTradeList room;
    // The trades are swapped out so that the copy does not duplicate them; success and failure
    // both swap them back.
    room.swap(walked.trades);
    ExchStockRun* kept = nullptr;
    try {
        kept = arena.Make<ExchStockRun>(walked);
    } catch (...) {
        walked.trades.swap(room);
        throw;
    }
    walked.trades.swap(room);
    kept->trades = std::move(trades);
    std::lock_guard lock(shard.mutex);
    shard.Add(Kept{static_cast<uint32_t>(hash), 0, kept});
    return kept;
}

void ExchTradeStore::Forget()
{
    for (Shard& shard : m_runs)
        shard.Clear();
    for (Shard& shard : m_lists)
        shard.Clear();
}
