// Stock lookups over two markets of 3,000 stocks each, against a plain
// std::unordered_map lookup of the same codes, and the cost of loading the
// tables of both markets.
#include <benchmark/benchmark.h>

#include <cstdio>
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

}  // namespace

BENCHMARK_MAIN();
