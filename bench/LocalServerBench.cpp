// The local data server's hot paths, each beside a plain baseline in the
// same run:
// - BM_DayKLineAnswer: a 2,000-bar day K-line request answered through the
//   whole road (request check, file read, merge, answer build, two "PYM Comm
//   Data" sends), against BM_PlainRead2000Bars, a plain read of the same
//   80,000 bytes. Target: within 2x.
// - BM_MergeOneMinuteToFive: 100,000 one-minute bars merged into 5-minute
//   bars; the "ns_per_bar" counter is the time per input bar. Target: < 5 ns.
// - BM_ScanDayFiles: every day file of a generated 6,000-stock data root read
//   through the history reader, against BM_PlainScanDayFiles reading the
//   same files whole.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/BenchDataRoot.h"
#include "apps/datagen/DataGenerator.h"
#include "bench/BenchDayBarRoot.h"
#include "comm/Packet.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalCommHandler.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/PeriodMerger.h"
#include "comm/local/QKDisk.h"
#include "core/DateValues.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/DataRoot.h"
#include "platform/base/File.h"
#include "platform/window/Window.h"

namespace {

// Measures the local comm handler's answer, the minute merge and the day-file scan. Answers()
// builds the sink window, the opened site, the 2,000-bar file and the request bytes once; Scan()
// calls it first and then builds the 6,000-stock root, also once. The benchmarks fetch their
// fixture before the timed loop, so set-up does not count, and the plain baselines read the files
// whose paths the fixtures hold. main hands the run to bench::RunInOwnDataRoot and closes the
// intraday files after it.
StockCode Code(uint16_t type, const char* text)
{
    StockCode c{};
    c.Set(type, text);
    return c;
}

// Stands in for the receiving window: it reads the last byte of the delivered data, so the access
// cannot be optimised away. That index needs an m_nTotal of at least 1.
LRESULT CALLBACK SinkProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RWM_PYM_COMM_DATA) {
        const auto* event = reinterpret_cast<const CommEvent*>(lParam);
        benchmark::DoNotOptimize(event->m_pData[event->m_nTotal - 1]);
        return 1;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// A market whose sessions the minute merge uses, and a 2,000-bar day file.
struct AnswerFixture {
    StockCode code = Code(0x1101, "600000");
    CString path;
    uint32_t handle = 0;
    std::vector<uint8_t> request;

    AnswerFixture()
    {
        AfxWinInit();
        WNDCLASSA wc{};
        wc.lpfnWndProc = SinkProc;
        wc.lpszClassName = "BenchAnswerSink";
        ::RegisterClassA(&wc);
        HWND sink = ::CreateWindowExA(0, "BenchAnswerSink", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SiteRecord site{};
        site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sink));
        GetLocalCommHandler()->Open(&site, &handle);

        int16_t period = 1;
        path = GetHistoryFilePath(&code, 0x0010, 0, "", &period);
        std::vector<KLineRecord> bars(2000);
        // The dates only count up by one, from 20000101 to 20002100; they are distinct rising
        // keys, not calendar days.
        for (int i = 0; i < 2000; ++i)
            bars[static_cast<size_t>(i)] = KLineRecord{20000101 + i, 1000 + i, 1100 + i, 900 + i, 1050 + i, 500, 50, 0, 0, 0, 0};
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write(bars.data(), static_cast<UINT>(bars.size() * sizeof(KLineRecord)));
        file.Close();

        // Zero-filled, so bytes not set below stay 0. The fields go to fixed byte offsets, the
        // stock code taking bytes 32 to 39. GetHistoryFilePath had period by pointer before this,
        // so the request carries the value that call left in it.
        request.assign(44, 0);
        uint16_t type = 0x0402;
        int16_t count = 3;
        uint16_t want = 2000;
        uint16_t kind = 0x0010;
        std::memcpy(request.data(), &type, 2);
        std::memcpy(request.data() + 16, &count, 2);
        std::memcpy(request.data() + 20, &period, 2);
        std::memcpy(request.data() + 28, &want, 2);
        std::memcpy(request.data() + 30, &kind, 2);
        std::memcpy(request.data() + 32, &code, 8);
    }
};

AnswerFixture& Answers()
{
    static AnswerFixture fixture;
    return fixture;
}

void BM_DayKLineAnswer(benchmark::State& state)
{
    AnswerFixture& f = Answers();
    LocalSendDescriptor d{LOCAL_ASK, 0, static_cast<uint32_t>(f.request.size()), f.request.data(), 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(GetLocalCommHandler()->Send(f.handle, &d));
    // 2,000 bars of 40 bytes make 80,000 bytes per answer, the count the plain read reports too,
    // so the two byte rates compare directly.
    state.SetBytesProcessed(state.iterations() * 2000 * 40);
}
BENCHMARK(BM_DayKLineAnswer);

void BM_PlainRead2000Bars(benchmark::State& state)
{
    AnswerFixture& f = Answers();
    std::vector<uint8_t> buffer(2000 * 40);
    for (auto _ : state) {
        // Opening and closing belong to the timed work here, since the baseline stands for a
        // complete file read.
        CFile file(f.path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone);
        benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<UINT>(buffer.size())));
        file.Close();
    }
    state.SetBytesProcessed(state.iterations() * 2000 * 40);
}
BENCHMARK(BM_PlainRead2000Bars);

void BM_MergeOneMinuteToFive(benchmark::State& state)
{
    Answers();  // the market tables below need the data root
    // The library may call this function several times while it settles the iteration count, so
    // the market is added only if the table lacks it.
    if (!GetMarketInfo(0x1100)) {
        auto* m = new CMarketData(0x1100);
        m->m_nSubMarkets = 2;
        m->m_subMarkets[1].m_wType = 0x1101;
        // Sessions are in minutes since midnight: 570 to 690 is 9:30 to 11:30, and 780 to 900 is
        // 13:00 to 15:00.
        m->m_subMarkets[1].m_sessions[0] = {570, 690};
        m->m_subMarkets[1].m_sessions[1] = {780, 900};
        AddMarket(m);
    }
    constexpr int kBars = 100000;
    std::vector<KLineRecord> bars(kBars);
    int day = 0;
    for (int i = 0; i < kBars; ++i) {
        int m = i % 240;
        if (m == 0 && i)
            ++day;
        // Each half day holds 120 bars and starts one minute after the session opens: m = 0 gives
        // 571 (9:31), m = 119 gives 690 (11:30), m = 120 gives 781 (13:01) and m = 239 gives 900
        // (15:00).
        int minute = m < 120 ? 571 + m : 781 + (m - 120);
        // Months of 28 days keep each date valid: day 27 is January 28 and day 28 is February 1.
        int dd = 1 + day % 28, mo = 1 + day / 28 % 12;
        bars[static_cast<size_t>(i)] = KLineRecord{
            static_cast<int32_t>(MakePackedMinuteTime(2024, mo, dd, minute / 60, minute % 60)), 1000, 1010, 990, 1005, 10, 5, 0, 0, 0, 0};
    }
    KLineRequestBody period{};
    period.m_nPeriod = 5;
    period.m_wKind = BASE_PERIOD_ONE_MINUTE;
    period.m_code = Code(0x1101, "600000");
    for (auto _ : state) {
        KLineBuffer* out = ReadHistoryData(bars.data(), kBars, &period, 1, 0);
        benchmark::DoNotOptimize(out->m_nCount);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
    // The rate is bars per second and the inversion makes it seconds per bar: 100,000 bars in 0.4
    // ms give 4e-9, which the console prints as 4n.
    state.counters["ns_per_bar"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeOneMinuteToFive);

// A 6,000-stock data root, generated once per run.
struct ScanFixture {
    std::vector<CStockInfo*> stocks;
    std::vector<CString> paths;
    ScanFixture()
    {
        Answers();
        bench::GenerateDayBarRoot(6000, 10);
        CPtrArray all;
        CollectStocks(&all, 0);
        for (void* p : all) {
            auto* s = static_cast<CStockInfo*>(p);
            // Set afresh for each stock, because the path function takes it by pointer.
            int16_t period = 1;
            stocks.push_back(s);
            // paths[i] belongs to stocks[i], so both scans visit the same files in the same order.
            paths.push_back(GetHistoryFilePath(&s->m_code, 0x0010, 0, "", &period));
        }
    }
};

ScanFixture& Scan()
{
    static ScanFixture fixture;
    return fixture;
}

void BM_ScanDayFiles(benchmark::State& state)
{
    ScanFixture& f = Scan();
    CQKDisk reader;
    int64_t bars = 0;
    for (auto _ : state) {
        for (CStockInfo* s : f.stocks) {
            KLineBuffer* b = reader.LoadStockDayData(s);
            // A stock without a buffer counts as zero bars.
            bars += b ? b->m_nCount : 0;
        }
    }
    // The sum already runs over all iterations, so it is not multiplied by their number.
    state.SetItemsProcessed(bars);
    state.counters["stocks"] = static_cast<double>(f.stocks.size());
}
BENCHMARK(BM_ScanDayFiles)->Unit(benchmark::kMillisecond);

void BM_PlainScanDayFiles(benchmark::State& state)
{
    ScanFixture& f = Scan();
    std::vector<uint8_t> buffer;
    int64_t bars = 0;
    for (auto _ : state) {
        for (const CString& path : f.paths) {
            CFile file(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone);
            // The vector keeps its capacity, so once the largest file has been read the later ones
            // need no new allocation.
            buffer.resize(static_cast<size_t>(file.GetLength()));
            bars += file.Read(buffer.data(), static_cast<UINT>(buffer.size())) / 40;
            file.Close();
        }
    }
    state.SetItemsProcessed(bars);
}
BENCHMARK(BM_PlainScanDayFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    bench::RunInOwnDataRoot(argc, argv);
    CloseAllIntradayFiles();
    return 0;
}
