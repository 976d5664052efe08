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

void AddStock(CMarketData* market, CPtrArray* array, int i, uint16_t type, const char* code, int32_t refPrice)
{
    auto* info = static_cast<CStockInfo*>(array->GetAt(i));
    info->m_code.Set(type, code);
    info->SetName(code);
    info->m_nRefPrice = refPrice;
    info->m_nAvgVolume5 = 5000;
    market->AddStockKeys(code, "", "", i);
}

}  // namespace

void InstallMarket()
{
    static const bool installed = [] {
        GetPublicData()->InitDefaults();
        FreeAllMarkets();
        auto* market = new CMarketData(0x1100);
        market->m_nTradeDate = 20240506;
        constexpr int kStocks = 20;
        CPtrArray* array = market->AllocMarketStocks(2 + kStocks);
        AddStock(market, array, 0, 0x1100, "000001", 300000);
        AddStock(market, array, 1, 0x1100, "000016", 250000);
        for (int k = 0; k < kStocks; ++k)
            AddStock(market, array, 2 + k, 0x1101, std::to_string(600000 + k).c_str(), 1000 + k);
        for (int sub = 0; sub < 2; ++sub) {
            SubMarketInfo& rec = market->m_subMarkets[sub];
            std::snprintf(rec.m_szName, sizeof(rec.m_szName), "sub%d", sub);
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
        return AddMarket(market) != FALSE;
    }();
    (void)installed;
}

CStockInfo* Stock(bool index)
{
    StockCode code;
    code.Set(index ? 0x1100 : 0x1101, index ? "000001" : "600000");
    return FindStockByCodeOnly(&code);
}

std::unique_ptr<CQKBase> MakeTable(int kind, CStockInfo* stock, bool history)
{
    std::unique_ptr<CQKBase> object;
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
    default: {
        auto big = std::make_unique<CDrawBigQuoteTable>(&kRect);
        big->SetStockInfos(stock, 1, nullptr);
        object = std::move(big);
        break;
    }
    }
    return object;
}

std::unique_ptr<CQKBase> MakePane(int kind, CStockInfo* stock)
{
    switch (kind % kPaneKinds) {
    case 0: return std::make_unique<CCutTechAnalysis>(&kRect, nullptr, stock, 3, bar_time::kDay);
    case 1: return std::make_unique<CCutTechAnalysis>(&kRect, nullptr, stock, 2, bar_time::kMinute1);
    default: return std::make_unique<CCutStockTrend>(&kRect, nullptr, stock);
    }
}

std::vector<uint8_t> ReachingPacket(const uint8_t* bytes, size_t size, const CQKBase& object, const CStockInfo& stock)
{
    std::vector<uint8_t> packet(bytes, bytes + size);
    if (packet.size() >= 3)
        packet[2] = NextRequestSerial(0);
    uint16_t type = 0;
    if (packet.size() >= 2)
        std::memcpy(&type, packet.data(), 2);
    if (type == 0x0A01)
        return packet;
    const uint32_t owner = object.GetOwnerKey();
    if (packet.size() >= 8)
        std::memcpy(packet.data() + 4, &owner, 4);
    if (packet.size() >= 16)
        std::memcpy(packet.data() + 8, &stock.m_code, 8);
    return packet;
}

}  // namespace answer_fuzz
