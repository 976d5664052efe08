// Whole-market reports in the running program on a demo data root of 6,000
// stocks, logged in on the loopback quote server, on a virtual X server of
// the benchmark's own: from the command that runs the report (the link of
// the demo's page in the bar under the menu, or the OK of the dialog it
// opens) to the last row drawn, which is when the please-wait window of the
// run has gone and the report's rows show their rises and falls.
// - BM_StrengthReport: 强弱分析 (every stock of both markets).
// - BM_IntervalReport: 区间分析, the stage-sort dialog's preset dates.
// Each repetition starts the program afresh, so a report never finds its
// results of an earlier run. Reports the processor time the program took
// from the command to the end as well. With TIDEMARK_REPORT_BASELINE naming
// the folder of another build, that build's program runs each report in
// the same run too (".../baseline"), for a comparison the machine's load
// moves alike. TIDEMARK_REPORT_ROOT may name a 6,000-stock demo root
// (tidemark_datagen --stocks 6000 --top-page) to use instead of writing one.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "bench/BenchDataRoot.h"
#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"

// Last: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kStocks = 6000;
constexpr const char* kWaitTitle = "请等待...";

tidemark::testing::VirtualDisplay& Display()
{
    static tidemark::testing::VirtualDisplay display(1280, 1024);
    return display;
}

e2e::XSession& X()
{
    static e2e::XSession x(Display().name());
    return x;
}

// The demo root with the page in the bar under the menu, written once per
// run (the generator may take minutes on a loaded machine).
const std::string& DemoRoot()
{
    static const std::string path = [] {
        // A root written by an earlier run may be given instead.
        if (const char* given = std::getenv("TIDEMARK_REPORT_ROOT"); given && *given)
            return std::string(given) + "/";
        const std::string root = bench::BenchDataRoot() + "/report-" + std::to_string(kStocks) + "/";
        e2e::Process generator(ExecutableFolder() + "tidemark_datagen",
                               {"--root", root, "--stocks", std::to_string(kStocks), "--years", "2", "--top-page"},
                               Display().name());
        const auto status = generator.Wait(900s);
        if (!status || *status != 0)
            std::fprintf(stderr, "the demo data root of %d stocks was not written\n", kStocks);
        return root;
    }();
    return path;
}

e2e::QuoteServerProcess* Server()
{
    static std::optional<e2e::QuoteServerProcess> server;
    if (!server) {
        server.emplace(DemoRoot(), std::vector<std::string>{"--speed", "0"});
        e2e::Process site(ExecutableFolder() + "tidemark_datagen",
                          {"--root", DemoRoot(), "--quote-port", std::to_string(server->port()), "--site-only"}, ":0");
        if (server->port() <= 0 || site.Wait(60s).value_or(-1) != 0)
            std::fprintf(stderr, "the loopback server did not start\n");
    }
    return server->port() > 0 ? &*server : nullptr;
}

double ProcessorMilliseconds(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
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

// The program logged in with the demo page's links shown; its main window.
std::optional<e2e::XSession::Window> StartProgram(std::optional<e2e::Process>& program, const std::string& binary,
                                                  int link)
{
    e2e::QuoteServerProcess* server = Server();
    if (!server)
        return std::nullopt;
    program.emplace(binary, std::vector<std::string>{"--root", DemoRoot(), "-nologo"}, Display().name());
    std::optional<e2e::XSession::Window> window = X().WaitForMainWindow(*program, 120s, &e2e::IsMaximised);
    if (!window || !server->WaitLine("LOGIN 258", 120s))
        return std::nullopt;
    if (auto tip = X().WaitForWindowTitled(*program, "每日提示", 10s))
        X().PressKey(tip->id, XK_Escape);
    const auto deadline = Clock::now() + 120s;
    while (Clock::now() < deadline && !program->Ended()) {
        if (e2e::DemoPageLinkCentre(X().GrabScreen(), *window, link))
            return window;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

void ClickLink(const e2e::XSession::Window& window, int link)
{
    const std::optional<QPoint> centre = e2e::DemoPageLinkCentre(X().GrabScreen(), window, link);
    if (centre)
        X().Click(window.id, centre->x() - window.x, centre->y() - window.y);
}

// Until the run's please-wait window has come and gone and the rows are
// drawn; the time then, nullopt when that did not happen within the limit.
// With TIDEMARK_BENCH_PICTURES naming a folder, the screen then is kept
// there under the report's name.
std::optional<Clock::time_point> WaitForRows(e2e::Process& program, const e2e::XSession::Window& window,
                                             const char* name)
{
    const auto deadline = Clock::now() + 600s;
    bool waited = false;
    while (Clock::now() < deadline && !program.Ended()) {
        const bool shown = HasWaitWindow(program);
        waited = waited || shown;
        if (waited && !shown) {
            const QImage screen = X().GrabScreen();
            if (ShowsFigureRows(screen, window)) {
                const auto end = Clock::now();
                if (const char* folder = std::getenv("TIDEMARK_BENCH_PICTURES"); folder && *folder)
                    screen.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
                return end;
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

// The command of the report given once the program stands ready: the time
// it was given at.
using Command = std::optional<Clock::time_point> (*)(e2e::Process&, const e2e::XSession::Window&);

void RunReport(benchmark::State& state, const char* name, const std::string& binary, int link, Command command)
{
    if (!Display().ok() || !X().ok()) {
        state.SkipWithError("no virtual X server");
        return;
    }
    double processor = 0.0;
    for (auto _ : state) {
        std::optional<e2e::Process> program;
        const std::optional<e2e::XSession::Window> window = StartProgram(program, binary, link);
        if (!window) {
            state.SkipWithError("the program did not stand ready");
            break;
        }
        const double before = ProcessorMilliseconds(program->pid());
        const std::optional<Clock::time_point> start = command(*program, *window);
        const std::optional<Clock::time_point> end = start ? WaitForRows(*program, *window, name) : std::nullopt;
        if (!end) {
            state.SkipWithError("the report showed no rows");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*end - *start).count());
        processor += ProcessorMilliseconds(program->pid()) - before;
        program->Signal(SIGTERM);
        program->Wait(60s);
    }
    state.counters["process_cpu_ms"] = state.iterations() > 0 ? processor / static_cast<double>(state.iterations()) : 0.0;
}

std::optional<Clock::time_point> StrengthCommand(e2e::Process&, const e2e::XSession::Window& window)
{
    const auto start = Clock::now();
    ClickLink(window, 3008);
    return start;
}

// The stage-sort dialog's OK (Return) with its preset dates.
std::optional<Clock::time_point> IntervalCommand(e2e::Process& program, const e2e::XSession::Window& window)
{
    ClickLink(window, 3009);
    const std::optional<e2e::XSession::Window> dialog = X().WaitForWindowTitled(program, "阶段排序", 60s);
    if (!dialog)
        return std::nullopt;
    // Painted, so it has taken its keys' focus.
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline &&
           e2e::CountIn(X().GrabScreen(), face, [](QRgb c) { return e2e::Luminance(c) > 180; }) <
               face.width() * face.height() / 2)
        std::this_thread::sleep_for(10ms);
    const auto start = Clock::now();
    X().PressKey(dialog->id, XK_Return);
    return start;
}

struct Report {
    const char* name;
    int link;
    Command command;
};
constexpr Report kReports[] = {{"BM_StrengthReport", 3008, &StrengthCommand},
                               {"BM_IntervalReport", 3009, &IntervalCommand}};

constexpr int kRuns = 5;

void Single(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns);
}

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
            RunReport(state, report.name, own, report.link, report.command);
        }));
        if (baseline && *baseline) {
            const std::string other = std::string(baseline) + "/tidemark";
            Single(benchmark::RegisterBenchmark((std::string(report.name) + "/baseline").c_str(),
                                                [report, other](benchmark::State& state) {
                                                    RunReport(state, report.name, other, report.link, report.command);
                                                }));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
