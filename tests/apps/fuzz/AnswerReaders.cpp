/*
 * Supplies the fixed surroundings in which fuzzed answers are read: a few small markets, one
 * drawing object per kind, and packets whose headers match that object. InstallMarket has to run
 * first, because the stock lookups search the markets it registers. The stock found is handed to
 * MakeTable or MakePane, and ReachingPacket then takes the finished object and the same stock to
 * fill in the header. The markets last for the whole process, while objects and packets are made
 * anew for each call.
 */
#include "tests/apps/fuzz/AnswerReaders.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/DrawBigQuoteTable.h"
#include "draw/base/PublicData.h"
#include "draw/panes/BarTime.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/tables/DrawRFundFlow.h"
#include "draw/tables/DrawRFuturesInfo.h"
#include "draw/tables/DrawRHKOrderBook.h"
#include "draw/tables/DrawRHKPagedList.h"
#include "draw/tables/DrawRHKQuoteSummary.h"
#include "draw/tables/DrawRHKStaticData.h"
#include "draw/tables/DrawRHKTextQuote.h"
#include "draw/tables/DrawRIndexBasicInfo.h"
#include "draw/tables/DrawRPriceStatistics.h"
#include "draw/tables/DrawRPriceTable.h"
#include "draw/tables/DrawRStockBasicInfo.h"
#include "draw/tables/DrawRStockTitle.h"
#include "draw/tables/DrawRTickTable.h"

namespace answer_fuzz {

namespace {

const RECT kRect{0, 0, 320, 480};
const int kMargins[4] = {60, 30, 30, 40};

// Fills slot i of an array that AllocMarketStocks has already sized, so i must lie within that
// allocation. The same i is registered with the code's search keys, which ties the key to the
// slot. The code also serves as the name.
void AddStock(CMarketData* market, CPtrArray* array, int i, uint16_t type, const char* code, int32_t refPrice)
{
    auto* info = static_cast<CStockInfo*>(array->GetAt(i));
    info->m_code.Set(type, code);
    info->SetName(code);
    info->m_nRefPrice = refPrice;
    info->m_nAvgVolume5 = 5000;
    market->AddStockKeys(code, "", "", i);
}

// A market of its key with one sub-market for each of the stocks' types.
void AddSmallMarket(uint16_t key, std::initializer_list<std::pair<uint16_t, const char*>> stocks, int16_t priceUnit,
                    int16_t decimals)
{
    auto* market = new CMarketData(key);
    market->m_nTradeDate = 20240506;
    CPtrArray* array = market->AllocMarketStocks(static_cast<int>(stocks.size()));
    int i = 0;
    for (const auto& [type, code] : stocks) {
        // Scaling by the unit keeps the price divided by the unit at 30: a unit of 1000 gives
        // 30000 and a unit of 100 gives 3000. Multiplying before dividing loses nothing to integer
        // division.
        AddStock(market, array, i, type, code, 3000 * priceUnit / 100);
        // Stock i and sub-market i share an index, so each sub-market starts at its own stock and
        // holds just that one.
        SubMarketInfo& rec = market->m_subMarkets[i];
        std::snprintf(rec.m_szName, sizeof(rec.m_szName), "sub%d", i);
        rec.m_wType = type;
        rec.m_nFirstIndex = static_cast<int16_t>(i);
        rec.m_nStockCount = 1;
        rec.m_nPriceUnit = priceUnit;
        rec.m_nDecimals = decimals;
        // The two sessions below span 120 minutes each, 240 together, so counting from zero the
        // last minute is 239.
        rec.m_nLastMinute = 239;
        rec.m_sessions[0] = {570, 690};
        rec.m_sessions[1] = {780, 900};
        ++i;
    }
    market->m_nSubMarkets = static_cast<int16_t>(stocks.size());
    AddMarket(market);
}

}  // namespace

void InstallMarket()
{
    // The initialiser of a static local runs once per process, so a fuzz entry can call this for
    // every input. Later calls do nothing and do not reset the stocks.
    static const bool installed = [] {
        GetPublicData()->InitDefaults();
        // Markets registered earlier are dropped, so that lookups meet only the ones added below.
        FreeAllMarkets();
        auto* market = new CMarketData(0x1100);
        market->m_nTradeDate = 20240506;
        constexpr int kStocks = 20;
        // Slots 0 and 1 hold the indices and slots 2 to 21 the stocks. The first index and count
        // of each sub-market below must agree with this layout.
        CPtrArray* array = market->AllocMarketStocks(2 + kStocks);
        AddStock(market, array, 0, 0x1100, "000001", 300000);
        AddStock(market, array, 1, 0x1100, "000016", 250000);
        // The last round, k = 19, puts "600019" in slot 21 with a reference price of 1019.
        for (int k = 0; k < kStocks; ++k)
            AddStock(market, array, 2 + k, 0x1101, std::to_string(600000 + k).c_str(), 1000 + k);
        for (int sub = 0; sub < 2; ++sub) {
            SubMarketInfo& rec = market->m_subMarkets[sub];
            std::snprintf(rec.m_szName, sizeof(rec.m_szName), "sub%d", sub);
            // Sub-market 0 becomes type 0x1100 with slots 0 and 1; sub-market 1 becomes 0x1101
            // with 20 stocks from slot 2.
            rec.m_wType = static_cast<uint16_t>(0x1100 + sub);
            rec.m_nFirstIndex = static_cast<int16_t>(sub == 0 ? 0 : 2);
            rec.m_nStockCount = static_cast<int16_t>(sub == 0 ? 2 : kStocks);
            rec.m_nPriceUnit = 100;
            rec.m_nDecimals = 2;
            rec.m_nLastMinute = 239;
            rec.m_sessions[0] = {570, 690};
            rec.m_sessions[1] = {780, 900};
        }
        market->m_nSubMarkets = 2;
        AddMarket(market);
        AddSmallMarket(0x2100, {{0x2101, "00700"}, {0x2103, "12345"}}, 1000, 3);
        AddSmallMarket(0x4500, {{0x4500, "IF00"}, {0x4501, "IF2406"}}, 100, 1);
        return true;
    }();
    (void)installed;
}

// The result points at the stock held by the installed market, so the caller must not delete it.
CStockInfo* Stock(bool index)
{
    StockCode code;
    code.Set(index ? 0x1100 : 0x1101, index ? "000001" : "600000");
    return FindStockByCodeOnly(&code);
}

CStockInfo* StockOfTable(int kind, bool index)
{
    // Reduced the same way as in MakeTable, so that a raw input byte gives a stock that suits the
    // table: 34 becomes 16, a futures table, and gets the contract. For the Hong Kong kinds the
    // index flag picks the warrant instead of the share, and for futures it has no effect.
    kind %= kTableKinds;
    StockCode code;
    if (kind >= 16)
        code.Set(0x4501, "IF2406");
    else if (kind >= 10)
        code.Set(index ? 0x2103 : 0x2101, index ? "12345" : "00700");
    else
        return Stock(index);
    return FindStockByCodeOnly(&code);
}

std::unique_ptr<CQKBase> MakeTable(int kind, CStockInfo* stock, bool history)
{
    std::unique_ptr<CQKBase> object;
    // Common last step for the tables filled through UpdateCells: the history style goes on before
    // the cells are filled, then ownership moves to the result. Cases that lay out rows or columns
    // do so before calling it, so the layout exists when the cells are updated.
    auto table = [&](std::unique_ptr<CDrawRTable> t) {
        if (history)
            t->AddStyle(RT_HISTORY);
        t->UpdateCells(stock, 1, nullptr);
        object = std::move(t);
    };
    switch (kind % kTableKinds) {
    case 0:
    case 1: {
        auto ticks = std::make_unique<CDrawRTickTable>(&kRect);
        ticks->SetMode(nullptr, kind == 1 ? 5 : 0);
        table(std::move(ticks));
        break;
    }
    case 2: {
        auto chart = std::make_unique<CDrawRPriceTable>(&kRect, kMargins);
        // This chart takes its stock through SetStock rather than the helper above, so the style
        // has to be added here, again before the stock is set.
        if (history)
            chart->AddStyle(RT_HISTORY);
        chart->SetStock(stock, 0, nullptr);
        object = std::move(chart);
        break;
    }
    case 3: {
        auto info = std::make_unique<CDrawRStockBasicInfo>(&kRect, 0);
        info->InitRows(nullptr);
        table(std::move(info));
        break;
    }
    case 4: table(std::make_unique<CDrawRStockTitle>(&kRect)); break;
    case 5: table(std::make_unique<CDrawRIndexBasicInfo>(&kRect)); break;
    case 6: table(std::make_unique<CDrawRPriceStatistics>(&kRect)); break;
    case 7: table(std::make_unique<CDrawRForexInfo>(&kRect)); break;
    case 8: {
        auto flow = std::make_unique<CDrawRFundFlow>(&kRect);
        flow->SetStockInfo(stock);
        object = std::move(flow);
        break;
    }
    case 9: {
        auto big = std::make_unique<CDrawBigQuoteTable>(&kRect);
        big->SetStockInfos(stock, 1, nullptr);
        object = std::move(big);
        break;
    }
    case 10: {
        auto summary = std::make_unique<CDrawRHKQuoteSummary>(&kRect);
        summary->InitRows(nullptr);
        table(std::move(summary));
        break;
    }
    case 11: {
        auto book = std::make_unique<CDrawRHKOrderBook>(&kRect);
        book->InitRows(nullptr);
        table(std::move(book));
        break;
    }
    case 12: {
        auto data = std::make_unique<CDrawRHKStaticData>(&kRect, 1);
        data->InitRows(nullptr);
        table(std::move(data));
        break;
    }
    case 13: {
        auto values = std::make_unique<CDrawRHKValues>(&kRect);
        values->InitRows(nullptr, 1);
        table(std::move(values));
        break;
    }
    case 14: {
        auto text = std::make_unique<CDrawRHKTextQuote>(&kRect, 1);
        text->InitRows(nullptr);
        table(std::move(text));
        break;
    }
    case 15: {
        auto queue = std::make_unique<CDrawRHKBrokerQueue>(&kRect, 1);
        queue->InitColumns(nullptr, 1);
        table(std::move(queue));
        break;
    }
    case 16: {
        auto info = std::make_unique<CDrawRFuturesInfo>(&kRect);
        info->InitRows(nullptr, stock);
        table(std::move(info));
        break;
    }
    // For a kind that is not negative, only remainder 17 arrives here.
    default: {
        auto position = std::make_unique<CDrawRFuturesPosition>(&kRect);
        position->InitRows(nullptr);
        table(std::move(position));
        break;
    }
    }
    return object;
}

std::unique_ptr<CQKBase> MakePane(int kind, CStockInfo* stock)
{
    // Kinds 0 and 1 are the same pane class on daily and one-minute bars; remainders 2 and 3 both
    // give the trend pane.
    switch (kind % kPaneKinds) {
    case 0: return std::make_unique<CCutTechAnalysis>(&kRect, nullptr, stock, 3, bar_time::kDay);
    case 1: return std::make_unique<CCutTechAnalysis>(&kRect, nullptr, stock, 2, bar_time::kMinute1);
    default: return std::make_unique<CCutStockTrend>(&kRect, nullptr, stock);
    }
}

// Works on a copy and never changes its length, so the reader still meets truncated packets. Each
// header field is written only if it fits whole: a 12-byte packet gets the serial and the owner
// key but keeps its own bytes from 8 on.
std::vector<uint8_t> ReachingPacket(const uint8_t* bytes, size_t size, const CQKBase& object, const CStockInfo& stock)
{
    std::vector<uint8_t> packet(bytes, bytes + size);
    if (packet.size() >= 3)
        packet[2] = NextRequestSerial(0);
    uint16_t type = 0;
    // Copied with memcpy because the input need not be aligned for a 16-bit read. A packet shorter
    // than two bytes leaves the type at 0 and is not taken for a push.
    if (packet.size() >= 2)
        std::memcpy(&type, packet.data(), 2);
    // Returning here leaves the bytes from 3 on as the input gave them, so the fuzzer itself
    // chooses the stock code that a push carries.
    if (type == 0x0A01)
        return packet;
    const uint32_t owner = object.GetOwnerKey();
    if (packet.size() >= 8)
        std::memcpy(packet.data() + 4, &owner, 4);
    // The code fills bytes 8 to 15, so 16 bytes is the shortest packet that can take it.
    if (packet.size() >= 16)
        std::memcpy(packet.data() + 8, &stock.m_code, 8);
    return packet;
}

}  // namespace answer_fuzz
