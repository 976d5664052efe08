// Whole-market reports in the running program on a demo data root of 6,000
// stocks, logged in on the loopback quote server, on a virtual X server of
// the benchmark's own: from the command that runs the report (the link of
// the demo's page in the bar under the menu, or the OK of the dialog it
// opens) to the last row drawn, which is when the please-wait window of the
// run has gone and the report's rows show their rises and falls.
// - BM_SectorReport: 热门板块, six hot blocks of a thousand stocks each,
//   which the loopback server hands the program as its system blocks.
// - BM_RankingReport: 指标排列 (every stock ranked by the report's indicator).
// - BM_StrengthReport: 强弱分析 (every stock of both markets).
// - BM_IntervalReport: 区间分析, the stage-sort dialog's preset dates.
// - BM_ConditionScreening: 条件选股 with a formula of the screening tree
//   (the day closed above its open) over every stock.
// Each repetition starts the program afresh, so a report never finds its
// results of an earlier run. Reports the processor time the program took
// from the command to the end as well. With TIDEMARK_REPORT_BASELINE naming
// the folder of another build, that build's program runs each report in
// the same run too (".../baseline"), for a comparison the machine's load
// moves alike. TIDEMARK_REPORT_ROOT may name a 6,000-stock demo root
// (tidemark_datagen --stocks 6000 --top-page) to use instead of writing one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/ProgramBench.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreeningFixtures.h"
#include "tests/apps/tidemark/TopPageLinks.h"

// Last: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::ProgramDisplay;

constexpr int kStocks = 6000;
constexpr const char* kWaitTitle = "请等待...";

e2e::XSession& X()
{
    static e2e::XSession x(ProgramDisplay().name());
    return x;
}

// The demo root with the page in the bar under the menu; a root written by
// an earlier run may be given instead.
const std::string& DemoRoot()
{
    static const std::string given = [] {
        const char* path = std::getenv("TIDEMARK_REPORT_ROOT");
        return path && *path ? std::string(path) + "/" : std::string();
    }();
    return given.empty() ? bench::DemoRoot("report", kStocks, {"--top-page"}) : given;
}

constexpr int kHotBlocks = 6;

// The market's stocks in hot blocks of the server's system blocks, the
// root's list of hot blocks naming them: a folder of block files for the
// server.
std::string WriteHotBlocks()
{
    namespace fs = std::filesystem;
    std::vector<std::pair<uint16_t, std::string>> stocks;
    const std::pair<uint16_t, const char*> markets[] = {{0x1101, "国内股票-上证证券"}, {0x1201, "国内股票-深证证券"}};
    for (const auto& [market, folder] : markets) {
        std::error_code error;
        for (const auto& file : fs::directory_iterator(fs::path(DemoRoot()) / "data" / folder / "day", error)) {
            const std::string code = file.path().stem().string();
            // Indices have letters in their codes.
            if (code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
                stocks.emplace_back(market, code);
        }
    }
    std::sort(stocks.begin(), stocks.end());
    const fs::path folder = fs::path(bench::BenchDataRoot()) / "system-blocks";
    fs::create_directories(folder);
    fs::create_directories(fs::path(DemoRoot()) / "Block");
    std::ofstream definitions(folder / "block.def");
    std::ofstream hot(fs::path(DemoRoot()) / "Block" / "UsrDefHot.def");
    definitions << "[行业板块]\n";
    hot << "[热门板块定义]\n";
    const size_t each = (stocks.size() + kHotBlocks - 1) / kHotBlocks;
    for (int b = 0; b < kHotBlocks; ++b) {
        const std::string name = "板块" + std::to_string(b + 1);
        definitions << name << "=\n";
        hot << name << "=\n";
        const size_t from = std::min(stocks.size(), b * each);
        e2e::WriteBlockFile(folder / (name + ".blk"),
                            {stocks.begin() + static_cast<long>(from),
                             stocks.begin() + static_cast<long>(std::min(stocks.size(), from + each))});
    }
    return folder.string();
}

e2e::QuoteServerProcess* Server()
{
    static std::optional<e2e::QuoteServerProcess> server;
    if (!server) {
        if (!e2e::WriteScreeningTree(DemoRoot()))
            std::fprintf(stderr, "the screening formula was not written\n");
        server.emplace(DemoRoot(), std::vector<std::string>{"--speed", "0", "--system-blocks", WriteHotBlocks()});
        e2e::Process site(ExecutableFolder() + "tidemark_datagen",
                          {"--root", DemoRoot(), "--quote-port", std::to_string(server->port()), "--site-only"}, ":0");
        if (server->port() <= 0 || site.Wait(60s).value_or(-1) != 0)
            std::fprintf(stderr, "the loopback server did not start\n");
    }
    return server->port() > 0 ? &*server : nullptr;
}

bool HasWaitWindow(e2e::Process& program)
{
    for (const e2e::XSession::Window& w : X().WindowsOf(program.pid()))
        if (w.title == kWaitTitle)
            return true;
    return false;
}

// Rows with red rises and green falls right of the codes and names.
bool ShowsFigureRows(const QImage& s, const e2e::XSession::Window& w)
{
    int rows = 0;
    for (int y = std::max(w.y, 0) + 120; y < w.y + w.height - 120 && y < s.height(); ++y) {
        int red = 0, green = 0;
        for (int x = std::max(w.x, 0) + 250; x < w.x + w.width && x < s.width(); ++x) {
            const QRgb c = s.pixel(x, y);
            red += qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
            green += qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80;
        }
        rows += red > 3 && green > 3;
    }
    return rows >= 100;
}

// The sector report's rows: a row per hot block with its volume and amount
// in light figures (the user's own block may have none, the header may
// count too), where the board filled the whole height with rows.
bool ShowsSectorRows(const QImage& s, const e2e::XSession::Window& w)
{
    const auto figures = [&](int y) {
        return e2e::CountIn(s, QRect(w.x + 420, y, 120, 1), [](QRgb c) { return e2e::Luminance(c) > 150; }) >= 3;
    };
    int bands = 0;
    bool in = false;
    // Below the report's control bar, above its tabs.
    for (int y = std::max(w.y + 125, 0); y < w.y + w.height - 120 && y < s.height(); ++y) {
        const bool f = figures(y);
        bands += f && !in;
        in = f;
    }
    return bands >= kHotBlocks && bands <= kHotBlocks + 2;
}

// The program logged in with the demo page's links shown; its main window.
std::optional<e2e::XSession::Window> StartProgram(std::optional<e2e::Process>& program, const std::string& binary,
                                                  int link)
{
    e2e::QuoteServerProcess* server = Server();
    if (!server)
        return std::nullopt;
    program.emplace(binary, std::vector<std::string>{"--root", DemoRoot(), "-nologo"}, ProgramDisplay().name());
    std::optional<e2e::XSession::Window> window = X().WaitForMainWindow(*program, 120s, &e2e::IsMaximised);
    if (!window || !server->WaitLine("LOGIN 258", 120s))
        return std::nullopt;
    if (auto tip = X().WaitForWindowTitled(*program, "每日提示", 10s))
        X().PressKey(tip->id, XK_Escape);
    // The hot blocks are the server's system blocks: received once logged in.
    const std::filesystem::path profile = std::filesystem::path(DemoRoot()) / "Setting" / "LumoStar.ini";
    if (!bench::WaitUntil(*program, Clock::now() + 120s,
                          [&] { return e2e::ReadFile(profile).find("sysblock=") != std::string::npos; }))
        return std::nullopt;
    if (bench::WaitUntil(*program, Clock::now() + 120s,
                         [&] { return e2e::DemoPageLinkCentre(X().GrabScreen(), *window, link).has_value(); }))
        return window;
    return std::nullopt;
}

void ClickLink(const e2e::XSession::Window& window, int link)
{
    const std::optional<QPoint> centre = e2e::DemoPageLinkCentre(X().GrabScreen(), window, link);
    if (centre)
        X().Click(window.id, centre->x() - window.x, centre->y() - window.y);
}

// A report's command given: when, and what the screen shows once its last
// row is drawn.
struct Started {
    Clock::time_point at;
    std::function<bool(const QImage&)> done;
};
// The command of the report given once the program stands ready.
using Command = std::optional<Started> (*)(e2e::Process&, const e2e::XSession::Window&);

struct Report {
    const char* name;
    int link;  // the demo page's link shown once the program stands ready
    Command command;
    bool waitWindow;  // the run shows the please-wait window
};

// Until the run's please-wait window (where it has one) has come and gone
// and the rows are drawn; the time then, nullopt when that did not happen
// within the limit. With TIDEMARK_BENCH_PICTURES naming a folder, the
// screen then is kept there under the report's name.
std::optional<Clock::time_point> WaitForRows(e2e::Process& program, const Report& report, const Started& started)
{
    // A run that never shows its please-wait window has not started.
    if (report.waitWindow && !bench::WaitUntil(program, Clock::now() + 60s, [&] { return HasWaitWindow(program); }))
        return std::nullopt;
    QImage screen;
    if (!bench::WaitUntil(program, Clock::now() + 600s,
                          [&] { return !HasWaitWindow(program) && started.done(screen = X().GrabScreen()); }))
        return std::nullopt;
    const auto end = Clock::now();
    if (const char* folder = std::getenv("TIDEMARK_BENCH_PICTURES"); folder && *folder)
        screen.save(QString::fromStdString(std::string(folder) + "/" + report.name + ".png"));
    return end;
}

void RunReport(benchmark::State& state, const Report& report, const std::string& binary)
{
    if (!ProgramDisplay().ok() || !X().ok()) {
        state.SkipWithError("no virtual X server");
        return;
    }
    double processor = 0.0;
    for (auto _ : state) {
        std::optional<e2e::Process> program;
        const std::optional<e2e::XSession::Window> window = StartProgram(program, binary, report.link);
        if (!window) {
            state.SkipWithError("the program did not stand ready");
            break;
        }
        const double before = bench::ProcessorMilliseconds(program->pid());
        const std::optional<Started> started = report.command(*program, *window);
        const std::optional<Clock::time_point> end =
            started ? WaitForRows(*program, report, *started) : std::nullopt;
        if (!end) {
            state.SkipWithError("the report showed no rows");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*end - started->at).count());
        processor += bench::ProcessorMilliseconds(program->pid()) - before;
        bench::EndProgram(*program);
    }
    state.counters["process_cpu_ms"] = state.iterations() > 0 ? processor / static_cast<double>(state.iterations()) : 0.0;
}

// The report's link alone runs it; `Rows` tells its rows drawn.
template <int Link, bool (*Rows)(const QImage&, const e2e::XSession::Window&)>
std::optional<Started> LinkCommand(e2e::Process&, const e2e::XSession::Window& window)
{
    const auto at = Clock::now();
    ClickLink(window, Link);
    return Started{at, [window](const QImage& s) { return Rows(s, window); }};
}

// Until the dialog is painted, so it has taken its keys' focus; `part` of
// its face light.
void WaitPainted(e2e::Process& program, const e2e::XSession::Window& dialog, int part)
{
    const QRect face(dialog.x, dialog.y, dialog.width, dialog.height);
    bench::WaitUntil(program, Clock::now() + 30s, [&] {
        return e2e::CountIn(X().GrabScreen(), face, [](QRgb c) { return e2e::Luminance(c) > 180; }) >=
               face.width() * face.height() / part;
    });
}

// The stage-sort dialog's OK (Return) with its preset dates.
std::optional<Started> IntervalCommand(e2e::Process& program, const e2e::XSession::Window& window)
{
    ClickLink(window, 3009);
    const std::optional<e2e::XSession::Window> dialog = X().WaitForWindowTitled(program, "阶段排序", 60s);
    if (!dialog)
        return std::nullopt;
    WaitPainted(program, *dialog, 2);
    const auto at = Clock::now();
    X().PressKey(dialog->id, XK_Return);
    return Started{at, [window](const QImage& s) { return ShowsFigureRows(s, window); }};
}

// 条件选股 of the demo page: the screening formula of the tree (the day
// closed above its open) chosen by keys, run, and its settings confirmed;
// the command is that last Return. Done when the run's block is written
// and the board shows its stocks in place of the list it showed.
std::optional<Started> ScreeningCommand(e2e::Process& program, const e2e::XSession::Window& window)
{
    const std::filesystem::path block = std::filesystem::path(DemoRoot()) / "Block" / "条件选股.blk";
    std::error_code ignored;
    std::filesystem::remove(block, ignored);
    const QImage shown = X().GrabScreen();
    const std::vector<int> rows = e2e::PageRows(shown, window);
    const std::vector<e2e::Span> links = e2e::PageLinks(shown, rows);
    if (rows.empty() || links.size() != e2e::kTopPageLinks)
        return std::nullopt;
    X().Click(window.id, links[e2e::kTopPageScreeningLink].centre() - window.x,
              (rows.front() + rows.back()) / 2 - window.y);
    const std::optional<e2e::XSession::Window> dialog = X().WaitForWindowTitled(program, "综合选股", 60s);
    if (!dialog)
        return std::nullopt;
    // The tree's first root (技术指标) and 交易系统 closed, 条件选股 closed
    // and opened again, and its first formula.
    WaitPainted(program, *dialog, 3);
    for (unsigned long key : {XK_Home, XK_Left, XK_Down, XK_Left, XK_Down, XK_Left, XK_Right, XK_Down})
        X().PressKey(dialog->id, key);
    WaitPainted(program, *dialog, 3);
    X().PressKey(dialog->id, XK_Return);
    const std::optional<e2e::XSession::Window> settings = X().WaitForWindowTitled(program, "设置", 60s);
    if (!settings)
        return std::nullopt;
    WaitPainted(program, *settings, 3);
    const auto at = Clock::now();
    X().PressKey(settings->id, XK_Return);
    const int header = rows.back();
    return Started{at, [&program, window, shown, block, header](const QImage& s) {
                       if (!std::filesystem::exists(block))
                           return false;
                       for (const e2e::XSession::Window& w : X().WindowsOf(program.pid()))
                           if (w.title == "综合选股")
                               return false;
                       const int top = e2e::BelowBoardHeader(s, window, header);
                       return top > 0 && e2e::CodeColumnChanges(shown, s, window, top) > 100;
                   }};
}

// 指标排列 stands empty until an indicator is chosen: its control bar's
// 更改指标 opens the library's indicator picker, two down from the first is
// CCI, and its Return is the command.
std::optional<Started> RankingCommand(e2e::Process& program, const e2e::XSession::Window& window)
{
    const std::vector<int> page = e2e::PageRows(X().GrabScreen(), window);
    if (page.empty())
        return std::nullopt;
    ClickLink(window, 3007);
    // The bar's template units are 1.5 pixels across.
    const int middle = page.back() + 20;
    const int button = static_cast<int>(window.x + 2 + (394 + 19) * 1.5);
    std::optional<e2e::XSession::Window> picker;
    bench::WaitUntil(program, Clock::now() + 60s, [&] {
        X().Click(window.id, button - window.x, middle - window.y);
        return (picker = X().WaitForWindowTitled(program, "请选择技术指标", 5s)).has_value();
    });
    if (!picker)
        return std::nullopt;
    WaitPainted(program, *picker, 3);
    for (unsigned long key : {XK_Down, XK_Down})
        X().PressKey(picker->id, key);
    WaitPainted(program, *picker, 3);
    const auto at = Clock::now();
    X().PressKey(picker->id, XK_Return);
    return Started{at, [window](const QImage& s) { return ShowsFigureRows(s, window); }};
}

// 热门板块 asks the server for its stocks' quotes and computes the blocks
// afresh: the statistics an earlier run saved would be shown instead.
std::optional<Started> SectorCommand(e2e::Process& program, const e2e::XSession::Window& window)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(DemoRoot()) / "Setting" / "BlockReport.dat", ignored);
    return LinkCommand<3006, &ShowsSectorRows>(program, window);
}

constexpr Report kReports[] = {
    {"BM_SectorReport", 3006, &SectorCommand, false},
    {"BM_RankingReport", 3007, &RankingCommand, true},
    {"BM_StrengthReport", 3008, &LinkCommand<3008, &ShowsFigureRows>, true},
    {"BM_IntervalReport", 3009, &IntervalCommand, true},
    {"BM_ConditionScreening", 3006, &ScreeningCommand, false},
};

constexpr int kRuns = 5;

void Single(benchmark::internal::Benchmark* b) { bench::SingleRuns(b, kRuns); }

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const char* baseline = std::getenv("TIDEMARK_REPORT_BASELINE");
    for (const Report& report : kReports) {
        const std::string own = ExecutableFolder() + "tidemark";
        Single(benchmark::RegisterBenchmark(report.name, [report, own](benchmark::State& state) {
            RunReport(state, report, own);
        }));
        if (baseline && *baseline) {
            const std::string other = std::string(baseline) + "/tidemark";
            Single(benchmark::RegisterBenchmark((std::string(report.name) + "/baseline").c_str(),
                                                [report, other](benchmark::State& state) {
                                                    RunReport(state, report, other);
                                                }));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
