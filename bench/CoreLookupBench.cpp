// Stock lookups over two markets of 3,000 stocks each, against a plain
// std::unordered_map lookup of the same codes, and the cost of loading the
// tables of both markets, small and at full start-up size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/MarketTable.h"

namespace {

constexpr int kPerMarket = 3000;

std::string CodeOf(uint16_t market, int i)
{
    char code[8];
    std::snprintf(code, sizeof(code), "%06d", (market == 0x1100 ? 600000 : 0) + i);
    return code;
}

std::string PinyinOf(int i)
{
    std::string p(4, 'A');
    for (int k = 0; k < 4; ++k, i /= 26)
        p[static_cast<size_t>(k)] = static_cast<char>('A' + i % 26);
    return p;
}

// Fills a market the way the table loader does: reuse records, fresh array, keys.
void LoadMarket(uint16_t key)
{
    CMarketData* m = GetMarketInfo(key);
    if (!m || m->m_wMarketType != key) {
        m = new CMarketData(key);
        AddMarket(m);
    }
    CPtrArray* old = m->AllocMarketStocks(kPerMarket);
    CPtrArray fresh;
    for (int i = 0; i < kPerMarket; ++i) {
        auto* s = i < old->GetSize() ? static_cast<CStockInfo*>(old->GetAt(i)) : new CStockInfo;
        s->m_code.Set(static_cast<uint16_t>(key | 1), CodeOf(key, i).c_str());
        std::memcpy(s->m_szPinyin, PinyinOf(i + (key == 0x1100 ? 0 : kPerMarket)).c_str(), 4);
        s->m_nRefPrice = 1000 + i;
        fresh.Add(s);
        m->AddStockKeys(s->GetCode(), s->GetCode(), s->GetPinyin(), i);
    }
    old->RemoveAll();  // every record moved to the fresh array
    m->ReplaceStocks(&fresh);
}

struct Tables {
    Tables()
    {
        LoadMarket(0x1100);
        LoadMarket(0x1200);
        std::mt19937 gen(7);
        for (int i = 0; i < 4096; ++i) {
            uint16_t market = gen() % 2 ? 0x1101 : 0x1201;
            StockCode c;
            c.Set(market, CodeOf(market & 0xFFF0, static_cast<int>(gen() % kPerMarket)).c_str());
            codes.push_back(c);
            pinyin.push_back(PinyinOf(static_cast<int>(gen() % (2 * kPerMarket))));
        }
        for (int k : {0x1100, 0x1200}) {
            CMarketData* m = GetMarketInfo(static_cast<uint16_t>(k));
            for (int i = 0; i < m->GetMarketStockCount(); ++i) {
                CStockInfo* s = m->GetMarketStock(i);
                plain[std::string(s->m_code.m_szCode, 6)] = s;
            }
        }
    }
    std::vector<StockCode> codes;
    std::vector<std::string> pinyin;
    std::unordered_map<std::string, CStockInfo*> plain;
};

Tables& Shared()
{
    static Tables tables;
    return tables;
}

void BM_FindStockByCode(benchmark::State& state)
{
    Tables& t = Shared();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindStockByCode(&t.codes[i++ & 4095], FALSE));
    }
}
BENCHMARK(BM_FindStockByCode);

void BM_PlainUnorderedMapByCode(benchmark::State& state)
{
    Tables& t = Shared();
    size_t i = 0;
    for (auto _ : state) {
        const StockCode& c = t.codes[i++ & 4095];
        auto it = t.plain.find(std::string(c.m_szCode, 6));
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_PlainUnorderedMapByCode);

void BM_FindStockByPinyin(benchmark::State& state)
{
    Tables& t = Shared();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindStock(t.pinyin[i++ & 4095].c_str(), 0, FIND_BY_PINYIN, FALSE));
    }
}
BENCHMARK(BM_FindStockByPinyin);

void BM_LoadTwoMarkets(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        LoadMarket(0x1100);
        LoadMarket(0x1200);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPerMarket);
}
BENCHMARK(BM_LoadTwoMarkets)->Unit(benchmark::kMillisecond);

// Cache records of a market as the start-up read finds them: distinct codes,
// GBK names of four characters, four pinyin initials.
std::vector<std::unique_ptr<CStockInfo>> CacheRecords(uint16_t market, int count)
{
    std::vector<std::unique_ptr<CStockInfo>> records;
    records.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<CStockInfo>();
        char code[8];
        std::snprintf(code, sizeof(code), "%06d", (market == 0x1100 ? 600000 : 0) + i);
        s->m_code.Set(static_cast<uint16_t>(market | 1), code);
        for (int k = 0, n = i; k < 4; ++k, n /= 94) {
            s->m_szName[2 * k] = static_cast<char>(0xB0 + (k == 3 ? n % 39 : k));
            s->m_szName[2 * k + 1] = static_cast<char>(0xA1 + n % 94);
        }
        std::memset(s->m_szName + 8, ' ', 8);
        std::memcpy(s->m_szPinyin, PinyinOf(i + (market == 0x1100 ? 0 : 20000)).c_str(), 4);
        s->m_nRefPrice = 1000 + i;
        records.push_back(std::move(s));
    }
    return records;
}

// One market read from its cache records into a fresh market object, as the
// start-up read of the market tables does: array, record copies, three indexes.
void ReadMarket(CMarketData& market, const std::vector<std::unique_ptr<CStockInfo>>& records)
{
    const int count = static_cast<int>(records.size());
    market.AllocMarketStocks(count);
    for (int i = 0; i < count; ++i) {
        CStockInfo* entry = market.GetMarketStock(i);
        entry->CopyFrom(records[static_cast<size_t>(i)].get());
        market.AddStockKeys(entry->GetCode(), entry->GetName(), entry->GetPinyin(), i);
    }
}

// Start-up size: 20,000 stocks in one market and 6,000 in the other, each
// iteration into new market objects. Reports the heap in use after the read.
// With the argument 1 the freed heap goes back to the system between
// iterations, so the read pays for fresh pages as the program's start does.
void BM_StartupReadTwoMarkets(benchmark::State& state)
{
    const bool freshPages = state.range(0) != 0;
    const auto big = CacheRecords(0x1100, 20000);
    const auto small = CacheRecords(0x1200, 6000);
    size_t heapBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto a = std::make_unique<CMarketData>(0x1100);
        auto b = std::make_unique<CMarketData>(0x1200);
        ReadMarket(*a, big);
        ReadMarket(*b, small);
        state.PauseTiming();
        heapBytes = mallinfo2().uordblks - before;
        a.reset();
        b.reset();
        if (freshPages)
            malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["heapBytes"] = static_cast<double>(heapBytes);
    state.SetItemsProcessed(state.iterations() * 26000);
}
BENCHMARK(BM_StartupReadTwoMarkets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The indexes alone: the keys of both start-up markets added to markets
// whose arrays are already in place.
void BM_StartupAddStockKeys(benchmark::State& state)
{
    const auto big = CacheRecords(0x1100, 20000);
    const auto small = CacheRecords(0x1200, 6000);
    struct Keys {
        std::string code, name, pinyin;
    };
    std::vector<Keys> keys;
    for (const auto* set : {&big, &small})
        for (const auto& r : *set)
            keys.push_back({r->GetCode().str(), r->GetName().str(), r->GetPinyin().str()});
    CMarketData a(0x1100), b(0x1200);
    for (auto _ : state) {
        a.AllocMarketStocks(20000);  // empties the indexes
        b.AllocMarketStocks(6000);
        for (size_t i = 0; i < keys.size(); ++i) {
            CMarketData& m = i < 20000 ? a : b;
            const int index = static_cast<int>(i < 20000 ? i : i - 20000);
            m.AddStockKeys(keys[i].code.c_str(), keys[i].name.c_str(), keys[i].pinyin.c_str(), index);
        }
    }
    state.SetItemsProcessed(state.iterations() * 26000);
}
BENCHMARK(BM_StartupAddStockKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
