// Sector statistics started as the sector report starts it: "Compile Data"
// 30106 to the page frame, which asks the report's grid for its request and
// runs the calculation over the sector table; one row per block comes back
// with the report's ten columns.

#include <atomic>
#include <random>
#include <thread>

#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/ConditionEvaluation.h"
#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

enum : int32_t {
    kChange = 11364,
    kWeightedChange,
    kVolume,
    kAmount,
    kDeal,
    kTurnover,
    kEarnings,
    kLeader,
    kLaggard,
    kCount,
};

// The sector report's grid as the calculation sees it: it answers the
// frame's 30106 with its request and keeps each block's row.
class SectorGrid : public ScreeningWindowRecorder {
public:
    struct Row {
        CString block;
        std::map<int32_t, double> numbers;
        std::map<int32_t, CString> texts;
    };
    std::vector<Row> rows;
    std::vector<int32_t> noticeIds;
    ScreeningRequest request;
    ScanParameters parameters;
    std::vector<ReportColumnDef> columns;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA && wParam == 30106 && lParam >= 0) {
            request = ScreeningRequest{};
            request.flags = kScreenSector;
            request.job = &GetBlockStatTable();
            parameters.columns = &columns;
            request.parameters = &parameters;
            return reinterpret_cast<LRESULT>(&request);
        }
        if (message == RWM_COMPILE_DATA && wParam == 4) {
            const auto* progress = reinterpret_cast<const ScreeningProgress*>(lParam);
            Row row;
            if (progress->hit->stock)
                row.block = progress->hit->stock->GetName();
            for (void* p : *progress->hit->columns) {
                const auto* record = static_cast<const ResultColumns*>(p);
                for (const auto& [id, value] : record->numbers)
                    if (value.value != kInvalidValue)
                        row.numbers[id] = value.value;
                for (const auto& [id, text] : record->texts)
                    if (!text.IsEmpty())
                        row.texts[id] = text;
            }
            rows.push_back(row);
        } else if (message == RWM_COMPILE_DATA && wParam == 30) {
            for (const auto& definition : reinterpret_cast<const ColumnNotice*>(lParam)->columns->definitions)
                noticeIds.push_back(definition.id);
        }
        return ScreeningWindowRecorder::WindowProc(message, wParam, lParam);
    }
};

// A member's quote: code, reference and last price (in units), volume in
// hands, amount.
struct Member {
    std::string code;
    double base;
    double last;
    uint32_t volume = 0;
    float amount = 0.0f;
};

class SectorStatisticsTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        ASSERT_TRUE(grid.CreateEx(0, nullptr, "sectors", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        CalcHooks hooks = GetCalcHooks();
        hooks.reportGrid = [this](CQKChildFrame&) -> CWnd* { return &grid; };
        SetCalcHooks(std::move(hooks));
        // The report's columns, as its grid defines them.
        const std::pair<const char*, const char*> columns[] = {
            {"涨幅(%)", "BK_ZHANGDIEFUDU"}, {"权涨幅(%)", "BK_Q_ZHANGDIEFUDU"}, {"成交量", "BK_Vol"},
            {"成交金额", "BK_Amount"},      {"成交比率(%)", "BK_Deal"},          {"换手率(%)", "BK_HuanShouLv"},
            {"市盈率(%)", "BK_ShiYing"},    {"领涨股票", "BK_LingZhang"},        {"领跌股票", "BK_LingDie"},
            {"股票数", "BK_Num"}};
        int32_t id = kChange;
        for (const auto& [caption, function] : columns) {
            CString upper(function);
            upper.MakeUpper();
            CValue* value = nullptr;
            ASSERT_TRUE(m_builtins->Lookup(upper, value)) << function;
            grid.columns.push_back({id++, caption, nullptr, CFunExpresion::FromValue(value)->GetRoutine()});
        }
    }
    void TearDown() override
    {
        GetBlockStatTable().ClearBlocks();
        GetBlockStatTable().ClearQuotes();
        grid.DestroyWindow();
        ScreeningFixture::TearDown();
    }

    // The member stocks (named 股票<code>), one block file per block, the
    // block pseudo-stocks, and the sector table loaded from the files as the
    // report's refresh loads it, with the members' quotes.
    void MakeSectors(const std::vector<std::pair<std::string, std::vector<std::string>>>& blocks,
                     const std::vector<Member>& quotes, const std::vector<std::string>& unquoted = {})
    {
        std::vector<StockBars> stocks;
        for (const Member& m : quotes)
            stocks.push_back({m.code, {m.last}});
        for (const std::string& code : unquoted)
            stocks.push_back({code, {10}});
        AddStocks(stocks);
        for (const Member& m : quotes) {
            StockCode code{};
            code.Set(kMarketType, m.code.c_str());
            CStockInfo* stock = FindStockByCode(&code, FALSE);
            ASSERT_NE(stock, nullptr);
            stock->SetName(("股票" + m.code).c_str());
            stock->m_nRefPrice = static_cast<int32_t>(std::lround(m.base * 1000));
            SnapshotQuote quote{};
            quote.stock = code;
            quote.basePrice = stock->m_nRefPrice;
            quote.lastPrice = static_cast<int32_t>(std::lround(m.last * 1000));
            quote.volume = m.volume;
            quote.amount = m.amount;
            GetBlockStatTable().StoreQuote(quote);
        }
        const std::filesystem::path folder(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_MARKET_BLOCK))));
        for (const auto& [name, members] : blocks) {
            std::ofstream file(folder / (name + ".blk"), std::ios::binary | std::ios::trunc);
            const int32_t magic = 888;
            file.write(reinterpret_cast<const char*>(&magic), 4);
            for (const std::string& member : members) {
                StockCode code{};
                code.Set(kMarketType, member.c_str());
                file.write(reinterpret_cast<const char*>(&code), sizeof code);
            }
        }
        CreateSpecialMarkets();
        ASSERT_TRUE(GetPublicData()->InitBlockIndexMarket(TRUE));
        for (const auto& [name, members] : blocks) {
            CPtrArray stocks;
            GetPublicData()->LoadUserBlockFile(&stocks, name.c_str(), FALSE, nullptr, nullptr, nullptr);
            GetBlockStatTable().AddBlock(name.c_str(), stocks);
        }
    }

    void Run()
    {
        grid.rows.clear();
        grid.ended = 0;
        ASSERT_EQ(frame.OnCompileData(30106, 0), 1);
        ASSERT_TRUE(testing_support::PumpUntil([this] { return grid.ended > 0; }, std::chrono::seconds(60)));
        ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    }

    const SectorGrid::Row* RowOf(const char* block) const
    {
        for (const SectorGrid::Row& row : grid.rows)
            if (row.block == block)
                return &row;
        return nullptr;
    }

    static std::string RunLogText()
    {
        std::ifstream log(ToNativePath(GetRunLogPath().GetString()), std::ios::binary);
        return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    }

    SectorGrid grid;
};

// Members 10.00 to 11.00 and 20.00 to 19.00: +10 % and -5 %, so the block
// rose 2.50 %, led by the first and pulled down by the second.
TEST_F(SectorStatisticsTest, EachBlocksRowHoldsItsMembersFigures)
{
    MakeSectors({{"两只", {"600001", "600002"}},
                 {"含停牌", {"600001", "600002", "600003"}},
                 {"缺行情", {"600001", "600004"}},
                 {"空板块", {}}},
                {{"600001", 10.00, 11.00, 1500, 1.5e6f}, {"600002", 20.00, 19.00, 2500, 4.0e6f},
                 {"600003", 8.00, 0.0, 9900, 9.0e6f}},
                {"600004"});
    Run();
    EXPECT_EQ(grid.ended, 1);
    EXPECT_EQ(grid.endFlags, kScreenSector);
    for (int32_t id = kChange; id <= kCount; ++id)
        EXPECT_NE(std::find(grid.noticeIds.begin(), grid.noticeIds.end(), id), grid.noticeIds.end())
            << "the report's own id " << id;

    struct Case {
        const char* block;
        double change;
        double volume;
        double amount;
        const char* leader;
        const char* laggard;
        double count;
    };
    const Case cases[] = {
        {"两只", 2.5, 15 + 25, 5.5e6, "股票600001", "股票600002", 2},
        {"含停牌", 2.5, 15 + 25, 5.5e6, "股票600001", "股票600002", 3},  // priced 0: counted, not averaged
        {"缺行情", 10.0, 15, 1.5e6, "股票600001", "", 1},                 // no quote: left out
    };
    ASSERT_EQ(grid.rows.size(), std::size(cases)) << "the empty block gets no row";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const SectorGrid::Row* row = RowOf(c.block);
        ASSERT_NE(row, nullptr) << "the row names its block through the block's stock";
        EXPECT_NEAR(row->numbers.at(kChange), c.change, 1e-9);
        EXPECT_NEAR(row->numbers.at(kWeightedChange), c.change, 1e-9) << "no capital: each member weighs 1";
        EXPECT_EQ(row->numbers.at(kVolume), c.volume);
        EXPECT_NEAR(row->numbers.at(kAmount), c.amount, 1);
        EXPECT_EQ(row->numbers.at(kCount), c.count);
        EXPECT_EQ(row->texts.count(kLeader) ? row->texts.at(kLeader) : CString(), c.leader);
        EXPECT_EQ(row->texts.count(kLaggard) ? row->texts.at(kLaggard) : CString(), c.laggard);
        EXPECT_EQ(row->numbers.count(kLeader), 0u) << "a position becomes a name, not a number";
    }
    EXPECT_NE(RunLogText().find("不合法数据"), std::string::npos) << "the empty block is logged";
}

// A generated market: blocks of random members with random quotes; the
// change, volume, amount, leader, laggard and count the test works out from
// the quotes.
TEST_F(SectorStatisticsTest, AGeneratedMarketGivesTheFiguresWorkedOutFromItsQuotes)
{
    std::mt19937 random(105);
    std::uniform_real_distribution<double> price(5.0, 40.0), move(-0.1, 0.1);
    std::uniform_int_distribution<int> volume(100, 100000), pick(0, 39);
    std::vector<Member> quotes;
    for (int s = 0; s < 40; ++s) {
        char code[8];
        std::snprintf(code, sizeof code, "6%05d", s + 1);
        const double base = std::round(price(random) * 100) / 100;
        const double last = s % 9 == 0 ? 0.0 : std::round(base * (1 + move(random)) * 100) / 100;
        quotes.push_back({code, base, last, static_cast<uint32_t>(volume(random)) * 100u,
                          static_cast<float>(volume(random))});
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
    for (int b = 0; b < 8; ++b) {
        std::vector<std::string> members;
        std::set<int> chosen;
        while (chosen.size() < static_cast<size_t>(3 + b))
            chosen.insert(pick(random));
        for (int s : chosen)
            members.push_back(quotes[static_cast<size_t>(s)].code);
        blocks.push_back({"板块" + std::to_string(b + 1), members});
    }
    MakeSectors(blocks, quotes);
    Run();
    ASSERT_EQ(grid.rows.size(), blocks.size());

    for (const auto& [name, members] : blocks) {
        SCOPED_TRACE(name);
        double change = 0, volumes = 0, amounts = 0, best = 0, worst = 0;
        int traded = 0;
        std::string leader, laggard;
        for (const std::string& code : members) {
            const Member& m = *std::find_if(quotes.begin(), quotes.end(), [&](const Member& q) { return q.code == code; });
            if (m.last <= 0)
                continue;
            const int32_t base = static_cast<int32_t>(std::lround(m.base * 1000));
            const double c = (std::lround(m.last * 1000) - base) * 100.0 / base;
            change += c;
            volumes += m.volume / 100;
            amounts += m.amount;
            ++traded;
            if (c > best) {
                best = c;
                leader = "股票" + code;
            }
            if (c < worst) {
                worst = c;
                laggard = "股票" + code;
            }
        }
        const SectorGrid::Row* row = RowOf(name.c_str());
        ASSERT_NE(row, nullptr);
        ASSERT_GT(traded, 0);
        EXPECT_NEAR(row->numbers.at(kChange), change / traded, 1e-9);
        EXPECT_EQ(row->numbers.at(kVolume), volumes);
        EXPECT_NEAR(row->numbers.at(kAmount), amounts, 1e-3 * amounts);
        EXPECT_EQ(row->numbers.at(kCount), static_cast<double>(members.size()));
        EXPECT_EQ(row->texts.count(kLeader) ? row->texts.at(kLeader) : CString(), leader.c_str());
        EXPECT_EQ(row->texts.count(kLaggard) ? row->texts.at(kLaggard) : CString(), laggard.c_str());
    }
}

// A stop during the run ends it: no row after the one at hand reaches the
// report, which still hears the end. (The worker may have computed the
// other blocks before the report took the first row; their rows are not
// shown.)
TEST_F(SectorStatisticsTest, AStopEndsTheRunAndTheEndIsStillSent)
{
    MakeSectors({{"甲", {"600001"}}, {"乙", {"600002"}}, {"丙", {"600001", "600002"}}},
                {{"600001", 10, 11}, {"600002", 10, 9}});
    grid.onStock = [this] { frame.OnCompileData(9, 0); };
    Run();
    grid.onStock = nullptr;
    EXPECT_EQ(grid.rows.size(), 1u);
    EXPECT_EQ(grid.ended, 1);
}

// The report's refresh rebuilds the sector table on its own thread while a
// run reads it: the run computes the table as it stood when it began, and
// the rebuild waits for nothing but the table's lock.
TEST_F(SectorStatisticsTest, ARebuildDuringTheRunLeavesTheRunsRowsWhole)
{
    MakeSectors({{"甲", {"600001", "600002"}}, {"乙", {"600002"}}, {"丙", {"600001", "600002"}}},
                {{"600001", 10, 11}, {"600002", 10, 9}});
    std::atomic<bool> begun{false}, done{false};
    std::atomic<int> rebuilds{0};
    std::thread refresh([&] {
        while (!begun.load())
            std::this_thread::yield();
        CPtrArray none;
        SnapshotQuote quote{};
        quote.stock.Set(kMarketType, "600001");
        quote.lastPrice = 99000;
        while (!done.load()) {
            GetBlockStatTable().ClearBlocks();
            GetBlockStatTable().ClearQuotes();
            GetBlockStatTable().AddBlock("新", none);
            GetBlockStatTable().StoreQuote(quote);
            ++rebuilds;
            std::this_thread::yield();
        }
    });
    // The refresh begins once the run has its first row, and the run waits
    // at each row until the refresh has rebuilt the table again.
    grid.onStock = [&] {
        begun = true;
        const int seen = rebuilds.load();
        testing_support::PumpUntil([&] { return rebuilds.load() > seen + 1; });
    };
    Run();
    done = true;
    refresh.join();
    grid.onStock = nullptr;
    ASSERT_EQ(grid.rows.size(), 3u);
    EXPECT_NEAR(RowOf("甲")->numbers.at(kChange), 0.0, 1e-9);
    EXPECT_NEAR(RowOf("乙")->numbers.at(kChange), -10.0, 1e-9);
    EXPECT_EQ(RowOf("丙")->numbers.at(kCount), 2);
}

}  // namespace
