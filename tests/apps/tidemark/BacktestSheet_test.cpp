// The trading-system test in the running program: 系统测试平台 in the main
// menu's 公式 opens the formula library's test sheet. The
// user picks the trading system MACROSS in the method page's tree by keys
// (its parameters come up in the page's wizard), sets the test period's
// years in the buy page's date pickers, goes on with Enter to the last page
// and runs the test on the demo stock the market page starts with; the
// result window shows the report, and the mouse resting on a label of it
// shows that label's explanation from EXCHTIP.INI. Then both parameters are
// ticked in the optimisation ranges and the optimisation of their 1624
// combinations is stopped in the middle: the progress bar goes and the page
// marks come back.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <regex>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/NumericValue.h"
#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/DemoRootDates.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* kSystems = "交易系统";
constexpr int kFormulaMenu = 4;       // 报价, 分析, 资讯, 工具, 公式
constexpr int kTradingTestEntry = 8;  // 系统测试平台

FormulaPackageRecord Root(const char* name, uint8_t type)
{
    FormulaPackageRecord record;
    record.level = kPackageRoot;
    record.type = type;
    record.name = name;
    return record;
}

CNumericValue* Param(double value, double minimum, double maximum)
{
    auto* param = new CNumericValue;
    param->SetValue(value);
    param->SetMinimum(minimum);
    param->SetMaximum(maximum);
    param->SetStep(1);
    return param;
}

// The trading system MACROSS: buy when the short mean crosses above the
// long one, sell when it crosses below.
bool WriteSystemsTree(const std::string& root)
{
    std::vector<FormulaPackageRecord> records;
    records.push_back(Root(kSystems, kFormulaTradingSystem));
    FormulaPackageRecord record;
    auto* formula = new CExpression;
    formula->SetName(CString("MACROSS"));
    formula->SetType(kFormulaTradingSystem);
    formula->SetFullName(CString("均线交叉"));
    formula->SetSource(CString("ENTERLONG:CROSS(MA(CLOSE,N),MA(CLOSE,M));EXITLONG:CROSS(MA(CLOSE,M),MA(CLOSE,N));"));
    formula->AddParameter(CString("N"), Param(5, 2, 30));
    formula->AddParameter(CString("M"), Param(20, 5, 60));
    record.owned = std::make_unique<CExpValue>();
    record.owned->SetData(formula);
    record.entry = record.owned.get();
    record.type = kFormulaTradingSystem;
    record.name = "MACROSS";
    records.push_back(std::move(record));
    records.push_back(Root("回收站", 16));
    return formula_package::WriteFile(CString((root + "/Setting/" + kSystems + ".exp").c_str()), kSystems, records);
}

class BacktestSheetTest : public ProgramScreenTest {
protected:
    std::optional<XSession::Window> Titled(Process& program, const std::string& prefix)
    {
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            if (w.title.rfind(prefix, 0) == 0)
                return w;
        return std::nullopt;
    }
    std::optional<XSession::Window> WaitTitled(Process& program, const std::string& prefix,
                                               std::chrono::milliseconds limit)
    {
        std::optional<XSession::Window> found;
        GrabUntil(program, [&](const QImage&) { return (found = Titled(program, prefix)).has_value(); }, limit);
        return found;
    }
    void Key(const XSession::Window& window, unsigned long keysym) { m_x->PressKey(window.id, keysym); }
};

TEST_F(BacktestSheetTest, ATestRunFromTheMenuShowsItsReportAndAnOptimisationStopsInTheMiddle)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    ASSERT_TRUE(WriteSystemsTree(root.str()));
    std::ofstream(fs::path(root.str()) / "Setting" / "EXCHTIP.INI", std::ios::binary)
        << Utf8ToGbk("[设置]\r\n年回报率=净利润率除以测试的年数\r\n");

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, kTradingTestEntry))
        << "no 公式 menu; see " << KeepPicture(m_x->GrabScreen(), "trading-no-menu.png");
    std::optional<XSession::Window> sheet = WaitTitled(*program, "系统评测-", 60s);
    ASSERT_TRUE(sheet) << "no test sheet; see " << KeepPicture(m_x->GrabScreen(), "trading-no-sheet.png");
    const DialogScale units{*sheet, 400, 270};
    Save(m_x->GrabScreen(), "trading-method.png");

    // The method page's tree: the systems' root is the one above the last
    // (screening) root; opened, its formula is the first line below it.
    QPoint at = units.At(60, 60);
    Click(*sheet, at.x(), at.y());
    for (unsigned long key : {XK_End, XK_Up, XK_Right, XK_Down})
        Key(*sheet, key);
    ASSERT_TRUE(WaitTitled(*program, "系统评测-MACROSS-选择方法", 20s))
        << "MACROSS not chosen; see " << KeepPicture(m_x->GrabScreen(), "trading-no-formula.png");
    // The parameter wizard stands where the page's frame was: white, with
    // the names and the number fields of N and M.
    const QPoint wizardFrom = units.At(212, 46);
    const QPoint wizardTo = units.At(386, 200);
    const QRect wizard(sheet->x + wizardFrom.x(), sheet->y + wizardFrom.y(), wizardTo.x() - wizardFrom.x(),
                       wizardTo.y() - wizardFrom.y());
    // Two fields, one under the other: a column with two dark runs as
    // tall as a field's edge (taller than any letter).
    const auto twoFields = [&](const QImage& s) {
        for (int x = wizard.left(); x < wizard.right(); ++x) {
            int runs = 0;
            int run = 0;
            for (int y = wizard.top(); y <= wizard.bottom(); ++y) {
                if (qGray(s.pixel(x, y)) < 100) {
                    ++run;
                    continue;
                }
                runs += run >= 13 ? 1 : 0;
                run = 0;
            }
            if (runs >= 2)
                return true;
        }
        return false;
    };
    const auto wizardShown = [&](const QImage& s) {
        const int white = CountIn(s, wizard, [](QRgb c) { return qGray(c) > 245; });
        return white > wizard.width() * wizard.height() * 3 / 4 && twoFields(s);
    };
    const QImage chosen = GrabUntil(*program, wizardShown, 20s);
    Save(chosen, "trading-method-wizard.png");
    EXPECT_TRUE(wizardShown(chosen)) << "no parameter wizard; see " << KeepPicture(chosen, "trading-no-wizard.png");
    Key(*sheet, XK_Return);
    ASSERT_TRUE(WaitTitled(*program, "系统评测-MACROSS-买入设置", 20s))
        << "no buy page; see " << KeepPicture(m_x->GrabScreen(), "trading-no-buy.png");
    // The demo's bars end in May 2024: the period from the start picker's
    // day in 2023 to the end picker's in 2024.
    // Each year is typed once its field shows selected, and the next picker
    // is clicked only once the typed year shows: keys still queued would
    // follow the focus into the other picker.
    const auto typeYear = [&](QPoint field, const char* year) {
        const QRect area(sheet->x + field.x() - 12, sheet->y + field.y() - 7, 44, 14);
        const auto selected = [area](const QImage& s) {
            return CountIn(s, area, [](QRgb c) { return qBlue(c) > 90 && qRed(c) < 60 && qGreen(c) < 90; }) > 20;
        };
        Click(*sheet, field.x(), field.y());
        const QImage before = GrabUntil(*program, selected, 30s);
        if (!selected(before))
            return false;
        Type(sheet->id, year);
        const QImage shown = before.copy(area);
        // A whole year moves the selection on to the month.
        const auto typed = [&](const QImage& s) { return s.copy(area) != shown; };
        return typed(GrabUntil(*program, typed, 30s));
    };
    ASSERT_TRUE(typeYear(units.At(22, 40), "2023"))
        << "the start year does not take 2023; see " << KeepPicture(m_x->GrabScreen(), "trading-no-start-year.png");
    ASSERT_TRUE(typeYear(units.At(182, 40), "2024"))
        << "the end year does not take 2024; see " << KeepPicture(m_x->GrabScreen(), "trading-no-end-year.png");
    Save(m_x->GrabScreen(), "trading-buy.png");
    for (const char* title : {"系统评测-MACROSS-平仓设置", "系统评测-MACROSS-市场模型设置", "系统评测-MACROSS-测试设置"}) {
        Key(*sheet, XK_Return);
        ASSERT_TRUE(WaitTitled(*program, title, 20s))
            << "no page " << title << "; see " << KeepPicture(m_x->GrabScreen(), "trading-no-page.png");
    }
    Save(m_x->GrabScreen(), "trading-settings.png");
    // The last page: Enter runs the test; its result window opens.
    Key(*sheet, XK_Return);
    std::optional<XSession::Window> result = WaitTitled(*program, "交易系统-MACROSS", 60s);
    ASSERT_TRUE(result) << "no result window; see " << KeepPicture(m_x->GrabScreen(), "trading-no-result.png");
    // The summary's figures in blue under its red heading (the sheet's own
    // settings text behind has blue values but no red).
    const auto blueText = [&](const QImage& s) {
        const QRect area(result->x + 10, result->y + 40, result->width - 20, result->height - 60);
        return CountIn(s, area, [](QRgb c) { return qBlue(c) > 180 && qRed(c) < 80 && qGreen(c) < 80; }) > 200 &&
               CountIn(s, area, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }) > 100;
    };
    const QImage report = GrabUntil(*program, blueText, 30s);
    Save(report, "trading-result.png");
    EXPECT_TRUE(blueText(report)) << "no figures in the report; see " << KeepPicture(report, "trading-no-figures.png");

    // Below the summary's red heading its labels are black; the lines stand
    // at one pitch, from the heading's ink to the first label's. The second
    // label line starts with "年回报率:": the mouse resting on it brings the
    // tip of that label.
    const QRect text(result->x + 20, result->y + 40, result->width - 60, result->height / 2);
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    const auto black = [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; };
    const auto firstRow = [&](int from, auto ink) {
        for (int y = from; y <= text.bottom(); ++y)
            if (CountIn(report, QRect(text.left(), y, text.width(), 1), ink) > 0)
                return y;
        return -1;
    };
    const int heading = firstRow(text.top(), red);
    const int firstLabel = heading < 0 ? -1 : firstRow(heading, black);
    ASSERT_GT(firstLabel, heading) << "no labels; see " << KeepPicture(report, "trading-no-labels.png");
    const int pitch = firstLabel - heading;
    const QRect second(text.left(), firstLabel + pitch, text.width(), pitch - 2);
    int labelX = text.right();
    for (int y = second.top(); y <= second.bottom(); ++y)
        for (int x = text.left(); x < labelX; ++x)
            if (black(report.pixel(x, y)))
                labelX = x;
    const int labelY = second.top() + pitch / 2 - 1;
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.MoveTo(labelX + 40, labelY + 40);
    mouse.MoveTo(labelX + 5, labelY);
    // The tip: a pale yellow body beside the pointer.
    const QRect beside(labelX + 5, labelY + 5, 160, 60);
    const auto tipShown = [&](const QImage& s) {
        return CountIn(s, beside, [](QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 215 && qBlue(c) < 235; }) >
               1500;
    };
    const QImage tip = GrabUntil(*program, tipShown, 20s);
    Save(tip, "trading-result-tip.png");
    EXPECT_TRUE(tipShown(tip)) << "no tip on the label; see " << KeepPicture(tip, "trading-no-tip.png");
    mouse.MoveTo(result->x + result->width / 2, result->y + 10);

    // 明细 lists the trades, each marked by its image: a buy red, a sale green.
    const DialogScale resultUnits{*result, 400, 260};
    at = resultUnits.At(16, 14);
    Click(*result, at.x(), at.y());
    Key(*result, XK_Right);
    Key(*result, XK_Right);
    const QPoint listTop = resultUnits.At(7, 24);
    const QRect marks(result->x + listTop.x(), result->y + listTop.y(), 24, result->height / 2);
    const auto marked = [&](const QImage& s) {
        return CountIn(s, marks, [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) < 60; }) > 20 &&
               CountIn(s, marks, [](QRgb c) { return qRed(c) < 60 && qGreen(c) > 120 && qBlue(c) < 60; }) > 20;
    };
    const QImage trades = GrabUntil(*program, marked, 20s);
    Save(trades, "trading-result-trades.png");
    EXPECT_TRUE(marked(trades)) << "no trade marks; see " << KeepPicture(trades, "trading-no-marks.png");

    // 关闭窗口; then 优化参数 on the last page: both parameters ticked make
    // 29 x 56 runs, and 停止 ends the optimisation in the middle.
    Click(*result, result->width - 50, DialogScale{*result, 400, 260}.At(0, 13).y());
    GrabUntil(*program, [&](const QImage&) { return !Titled(*program, "交易系统-MACROSS"); }, 20s);
    // A click that comes while the result window is still going away can be
    // lost: 优化参数 again while no ranges dialog shows.
    at = units.At(32, 229);
    std::optional<XSession::Window> ranges;
    for (int i = 0; i < 4 && !ranges; ++i) {
        Click(*sheet, at.x(), at.y());
        ranges = WaitTitled(*program, "参数优选设置", 10s);
    }
    ASSERT_TRUE(ranges) << "no ranges dialog; see " << KeepPicture(m_x->GrabScreen(), "trading-no-ranges.png");
    const DialogScale rangeUnits{*ranges, 300, 150};
    for (int row = 0; row < 2; ++row) {
        at = rangeUnits.At(12, 14 + 20 * row);
        Click(*ranges, at.x(), at.y());
    }
    Save(m_x->GrabScreen(), "trading-ranges.png");
    at = rangeUnits.At(205, 134);
    Click(*ranges, at.x(), at.y());
    GrabUntil(*program, [&](const QImage&) { return !Titled(*program, "参数优选设置"); }, 20s);
    at = units.At(310, 257);
    Click(*sheet, at.x(), at.y());
    const QPoint barLeft = units.At(4, 257);
    const auto running = [&](const QImage& s) {
        const QRect bar(sheet->x + barLeft.x(), sheet->y + barLeft.y() - 2, 150, 4);
        return CountIn(s, bar, [](QRgb c) { return qBlue(c) > 80 && qRed(c) < 60 && qGreen(c) < 70; }) > 20;
    };
    const QImage under = GrabUntil(*program, running, 30s);
    Save(under, "trading-optimising.png");
    ASSERT_TRUE(running(under)) << "no optimisation under way; see " << KeepPicture(under, "trading-no-run.png");
    Click(*sheet, at.x(), at.y());
    const QImage after = GrabUntil(*program, [&](const QImage& s) { return !running(s); }, 30s);
    Save(after, "trading-stopped.png");
    EXPECT_FALSE(running(after)) << "the optimisation did not stop; see " << KeepPicture(after, "trading-no-stop.png");


    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The number after a label of the report's text ("交易次数:      7次"), or
// nullopt.
std::optional<double> FigureAfter(const std::string& text, const std::string& label)
{
    // The label standing alone, not the end of a longer one (年均交易次数).
    size_t at = text.find(label);
    while (at != std::string::npos && at > 0 && text[at - 1] != ' ' && text[at - 1] != '\n')
        at = text.find(label, at + 1);
    if (at == std::string::npos)
        return std::nullopt;
    static const std::regex number(R"(^\s*(-?[0-9]+(\.[0-9]+)?))");
    std::smatch m;
    const std::string rest = text.substr(at + label.size(), 64);
    if (!std::regex_search(rest, m, number))
        return std::nullopt;
    return std::stod(m[1].str());
}

// YYYYMMDD of the local calendar day `yearsBack` years before today.
int LocalDate(int yearsBack)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900 - yearsBack) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// A first test on the demo root as scripts/run writes it (its bars up to the
// last trading day before today) with every setting at its default: the
// demo's trading system MA_E, the period from the same day a year ago to
// today, the stock the market page starts with. Its summary, copied out of
// the result window, counts the trades the system makes over the stock's
// day bars. The reference, worked out here from the stock's day file: every
// bar of the period where MA(CLOSE,5) crosses above MA(CLOSE,20) (below on
// the bar before, above on the bar) is a buy signal and starts one trade,
// as the system's sell signal (the cross back) or the default close after
// 20 bars ends each position before the next cross above can come; the
// summary's yearly signals are those signals over the one calendar year
// the period spans.
TEST_F(BacktestSheetTest, AFirstTestOnTheDemoRootCountsTheSystemsTradesOverTheLastYear)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateCurrentDataRoot(root.str(), 20));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, kTradingTestEntry))
        << "no 公式 menu; see " << KeepPicture(m_x->GrabScreen(), "first-test-no-menu.png");
    std::optional<XSession::Window> sheet = WaitTitled(*program, "系统评测-", 60s);
    ASSERT_TRUE(sheet) << "no test sheet; see " << KeepPicture(m_x->GrabScreen(), "first-test-no-sheet.png");
    const DialogScale units{*sheet, 400, 270};
    // The systems' root, opened; its systems one by one until MA_E.
    const QPoint at = units.At(60, 60);
    Click(*sheet, at.x(), at.y());
    for (unsigned long key : {XK_End, XK_Up, XK_Right})
        Key(*sheet, key);
    std::optional<XSession::Window> chosen;
    for (int i = 0; i < 4 && !chosen; ++i) {
        Key(*sheet, XK_Down);
        chosen = WaitTitled(*program, "系统评测-MA_E-选择方法", 5s);
    }
    ASSERT_TRUE(chosen) << "MA_E not among the demo's systems; see "
                        << KeepPicture(m_x->GrabScreen(), "first-test-no-system.png");
    for (const char* title : {"系统评测-MA_E-买入设置", "系统评测-MA_E-平仓设置", "系统评测-MA_E-市场模型设置",
                              "系统评测-MA_E-测试设置"}) {
        Key(*sheet, XK_Return);
        ASSERT_TRUE(WaitTitled(*program, title, 20s))
            << "no page " << title << "; see " << KeepPicture(m_x->GrabScreen(), "first-test-no-page.png");
    }
    Key(*sheet, XK_Return);
    std::optional<XSession::Window> result = WaitTitled(*program, "交易系统-MA_E", 60s);
    ASSERT_TRUE(result) << "no result window; see " << KeepPicture(m_x->GrabScreen(), "first-test-no-result.png");
    const std::string picture = KeepPicture(m_x->GrabScreen(), "first-test-result.png");

    // The summary's text: all of it selected and copied.
    std::string text;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (text.find("交易次数") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        Click(*result, result->width / 2, result->height / 3);
        m_x->PressKeyWith(result->id, XK_Control_L, 'a');
        m_x->PressKeyWith(result->id, XK_Control_L, 'c');
        text = ReadClipboard(m_xvfb->name(), 3s);
    }
    ASSERT_NE(text.find("交易次数"), std::string::npos) << "no summary copied from " << picture << ": " << text;
    // The market page's default test stock.
    const std::string code = "000001";
    const std::string bytes = ReadFile(fs::path(root.str()) / "data" / "国内股票-深证证券" / "day" / (code + ".day"));
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineRecord));
    ASSERT_GT(bars.size(), 40u) << "no day bars of " << code;
    const int start = LocalDate(1), end = LocalDate(0);
    ASSERT_GE(bars.back().m_nDate, LocalDate(0) - 10000) << "the demo's bars end a year before today";
    const auto mean = [&](size_t j, size_t n) {
        double sum = 0;
        for (size_t k = j + 1 - n; k <= j; ++k)
            sum += bars[k].m_nClose;
        return sum / static_cast<double>(n);
    };
    int crosses = 0;
    std::string days;
    for (size_t j = 20; j < bars.size(); ++j)
        if (bars[j].m_nDate >= start && bars[j].m_nDate <= end && mean(j - 1, 5) < mean(j - 1, 20) &&
            mean(j, 5) > mean(j, 20)) {
            ++crosses;
            days += " " + std::to_string(bars[j].m_nDate);
        }
    ASSERT_GT(crosses, 0) << "no signal of MA_E in the last year of " << code;
    const std::string shown = "the summary of " + code + " (signals on" + days + "): " + text;
    // The program's series ends with today's bar, made from the day's
    // intraday data, which the day file does not hold: it may add a signal.
    const int trades = FigureAfter(text, "交易次数:").value_or(-1);
    EXPECT_TRUE(trades == crosses || trades == crosses + 1) << shown;
    EXPECT_EQ(FigureAfter(text, "年均信号数量:").value_or(-1), trades) << shown;

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
