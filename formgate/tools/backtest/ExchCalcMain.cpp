#include "formgate/tools/backtest/ExchCalcMain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>

#include "core/FileReplace.h"
#include "core/KLineRecord.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/backtest/ExchAheadPool.h"
#include "formgate/tools/backtest/ExchRules.h"
#include "formgate/tools/backtest/ExchStatistics.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/base/Thread.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/WinUser.h"
#include "controls/PymFileDialogBase.h"

namespace {

std::atomic<CExchCalcMain*> g_engine{nullptr};

void LogLine(int line, const CString& description)
{
    WriteErrorLog("Ledwick", "ExchCalcMain", line, description.GetString());
}

std::vector<CNumericValue*> FormulaParams(const CExpression* formula)
{
    std::vector<CNumericValue*> params;
    const CSymbolMap* table = formula ? formula->GetSymbols() : nullptr;
    for (int32_t i = 0; table && i < table->GetOrderSize(); ++i) {
        if (CNumericValue* param = CNumericValue::FromValue(table->GetOrderAt(i)))
            params.push_back(param);
    }
    return params;
}

// Bars a calendar day can hold in each period: the room the host's series
// need for a test of that many days.
int BarsPerDay(int32_t period)
{
    switch (period) {
    case kExchPeriodMinute1: return 240;
    case kExchPeriodMinute5: return 48;
    case kExchPeriodMinute15: return 16;
    case kExchPeriodMinute30: return 8;
    case kExchPeriodMinute60: return 4;
    default: return 1;
    }
}

}  // namespace

CExchCalcMain* ExchEngine() { return g_engine.load(); }

CExchCalcMain::CExchCalcMain()
{
    g_engine = this;
    ReadSettings();
}

CExchCalcMain::~CExchCalcMain()
{
    if (m_control)
        m_control->stop = true;
    WaitForWorker();
    CExchCalcMain* self = this;
    g_engine.compare_exchange_strong(self, nullptr);
    WriteSettings();
    ClearData();
}

// ---- settings ----

void CExchCalcMain::ReadSettings()
{
    std::vector<uint8_t> bytes;
    const CString path = exch_settings_file::DefaultPath();
    if (::GetFileAttributesA(path.GetString()) == INVALID_FILE_ATTRIBUTES ||
        !ReadWholeFileBytes(path.GetString(), bytes, 64ull << 20))
        return;
    CString error;
    auto content = exch_settings_file::Read(bytes, ExchShared(), HostExchFileLinks(), &error);
    if (!content) {
        CString text;
        text.Format("Read seting other Exception: %s", error.GetString());
        LogLine(__LINE__, text);
        return;
    }
    m_settings = content->settings;
    ExchShared() = content->shared;
    ExchShared().funds = m_settings.market.funds;
    ExchShared().workingFunds = m_settings.market.funds;
    ExchShared().countForced = !m_settings.buy.excludeForced;
}

void CExchCalcMain::WriteSettings() const
{
    const CString path = exch_settings_file::DefaultPath();
    if (!ReplaceFileContent(path.GetString(), exch_settings_file::Write(m_settings, ExchShared()))) {
        CString text;
        text.Format("Exch : Write seting other Exception: %s", "文件不能写");
        LogLine(__LINE__, text);
    }
}

int CExchCalcMain::ApplySettings(const ExchSettingPart& part)
{
    if (part.kind < kExchMethodKind || part.kind > kExchOptimizeKind)
        return 0;
    if (!m_editable)
        return 1;
    switch (part.kind) {
    case kExchMethodKind: m_settings.method = static_cast<const ExchMethodSet&>(part); break;
    case kExchMarketKind:
        m_settings.market = static_cast<const ExchMarketSet&>(part);
        ExchShared().funds = m_settings.market.funds;
        ExchShared().workingFunds = m_settings.market.funds;
        break;
    case kExchBuyKind:
        m_settings.buy = static_cast<const ExchBuySet&>(part);
        ExchShared().countForced = !m_settings.buy.excludeForced;
        break;
    case kExchCloseKind: m_settings.close = static_cast<const ExchCloseSet&>(part); break;
    case kExchOptimizeKind: m_settings.optimize = static_cast<const ExchOptimizeSet&>(part); break;
    }
    return 1;
}

int CExchCalcMain::SetFormula(CExpression* formula)
{
    m_settings.method.formula = formula;
    return formula ? 1 : 0;
}

int CExchCalcMain::InitOptimizeFromFormula(bool optimise)
{
    if (!m_settings.method.formula)
        return 0;
    m_settings.optimize.FillFromFormula(m_settings.method.formula, optimise);
    return 1;
}

void CExchCalcMain::ResetBuyCondition(CExpression* formula, const CString& fallbackLine)
{
    if (!formula)
        return;
    ExchBuySet& buy = m_settings.buy;
    buy.condition.op = kExchAbove;
    buy.condition.first = "5";
    buy.condition.second = "5";
    CExpression* found = HostExchFileLinks().findFormula(formula->GetName(), formula->GetType());
    if (!found)
        found = formula;  // a formula of no table still names its own lines
    CArray<OutputLineRecord> lines;
    if (found->GetOutputLines(nullptr, lines) <= 0 || lines.GetSize() == 0) {
        buy.line = fallbackLine;
        return;
    }
    const OutputLineRecord& last = lines[lines.GetSize() - 1];
    buy.line = last.name[0] ? CString(last.name) : fallbackLine;
}

void CExchCalcMain::SaveFormulaParams(CExpression* formula)
{
    m_keptParams.clear();
    for (CNumericValue* param : FormulaParams(formula ? formula : m_settings.method.formula))
        m_keptParams.push_back(param->GetValue(nullptr));
}

int CExchCalcMain::RestoreFormulaParams(CExpression* formula)
{
    const std::vector<CNumericValue*> params = FormulaParams(formula ? formula : m_settings.method.formula);
    if (params.size() != m_keptParams.size())
        return 0;
    for (size_t i = 0; i < params.size(); ++i)
        params[i]->SetValue(m_keptParams[i]);
    return 1;
}

LRESULT CExchCalcMain::Notify(WPARAM code, LPARAM value)
{
    if (!m_notifyEnabled || !m_notifyWindow || !::IsWindow(m_notifyWindow))
        return 1;
    return ::SendMessageA(m_notifyWindow, m_notifyMessage, code, value);
}

// ---- results ----

int CExchCalcMain::ClearData()
{
    m_runs.clear();
    return 1;
}

ExchParamRun* CExchCalcMain::RunAt(int position) const
{
    return position >= 0 && position < RunCount() ? m_runs[static_cast<size_t>(position)].get() : nullptr;
}

ExchParamRun* CExchCalcMain::FindRun(int index) const
{
    if (index == -1)
        return CurrentRun();
    for (const auto& run : m_runs) {
        if (run->index == index)
            return run.get();
    }
    return nullptr;
}

namespace {

uint64_t CodeKey(const StockCode& code)
{
    uint64_t key = 0;
    std::memcpy(&key, &code, sizeof code);
    return key;
}

}  // namespace

CString CExchCalcMain::StockName(const StockCode& code)
{
    const auto known = m_names.find(CodeKey(code));
    if (known != m_names.end())
        return known->second;
    const CStockInfo* info = HostFindStock(code);
    const CString name = info && info->m_szName[0] ? info->GetName() : code.GetCode();
    m_names[CodeKey(code)] = name;
    return name;
}

ExchParamRun* CExchCalcMain::NewParamRun(int index, const ExchParamRun* source, int value)
{
    const ExchOptimizeSet& optimize = m_settings.optimize;
    CExpression* formula = m_settings.method.formula;
    if (!formula || (index != -1 && !optimize.IsUsable()))
        return nullptr;
    auto run = std::make_unique<ExchParamRun>();
    if (source) {
        run->spare = source->spare;
        run->values = source->values;
        run->index = index;
    } else {
        run->index = index == -1 ? 0 : index;
        run->spare = value;
        const std::vector<CNumericValue*> params = FormulaParams(formula);
        for (size_t k = 0; k < params.size(); ++k) {
            const ExchOptimizeParam* entry = optimize.Entry(static_cast<int>(k));
            run->values.push_back(entry && optimize.IsOptimised(static_cast<int>(k)) ? entry->minimum
                                                                                      : params[k]->GetValue(nullptr));
        }
    }
    m_runs.push_back(std::move(run));
    return m_runs.back().get();
}

bool CExchCalcMain::SetCombinationValues(int64_t combination, ExchParamRun* run) const
{
    const ExchOptimizeSet& optimize = m_settings.optimize;
    if (!run)
        return false;
    for (int k = optimize.SelectedCount() - 1; k >= 0; --k) {
        const int i = optimize.SelectedIndex(k);
        const ExchOptimizeParam* entry = optimize.Entry(i);
        if (!entry || i >= static_cast<int>(run->values.size()))
            return false;
        const int count = entry->ValueCount();
        const int64_t digit = combination % count;
        combination /= count;
        const double step = entry->step == 0.0 ? 1.0 : entry->step;
        run->values[static_cast<size_t>(i)] = std::min(entry->minimum + digit * step, entry->maximum);
    }
    return true;
}

int CExchCalcMain::ApplyParamRun(const ExchParamRun* run)
{
    const std::vector<CNumericValue*> params = FormulaParams(m_settings.method.formula);
    if (!run || !m_settings.method.formula || params.size() != run->values.size())
        return 0;
    for (size_t i = 0; i < params.size(); ++i)
        params[i]->SetValue(run->values[i]);
    return 1;
}

bool CExchCalcMain::WriteResultFile(const CString& path) const
{
    const ExchParamRun* last = CurrentRun();
    return last && ReplaceFileContent(path.GetString(), exh_file::Write(m_settings, ExchShared(), *last));
}

int CExchCalcMain::SaveResult(CWnd* parent)
{
    if (!CurrentRun())
        return 1;
    CPymFileDialogBase dialog(FALSE, "exh", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                              "评测文件(*.exh)|*.exh|所有文件(*.*)|*.*||", parent);
    if (dialog.DoModal() != IDOK)
        return 1;
    return WriteResultFile(dialog.GetPathName()) ? 0 : 1;
}

CStockInfo* CExchCalcMain::TestStock(int i) const
{
    return i >= 0 && i < TestStockCount() ? m_settings.market.stocks[static_cast<size_t>(i)] : nullptr;
}

// ---- the worker ----

void CExchCalcMain::FinalNotify(ExchRunControl& control, WPARAM code, LPARAM value)
{
    const HWND window = m_notifyEnabled ? m_notifyWindow : nullptr;
    const UINT message = m_notifyMessage;
    m_active = nullptr;
    m_state = kExchIdle;
    control.finished = true;
    // From here on nothing of the engine is touched.
    if (window && ::IsWindow(window))
        ::SendMessageA(window, message, code, value);
    control.notified = true;
}

int CExchCalcMain::FinishWithError(ExchRunControl& control, int code)
{
    ClearData();
    FinalNotify(control, COMPILE_DATA_EXCH_FAILED, code);
    return code;
}

int CExchCalcMain::RunTest(ExchRunControl& control)
{
    try {
        ClearData();
        m_names.clear();
        m_bars.clear();
        ExchShared().lastTradeCount = 0;
        if (!m_settings.method.formula)
            return FinishWithError(control, kExchNoData);
        Notify(COMPILE_DATA_EXCH_STARTED, 0);
        const int64_t n = m_settings.optimize.CombinationCount();
        const bool single = m_settings.market.singleStock != 0;
        const auto failed = [&](int e) {
            CString text;
            text.Format("单股票计算错误-%d ", e);
            LogLine(__LINE__, text);
            return FinishWithError(control, e);
        };
        if (n < 1) {
            if (!NewParamRun(-1, nullptr, 0))
                return FinishWithError(control, kExchNoMemory);
            if (const int e = single ? TestSingle(0, 1) : TestMarket(0, 1))
                return failed(e);
            FinalNotify(control, COMPILE_DATA_EXCH_FINISHED, 0);
            return 0;
        }
        const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
        m_hostLanes = AskHostLanes();
        std::vector<std::shared_ptr<void>> hosts = OpenHostLanes(cores);
        if (hosts.empty())
            m_hostLanes = nullptr;
        if (EvaluatesOnAnyThread())
            return RunAhead(control, n, std::move(hosts));
        // The host evaluates one combination after the other on this thread;
        // the walks of the evaluated ones go on the other cores meanwhile.
        ExchWalkPool pool(m_settings, ExchShared().feeRate, std::max(1, cores - 1));
        for (int64_t i = 0; i < n; ++i) {
            // A stop between two combinations keeps the ones done.
            if (StopRequested())
                break;
            ExchParamRun* run = NewParamRun(static_cast<int>(i), i > 0 ? RunAt(RunCount() - 1) : nullptr, 0);
            if (!run)
                return FinishWithError(control, (pool.Finish(), kExchNoMemory));
            if (!SetCombinationValues(i, run) || !ApplyParamRun(run)) {
                LogLine(__LINE__, "参数优化错误");
                pool.Finish();
                return FinishWithError(control, kExchUnknownFailure);
            }
            std::vector<ExchStockData> stocks = pool.Spare();
            if (const int e = EvaluateStocks(stocks, i * 100.0 / n, 100.0 / n)) {
                pool.Finish();
                return failed(e);
            }
            pool.Submit(run, std::move(stocks));
        }
        if (const int e = pool.Finish())
            return failed(e);
        FinalNotify(control, COMPILE_DATA_EXCH_FINISHED, 0);
        return 0;
    } catch (const std::exception& e) {
        CString text;
        text.Format("CaclMain() other Exception: %s", e.what());
        LogLine(__LINE__, text);
    }
    return FinishWithError(control, kExchUnknownFailure);
}

// What one thread of an optimisation keeps to evaluate through a lane of
// the host: the lane and the series' room.
struct ExchHostLane {
    ExchHostLane(const TradingTestLanes& lanes, void* handle) : lanes(lanes), handle(handle) {}
    ~ExchHostLane() { lanes.close(handle); }
    ExchHostLane(const ExchHostLane&) = delete;
    ExchHostLane& operator=(const ExchHostLane&) = delete;

    const TradingTestLanes& lanes;
    void* const handle;
    std::vector<CalcValue> series[3];
    // Each answer is walked before the lane's next request: the record
    // reads it where the host left it (ExchStockData::host).
    bool inPlace = false;
};

namespace {

// The host lane of the calling thread while it evaluates ahead.
thread_local ExchHostLane* t_hostLane = nullptr;

class HostLaneScope {
public:
    explicit HostLaneScope(ExchHostLane* lane) { t_hostLane = lane; }
    ~HostLaneScope() { t_hostLane = nullptr; }
    HostLaneScope(const HostLaneScope&) = delete;
    HostLaneScope& operator=(const HostLaneScope&) = delete;
};

}  // namespace

int CExchCalcMain::RunAhead(ExchRunControl& control, int64_t n, std::vector<std::shared_ptr<void>> hosts)
{
    const auto failed = [&](int e) {
        CString text;
        text.Format("单股票计算错误-%d ", e);
        LogLine(__LINE__, text);
        return FinishWithError(control, e);
    };
    // A stop before the first combination keeps nothing, as between two.
    if (StopRequested()) {
        FinalNotify(control, COMPILE_DATA_EXCH_FINISHED, 0);
        return 0;
    }
    // Every combination's run is made as the first one is: what would fail
    // there fails before anything is evaluated.
    ExchParamRun* first = NewParamRun(0, nullptr, 0);
    if (!first)
        return FinishWithError(control, kExchNoMemory);
    if (!SetCombinationValues(0, first) || !ApplyParamRun(first)) {
        LogLine(__LINE__, "参数优化错误");
        return FinishWithError(control, kExchUnknownFailure);
    }
    const int32_t spare = first->spare;
    const std::vector<double> values = first->values;
    m_runs.pop_back();
    // The stock list and names are read here, once: the threads only read them.
    std::vector<ExchStockData> listed;
    for (int s = 0; s < TestStockCount(); ++s) {
        if (const CStockInfo* stock = TestStock(s)) {
            listed.emplace_back();
            listed.back().code = stock->m_code;
            listed.back().name = StockName(stock->m_code);
            if (!hosts.empty())
                listed.back().divisor = HostDivisor(stock->m_code);
        }
    }
    const bool single = m_settings.market.singleStock != 0;
    const double feeRate = ExchShared().feeRate;
    const auto job = [&](int64_t i, ExchAheadPool::Lane& lane, std::unique_ptr<ExchParamRun>& out) {
        // Evaluate goes through this thread's host lane, when there is one.
        auto* hostLane = static_cast<ExchHostLane*>(lane.host.get());
        const HostLaneScope bound(hostLane);
        // A single-stock walk reads each stock's answer before the next
        // request; a whole-market walk needs every stock's at once.
        if (hostLane)
            hostLane->inPlace = single;
        auto run = std::make_unique<ExchParamRun>();
        run->index = static_cast<int32_t>(i);
        run->spare = spare;
        run->values = values;
        SetCombinationValues(i, run.get());
        run->arena = lane.arena;
        // The records keep their series' room from one combination to the next.
        lane.stocks.resize(listed.size());
        const auto evaluate = [&](size_t s) {
            ExchStockData& data = lane.stocks[s];
            data.ReadyForEvaluation();
            data.code = listed[s].code;
            data.name = listed[s].name;
            data.params = run->values;
            if (lane.host)
                data.divisor = listed[s].divisor;
            if (Evaluate(data.code, data) != 0)
                data.bars.reset();
        };
        int e = 0;
        if (single) {
            // Each stock is walked as soon as it is evaluated, its bars and
            // line still in the processor's cache.
            ExchWalkSingle(m_settings, feeRate, *run, lane.stocks, &lane.cache, evaluate);
        } else {
            for (size_t s = 0; s < listed.size(); ++s)
                evaluate(s);
            e = ExchWalkMarket(m_settings, feeRate, *run, lane.stocks, &lane.cache);
        }
        // The host's buffers hold the next answers from here on.
        for (ExchStockData& data : lane.stocks)
            data.host = {};
        if (e == 0)
            MakeTotalStatistics(*run, single, lane.cache);
        out = std::move(run);
        return e;
    };
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    ExchAheadPool pool(n, cores, job, std::move(hosts));
    // The runs, the formula's values, the stop checks and the progress come
    // in the order and at the points of an evaluation one stock at a time.
    int failure = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (StopRequested())
            break;
        std::unique_ptr<ExchParamRun> run;
        if (const int e = pool.Take(i, run); e && !failure)
            failure = e;
        if (!run) {
            pool.Stop();
            return failed(failure ? failure : kExchUnknownFailure);
        }
        ApplyParamRun(run.get());
        m_runs.push_back(std::move(run));
        if (const int e = PassStocks(i * 100.0 / n, 100.0 / n, nullptr)) {
            pool.Stop();
            return failed(e);
        }
    }
    pool.Stop();
    if (failure)
        return failed(failure);
    FinalNotify(control, COMPILE_DATA_EXCH_FINISHED, 0);
    return 0;
}

void CExchCalcMain::WaitForWorker()
{
    // The worker may be inside a SendMessage to this thread: answer it
    // until the worker has let go of the engine.
    while (m_control && !m_control->finished.load()) {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::Sleep(1);
    }
}

int StartExchTest(CExchCalcMain* engine)
{
    if (!engine)
        engine = ExchEngine();
    if (!engine)
        return 1;
    StopExchTest();
    std::shared_ptr<ExchRunControl> previous = engine->m_control;
    if (previous)
        previous->stop = true;
    auto control = std::make_shared<ExchRunControl>();
    engine->m_control = control;
    engine->m_state = kExchRunning;
    g_engine = engine;
    try {
        std::thread([engine, previous, control] {
            // The stopped test ends first; it answers its stop at once. Its
            // last notice is handled before this test's first, so a window
            // never hears the new test start and then the old one end;
            // unless this test is stopped meanwhile, as by an engine
            // destroyed in that notice's handler, which waits for it.
            while (previous && !previous->finished.load())
                ::Sleep(1);
            while (previous && !previous->notified.load() && !control->stop.load())
                ::Sleep(1);
            engine->m_state = kExchRunning;
            engine->m_active = control.get();
            engine->RunTest(*control);
        }).detach();
    } catch (const std::exception&) {
        control->finished = true;
        control->notified = true;
        engine->m_state = kExchIdle;
        return 1;
    }
    return 0;
}

int StopExchTest()
{
    if (CExchCalcMain* engine = ExchEngine(); engine && engine->m_control)
        engine->m_control->stop = true;
    return 0;
}

// ---- evaluation through the host ----

namespace {

// A lane's room is not made invalid for every request: it is many times the
// bars. The host writes a series from its first value on and answers the
// count written, so a series left at the room's count whose first value
// still holds this mark (a quiet NaN no calculation makes) was not filled;
// only the first values are marked again before each request, so that the
// answer stays as the host wrote it until then.
constexpr uint64_t kUnwrittenBits = 0x7FF8'0000'DEAD'BEEFULL;

bool Unwritten(double value) { return std::bit_cast<uint64_t>(value) == kUnwrittenBits; }

// The series' room and what the host fills, for one request.
struct HostSeries {
    // `kept`: the room is a lane's, kept from one request to the next.
    HostSeries(int capacity, std::vector<CalcValue> (&room)[3], bool kept)
        : main(room[0]), first(room[1]), second(room[2])
    {
        for (std::vector<CalcValue>* buffer : {&main, &first, &second}) {
            // Every value starts invalid: a series the host does not fill keeps them.
            if (!kept)
                buffer->assign(static_cast<size_t>(capacity), CalcValue{});
            else if (buffer->size() != static_cast<size_t>(capacity))
                buffer->assign(static_cast<size_t>(capacity), CalcValue{std::bit_cast<double>(kUnwrittenBits)});
            else if (!buffer->empty())
                buffer->front().value = std::bit_cast<double>(kUnwrittenBits);
        }
        record[1] = record[2] = firstCount = secondCount = capacity;
        results.mainRecord = record;
        results.main = main.data();
        results.value1Count = &firstCount;
        results.value1 = first.data();
        results.value2Count = &secondCount;
        results.value2 = second.data();
    }
    std::vector<CalcValue>& main;
    std::vector<CalcValue>& first;
    std::vector<CalcValue>& second;
    int32_t record[3] = {};
    int32_t firstCount = 0;
    int32_t secondCount = 0;
    TradingTestResults results;
};

}  // namespace

int CExchCalcMain::SeriesCapacity() const
{
    return (std::max(m_settings.buy.testDays, 0) + 1) * BarsPerDay(m_settings.method.period);
}

void CExchCalcMain::FillRequest(TradingTestRequest& request) const
{
    const ExchBuySet& buy = m_settings.buy;
    request.formula = m_settings.method.formula;
    request.lineName = buy.line == kExchFirstLine ? CString() : buy.line;
    request.value1 = buy.condition.first;
    request.value2 = buy.condition.second;
    request.endDate = ExchShared().endDate;
    request.startDate = ExchShared().startDate;
    request.unread[0] = buy.testDays;
    request.loadOption = 1;
    request.period = m_settings.method.period;
    request.readOption = m_settings.method.exactExRights;
}

namespace {

// The bars the host answered, in the test period.
int AnsweredBars(const TradingTestRequest& request, const HostSeries& series, int capacity)
{
    return request.firstBar ? std::clamp(series.record[2], 0, capacity) : 0;
}

// The bars held are the ones the host answered.
bool SameBars(const std::shared_ptr<const std::vector<KLineRecord>>& held, const TradingTestRequest& request, int bars)
{
    return held && bars > 0 && static_cast<int>(held->size()) == bars &&
           std::memcmp(&held->front(), request.firstBar, sizeof(KLineRecord)) == 0 &&
           std::memcmp(&held->back(), request.firstBar + bars - 1, sizeof(KLineRecord)) == 0;
}

// The answered bars into the record: the copy `kept` holds when it is the
// same, else a new one kept there; false without bars.
bool TakeHostBars(const TradingTestRequest& request, int bars, std::shared_ptr<const std::vector<KLineRecord>>& kept,
                  ExchStockData& data)
{
    if (bars == 0) {
        data.bars.reset();
        return false;
    }
    if (!SameBars(kept, request, bars))
        kept = std::make_shared<const std::vector<KLineRecord>>(request.firstBar, request.firstBar + bars);
    data.bars = kept;
    return true;
}

// The values of a series the walk reads: a series the host did not fill is
// read as invalid values, as every value past a series' end is.
int FilledCount(const std::vector<CalcValue>& from, int32_t count, int bars)
{
    const int n = std::clamp(count, 0, bars);
    return n > 0 && count >= static_cast<int32_t>(from.size()) && Unwritten(from.front().value) ? 0 : n;
}

void CopyHostSeries(const HostSeries& series, int bars, ExchStockData& data)
{
    const auto copy = [](const std::vector<CalcValue>& from, int n, std::vector<double>& to) {
        to.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            to[static_cast<size_t>(i)] = from[static_cast<size_t>(i)].value;
    };
    copy(series.main, FilledCount(series.main, bars, bars), data.line);
    copy(series.first, FilledCount(series.first, series.firstCount, bars), data.first);
    copy(series.second, FilledCount(series.second, series.secondCount, bars), data.second);
}

// The answer where the host left it, for a walk before the lane's next request.
void ViewHostAnswer(const TradingTestRequest& request, const HostSeries& series, int bars, ExchStockData& data)
{
    const auto view = [](const std::vector<CalcValue>& from, int n) {
        if (n == 0)
            return ExchSeries{};
        return ExchSeries{reinterpret_cast<const std::byte*>(&from.front().value), static_cast<size_t>(n),
                          sizeof(CalcValue)};
    };
    data.host.bars = request.firstBar;
    data.host.series[0] = view(series.main, FilledCount(series.main, bars, bars));
    data.host.series[1] = view(series.first, FilledCount(series.first, series.firstCount, bars));
    data.host.series[2] = view(series.second, FilledCount(series.second, series.secondCount, bars));
}

}  // namespace

int CExchCalcMain::Evaluate(const StockCode& code, ExchStockData& data)
{
    if (ExchHostLane* lane = t_hostLane)
        return EvaluateOnLane(*lane, code, data);
    HWND host = ScreeningHostWindow();
    if (!host)
        return 1;
    const int capacity = SeriesCapacity();
    std::vector<CalcValue> room[3];
    HostSeries series(capacity, room, false);
    StockCode stock = code;
    TradingTestRequest request;
    FillRequest(request);
    request.stock = &stock;
    request.results = &series.results;
    const LRESULT answer = SendCompileData(host, COMPILE_DATA_EXCH_CALC, reinterpret_cast<LPARAM>(&request));
    if (answer != 0)
        return answer ? static_cast<int>(answer) : 1;
    data.code = code;
    // The bars stay the same from one combination to the next: copied once.
    const int bars = AnsweredBars(request, series, capacity);
    if (!TakeHostBars(request, bars, m_bars[CodeKey(code)], data))
        return 0;
    CopyHostSeries(series, bars, data);
    // The host reads the market of a stock code.
    const LRESULT unit = SendCompileData(host, COMPILE_DATA_MARKET_PRICE_UNIT, reinterpret_cast<LPARAM>(&stock));
    data.divisor = unit > 0 ? static_cast<int32_t>(unit) : 1;
    return 0;
}

int CExchCalcMain::EvaluateOnLane(ExchHostLane& lane, const StockCode& code, ExchStockData& data)
{
    const int capacity = SeriesCapacity();
    HostSeries series(capacity, lane.series, true);
    StockCode stock = code;
    TradingTestRequest request;
    FillRequest(request);
    request.stock = &stock;
    request.results = &series.results;
    request.params = data.params.data();
    request.paramCount = static_cast<int32_t>(data.params.size());
    if (const int answer = lane.lanes.run(lane.handle, &request))
        return answer;
    data.code = code;
    // The record kept this stock's bars from the combination before, on
    // this thread (compared without touching the count of their holders,
    // which every thread shares). Else the first thread to evaluate the
    // stock keeps them for all: its trade lists are laid over equal ones by
    // the bars' address.
    const int bars = AnsweredBars(request, series, capacity);
    if (!SameBars(data.bars, request, bars)) {
        std::lock_guard lock(m_barsLock);
        if (!TakeHostBars(request, bars, m_bars[CodeKey(code)], data))
            return 0;
    }
    if (lane.inPlace)
        ViewHostAnswer(request, series, bars, data);
    else
        CopyHostSeries(series, bars, data);
    // The divisor was asked once for the test (HostDivisor) and left in the record.
    return 0;
}

const TradingTestLanes* CExchCalcMain::AskHostLanes() const
{
    HWND host = ScreeningHostWindow();
    const LRESULT answer = host ? SendCompileData(host, COMPILE_DATA_EXCH_CALC_LANES, 0) : 0;
    const auto* lanes = reinterpret_cast<const TradingTestLanes*>(answer);
    return lanes && lanes->open && lanes->run && lanes->close ? lanes : nullptr;
}

int32_t CExchCalcMain::HostDivisor(const StockCode& code) const
{
    HWND host = ScreeningHostWindow();
    StockCode stock = code;
    const LRESULT unit = host ? SendCompileData(host, COMPILE_DATA_MARKET_PRICE_UNIT, reinterpret_cast<LPARAM>(&stock)) : 0;
    return unit > 0 ? static_cast<int32_t>(unit) : 1;
}

std::vector<std::shared_ptr<void>> CExchCalcMain::OpenHostLanes(int count) const
{
    std::vector<std::shared_ptr<void>> opened;
    if (!m_hostLanes)
        return opened;
    TradingTestRequest model;
    FillRequest(model);
    for (int i = 0; i < count; ++i) {
        void* handle = m_hostLanes->open(&model);
        if (!handle)
            return {};
        try {
            opened.push_back(std::make_shared<ExchHostLane>(*m_hostLanes, handle));
        } catch (...) {
            m_hostLanes->close(handle);
            throw;
        }
    }
    return opened;
}
