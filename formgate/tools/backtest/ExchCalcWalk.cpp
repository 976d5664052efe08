// The walks of CExchCalcMain: the test stocks evaluated through the host for
// one parameter combination, then walked bar by bar, single-stock (each
// stock with its own cash) or whole-market (one pool, bar position by bar
// position). A walk touches only its own parameter run, so the walks of an
// optimisation run on every core while the next combination is evaluated.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>

#include "core/KLineRecord.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchRules.h"
#include "formgate/tools/backtest/ExchStatistics.h"

namespace {

// Sends progress only when its whole percentage changed.
class Progress {
public:
    explicit Progress(CExchCalcMain& engine) : m_engine(engine) {}
    void Report(double percent)
    {
        const int p = static_cast<int>(std::trunc(percent));
        if (p != m_last) {
            m_last = p;
            m_engine.Notify(COMPILE_DATA_EXCH_PROGRESS, p);
        }
    }

private:
    CExchCalcMain& m_engine;
    int m_last = -1;
};

ExchStockRunPtr NewStockRun(const ExchParamRun& owner, const ExchStockData& data, double funds)
{
    ExchStockRunPtr run = owner.NewStockRun(funds);
    run->stock = data.code;
    run->name = data.name;
    return run;
}

// One stock on its own cash, bar by bar: within a bar the buy comes first
// and the close second, so one bar may buy and close.
void WalkStock(ExchRules& rules, const ExchBuySet& buy, ExchStockRun& run, const ExchStockData& data,
               ExchSignals& signals, ExchWalkCache& cache)
{
    const std::span<const KLineRecord> bars = data.Bars();
    const int count = static_cast<int>(bars.size());
    if (count == 0)
        return;
    rules.BuySignals(data, signals);
    const ExchWalkCache::Stock& stock = cache.Of(rules, data);
    ExchRules::MarkPrices(run, bars.front(), true, count, data.divisor);
    ExchRules::MarkPrices(run, bars.back(), false, count, data.divisor);
    // Nothing else of the walk reads them: kept out of memory until the end.
    double best = run.bestFloating;
    double worst = run.worstFloating;
    bool holding = false;
    int repeats = 0;
    int signalBars = 0;
    for (int j = 0; j < count; ++j) {
        // Bars that change nothing are passed over up to the next signal.
        if (!signals[static_cast<size_t>(j)] && rules.IdleWithoutPosition(run)) {
            j = static_cast<int>(signals.Next(static_cast<size_t>(j), static_cast<size_t>(count)));
            if (j >= count)
                break;
        }
        // Bars that only hold the position are passed over up to the next
        // signal or the bar the target period closes it.
        if (int quiet = signals[static_cast<size_t>(j)] ? 0 : rules.HoldingBars(run, j, count); quiet > 0) {
            const auto from = static_cast<size_t>(j);
            quiet = static_cast<int>(signals.Next(from, from + static_cast<size_t>(quiet)) - from);
            if (quiet > 0) {
                const auto [high, low] = ExchRules::HighLow(bars.subspan(static_cast<size_t>(j), static_cast<size_t>(quiet)),
                                                            data.divisor);
                ExchRules::HoldFor(run, quiet, high, low, best, worst);
                j += quiet;
                if (j >= count)
                    break;
            }
        }
        ExchRules::UpdatePosition(run, bars[static_cast<size_t>(j)], data.divisor, best, worst);
        if (signals[static_cast<size_t>(j)]) {
            ++signalBars;
            ExchRules::CountSignal(run, stock.rises[static_cast<size_t>(j)]);
            // A round lot at the close must be affordable. Worked out from
            // the bar the buy reads anyway: signals are far apart, and each
            // read of a table of their own would miss the cache.
            const double lot = 100.0 * bars[static_cast<size_t>(j)].m_nClose / data.divisor;
            if (rules.AvailableFunds(run) >= lot) {
                if (repeats <= 0) {
                    rules.Buy(run, data, j, true);
                    repeats = 1;
                    holding = true;
                } else {
                    ++repeats;
                    if (!(buy.ignoreRepeats && repeats < buy.ignoreCount)) {
                        rules.Buy(run, data, j, false);
                        holding = true;
                    }
                }
            }
        }
        const int kind = rules.IsSell(data, run, j);
        if (kind > 0) {
            repeats = 0;
            ++signalBars;
            if (holding) {
                rules.Close(run, data, j, static_cast<int16_t>(kind));
                holding = false;
            }
        }
    }
    if (holding)
        rules.Close(run, data, count - 1, kExchForcedClose);
    run.signalBars = signalBars;
    run.bestFloating = best;
    run.worstFloating = worst;
}

}  // namespace

const ExchWalkCache::Stock& ExchWalkCache::Of(const ExchRules& rules, const ExchStockData& data)
{
    Entry& entry = m_entries[data.bars.get()];
    if (entry.bars == data.bars && entry.divisor == data.divisor)
        return entry.stock;
    entry.bars = data.bars;
    entry.divisor = data.divisor;
    Stock& stock = entry.stock;
    const std::span<const KLineRecord> bars = data.Bars();
    rules.SignalRises(bars, stock.rises);
    return stock;
}

ExchStockRun& ExchWalkCache::Walked(const ExchStockData& data, double funds)
{
    // Every field new but the room of the trades and of the name.
    ExchTradeList room;
    room.swap(m_walked.trades);
    room.clear();
    CString name = std::move(m_walked.name);
    m_walked = ExchStockRun(funds);
    m_walked.trades.swap(room);
    m_walked.name = std::move(name);
    m_walked.name = data.name;
    m_walked.stock = data.code;
    return m_walked;
}

ExchStockRunPtr ExchWalkCache::Keep(const ExchStockData& data, size_t position, ExchStockRun& walked,
                                    const std::shared_ptr<ExchRunArena>& arena)
{
    // Records of another arena may be gone with it.
    if (m_arena != arena) {
        if (m_own)
            m_own->Forget();
        m_last.clear();
        m_arena = arena;
    }
    if (m_last.size() <= position)
        m_last.resize(position + 1);
    Last& last = m_last[position];
    if (last.run && ExchTradeStore::SameRun(*last.run, walked))
        return ExchStockRunPtr(const_cast<ExchStockRun*>(last.run), ExchStockRunDeleter(true));
    ExchTradeStore* store = m_store;
    if (!store) {
        if (!m_own)
            m_own = std::make_unique<ExchTradeStore>();
        store = m_own.get();
    }
    last.run = store->Keep(data.bars.get(), walked, *arena);
    return ExchStockRunPtr(const_cast<ExchStockRun*>(last.run), ExchStockRunDeleter(true));
}

namespace {

bool SameInputs(const ExchStatisticsInputs& a, const ExchStatisticsInputs& b)
{
    return std::tie(a.funds, a.feeRate, a.countForced, a.startDate, a.endDate) ==
           std::tie(b.funds, b.feeRate, b.countForced, b.startDate, b.endDate);
}

}  // namespace

ExchStatistics ExchWalkCache::StockRecord(size_t position, const ExchStockRun& run, const ExchStatisticsInputs& inputs)
{
    if (!m_inputs || !SameInputs(*m_inputs, inputs)) {
        for (Last& last : m_last)
            last.counted = nullptr;
        m_inputs = inputs;
    }
    // The run kept last at the position is known by its address: the
    // arena the cache holds gives it to no other.
    if (position >= m_last.size() || m_last[position].run != &run)
        return StockStatistics(run, inputs);
    Last& last = m_last[position];
    if (last.counted != &run) {
        last.record = StockStatistics(run, inputs);
        last.counted = &run;
    }
    return last.record;
}

void ExchWalkSingle(const ExchSettings& settings, double feeRate, ExchParamRun& run,
                    const std::vector<ExchStockData>& stocks, ExchWalkCache* cache,
                    const std::function<void(size_t)>& ready)
{
    ExchWalkCache own;
    ExchWalkCache& kept = cache ? *cache : own;
    ExchRules rules(settings, feeRate, settings.market.funds, static_cast<int>(stocks.size()));
    ExchSignals buySignals;
    run.ListStockRuns(stocks.size());
    for (size_t s = 0; s < stocks.size(); ++s) {
        if (ready)
            ready(s);
        const ExchStockData& data = stocks[s];
        if (!run.arena) {
            run.stocks.push_back(NewStockRun(run, data, settings.market.funds));
            WalkStock(rules, settings.buy, *run.stocks.back(), data, buySignals, kept);
            continue;
        }
        // An optimisation keeps every run's stock runs: the walk fills the
        // cache's own, and the run holds an equal one kept before or its
        // copy in the arena, the trades just their size. Most combinations
        // trade alike: no new memory is touched for them.
        ExchStockRun& walked = kept.Walked(data, settings.market.funds);
        WalkStock(rules, settings.buy, walked, data, buySignals, kept);
        run.stocks.push_back(kept.Keep(data, s, walked, run.arena));
    }
}

int ExchWalkMarket(const ExchSettings& settings, double feeRate, ExchParamRun& run,
                   const std::vector<ExchStockData>& stocks, ExchWalkCache* cache)
{
    struct Taking {
        ExchStockRun* run;
        const ExchStockData* data;
        int action = 0;
        int counter = 0;
        int signalBars = 0;
        ExchSignals buySignals;
        const std::vector<uint8_t>* rises = nullptr;
    };
    std::vector<Taking> taking;
    int longest = 0;
    run.ListStockRuns(stocks.size());
    for (const ExchStockData& data : stocks) {
        run.stocks.push_back(NewStockRun(run, data, settings.market.funds));
        if (!data.Bars().empty()) {
            longest = std::max(longest, static_cast<int>(data.Bars().size()));
            taking.push_back(Taking{run.stocks.back().get(), &data, 0, 0, 0, {}, nullptr});
        }
    }
    if (longest <= 0)
        return kExchNoData;
    // Each walk starts from the whole pool and empty holdings: nothing of an
    // earlier or stopped walk carries over.
    ExchRules rules(settings, feeRate, settings.market.funds, static_cast<int>(stocks.size()));
    ExchWalkCache own;
    ExchWalkCache& kept = cache ? *cache : own;
    const ExchMarketSet& market = settings.market;
    const ExchBuySet& buy = settings.buy;
    for (Taking& t : taking) {
        const auto bars = t.data->Bars();
        ExchRules::MarkPrices(*t.run, bars.front(), true, static_cast<int>(bars.size()), t.data->divisor);
        ExchRules::MarkPrices(*t.run, bars.back(), false, static_cast<int>(bars.size()), t.data->divisor);
        rules.BuySignals(*t.data, t.buySignals);
        t.rises = &kept.Of(rules, *t.data).rises;
    }
    // Stocks are matched by their position from their first bar, not by date.
    for (int b = 0; b < longest; ++b) {
        for (Taking& t : taking) {
            const auto bars = t.data->Bars();
            if (b >= static_cast<int>(bars.size()))
                continue;
            const KLineRecord& bar = bars[static_cast<size_t>(b)];
            ExchRules::UpdatePosition(*t.run, bar, t.data->divisor);
            t.action = 0;
            const int kind = rules.IsSell(*t.data, *t.run, b);
            if (kind > 0) {
                ++t.signalBars;
                t.action = kind;
            }
            if (t.buySignals[static_cast<size_t>(b)]) {
                ++t.signalBars;
                ExchRules::CountSignal(*t.run, (*t.rises)[static_cast<size_t>(b)]);
                // A buy candidate replaces a close on the same bar.
                if (rules.AvailableFunds(*t.run) >= static_cast<double>(bar.m_nClose) / t.data->divisor)
                    t.action = kExchBuy;
            }
        }
        // Every trade changes the pool at once: later stocks of the bar see
        // what earlier ones left.
        int boughtThisBar = 0;
        for (Taking& t : taking) {
            if (b >= static_cast<int>(t.data->Bars().size()))
                continue;
            if (t.action == kExchBuy) {
                const bool roomThisBar = market.buyAll || boughtThisBar < market.maxBuysPerBar;
                const bool roomToHold =
                    static_cast<int>(rules.HoldingCount()) < market.maxHoldings || rules.Holds(t.run->stock);
                if (!roomThisBar || !roomToHold)
                    continue;
                if (t.counter == 0) {
                    if (rules.Buy(*t.run, *t.data, b, true))
                        t.counter = 1;
                    ++boughtThisBar;
                } else if (!(buy.ignoreRepeats && t.counter < buy.ignoreCount)) {
                    rules.Buy(*t.run, *t.data, b, false);
                    ++boughtThisBar;
                    ++t.counter;
                }
            } else if (t.action != 0 && t.counter != 0) {
                rules.Close(*t.run, *t.data, b, static_cast<int16_t>(t.action));
                t.counter = 0;
            }
        }
    }
    for (Taking& t : taking) {
        t.run->signalBars = t.signalBars;
        if (t.counter != 0)
            rules.Close(*t.run, *t.data, static_cast<int>(t.data->Bars().size()) - 1, kExchForcedClose);
    }
    return 0;
}

namespace {

ExchStatisticsInputs StatisticsInputs()
{
    const ExchSharedValues& shared = ExchShared();
    ExchStatisticsInputs inputs;
    inputs.funds = shared.funds;
    inputs.feeRate = shared.feeRate;
    inputs.countForced = shared.countForced != 0;
    inputs.startDate = shared.startDate;
    inputs.endDate = shared.endDate;
    return inputs;
}

}  // namespace

void CExchCalcMain::MakeStatistics(ExchParamRun& run, bool singleStock)
{
    const ExchStatisticsInputs inputs = StatisticsInputs();
    run.pendingStatistics.reset();
    run.stockStatistics = ExchStatisticsList(ExchRunAllocator<ExchStatistics>(run.arena.get()));
    run.stockStatistics.reserve(run.stocks.size());
    for (const auto& stock : run.stocks)
        run.stockStatistics.push_back(StockStatistics(*stock, inputs));
    run.total = TotalStatistics(run.stockStatistics, singleStock);
}

void CExchCalcMain::MakeTotalStatistics(ExchParamRun& run, bool singleStock, ExchWalkCache& cache)
{
    const ExchStatisticsInputs inputs = StatisticsInputs();
    std::vector<ExchStatistics>& records = cache.Records();
    records.clear();
    for (size_t s = 0; s < run.stocks.size(); ++s)
        records.push_back(cache.StockRecord(s, *run.stocks[s], inputs));
    run.total = TotalStatistics(records, singleStock);
    run.stockStatistics.clear();
    run.pendingStatistics = inputs;
}

int CExchCalcMain::MakeStatistics()
{
    ExchParamRun* run = CurrentRun();
    if (!run)
        return 0;
    MakeStatistics(*run, m_settings.market.singleStock != 0);
    return 1;
}

int CExchCalcMain::PassStocks(double base, double span, const std::function<void(const CStockInfo&)>& evaluate)
{
    const int m = TestStockCount();
    Progress progress(*this);
    for (int s = 0; s < m; ++s) {
        const CStockInfo* stock = TestStock(s);
        if (!stock)
            continue;
        if (StopRequested())
            return kExchStopped;
        if (evaluate)
            evaluate(*stock);
        if (StopRequested())
            return kExchStopped;
        progress.Report(base + (s + 1) * span / m);
    }
    return 0;
}

int CExchCalcMain::EvaluateStocks(std::vector<ExchStockData>& out, double base, double span)
{
    const ExchParamRun* run = CurrentRun();
    // The records `out` holds are filled again: their series keep their room.
    size_t used = 0;
    const int e = PassStocks(base, span, [&](const CStockInfo& stock) {
        if (used == out.size())
            out.emplace_back();
        ExchStockData& data = out[used++];
        data.ReadyForEvaluation();
        data.code = stock.m_code;
        data.name = StockName(stock.m_code);
        data.params = run ? std::span<const double>(run->values) : std::span<const double>();
        // A stock the host cannot evaluate, or without bars, is listed
        // without trades.
        if (Evaluate(stock.m_code, data) != 0)
            data.bars.reset();
    });
    out.resize(used);
    return e;
}

int CExchCalcMain::TestSingle(int64_t combination, int64_t combinations)
{
    ExchParamRun* run = CurrentRun();
    if (!run || !m_settings.method.formula) {
        WriteErrorLog("Ledwick", "ExchCalcMain", __LINE__, "传入数据不正确");
        return kExchNoData;
    }
    const double n = static_cast<double>(std::max<int64_t>(combinations, 1));
    std::vector<ExchStockData> stocks;
    if (const int e = EvaluateStocks(stocks, combination / n * 100, 100 / n))
        return e;
    ExchWalkSingle(m_settings, ExchShared().feeRate, *run, stocks);
    return MakeStatistics() ? 0 : kExchNoStatistics;
}

int CExchCalcMain::TestMarket(int64_t combination, int64_t combinations)
{
    ExchParamRun* run = CurrentRun();
    if (!run || !m_settings.method.formula)
        return kExchNoData;
    const double n = static_cast<double>(std::max<int64_t>(combinations, 1));
    std::vector<ExchStockData> stocks;
    if (const int e = EvaluateStocks(stocks, combination / n * 100, 100 / n))
        return e;
    if (const int e = ExchWalkMarket(m_settings, ExchShared().feeRate, *run, stocks))
        return e;
    return MakeStatistics() ? 0 : kExchNoStatistics;
}

// ---- walks on every core ----

ExchWalkPool::ExchWalkPool(const ExchSettings& settings, double feeRate, int threads)
    : m_settings(settings), m_feeRate(feeRate)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

ExchWalkPool::~ExchWalkPool() { Finish(); }

void ExchWalkPool::Submit(ExchParamRun* run, std::vector<ExchStockData> stocks)
{
    std::unique_lock lock(m_mutex);
    // A few jobs ahead per thread keep every core busy without holding
    // every combination's series at once.
    ++m_waitingForRoom;
    m_room.wait(lock, [this] { return m_jobs.size() < 2 * m_threads.size() + 2; });
    --m_waitingForRoom;
    m_jobs.push_back(Job{run, std::move(stocks)});
    // A thread still walking takes the next job when it is done: one is
    // woken only for the jobs beyond those, as a wake-up costs more than a
    // combination's evaluation is worth waiting for.
    const size_t walking = m_threads.size() - m_idle;
    if (m_idle > 0 && m_jobs.size() > walking)
        m_ready.notify_one();
}

std::vector<ExchStockData> ExchWalkPool::Spare()
{
    std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return {};
    std::vector<ExchStockData> stocks = std::move(m_spare.back());
    m_spare.pop_back();
    return stocks;
}

int ExchWalkPool::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
    m_store->Forget();
    return m_error;
}

void ExchWalkPool::Work()
{
    const bool single = m_settings.market.singleStock != 0;
    // This thread's runs keep their trades together, laid over equal lists
    // of every thread; the arenas live as long as the last run.
    const auto arena = ExchTradeStore::NewArena(m_store);
    ExchWalkCache cache;
    cache.ShareStore(m_store.get());
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_ready.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            --m_idle;
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (m_waitingForRoom > 0)
                m_room.notify_one();
        }
        job.run->arena = arena;
        int e = 0;
        if (single)
            ExchWalkSingle(m_settings, m_feeRate, *job.run, job.stocks, &cache);
        else
            e = ExchWalkMarket(m_settings, m_feeRate, *job.run, job.stocks, &cache);
        if (e == 0)
            CExchCalcMain::MakeTotalStatistics(*job.run, single, cache);
        std::lock_guard lock(m_mutex);
        if (e && !m_error)
            m_error = e;
        // Its records go back to be filled for a later combination, so the
        // series are not allocated and freed across threads every time.
        m_spare.push_back(std::move(job.stocks));
    }
}
