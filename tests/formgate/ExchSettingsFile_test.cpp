// The back-test's settings and result files: the defaults of a fresh
// installation, "exchsetting.cfg" written and read back field by field, a
// damaged file refused whole, a deleted formula, the optimisation set's
// counts and ranges, and the ".exh" result's bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchRecords.h"
#include "formgate/tools/backtest/ExchSettings.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/base/PathMap.h"

namespace {

// Builds a parameter for AddParameter. Param(3, 1, 100) has the current value 3 in the range 1 to
// 100 with step 1; a step of 0 has to be passed explicitly.
CNumericValue* Param(double value, double min, double max, double step = 1)
{
    auto* param = new CNumericValue;
    param->SetValue(value);
    param->SetMinimum(min);
    param->SetMaximum(max);
    param->SetStep(step);
    return param;
}

// Owns the formula and the two stocks that the settings point to. A settings file holds names and
// codes, not addresses, so reading needs the lookups from Links to get back to these same objects.
// The Host must outlive both the settings and the links made from it.
struct Host {
    CExpression formula;
    CStockInfo a;
    CStockInfo b;
    Host()
    {
        formula.SetName("XGJY");
        formula.SetType(kFormulaTradingSystem);
        a.m_code.Set(0x1101, "600000");
        b.m_code.Set(0x1201, "000001");
    }
    ExchFileLinks Links(bool formulaKept = true)
    {
        ExchFileLinks links;
        // Name and type must both match. The flag is captured by value, so Links(false) plays an
        // installation where the formula is gone while both stocks can still be found.
        links.findFormula = [this, formulaKept](const CString& name, uint8_t type) -> CExpression* {
            return formulaKept && name == "XGJY" && type == kFormulaTradingSystem ? &formula : nullptr;
        };
        // Returns the address of the Host's own stock, which lets the tests compare stock lists as
        // pointers. An unknown code gives null.
        links.findStock = [this](const StockCode& code) -> CStockInfo* {
            if (code == a.m_code)
                return &a;
            return code == b.m_code ? &b : nullptr;
        };
        return links;
    }
};

// Every field away from its default.
ExchSettings Changed(Host& host)
{
    ExchSettings s;
    s.method.formula = &host.formula;
    s.method.period = kExchPeriodWeek;
    s.method.exactExRights = 0;
    s.market.singleStock = 0;
    s.market.maxHoldings = 7;
    s.market.buyAll = 0;
    s.market.maxBuysPerBar = 3;
    s.market.random = 0;
    s.market.descending = 1;
    s.market.ordering.formulaName = "MACD";
    s.market.ordering.lineName = "DIF";
    s.market.funds = 250000.5;
    s.market.stocks = {&host.a, &host.b};
    s.buy.testDays = 365;
    s.buy.excludeForced = 1;
    s.buy.line = "ENTERLONG";
    s.buy.condition.op = kExchTradingSystem;
    s.buy.condition.first = "EXITLONG";
    s.buy.condition.second = "";
    s.buy.fundMode = kExchFixedShares;
    s.buy.amount = 1500.0F;
    s.buy.repeatMode = kExchLessAgain;
    s.buy.stepPercent = 25.0F;
    s.buy.ignoreRepeats = 1;
    s.buy.ignoreCount = 4;
    s.close.targetRule = 0;
    s.close.takeProfitRule = 1;
    s.close.stopLossRule = 1;
    s.close.pullBackRule = 1;
    s.close.sidewaysRule = 1;
    s.close.targetPeriods = 15.0F;
    s.close.takeProfitPercent = 0.5F;
    s.close.stopLossPercent = 2.5F;
    s.close.pullBackPercent = 6;
    s.close.sidewaysPercent = 3;
    s.close.pullBackDays = 12;
    s.close.sidewaysDays = 30;
    // Allocate comes before the entries and flags are touched, as it provides their room. Capacity
    // 3 and count 2 differ on purpose: a reader that mixed up the two numbers, or wrote one in
    // place of the other, would be noticed.
    s.optimize.Allocate(3);
    s.optimize.count = 2;
    s.optimize.entries[0].SetName("N");
    s.optimize.entries[0].minimum = 5;
    s.optimize.entries[0].maximum = 20;
    s.optimize.entries[0].step = 2;
    // Seventy characters are more than an entry holds, so this name exercises the cut to 63.
    s.optimize.entries[1].SetName(CString(std::string(70, 'P').c_str()));
    s.optimize.entries[1].minimum = 1;
    s.optimize.entries[1].maximum = 3;
    s.optimize.entries[1].step = 0.5;
    // Only the first flag is set. The second keeps what Allocate gave it, which the byte layout
    // test expects to be 'n'.
    s.optimize.flags[0] = 'y';
    return s;
}

// Compares field by field, so a failure names the field. The formula and the stocks are compared
// as pointers, which works only if b was read through the links of the Host that a was built from.
// A field added to the settings must be added here and in Changed, or its loss in the file goes
// unnoticed.
void ExpectSame(const ExchSettings& a, const ExchSettings& b)
{
    EXPECT_EQ(a.method.formula, b.method.formula);
    EXPECT_EQ(a.method.period, b.method.period);
    EXPECT_EQ(a.method.exactExRights, b.method.exactExRights);
    EXPECT_EQ(a.market.singleStock, b.market.singleStock);
    EXPECT_EQ(a.market.maxHoldings, b.market.maxHoldings);
    EXPECT_EQ(a.market.buyAll, b.market.buyAll);
    EXPECT_EQ(a.market.maxBuysPerBar, b.market.maxBuysPerBar);
    EXPECT_EQ(a.market.random, b.market.random);
    EXPECT_EQ(a.market.descending, b.market.descending);
    EXPECT_EQ(a.market.ordering.formulaName, b.market.ordering.formulaName);
    EXPECT_EQ(a.market.ordering.lineName, b.market.ordering.lineName);
    EXPECT_EQ(a.market.funds, b.market.funds);
    EXPECT_EQ(a.market.stocks, b.market.stocks);
    EXPECT_EQ(a.buy.testDays, b.buy.testDays);
    EXPECT_EQ(a.buy.excludeForced, b.buy.excludeForced);
    EXPECT_EQ(a.buy.line, b.buy.line);
    EXPECT_EQ(a.buy.condition.op, b.buy.condition.op);
    EXPECT_EQ(a.buy.condition.first, b.buy.condition.first);
    EXPECT_EQ(a.buy.condition.second, b.buy.condition.second);
    EXPECT_EQ(a.buy.fundMode, b.buy.fundMode);
    EXPECT_EQ(a.buy.amount, b.buy.amount);
    EXPECT_EQ(a.buy.repeatMode, b.buy.repeatMode);
    EXPECT_EQ(a.buy.stepPercent, b.buy.stepPercent);
    EXPECT_EQ(a.buy.ignoreRepeats, b.buy.ignoreRepeats);
    EXPECT_EQ(a.buy.ignoreCount, b.buy.ignoreCount);
    EXPECT_EQ(a.close.targetRule, b.close.targetRule);
    EXPECT_EQ(a.close.takeProfitRule, b.close.takeProfitRule);
    EXPECT_EQ(a.close.stopLossRule, b.close.stopLossRule);
    EXPECT_EQ(a.close.pullBackRule, b.close.pullBackRule);
    EXPECT_EQ(a.close.sidewaysRule, b.close.sidewaysRule);
    EXPECT_EQ(a.close.targetPeriods, b.close.targetPeriods);
    EXPECT_EQ(a.close.takeProfitPercent, b.close.takeProfitPercent);
    EXPECT_EQ(a.close.stopLossPercent, b.close.stopLossPercent);
    EXPECT_EQ(a.close.pullBackPercent, b.close.pullBackPercent);
    EXPECT_EQ(a.close.sidewaysPercent, b.close.sidewaysPercent);
    EXPECT_EQ(a.close.pullBackDays, b.close.pullBackDays);
    EXPECT_EQ(a.close.sidewaysDays, b.close.sidewaysDays);
    EXPECT_EQ(a.optimize.count, b.optimize.count);
    EXPECT_EQ(a.optimize.capacity, b.optimize.capacity);
    for (int i = 0; i < a.optimize.count; ++i) {
        // The name is a C string, so EXPECT_EQ would compare the two addresses instead of the
        // text.
        EXPECT_STREQ(a.optimize.entries[i].name, b.optimize.entries[i].name);
        EXPECT_EQ(a.optimize.entries[i].minimum, b.optimize.entries[i].minimum);
        EXPECT_EQ(a.optimize.entries[i].maximum, b.optimize.entries[i].maximum);
        EXPECT_EQ(a.optimize.entries[i].step, b.optimize.entries[i].step);
        EXPECT_EQ(a.optimize.flags[i], b.optimize.flags[i]);
    }
}

// The engine's path is turned into the native form, so that std::remove and std::fopen reach the
// same file the engine uses.
std::string SettingsPath() { return ToNativePath(exch_settings_file::DefaultPath().GetString()); }

TEST(ExchSettingsFile, AFreshInstallationStartsWithTheDefaults)
{
    // Both steps must come before the engine is constructed: a settings file left by an earlier
    // run would be read in place of the defaults, and the shared values outlive any one engine, so
    // an earlier test could have changed them.
    std::remove(SettingsPath().c_str());
    ExchShared() = ExchSharedValues{};
    {
        // The inner scope ends this engine before the file is looked for, since the file is
        // written at its destruction.
        CExchCalcMain engine;
        const ExchSettings& s = engine.Settings();
        EXPECT_EQ(s.method.formula, nullptr);
        EXPECT_EQ(ExchPeriodName(s.method.period), "日线");
        EXPECT_EQ(s.method.exactExRights, 1);
        EXPECT_EQ(s.market.singleStock, 1);
        EXPECT_EQ(s.market.funds, 100000.0);
        EXPECT_EQ(s.market.maxHoldings, 30);
        EXPECT_EQ(s.market.maxBuysPerBar, 10);
        EXPECT_EQ(ExchOperatorText(s.buy.condition.op), "大于");
        EXPECT_EQ(s.buy.condition.first, "5");
        EXPECT_EQ(s.buy.condition.second, "5");
        EXPECT_EQ(s.buy.fundMode, kExchAllFunds);
        EXPECT_EQ(s.buy.amount, 30.0F);
        EXPECT_EQ(s.buy.repeatMode, kExchNoMoreBuying);
        EXPECT_EQ(s.buy.stepPercent, 50.0F);
        EXPECT_EQ(s.buy.ignoreCount, 10);
        EXPECT_EQ(s.close.targetRule, 1);
        EXPECT_EQ(s.close.takeProfitRule + s.close.stopLossRule + s.close.pullBackRule + s.close.sidewaysRule, 0);
        EXPECT_EQ(s.close.targetPeriods, 20.0F);
        EXPECT_EQ(s.close.takeProfitPercent, 10.0F);
        EXPECT_EQ(s.close.stopLossPercent, 4.0F);
        EXPECT_EQ(s.close.pullBackPercent, 4);
        EXPECT_EQ(s.close.pullBackDays, 10);
        EXPECT_EQ(s.close.sidewaysPercent, 4);
        EXPECT_EQ(s.close.sidewaysDays, 20);
        // The fee rate belongs to the shared values, not to the engine's settings, which is why
        // the reset above matters for this check.
        EXPECT_EQ(ExchShared().feeRate, 0.0035);
        EXPECT_EQ(s.optimize.count, 0);
        EXPECT_EQ(s.optimize.CombinationCount(), 0);
    }
    // The engine's end wrote the file; the next engine reads the same.
    FILE* written = std::fopen(SettingsPath().c_str(), "rb");
    // Stops here on a missing file, because fclose must not be given a null pointer.
    ASSERT_NE(written, nullptr);
    std::fclose(written);
    CExchCalcMain again;
    EXPECT_EQ(again.Settings().market.funds, 100000.0);
    EXPECT_EQ(again.Settings().close.targetPeriods, 20.0F);
    std::remove(SettingsPath().c_str());
}

TEST(ExchSettingsFile, EveryFieldComesBackAsWritten)
{
    Host host;
    const ExchSettings written = Changed(host);
    // The dates and the fee rate travel in the same file as the settings but live in a separate
    // object. Read is handed fresh shared values below, so the three numbers checked afterwards
    // can only have come from the bytes.
    ExchSharedValues shared;
    shared.startDate = 20230103;
    shared.endDate = 20240103;
    shared.feeRate = 0.002;
    const std::vector<uint8_t> bytes = exch_settings_file::Write(written, shared);
    const auto read = exch_settings_file::Read(bytes, ExchSharedValues{}, host.Links());
    ASSERT_TRUE(read);
    // The long name also passes here, although 63 characters come back: SetName has already cut it
    // in the written settings, so both sides hold the same shortened text.
    ExpectSame(written, read->settings);
    EXPECT_EQ(read->shared.startDate, 20230103);
    EXPECT_EQ(read->shared.endDate, 20240103);
    EXPECT_EQ(read->shared.feeRate, 0.002);
    // A name of 63 characters is the most an entry keeps.
    EXPECT_EQ(std::strlen(read->settings.optimize.entries[1].name), 63U);
}

TEST(ExchSettingsFile, TheBlocksStandInTheirOrderAtTheirWidths)
{
    Host host;
    ExchSharedValues shared;
    shared.startDate = 20230103;
    shared.endDate = 20240103;
    const std::vector<uint8_t> bytes = exch_settings_file::Write(Changed(host), shared);
    // Method: "XGJY" with its one-byte length, the type byte, exact ex-rights, period.
    ASSERT_GT(bytes.size(), 40U);
    // The offsets follow from the widths: length byte at 0, four letters at 1 to 4, type at 5,
    // then four-byte integers at 6 and 10. The buy block therefore starts at 14, and its four
    // integers end at 29. A longer formula name would shift every offset after it.
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 5), "XGJY");
    EXPECT_EQ(bytes[5], kFormulaTradingSystem);
    // Copies the four bytes out, because offsets such as 6 are not aligned for an int32_t and a
    // cast pointer would be undefined behaviour.
    const auto int32At = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(int32At(6), 0);                // exact ex-rights
    EXPECT_EQ(int32At(10), kExchPeriodWeek);
    // Buy: test length, start date, end date, exclude flag, then the line.
    EXPECT_EQ(int32At(14), 365);
    EXPECT_EQ(int32At(18), 20230103);
    EXPECT_EQ(int32At(22), 20240103);
    EXPECT_EQ(int32At(26), 1);
    // The line's length byte is followed by nine letters at 31 to 39, which puts the operator, a
    // single byte, at 40.
    EXPECT_EQ(bytes[30], 9);
    EXPECT_EQ(std::string(bytes.begin() + 31, bytes.begin() + 40), "ENTERLONG");
    EXPECT_EQ(bytes[40], kExchTradingSystem);
    // The flags string closes the file: one 'y' or 'n' per entry in use.
    EXPECT_EQ(std::string(bytes.end() - 3, bytes.end()), std::string("\x02yn"));
}

TEST(ExchSettingsFile, ADamagedFileChangesNothing)
{
    Host host;
    const std::vector<uint8_t> bytes = exch_settings_file::Write(Changed(host), ExchSharedValues{});
    ExchSharedValues now;
    now.feeRate = 0.001;
    // Cut anywhere before the end, the file is refused whole.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        // A fresh string for each cut, so a message from the previous round cannot satisfy the
        // check.
        CString error;
        EXPECT_FALSE(exch_settings_file::Read(part, now, host.Links(), &error)) << cut;
        EXPECT_FALSE(error.IsEmpty());
    }
    // Counts beyond reason are damage, not an allocation.
    for (const auto& [count, capacity] : {std::pair{3, 2}, std::pair{-1, 2}, std::pair{1, 100000}}) {
        ExchSettings settings = Changed(host);
        ExchSharedValues shared;
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            // The links serve to find objects while loading; storing goes from the object to its
            // name or code, so empty ones do here.
            const ExchFileLinks none;
            // Repeats the settings file's order by hand: method, buy, close, market, then the two
            // numbers of the optimisation set. Write cannot be used, since it would need a set
            // that really has such counts.
            SerializeMethodBlock(ar, settings.method, none);
            SerializeBuyBlock(ar, settings.buy, shared);
            SerializeCloseBlock(ar, settings.close);
            SerializeMarketBlock(ar, settings.market, shared, none);
            ar << count << capacity;
            // Closing flushes the archive's buffer into the memory file. Without it the bytes
            // copied below could be incomplete.
            ar.Close();
        }
        const std::vector<uint8_t> damaged(file.GetData(), file.GetData() + file.GetLength());
        EXPECT_FALSE(exch_settings_file::Read(damaged, now, host.Links())) << count << "/" << capacity;
    }
}

TEST(ExchSettingsFile, AFormulaDeletedMeanwhileLeavesTheMethodWithoutOne)
{
    Host host;
    const ExchSettings written = Changed(host);
    const auto read =
        exch_settings_file::Read(exch_settings_file::Write(written, ExchSharedValues{}), ExchSharedValues{}, host.Links(false));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->settings.method.formula, nullptr);
    // Stocks and buy line still match, so the unknown formula's name was consumed in full and the
    // blocks after it were read from their proper places.
    EXPECT_EQ(read->settings.market.stocks, written.market.stocks);
    EXPECT_EQ(read->settings.buy.line, "ENTERLONG");
}

TEST(ExchOptimizeSet, ValueAndCombinationCounts)
{
    struct Case {
        double minimum, maximum, step;
        int values;
    };
    // The expected counts are the whole part of (maximum - minimum) / step, plus 1 for the minimum
    // itself. For 5 to 20 by 2 that is 7.5, cut to 7, plus 1 = 8; the maximum is not reached.
    const Case cases[] = {
        {5, 20, 2, 8},    // 5, 7, ..., 19
        {5, 5, 0, 1},
        {5, 50, 0, 46},   // a step of 0 counts as 1
        {1, 3, 0.5, 5},
    };
    for (const Case& c : cases) {
        ExchOptimizeParam entry;
        entry.minimum = c.minimum;
        entry.maximum = c.maximum;
        entry.step = c.step;
        EXPECT_EQ(entry.ValueCount(), c.values) << c.minimum << ".." << c.maximum << " step " << c.step;
    }
    // A set without any allocation must answer with zero combinations rather than touch its
    // entries.
    ExchOptimizeSet set;
    EXPECT_FALSE(set.IsUsable());
    EXPECT_EQ(set.CombinationCount(), 0);
    set.Allocate(3);
    set.count = 3;
    // The empty braces leave the name blank; the numbers are minimum, maximum and step.
    set.entries[0] = {{}, 1, 3, 1};   // 3 values
    set.entries[1] = {{}, 0, 9, 3};   // 4 values
    set.entries[2] = {{}, 1, 100, 1};
    EXPECT_EQ(set.CombinationCount(), 0);  // nothing flagged
    set.flags[0] = 'y';
    set.flags[1] = 'y';
    EXPECT_EQ(set.SelectedCount(), 2);
    // 3 * 4 = 12. The third entry has 100 values but no flag, so it does not multiply the result.
    EXPECT_EQ(set.CombinationCount(), 12);
    // The argument counts flagged entries from 0 and the result is the index in the set. With two
    // flagged, 2 is one past the last and gives -1.
    EXPECT_EQ(set.SelectedIndex(1), 1);
    EXPECT_EQ(set.SelectedIndex(2), -1);
    set.count = 4;  // beyond the capacity: unusable
    EXPECT_EQ(set.CombinationCount(), 0);
    // Even entry 0, which does exist, is withheld while the count exceeds the capacity.
    EXPECT_EQ(set.Entry(0), nullptr);
}

TEST(ExchOptimizeSet, FormulaParametersGiveTheirRanges)
{
    CExpression formula;
    formula.AddParameter("N", Param(3, 1, 100));
    formula.AddParameter("M", Param(2, 1, 5, 0.5));
    formula.AddParameter("K", Param(4, 4, 4, 0));
    ExchOptimizeSet set;
    set.FillFromFormula(&formula, true);
    ASSERT_EQ(set.count, 3);
    EXPECT_STREQ(set.entries[0].name, "N");
    // Around the current value within the parameter's range.
    EXPECT_EQ(set.entries[0].minimum, 1);
    // 8 is the current value 3 plus 5. The lower end stops at the parameter's minimum of 1.
    EXPECT_EQ(set.entries[0].maximum, 8);
    EXPECT_EQ(set.entries[0].step, 1);
    // A narrow range keeps its own range and step; a single value step 1.
    EXPECT_EQ(set.entries[1].minimum, 1);
    EXPECT_EQ(set.entries[1].maximum, 5);
    EXPECT_EQ(set.entries[1].step, 0.5);
    // K runs from 4 to 4 with step 0; the step becomes 1, so later code does not meet a zero step.
    EXPECT_EQ(set.entries[2].step, 1);
    EXPECT_EQ(set.flags[0], 'y');
    // Filling again replaces the ranges and flags of the previous call, so one set can be reused.
    set.FillFromFormula(&formula, false);
    EXPECT_EQ(set.flags[0], 'n');
    EXPECT_EQ(set.entries[0].maximum, 100);  // not optimised: the parameter's own range
    // A null formula is accepted and empties the set instead of leaving the old parameters in it.
    set.FillFromFormula(nullptr, true);
    EXPECT_EQ(set.count, 0);
}

// Reads the ".exh" back the way it was laid down.
TEST(ExhFile, TheResultHoldsTheStatisticsAndEveryTrade)
{
    Host host;
    ExchSettings settings = Changed(host);
    ExchParamRun run;
    run.total.SetRecordCount(1);
    run.total.netProfit = 4570.48;
    ExchStatistics stock;
    stock.stock = host.a.m_code;
    stock.trades = 1;
    // The statistics and the stock runs are separate lists, each written with its own count, so
    // the run needs an entry in both.
    run.stockStatistics.push_back(stock);
    auto stockRun = std::make_unique<ExchStockRun>(100000);
    stockRun->stock = host.a.m_code;
    stockRun->name = "浦发银行";
    stockRun->trades.push_back({kExchBuy, 20240102, 12.34, 8000, 0, 20});
    // The profit is net of a 0.0035 fee on both sides: (13.0 - 12.34) * 8000 = 5280, less 345.52
    // on the buy and 364 on the close, leaves 4570.48.
    stockRun->trades.push_back({kExchTargetClose, 20240131, 13.0, 8000, 4570.48, 20});
    run.stocks.push_back(std::move(stockRun));
    ExchSharedValues shared;
    // This count comes from the shared values and is stored apart from the number of trades that
    // precedes the trade list.
    shared.lastTradeCount = 2;
    std::vector<uint8_t> bytes = exh_file::Write(settings, shared, run);

    // The memory file is laid over the vector's own storage, so the vector must stay alive and
    // unchanged while the archive reads.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    ExchSharedValues readShared;
    ExchSettings read;
    const ExchFileLinks links = host.Links();
    // The order differs from the settings file: here the market block comes second, before buy and
    // close. The archive only moves forward, so a block read out of turn would misplace everything
    // behind it.
    SerializeMethodBlock(ar, read.method, links);
    SerializeMarketBlock(ar, read.market, readShared, links);
    SerializeBuyBlock(ar, read.buy, readShared);
    SerializeCloseBlock(ar, read.close);
    ExchStatistics total;
    SerializeStatistics(ar, total);
    EXPECT_EQ(total.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(total.netProfit, 4570.48);
    int32_t count = 0;
    ar >> count;
    ASSERT_EQ(count, 1);
    ExchStatistics perStock;
    SerializeStatistics(ar, perStock);
    EXPECT_EQ(perStock.stock, host.a.m_code);
    ar >> count;
    ASSERT_EQ(count, 1);
    // The declared types decide how many bytes each extraction takes, so they are part of the
    // layout: making market an int32_t would swallow two bytes of the name. Several of these are
    // read only to move past them.
    int32_t lastTrades, forced, shares, bars, signals, successes, rises[4], signalBars, trades;
    double funds, working, cash, firstClose, lastClose, bought, best, worst;
    CString code, name;
    int16_t market;
    ar >> lastTrades >> funds >> forced >> working >> code >> market >> name;
    EXPECT_EQ(lastTrades, 2);
    EXPECT_EQ(code, "600000");
    EXPECT_EQ(market, 0x1101);
    EXPECT_EQ(name, "浦发银行");
    ar >> shares >> cash >> firstClose >> lastClose >> bars >> signals >> successes >> rises[0] >> rises[1] >>
        rises[2] >> rises[3] >> bought >> signalBars >> best >> worst >> trades;
    EXPECT_EQ(cash, 100000);
    ASSERT_EQ(trades, 2);
    for (const ExchTrade& expected : run.stocks[0]->trades) {
        // A trade is packed: each field is read into a copy, never bound to a reference.
        const auto take = [&ar](auto field) {
            ar >> field;
            return field;
        };
        ExchTrade trade;
        trade.kind = take(trade.kind);
        trade.date = take(trade.date);
        trade.price = take(trade.price);
        trade.volume = take(trade.volume);
        trade.profit = take(trade.profit);
        trade.heldBars = take(trade.heldBars);
        // Comparing whole trades as bytes works because the packed record has no padding and all
        // its fields were assigned above.
        EXPECT_EQ(std::memcmp(&trade, &expected, sizeof trade), 0);
    }
    ExchOptimizeSet optimize;
    SerializeOptimizeBlock(ar, optimize);
    // The optimisation set stands last. Getting its count of 2 back shows that everything before
    // it was read at the right widths.
    EXPECT_EQ(optimize.count, 2);
}

// The file form of a statistics record is its 288 bytes as they lie.
TEST(ExhFile, AStatisticsRecordIsItsOwn288Bytes)
{
    ExchStatistics record;
    record.stock.Set(0x1101, "600000");
    record.netProfit = 1.5;
    record.trades = 7;
    record.mostWins = 3;
    record.bars = 250;
    record.riseTarget = 42.5;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        SerializeStatistics(ar, record);
        ar.Close();
    }
    // The length must be settled first, as the comparison below reads 288 bytes from the file's
    // buffer.
    ASSERT_EQ(file.GetLength(), 288U);
    // The memory layout is the file format: adding, reordering or resizing a member of
    // ExchStatistics changes the files, and older ones would no longer be read correctly.
    EXPECT_EQ(std::memcmp(file.GetData(), &record, 288), 0);
}

}  // namespace
