/*
 * Stores, copies and saves what a test produces. Stock runs are made on the heap or in a parameter
 * run's arena, and their deleter remembers which, so both kinds can be listed alike. Per-stock
 * statistics may be left pending and are then worked out from the stock runs at the first call of
 * StockRecords; Clone and the file writer go through that call and so get complete records. The
 * order of the fields and blocks written here is the file's layout.
 */
#include "formgate/tools/backtest/ExchRecords.h"

#include <cstring>
#include <new>

#include "formgate/tools/backtest/ExchSettings.h"
#include "formgate/tools/backtest/ExchStatistics.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

CString ExchTradeKindText(int16_t kind)
{
    // Two kinds share the text "平仓", the target-period close and the forced one, so a kind cannot
    // be told from its text.
    switch (kind) {
    case kExchBuy: return "买入";
    case kExchTargetClose: return "平仓";
    case kExchSell: return "卖出";
    case kExchStopLoss: return "止损";
    case kExchTakeProfit: return "止赢";
    case kExchPullBack: return "回落";
    case kExchSideways: return "横盘";
    case kExchForcedClose: return "平仓";
    default: return "其它";
    }
}

int32_t ExchStatistics::RecordCount() const
{
    int32_t count = 0;
    // Copied as bytes, because in a total the stock's place holds a plain integer and the packed
    // record need not be aligned for one.
    std::memcpy(&count, &stock, sizeof count);
    return count;
}

void ExchStatistics::SetRecordCount(int32_t count)
{
    stock = StockCode{};
    // Clears the bytes themselves, so that those behind the four of the count are 0 whatever a
    // fresh StockCode holds.
    std::memset(&stock, 0, sizeof stock);
    std::memcpy(&stock, &count, sizeof count);
}

void SerializeStatistics(CArchive& ar, ExchStatistics& r)
{
    // Field by field, each at its own width: the 288 bytes of the record.
    if (ar.IsStoring()) {
        // This order has to match the reads below field by field, as nothing in the data names a
        // field.
        ar.Write(&r.stock, sizeof r.stock);
        ar << r.netProfit << r.netProfitRate << r.grossProfit << r.grossLoss << r.trades << r.winRate
           << r.tradesPerYear << r.winningTrades << r.losingTrades << r.largestProfit << r.largestLoss << r.mostWins
           << r.mostLosses << r.meanBars << r.meanBarsWinning << r.meanBarsLosing << r.bestFloating << r.worstFloating
           << r.funds << r.positionBase << r.annualReturn << r.effectiveAnnualReturn << r.holdReturn
           << r.holdAnnualReturn << r.turnover << r.fees << r.startDate << r.endDate << r.bars << r.meanPosition
           << r.largestPosition << r.meanVolume << r.largestVolume << r.successRate << r.buySignals << r.rise5
           << r.rise10 << r.rise20 << r.riseTarget;
        return;
    }
    // A record cut off inside the stock code raises the same end-of-file error as any other short
    // file instead of leaving half a code.
    if (ar.Read(&r.stock, sizeof r.stock) != sizeof r.stock)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    // The record is packed: each field is read into a copy, never bound to a reference.
    const auto take = [&ar](auto field) {
        // The parameter has the field's own type, so an int32_t reads four bytes and a double
        // eight; the value passed in is simply overwritten.
        ar >> field;
        return field;
    };
    r.netProfit = take(r.netProfit);
    r.netProfitRate = take(r.netProfitRate);
    r.grossProfit = take(r.grossProfit);
    r.grossLoss = take(r.grossLoss);
    r.trades = take(r.trades);
    r.winRate = take(r.winRate);
    r.tradesPerYear = take(r.tradesPerYear);
    r.winningTrades = take(r.winningTrades);
    r.losingTrades = take(r.losingTrades);
    r.largestProfit = take(r.largestProfit);
    r.largestLoss = take(r.largestLoss);
    r.mostWins = take(r.mostWins);
    r.mostLosses = take(r.mostLosses);
    r.meanBars = take(r.meanBars);
    r.meanBarsWinning = take(r.meanBarsWinning);
    r.meanBarsLosing = take(r.meanBarsLosing);
    r.bestFloating = take(r.bestFloating);
    r.worstFloating = take(r.worstFloating);
    r.funds = take(r.funds);
    r.positionBase = take(r.positionBase);
    r.annualReturn = take(r.annualReturn);
    r.effectiveAnnualReturn = take(r.effectiveAnnualReturn);
    r.holdReturn = take(r.holdReturn);
    r.holdAnnualReturn = take(r.holdAnnualReturn);
    r.turnover = take(r.turnover);
    r.fees = take(r.fees);
    r.startDate = take(r.startDate);
    r.endDate = take(r.endDate);
    r.bars = take(r.bars);
    r.meanPosition = take(r.meanPosition);
    r.largestPosition = take(r.largestPosition);
    r.meanVolume = take(r.meanVolume);
    r.largestVolume = take(r.largestVolume);
    r.successRate = take(r.successRate);
    r.buySignals = take(r.buySignals);
    r.rise5 = take(r.rise5);
    r.rise10 = take(r.rise10);
    r.rise20 = take(r.rise20);
    r.riseTarget = take(r.riseTarget);
}

void ExchStockRun::Reset(double startFunds)
{
    *this = ExchStockRun(startFunds);
}

void ExchStockRunDeleter::operator()(ExchStockRun* run) const
{
    // For an arena run neither the destructor nor the release happens here, so dropping the
    // pointer leaves the object usable for other holders.
    if (!inArena)
        std::default_delete<ExchStockRun>()(run);
}

ExchStockRunPtr ExchParamRun::NewStockRun(double funds) const
{
    if (!arena)
        return std::make_unique<ExchStockRun>(funds);
    // Like the trades, an optimisation's stock runs are kept until the next
    // test: they go with the arena rather than one by one.
    return ExchStockRunPtr(arena->Make<ExchStockRun>(funds), ExchStockRunDeleter(true));
}

void ExchParamRun::ListStockRuns(size_t more)
{
    // Replaced only while the list is empty, since replacing it later would drop the stock runs
    // already in it. A list that has the run's arena already is left alone.
    if (arena && stocks.empty() && stocks.get_allocator().arena != arena.get())
        stocks = ExchStockRunList(ExchRunAllocator<ExchStockRunPtr>(arena.get()));
    stocks.reserve(stocks.size() + more);
}

const ExchStatisticsList& ExchParamRun::StockRecords() const
{
    // The method is const but changes the mutable members on its first call, so two threads must
    // not make that first call at once.
    if (pendingStatistics) {
        stockStatistics.clear();
        stockStatistics.reserve(stocks.size());
        for (const auto& stock : stocks)
            stockStatistics.push_back(StockStatistics(*stock, *pendingStatistics));
        // Dropped only when all records are made. From then on the list is returned as it is, and
        // later changes to the stock runs no longer show in it.
        pendingStatistics.reset();
    }
    return stockStatistics;
}

ExchStockRun* ExchParamRun::FindStock(const StockCode& code) const
{
    // Searches from the front and gives the first match, or null. The pointer still belongs to the
    // list.
    for (const auto& run : stocks) {
        if (run->stock == code)
            return run.get();
    }
    return nullptr;
}

std::unique_ptr<ExchParamRun> ExchParamRun::Clone() const
{
    auto copy = std::make_unique<ExchParamRun>();
    copy->index = index;
    copy->spare = spare;
    copy->values = values;
    copy->total = total;
    // Read through StockRecords so that pending records are made now: the copy gets finished
    // records and no pending inputs.
    copy->stockStatistics = StockRecords();
    copy->stocks.reserve(stocks.size());
    // The copy has no arena of its own, so its stock runs are made on the heap and their deleter
    // frees them one by one.
    for (const auto& run : stocks)
        copy->stocks.push_back(std::make_unique<ExchStockRun>(*run));
    return copy;
}

namespace exh_file {

std::vector<uint8_t> Write(const ExchSettings& settings, const ExchSharedValues& shared, const ExchParamRun& last)
{
    // Local copies, because the block functions are handed the same objects for storing that they
    // would fill when loading, while the caller's are const.
    ExchSettings copy = settings;
    ExchSharedValues sharedCopy = shared;
    const ExchFileLinks none;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        SerializeMethodBlock(ar, copy.method, none);
        SerializeMarketBlock(ar, copy.market, sharedCopy, none);
        SerializeBuyBlock(ar, copy.buy, sharedCopy);
        SerializeCloseBlock(ar, copy.close);
        ExchStatistics total = last.total;
        SerializeStatistics(ar, total);
        ar << static_cast<int32_t>(last.StockRecords().size());
        // Taken by value because SerializeStatistics needs a record it could write to.
        for (ExchStatistics record : last.StockRecords())
            SerializeStatistics(ar, record);
        ar << static_cast<int32_t>(last.stocks.size());
        for (const auto& run : last.stocks) {
            // These four shared values are repeated in front of every stock run, although they are
            // the same each time; leaving them out would shift all that follows.
            ar << shared.lastTradeCount << shared.funds << shared.countForced << shared.workingFunds;
            ar << run->stock.GetCode() << static_cast<int16_t>(run->stock.m_wMarket) << run->name;
            ar << run->shares << run->cash << run->firstClose << run->lastClose << run->bars << run->buySignals
               << run->successes << run->rise5 << run->rise10 << run->rise20 << run->riseTarget << run->boughtAmount
               << run->signalBars << run->bestFloating << run->worstFloating;
            ar << static_cast<int32_t>(run->trades.size());
            for (const ExchTrade& trade : run->trades)
                ar << trade.kind << trade.date << trade.price << trade.volume << trade.profit << trade.heldBars;
        }
        SerializeOptimizeBlock(ar, copy.optimize);
        // Closing passes on what the archive still buffers; the length and data read below would
        // otherwise miss the end.
        ar.Close();
    }
    // The bytes are copied out because the buffer belongs to the memory file, which ends with this
    // function.
    const BYTE* data = file.GetData();
    return std::vector<uint8_t>(data, data + file.GetLength());
}

}  // namespace exh_file
