// The analysis reports in the running program, opened from the links of the
// demo's page in the bar under the menu: 指标排列 (the tool bar table's
// 3007) opens the report analysis page with the ranking grid, whose own
// columns (序, 雷, 代码, 名称) stand in place of the board's; 热门板块 (3006)
// opens the sector report, which loads the blocks, asks the quote server for
// their stocks' quotes and shows each hot block's statistics; 强弱分析 (3008)
// the strength report, logged in on the loopback server, which computes
// every stock of both markets and shows the figures the demo data give;
// 区间分析 (3009) the interval report over the stage-sort dialog's dates.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/KLineRecord.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/DemoRootDates.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

class AnalysisReportTest : public StartBoardTest {
protected:
    enum class SectorRoad { TopLink, AnalysisMenu };
    void ShowsEachHotBlocksStatistics(SectorRoad road, const std::string& prefix);
};

// A field of a copied row that reads as a number (signs and units kept aside).
std::optional<double> Number(std::string field)
{
    for (const char* unit : {"亿", "万", "千"})
        if (const auto at = field.find(unit); at != std::string::npos)
            field.erase(at);
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    return end != field.c_str() && *end == '\0' ? std::optional<double>(value) : std::nullopt;
}

// A copied figure with its unit (亿, 万, 千) applied.
std::optional<double> Figure(std::string field)
{
    double unit = 1;
    for (const auto& [text, factor] : {std::pair{"亿", 1e8}, std::pair{"万", 1e4}, std::pair{"千", 1e3}})
        if (const auto at = field.find(text); at != std::string::npos) {
            field.erase(at);
            unit = factor;
        }
    const std::optional<double> value = Number(field);
    return value ? std::optional<double>(*value * unit) : std::nullopt;
}

// A member's newest day bar and the one before it, from the root's day file
// (40-byte records: date, open, high, low, close in thousandths of a yuan,
// amount in thousands of yuan, lots).
std::vector<KLineRecord> NewestTwoBars(const fs::path& root, const std::string& code)
{
    const char* market = code[0] == '6' ? "国内股票-上证证券" : "国内股票-深证证券";
    std::ifstream in(root / "data" / market / "day" / (code + ".day"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineRecord));
    if (bars.size() > 2)
        bars.erase(bars.begin(), bars.end() - 2);
    return bars;
}

// A stock's finance values in the root's "curfinance.fin" (an 8-byte head,
// then 166-byte records: the code at 4, 39 floats from 10); empty when the
// stock has none.
std::vector<float> FinanceValues(const fs::path& root, const std::string& code)
{
    std::ifstream in(root / "Setting" / "curfinance.fin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 8; at + 166 <= bytes.size(); at += 166)
        if (bytes.compare(at + 4, 6, code) == 0) {
            std::vector<float> values(39);
            std::memcpy(values.data(), bytes.data() + at + 10, 39 * sizeof(float));
            return values;
        }
    return {};
}
// The x spans of a grid's header captions on the screen line band: runs of
// grey caption ink closer than a character's gap joined, left to right.
std::vector<std::pair<int, int>> CaptionSpans(const QImage& s, int left, int right, int top, int bottom)
{
    const auto grey = [](QRgb c) {
        return Luminance(c) > 100 && std::abs(qRed(c) - qGreen(c)) < 40 && std::abs(qGreen(c) - qBlue(c)) < 40;
    };
    std::vector<std::pair<int, int>> spans;
    for (int x = std::max(left, 0); x < right && x < s.width(); ++x) {
        bool ink = false;
        for (int y = std::max(top, 0); y < bottom && y < s.height() && !ink; ++y)
            ink = grey(s.pixel(x, y));
        if (!ink)
            continue;
        if (!spans.empty() && x - spans.back().second <= 12)
            spans.back().second = x;
        else
            spans.emplace_back(x, x);
    }
    return spans;
}

constexpr size_t kTradableShares = 8;     // 流通A股, in units of 100 shares
constexpr size_t kEarningsPerShare = 34;  // 每股收益(元)

TEST_F(AnalysisReportTest, TheRankingLinkOpensTheIndicatorRankingReport)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage board =
        GrabUntil(*program, [&](const QImage& s) { return DemoPageLinkCentre(s, *window, 3007).has_value(); }, 60s);
    const std::optional<QPoint> link = DemoPageLinkCentre(board, *window, 3007);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "analysis-no-link.png");
    Save(board, "analysis-board.png");
    Click(*window, link->x() - window->x, link->y() - window->y);
    // The ranking grid's own header (序, 代码, 名称 and nothing to their right)
    // in place of the board's many columns. Rows are told apart by what they
    // hold, not by where they are: a full-width rule is inked on both sides,
    // the board's header has text on both sides, the ranking's on the left only.
    const auto rankingHeader = [&](const QImage& s) {
        const auto inked = [&](int y, int left, int right) {
            int count = 0;
            for (int x = window->x + left; x < window->x + right && x < s.width(); ++x)
                count += qGray(s.pixel(x, y)) > 150;
            return count;
        };
        // Below the page in the bar under the menu, whose links are inked too.
        const std::vector<int> page = PageRows(s, *window);
        int leftOnly = 0;
        for (int y = std::max(page.empty() ? window->y + 60 : page.back() + 2, 0); y < window->y + 200 && y < s.height();
             ++y) {
            const int left = inked(y, 120, 250);
            const int right = inked(y, 320, 1200);
            if (left > 5 && right == 0)
                ++leftOnly;
            else if (left > 5 && right > 0 && right < 600)
                return false;
        }
        return leftOnly >= 8;
    };
    const QImage report = GrabUntil(*program, rankingHeader, 60s);
    Save(report, "analysis-report.png");
    EXPECT_TRUE(rankingHeader(report)) << "no ranking report; see " << KeepPicture(report, "analysis-none.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The ranking report's own menu: 更改分析指标 opens the formula library's
// indicator picker ("请选择技术指标"); the indicator confirmed there (CCI, one
// line) goes to the report, which ranks every stock by it: each row then
// holds the six price columns and that one line.
TEST_F(AnalysisReportTest, TheRankingReportsMenuPicksAnIndicatorInTheLibrarysPickerAndRanksByIt)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_NO_FATAL_FAILURE(ClickDemoPageLink(*program, *window, 3007, "ranking-no-link.png"));
    // The figures of a copied row after its code and name.
    const auto figures = [](const std::vector<std::string>& row) {
        const auto code = std::find_if(row.begin(), row.end(), [](const std::string& f) {
            return f.size() == 6 && std::all_of(f.begin(), f.end(), ::isdigit);
        });
        if (row.end() - code < 2)
            return 0;
        return static_cast<int>(std::count_if(code + 2, row.end(), [](const std::string& f) { return Number(f).has_value(); }));
    };
    // Under the page's control bar and the report's header.
    const QPoint firstRow(window->x + 600, window->y + 162);

    // The report stands empty until an indicator is chosen. 更改分析指标 in
    // the empty grid's menu: 返回, a rule, 时间股票设置, then 更改分析指标.
    std::optional<XSession::Window> picker;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!picker && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
        m_x->RightClick(window->id, 400, 300);
        if (!WaitForPopup(*program, {*window}, 5s))
            continue;
        Save(m_x->GrabScreen(), "ranking-menu.png");
        for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Return})
            m_x->PressKey(window->id, key);
        picker = m_x->WaitForWindowTitled(*program, "请选择技术指标", 10s);
    }
    ASSERT_TRUE(picker) << "更改分析指标 opened no indicator picker; see "
                        << KeepPicture(m_x->GrabScreen(), "ranking-no-picker.png");
    const QRect area(picker->x, picker->y, picker->width, picker->height);
    const auto painted = [&](const QImage& s) {
        return CountIn(s, area, [](QRgb c) { return Luminance(c) > 180; }) > area.width() * area.height() / 3;
    };
    GrabUntil(*program, painted, 30s);
    // The picker starts on its first indicator (BIAS); two down is CCI.
    for (unsigned long key : {XK_Down, XK_Down})
        m_x->PressKey(picker->id, key);
    Save(GrabUntil(*program, painted, 10s), "ranking-picker.png");
    m_x->PressKey(picker->id, XK_Return);

    std::vector<std::string> row;
    const auto ranked = testing_support::DeadlineAfter(120s);
    while (figures(row) != 7 && std::chrono::steady_clock::now() < ranked && !program->Ended())
        row = SplitTabs(CopyBoardRow(*program, *window, firstRow.x(), firstRow.y()));
    const QImage report = m_x->GrabScreen();
    Save(report, "ranking-ranked.png");
    EXPECT_EQ(figures(row), 7) << "the report did not rank by CCI; the first row copied: "
                               << testing::PrintToString(row) << "; see " << KeepPicture(report, "ranking-none.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The report page's control bar stands over the report: its 更改指标
// opens the formula library's indicator picker for the report, and once
// the report has ranked by the indicator chosen, the bar names the stocks
// (股票:...) and the dates (时间：...) it covers.
TEST_F(AnalysisReportTest, TheControlBarsButtonPicksTheIndicatorAndItsTextsNameTheReportsStocksAndDates)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    std::vector<int> page;
    ASSERT_NO_FATAL_FAILURE(ClickDemoPageLink(*program, *window, 3007, "bar-no-link.png", &page));

    // The bar: a strip of the window face under the page in the bar under
    // the menu, its buttons and texts dark on it. Template units of the
    // strip are 1.5 pixels across.
    const int top = page.back() + 12;
    const auto face = [](QRgb c) { return Luminance(c) > 180; };
    const QRect strip(window->x + 4, top, 900, 16);
    const QImage shown = GrabUntil(*program, [&](const QImage& s) { return CountIn(s, strip, face) > 900 * 16 / 2; }, 60s);
    Save(shown, "bar-shown.png");
    ASSERT_GT(CountIn(shown, strip, face), 900 * 16 / 2) << "no control bar over the report; see "
                                                          << KeepPicture(shown, "bar-none.png");
    const int middle = top + 8;
    const auto atUnits = [&](double x) { return static_cast<int>(window->x + 2 + x * 1.5); };
    std::optional<XSession::Window> picker;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!picker && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
        Click(*window, atUnits(394 + 19) - window->x, middle - window->y);  // 更改指标
        picker = m_x->WaitForWindowTitled(*program, "请选择技术指标", 10s);
    }
    ASSERT_TRUE(picker) << "更改指标 opened no indicator picker; see " << KeepPicture(m_x->GrabScreen(), "bar-no-picker.png");
    const QRect area(picker->x, picker->y, picker->width, picker->height);
    GrabUntil(*program, [&](const QImage& s) { return CountIn(s, area, face) > area.width() * area.height() / 3; }, 30s);
    for (unsigned long key : {XK_Down, XK_Down})
        m_x->PressKey(picker->id, key);
    m_x->PressKey(picker->id, XK_Return);

    // The texts: 10221 between 市场 and 日期, 10223 after 日期.
    const auto ink = [](QRgb c) { return Luminance(c) < 90; };
    const QRect ranges(atUnits(30), top + 2, atUnits(186) - atUnits(30), 12);
    const QRect dates(atUnits(218), top + 2, atUnits(364) - atUnits(218), 12);
    const QImage texts = GrabUntil(
        *program, [&](const QImage& s) { return CountIn(s, ranges, ink) > 30 && CountIn(s, dates, ink) > 30; }, 120s);
    Save(texts, "bar-texts.png");
    EXPECT_GT(CountIn(texts, ranges, ink), 30) << "the bar names no stocks; see " << KeepPicture(texts, "bar-no-ranges.png");
    EXPECT_GT(CountIn(texts, dates, ink), 30) << "the bar names no dates; see " << KeepPicture(texts, "bar-no-dates.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// Two hot blocks of three stocks each: the road opens the sector report,
// and without a saved run the report refreshes the blocks and the quotes,
// runs the statistics and shows one row per block, ranked by the change:
// its name, a change, volume and amount, and 3 stocks. The user's own block
// (自选板块, empty here) ranks below them without figures. The run is saved
// as "BlockReport.dat".
void AnalysisReportTest::ShowsEachHotBlocksStatistics(SectorRoad road, const std::string& prefix)
{
    testing_support::TempDir root;
    testing_support::TempDir blocks;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60, {"--top-page"}));
    std::ofstream(blocks.path() / "block.def") << "[行业板块]\n银行板块=\n白酒板块=\n";
    WriteBlockFile(blocks.path() / "银行板块.blk", {{0x1101, "600000"}, {0x1201, "000001"}, {0x1101, "600036"}});
    WriteBlockFile(blocks.path() / "白酒板块.blk", {{0x1101, "600519"}, {0x1201, "000858"}, {0x1201, "000568"}});
    fs::create_directories(fs::path(root.str()) / "Block");
    std::ofstream(fs::path(root.str()) / "Block" / "UsrDefHot.def") << "[热门板块定义]\n银行板块=\n白酒板块=\n";
    QuoteServerProcess server(root.str(), {"--speed", "0", "--system-blocks", blocks.str()});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(WaitForProfile(*program, root.path(), "sysblock=")) << "the system blocks were not received";
    const QImage board =
        GrabUntil(*program, [&](const QImage& s) { return DemoPageLinkCentre(s, *window, 3006).has_value(); }, 60s);
    if (road == SectorRoad::TopLink) {
        const std::optional<QPoint> link = DemoPageLinkCentre(board, *window, 3006);
        ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, prefix + "-no-link.png");
        Click(*window, link->x() - window->x, link->y() - window->y);
    } else {
        // 分析 (the menu bar's second title) → 报表分析, found by its text.
        SetGlyphDisplay(m_xvfb->name());
        std::optional<int> line;
        std::optional<XSession::Window> menu;
        for (int attempt = 0; attempt < 3 && !line && !program->Ended(); ++attempt) {
            menu = OpenMenu(*program, *window, 1);
            if (!menu)
                continue;
            const QImage shown =
                GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "报表分析", true).has_value(); }, 20s);
            line = LineOf(shown, *menu, "报表分析", true);
            if (line)
                Save(shown, prefix + "-menu.png");
            else
                KeepPicture(shown, prefix + "-menu-without-entry.png");
        }
        ASSERT_TRUE(line) << "分析 shows no 报表分析";
        Click(*menu, menu->width / 2, *line - menu->y);
    }

    // Two rows with coloured figures and nothing coloured below them (the
    // board's rows went with the board).
    const auto firstColouredRow = [&](const QImage& s) {
        for (int y = std::max(window->y + 60, 0); y < window->y + 400 && y < s.height(); ++y)
            if (CountIn(s, QRect(window->x + 100, y, std::min(window->width, 1000) - 100, 1), &IsUpOrDown) > 3)
                return y;
        return -1;
    };
    const auto twoBlockRows = [&](const QImage& s) {
        const int top = firstColouredRow(s);
        return top > 0 && CountIn(s, QRect(window->x + 100, top, 900, 40), &IsUpOrDown) > 40 &&
               CountIn(s, QRect(window->x + 100, top + 60, 900, 300), &IsUpOrDown) == 0;
    };
    const QImage report = GrabUntil(*program, twoBlockRows, 90s);
    const std::string picture = KeepPicture(report, prefix + "-report.png");
    ASSERT_TRUE(twoBlockRows(report)) << "no sector rows; see " << picture;

    // On the screen, 市盈率 (the fourth caption from the right) stands as
    // figures in the first figure row: a column whose catalogue style no
    // grid had set drew its figure as a bar (nothing for 市盈率, a stray
    // mark for 换手率), while the copied text held the figure.
    {
        const int row = firstColouredRow(report);
        // The header: the nearest band above the row that holds every caption.
        std::vector<std::pair<int, int>> captions;
        const auto whole = [](const std::pair<int, int>& span) { return span.second - span.first >= 10; };
        for (int y = row - 4; y > row - 150; --y) {
            captions = CaptionSpans(report, window->x + 2, window->x + window->width - 20, y - 14, y);
            std::erase_if(captions, [&](const auto& span) { return !whole(span); });
            if (captions.size() >= 11)
                break;
        }
        ASSERT_GE(captions.size(), 11u) << "the header's captions in " << picture;
        // From the right: 股票数, 领跌股票 and 领涨股票 stand after 市盈率.
        const auto& earnings = captions[captions.size() - 4];
        const int ink = CountIn(report, QRect(earnings.first - 20, row + 3, earnings.second - earnings.first + 24, 17),
                                [](QRgb c) { return qRed(c) > 100 || qGreen(c) > 100 || qBlue(c) > 100; });
        EXPECT_GT(ink, 20) << "no 市盈率 figure in " << picture;
    }

    // A coloured row through the clipboard, then its neighbours after Up and
    // Down (the current row is drawn in the highlight, so the first coloured
    // row need not be the first): each hot block's name, its figures and 3 stocks.
    const int top = firstColouredRow(report);
    std::vector<std::string> rows{CopyBoardRow(*program, *window, window->x + 60, top + 5)};
    const auto copyAfter = [&](unsigned long key, const std::string& last) {
        m_x->PressKey(window->id, key);
        std::string next;
        const auto deadline = testing_support::DeadlineAfter(10s);
        while ((next.empty() || next == last) && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
            m_x->PressKeyWith(window->id, XK_Control_L, 'c');
            next = ReadClipboard(m_xvfb->name(), 3s);
            m_x->ReleaseModifier(window->id, XK_Control_L);
        }
        return next;
    };
    for (const unsigned long key : {XK_Up, XK_Down}) {
        std::string last = rows.front();
        for (int r = 0; r < 3; ++r) {
            const std::string next = copyAfter(key, last);
            if (next.empty() || next == last)
                break;
            if (std::find(rows.begin(), rows.end(), next) == rows.end())
                rows.push_back(next);
            last = next;
        }
    }
    while (rows.size() < 3)
        rows.push_back({});
    const auto rowOf = [&](const std::string& name) -> std::string {
        for (const std::string& row : rows)
            if (row.find(name) != std::string::npos)
                return row;
        return {};
    };
    const std::pair<const char*, std::vector<std::string>> blocksWithMembers[] = {
        {"银行板块", {"600000", "000001", "600036"}}, {"白酒板块", {"600519", "000858", "000568"}}};
    for (const auto& [name, members] : blocksWithMembers) {
        SCOPED_TRACE(name);
        const std::string row = rowOf(name);
        ASSERT_FALSE(row.empty()) << "not among the rows: " << rows[0] << " | " << rows[1] << " | " << rows[2]
                                  << " in " << picture;
        const std::vector<std::string> fields = SplitTabs(row);
        const auto numbers = std::count_if(fields.begin(), fields.end(), [](const std::string& f) { return Number(f); });
        // 涨幅, 权涨幅, 成交量, 成交金额, 成交比率, 换手率, 市盈率 and the count:
        // the ratios need each member's tradable shares and earnings.
        EXPECT_GE(numbers, 8) << "too few figures in the row: " << row << " (" << picture << ")";
        EXPECT_NE(std::find(fields.begin(), fields.end(), "+3"), fields.end())
            << "no stock count of 3 in the row: " << row << " (" << picture << ")";
        // The figures the statistics define, worked out from the members'
        // day files (the server's quotes at the day's end are the newest
        // bars): 涨幅 the mean of the members' changes over their previous
        // close, 成交量 the sum of their lots, 成交金额 of their amounts.
        // 权涨幅 the members' changes weighted by their tradable capital, and
        // the ratios as the sector statistics define them over each member's
        // tradable capital (流通A股 of the finance file, in 100 shares) and
        // volume in shares: 成交比率 the members' summed volume over their
        // summed capital, 换手率 the mean of each member's volume over its
        // capital, 市盈率 the mean of each member's price over its earnings
        // per share.
        double change = 0, weightedChange = 0, lots = 0, amount = 0, capital = 0, turnover = 0, earningsRatio = 0;
        for (const std::string& code : members) {
            const std::vector<KLineRecord> bars = NewestTwoBars(root.path(), code);
            ASSERT_EQ(bars.size(), 2u) << code << " has no day bars";
            change += (bars[1].m_nClose - bars[0].m_nClose) * 100.0 / bars[0].m_nClose;
            lots += bars[1].m_nVolume;
            amount += bars[1].m_nAmount * 1000.0;
            const std::vector<float> finance = FinanceValues(root.path(), code);
            ASSERT_FALSE(finance.empty()) << code << " has no finance record";
            const double shares = finance[kTradableShares] * 100.0;
            capital += shares;
            weightedChange += shares * (bars[1].m_nClose - bars[0].m_nClose) * 100.0 / bars[0].m_nClose;
            turnover += bars[1].m_nVolume * 100.0 / shares;
            earningsRatio += bars[1].m_nClose / 1000.0 / finance[kEarningsPerShare];
        }
        const auto n = static_cast<double>(members.size());
        change /= n;
        ASSERT_GE(fields.size(), 9u) << row;
        const struct {
            const char* caption;
            std::string field;
            double expected;
        } checks[] = {{"涨幅(%)", fields[2], change},
                      {"权涨幅(%)", fields[3], weightedChange / capital},
                      {"成交量", fields[4], lots},
                      {"成交金额", fields[5], amount},
                      {"成交比率(%)", fields[6], lots * 100.0 / capital},
                      {"换手率(%)", fields[7], turnover / n},
                      {"市盈率(%)", fields[8], earningsRatio / n}};
        for (const auto& check : checks) {
            const std::optional<double> shown = Figure(check.field);
            ASSERT_TRUE(shown) << check.caption << " reads \"" << check.field << "\" in " << row;
            EXPECT_NEAR(*shown, check.expected, std::max(0.0101, std::fabs(check.expected) * 0.001))
                << check.caption << " in " << row << " (" << picture << ")";
        }
    }
    EXPECT_FALSE(rowOf("自选板块").empty()) << "the user's own block has a row too (" << picture << ")";
    EXPECT_TRUE(fs::exists(fs::path(root.str()) / "Setting" / "BlockReport.dat")) << "the run was not saved";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(AnalysisReportTest, TheSectorLinkShowsEachHotBlocksStatisticsFromTheServersQuotes)
{
    ShowsEachHotBlocksStatistics(SectorRoad::TopLink, "sector");
}

// 分析 → 报表分析 opens the report analysis page on the same report.
TEST_F(AnalysisReportTest, TheAnalysisMenusReportAnalysisShowsEachHotBlocksStatistics)
{
    ShowsEachHotBlocksStatistics(SectorRoad::AnalysisMenu, "sector-menu");
}

// The report's rows stand in the grid: many lines under the header with
// figures in the rise and fall colours.
bool ShowsFigureRows(const QImage& s, const XSession::Window& w)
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

// The page tab above the status bar at the bottom left names the report:
// "强弱报表分析" in red reaches further right than a board's "上证A股".
bool ShowsStrengthTab(const QImage& s, const XSession::Window& w)
{
    int right = 0;
    for (int y = s.height() - 70; y < s.height() - 50; ++y)
        for (int x = std::max(w.x, 0); x < w.x + 200 && x < s.width(); ++x) {
            const QRgb c = s.pixel(x, y);
            if (qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100)
                right = std::max(right, x - w.x);
        }
    return right > 65;
}

// A day file of the root: its bars.
std::vector<KLineRecord> DayBars(const fs::path& file)
{
    const std::string bytes = ReadFile(file);
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineRecord));
    return bars;
}

// A stock's day file in the root, by the market its code belongs to.
fs::path DayFileOf(const fs::path& root, const std::string& code)
{
    const char* market = !code.empty() && code[0] == '6' ? "国内股票-上证证券" : "国内股票-深证证券";
    return root / "data" / market / "day" / (code + ".day");
}

class AnalysisReportConnectedTest : public ConnectedScreenTest {
protected:
    // The program logged in, with the link in the bar under the menu; the
    // tip of the day closed. The link's centre.
    std::optional<QPoint> StartWithLink(int number)
    {
        StartConnected({"--speed", "0"}, {"--top-page"});
        if (HasFatalFailure())
            return std::nullopt;
        if (auto tip = m_x->WaitForWindowTitled(*m_program, "每日提示", 10s))
            m_x->PressKey(tip->id, XK_Escape);
        const QImage board =
            GrabUntil(*m_program, [&](const QImage& s) { return DemoPageLinkCentre(s, *m_window, number).has_value(); },
                      60s);
        const std::optional<QPoint> link = DemoPageLinkCentre(board, *m_window, number);
        if (!link)
            ADD_FAILURE() << "no link in the bar; see " << KeepPicture(board, "analysis-no-link.png");
        return link;
    }
    void ClickAt(const QPoint& p) { m_x->Click(m_window->id, p.x() - m_window->x, p.y() - m_window->y); }
    // The program's popup windows (menus) over the main window.
    std::vector<XSession::Window> Popups(Process& program, unsigned long mainWindow)
    {
        return PopupsOf(*m_x, program, mainWindow);
    }
    // The middles of the report's rows under the bar whose top is given:
    // the numbered lines down the 序 column.
    std::vector<int> RowMiddles(const QImage& s, int top) const
    {
        std::vector<int> middles;
        int start = -1;
        for (int y = top + 50; y < m_window->y + m_window->height - 100 && y < s.height(); ++y) {
            int lit = 0;
            for (int x = m_window->x + 8; x < m_window->x + 40; ++x)
                lit += Luminance(s.pixel(x, y)) > 150;
            if (lit > 0 && start < 0)
                start = y;
            if (lit == 0 && start >= 0)
                middles.push_back((start + y) / 2), start = -1;
        }
        return middles;
    }
    // Each of the rows at the middles as the grid copies it, its fixed
    // cells (序, code, name) too: Ctrl+A selects the figures alone. A row
    // copied is the one clicked when its 序 is the line's number (the
    // clipboard may still hold the copy before it).
    std::vector<std::vector<std::string>> CopyNumberedRows(const std::vector<int>& middles, int x)
    {
        std::vector<std::vector<std::string>> rows;
        for (size_t k = 0; k < middles.size(); ++k) {
            std::vector<std::string> row;
            for (int attempt = 0; attempt < 5 && (row.empty() || row.front() != std::to_string(k + 1)); ++attempt)
                row = SplitTabs(CopyBoardRow(*m_program, *m_window, x, middles[k]));
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(AnalysisReportConnectedTest, TheStrengthLinkComputesEveryStocksChangeFromItsDayBars)
{
    const std::optional<QPoint> link = StartWithLink(3008);
    ASSERT_TRUE(link);
    ClickAt(*link);
    // The first row as the grid copies it: 序, code, name, then the figures, every one signed
    // (the board's prices before it are not); the strength columns come
    // first (3, 5, 10, 20 and 60 days), the day's change sixth.
    const auto codeOf = [](const std::vector<std::string>& row) {
        return std::find_if(row.begin(), row.end(), [](const std::string& f) {
            return f.size() == 6 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
    };
    const auto reportRow = [&](const std::vector<std::string>& row) {
        const auto code = codeOf(row);
        if (row.end() - code < 8)
            return false;
        return std::all_of(code + 2, code + 8, [](const std::string& f) { return !f.empty() && (f[0] == '+' || f[0] == '-'); });
    };
    const QImage page = GrabUntil(*m_program, [&](const QImage& s) { return ShowsStrengthTab(s, *m_window); }, 60s);
    ASSERT_TRUE(ShowsStrengthTab(page, *m_window)) << "no strength report page; see "
                                                   << KeepPicture(page, "analysis-strength-no-page.png");
    std::vector<std::string> row;
    const auto deadline = testing_support::DeadlineAfter(120s);
    while (!reportRow(row) && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        row = SplitTabs(CopyBoardRow(*m_program, *m_window, m_window->x + 600, m_window->y + 138));
    const QImage report = GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 30s);
    Save(report, "analysis-strength.png");
    ASSERT_TRUE(reportRow(row)) << "no report row; the first row copied: " << testing::PrintToString(row)
                                << "; see " << KeepPicture(report, "analysis-strength-none.png");
    const std::string stock = *codeOf(row);
    const double dayChange = std::stod(*(codeOf(row) + 7));

    // The report ends on the trading day before the market's date (the demo
    // data's today, kDemoTestDate); the day's change runs from that bar's
    // open to its close, as the library's interval change of one bar does, cut
    // (not rounded) to hundredths as the report writes it.
    const std::vector<KLineRecord> bars = DayBars(DayFileOf(m_root.path(), stock));
    const auto at = std::find_if(bars.begin(), bars.end(),
                                 [](const KLineRecord& b) { return b.m_nDate == kDemoTestDayBefore; });
    ASSERT_TRUE(at != bars.end()) << "no bar of " << kDemoTestDayBefore << " in the demo data";
    const double change = (at->m_nClose - at->m_nOpen) * 100.0 / at->m_nOpen;
    EXPECT_NEAR(dayChange, std::trunc(change * 100) / 100, 0.0051)
        << "the day's change of " << stock << "; see " << KeepPicture(report, "analysis-strength-figures.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}



// 区间分析报表 (link 3009): the stage-sort dialog opens preset with the month
// before the market's last trading day and the board's market; OK runs the
// interval report, which ranks the market's stocks by their change over the
// interval. A row's interval open and close are the stock's first and last
// bars of the interval, its two dates the interval's ends.
TEST_F(AnalysisReportConnectedTest, TheIntervalLinkRanksTheBoardsMarketOverTheStageSortsDates)
{
    const std::optional<QPoint> link = StartWithLink(3009);
    ASSERT_TRUE(link);
    ClickAt(*link);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "阶段排序", 30s);
    ASSERT_TRUE(dialog) << "no stage-sort dialog; see " << KeepPicture(m_x->GrabScreen(), "interval-no-dialog.png");
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    const auto painted = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2;
    };
    Save(GrabUntil(*m_program, painted, 20s), "interval-dialog.png");
    m_x->PressKey(dialog->id, XK_Return);

    // The first row as the grid copies it: 序, code, name, the key column
    // 涨跌(%) first, then the others in their order, the two dates last.
    const auto intervalRow = [](const std::vector<std::string>& row) {
        const auto code = std::find_if(row.begin(), row.end(), [](const std::string& f) {
            return f.size() == 6 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
        return row.end() - code >= 16 && !row.back().empty() && row.back()[0] == '2';
    };
    std::vector<std::string> row;
    const auto deadline = testing_support::DeadlineAfter(120s);
    // The rows come in batches while the scan runs and are ranked again as
    // they come: the first row is read once the please-wait window is gone.
    const auto scanning = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.title == "请等待...")
                return true;
        return false;
    };
    while (scanning() && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        m_x->GrabScreen();
    while (!intervalRow(row) && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        row = SplitTabs(CopyBoardRow(*m_program, *m_window, m_window->x + 600, m_window->y + 162));
    const QImage report = GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 30s);
    const std::string picture = KeepPicture(report, "interval-report.png");
    ASSERT_TRUE(intervalRow(row)) << "no interval row; the first row copied: " << testing::PrintToString(row)
                                  << "; see " << picture;
    const auto code = std::find_if(row.begin(), row.end(), [](const std::string& f) { return f.size() == 6; });
    // 涨跌(%), 开盘价, 收盘价, ..., 开始日期, 结束日期; the prices carry the
    // mark of their colour.
    const std::vector<std::string> fields(code + 2, row.end());
    ASSERT_EQ(fields.size(), 14u) << testing::PrintToString(row);
    EXPECT_EQ(fields[12], "20240409") << "30 days before the end";
    EXPECT_EQ(fields[13], std::to_string(kDemoTestDayBefore))
        << "the weekday before the market's day, " << kDemoTestDate;
    const auto number = [](const std::string& f) { return std::stod(f.substr(f.find_first_of("0123456789"))); };
    const std::vector<KLineRecord> bars = DayBars(DayFileOf(m_root.path(), *code));
    const auto first = std::find_if(bars.begin(), bars.end(), [](const KLineRecord& b) { return b.m_nDate >= 20240409; });
    const auto last = std::find_if(bars.begin(), bars.end(),
                                    [](const KLineRecord& b) { return b.m_nDate == kDemoTestDayBefore; });
    ASSERT_TRUE(first != bars.end() && last != bars.end()) << "no bars of the interval for " << *code;
    EXPECT_NEAR(number(fields[1]), first->m_nOpen / 1000.0, 0.0051) << "the interval's open; see " << picture;
    EXPECT_NEAR(number(fields[2]), last->m_nClose / 1000.0, 0.0051) << "the interval's close; see " << picture;
    const double change = (last->m_nClose - first->m_nOpen) * 100.0 / first->m_nOpen;
    EXPECT_NEAR(std::stod(fields[0]), std::trunc(change * 100) / 100, 0.0051) << "the interval's change; see " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}


// The top of the first line of the area that reads the text; -1 when none.
int RowReading(const QImage& s, const QRect& area, const char* text, std::initializer_list<const char*> words)
{
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), words);
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight <= area.bottom() && y + kGlyphCellHeight < s.height(); ++y)
        if (ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), dark, glyphs).find(text) !=
            std::string::npos)
            return y;
    return -1;
}

// 选择范围 in the stage-sort dialog: the range picker opens over it with
// the dialog's ranges (the board's market) ticked; the user unticks
// 上证A股, ticks 深证A股 and confirms. The dialog's range now reads 深证A股 alone,
// and the interval report it runs ranks Shenzhen stocks only.
TEST_F(AnalysisReportConnectedTest, TheStageSortsRangeIsWhatTheRangePickerTicks)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<QPoint> link = StartWithLink(3009);
    ASSERT_TRUE(link);
    ClickAt(*link);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "阶段排序", 30s);
    ASSERT_TRUE(dialog) << "no stage-sort dialog; see " << KeepPicture(m_x->GrabScreen(), "range-no-dialog.png");
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    // The range row: its label from the left third, the button at the right.
    const QRect labelColumn(face.left() + face.width() * 44 / 250, face.top(), face.width() * 146 / 250, face.height());
    const QRect buttonColumn(face.left() + face.width() * 190 / 250, face.top(), face.width() * 56 / 250, face.height());
    const std::initializer_list<const char*> words{"选择范围", "上证A股", "深证A股", "深证指数", ","};
    int buttonRow = -1;
    const QImage before = GrabUntil(
        *m_program, [&](const QImage& s) { return (buttonRow = RowReading(s, buttonColumn, "选择范围", words)) >= 0; },
        30s);
    Save(before, "range-stage-sort.png");
    ASSERT_GE(buttonRow, 0) << "no 选择范围 button; see " << KeepPicture(before, "range-no-button.png");
    // The board's market: of its current stock, or both A-share markets
    // while the board has none yet.
    ASSERT_GE(RowReading(before, labelColumn, "上证A股", words), 0)
        << "the board's market is the first range; see " << KeepPicture(before, "range-first.png");
    const bool bothMarkets = RowReading(before, labelColumn, "深证A股", words) >= 0;
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(buttonColumn.center().x(), buttonRow + kGlyphCellHeight / 2);

    const std::optional<XSession::Window> picker = m_x->WaitForWindowTitled(*m_program, "选择范围", 30s);
    ASSERT_TRUE(picker) << "no range picker; see " << KeepPicture(m_x->GrabScreen(), "range-no-picker.png");
    const QRect list(picker->x, picker->y, picker->width, picker->height);
    // Painted: the sub-markets listed, the indices among them, the dialog's
    // markets ticked. A click flips an item's tick: 上证A股 goes, 深证A股
    // comes when it was not there.
    int shanghai = -1, shenzhen = -1;
    const QImage offered = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return RowReading(s, list, "深证指数", words) >= 0 && (shanghai = RowReading(s, list, "上证A股", words)) >= 0 &&
                   (shenzhen = RowReading(s, list, "深证A股", words)) >= 0;
        },
        30s);
    Save(offered, "range-picker.png");
    ASSERT_GE(shenzhen, 0) << "no A-share markets in the picker; see " << KeepPicture(offered, "range-picker-none.png");
    mouse.Click(list.left() + list.width() / 4, shanghai + kGlyphCellHeight / 2);
    if (!bothMarkets)
        mouse.Click(list.left() + list.width() / 4, shenzhen + kGlyphCellHeight / 2);
    Save(m_x->GrabScreen(), "range-picker-ticked.png");
    m_x->PressKey(picker->id, XK_Return);

    const QImage chosen = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return RowReading(s, labelColumn, "深证A股", words) >= 0 && RowReading(s, labelColumn, "上证A股", words) < 0;
        },
        30s);
    const std::string picture = KeepPicture(chosen, "range-chosen.png");
    ASSERT_GE(RowReading(chosen, labelColumn, "深证A股", words), 0) << "the chosen range is not shown; see " << picture;
    EXPECT_LT(RowReading(chosen, labelColumn, "上证A股", words), 0) << "the old range stays; see " << picture;
    m_x->PressKey(dialog->id, XK_Return);

    // The report ranks the chosen market's stocks: Shenzhen codes only.
    const auto codeOf = [](const std::vector<std::string>& row) -> std::string {
        const auto code = std::find_if(row.begin(), row.end(), [](const std::string& f) {
            return f.size() == 6 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
        return row.end() - code >= 16 ? *code : std::string();
    };
    std::vector<std::string> row;
    const auto deadline = testing_support::DeadlineAfter(120s);
    while (codeOf(row).empty() && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        row = SplitTabs(CopyBoardRow(*m_program, *m_window, m_window->x + 600, m_window->y + 138));
    const std::string report = KeepPicture(m_x->GrabScreen(), "range-report.png");
    ASSERT_FALSE(codeOf(row).empty()) << "no interval row: " << testing::PrintToString(row) << "; see " << report;
    EXPECT_TRUE(codeOf(row)[0] == '0' || codeOf(row)[0] == '3') << "a Shenzhen stock heads the report: " << testing::PrintToString(row) << "; see "
                                   << report;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The top of the popup line that reads the text in the menu's face; -1
// when no line does.
int MenuRowWith(const QImage& s, const XSession::Window& menu, const char* text)
{
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {text});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    for (int y = std::max(menu.y, 0); y + kGlyphCellHeight < menu.y + menu.height && y + kGlyphCellHeight < s.height();
         ++y)
        if (ReadLine(s, QRect(menu.x, y, menu.width, kGlyphCellHeight), dark, glyphs).find(text) != std::string::npos)
            return y;
    return -1;
}

// 设定强度参数 from the strength report's menu: the day-count dialog opens
// with 3, 5, 10, 20 and 60 days; the first count made 4 and OK, the report
// computes again with 4-day columns: the first row's 4-day change runs from the
// open of its fourth bar before the end to the end's close.
TEST_F(AnalysisReportConnectedTest, TheStrengthReportsDayCountsChangeItsColumnsAndFigures)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<QPoint> link = StartWithLink(3008);
    ASSERT_TRUE(link);
    ClickAt(*link);
    // The first row's code; its figures follow the code and the name.
    const auto codeOf = [](const std::vector<std::string>& row) {
        return std::find_if(row.begin(), row.end(), [](const std::string& f) {
            return f.size() == 6 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
    };
    const auto reportRow = [&](const std::vector<std::string>& row) {
        const auto code = codeOf(row);
        const auto signedFigure = [](const std::string& f) { return !f.empty() && (f[0] == '+' || f[0] == '-'); };
        // The strengths, the day's change and turnover, the first count's change.
        return row.end() - code >= 10 && std::all_of(code + 2, code + 10, signedFigure);
    };
    const auto copyRow = [&](const std::vector<std::string>& unlike) {
        std::vector<std::string> row;
        const auto deadline = testing_support::DeadlineAfter(120s);
        while ((!reportRow(row) || row == unlike) && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
            row = SplitTabs(CopyBoardRow(*m_program, *m_window, m_window->x + 600, m_window->y + 138));
        return row;
    };
    const std::vector<std::string> before = copyRow({});
    ASSERT_TRUE(reportRow(before)) << "no strength row; see "
                                   << KeepPicture(m_x->GrabScreen(), "strength-days-none.png");

    // The menu among the program's popups: the one that shows the item. A
    // run of the report that starts again meanwhile (its grid hidden until
    // its first rows, or its wait window up) takes the click: the menu is
    // opened again once the rows stand.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    std::optional<XSession::Window> dialog;
    QImage menuShown;
    for (int attempt = 0; attempt < 4 && !dialog && !m_program->Ended(); ++attempt) {
        GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 60s);
        m_x->RightClick(m_window->id, 600, 400);
        std::optional<XSession::Window> menu;
        int row = -1;
        menuShown = GrabUntil(
            *m_program,
            [&](const QImage& s) {
                for (const XSession::Window& popup : Popups(*m_program, m_window->id))
                    if ((row = MenuRowWith(s, popup, "设定强度参数")) >= 0) {
                        menu = popup;
                        return true;
                    }
                return false;
            },
            20s);
        Save(menuShown, "strength-days-menu.png");
        if (!menu) {
            m_x->PressKey(m_window->id, XK_Escape);  // whatever else opened
            continue;
        }
        // The pointer goes over the item and clicks it, as a person's would.
        mouse.Click(menu->x + 40, row + kGlyphCellHeight / 2);
        dialog = m_x->WaitForWindowTitled(*m_program, "参数设置", 20s);
    }
    ASSERT_TRUE(dialog) << "no day-count dialog; see " << KeepPicture(m_x->GrabScreen(), "strength-days-no-dialog.png")
                        << " and the last menu grab " << KeepPicture(menuShown, "strength-days-menu-none.png");
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    // Painted: its light face over most of it.
    const auto painted = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2;
    };
    Save(GrabUntil(*m_program, painted, 20s), "strength-days-dialog.png");
    // The first count has the focus, its text selected. Keys that come
    // before the dialog takes the keyboard are lost: type again while it
    // stands.
    const auto dialogOpen = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id == dialog->id)
                return true;
        return false;
    };
    for (int attempt = 0; attempt < 4 && dialogOpen(); ++attempt) {
        for (int i = 0; i < 3; ++i)
            m_x->PressKey(dialog->id, XK_BackSpace);
        m_x->PressKey(dialog->id, XK_4);
        m_x->PressKey(dialog->id, XK_Return);
        GrabUntil(*m_program, [&](const QImage&) { return !dialogOpen(); }, 10s);
    }
    ASSERT_FALSE(dialogOpen()) << "the dialog took no keys; see " << KeepPicture(m_x->GrabScreen(), "strength-days-stays.png");

    // The 4-day change of a row's stock: from the open of its fourth bar
    // before the end to the end's close.
    const auto expectedOf = [&](const std::vector<std::string>& row) {
        const std::vector<KLineRecord> bars = DayBars(DayFileOf(m_root.path(), *codeOf(row)));
        const auto end = std::find_if(bars.begin(), bars.end(), [](const KLineRecord& b) { return b.m_nDate == kDemoTestDayBefore; });
        if (end == bars.end() || end - bars.begin() < 3)
            return -1000.0;
        const KLineRecord& first = *(end - 3);
        return std::trunc((end->m_nClose - first.m_nOpen) * 100.0 / first.m_nOpen * 100) / 100;
    };
    // 序, code, name, five strengths, the day's change and turnover, then
    // the first count's change; pushed quotes change the row meanwhile, so
    // the row is read until the run's figure is there (or time is up).
    const auto changeOf = [&](const std::vector<std::string>& row) { return std::stod(*(codeOf(row) + 9)); };
    std::vector<std::string> after = copyRow(before);
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (reportRow(after) && std::abs(changeOf(after) - expectedOf(after)) > 0.0051 &&
           std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        after = copyRow(after);
    const QImage report = GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 30s);
    const std::string picture = KeepPicture(report, "strength-days-report.png");
    ASSERT_TRUE(reportRow(after) && after != before)
        << "the report did not run again; the row copied: " << testing::PrintToString(after) << "; see " << picture;
    const double change = changeOf(after);
    EXPECT_NEAR(change, expectedOf(after), 0.0051) << "the 4-day change of " << *codeOf(after) << "; see " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

bool IsBarInk(QRgb c) { return Luminance(c) < 100; }

// The codes of every row the report grid holds, as Ctrl+A and Ctrl+C copy them.
std::vector<std::string> CopiedCodes(const std::string& text)
{
    std::vector<std::string> codes;
    for (const std::string& field : SplitTabs(text)) {
        // Rows are kept apart by line ends inside the copied text.
        std::string token;
        for (const char c : field + "\n") {
            if (c >= '0' && c <= '9') {
                token += c;
                continue;
            }
            if (token.size() == 6)
                codes.push_back(token);
            token.clear();
        }
    }
    return codes;
}

// 市场 in the report page's bar: the range picker opens over the strength
// report with the report's ranges (both A-share markets) ticked and nothing
// else; the user unticks 深证A股 and confirms. The report is computed again
// over 上证A股 alone: the bar names it, and every row is a Shanghai stock.
TEST_F(AnalysisReportConnectedTest, TheBarsMarketPickerTicksTheReportsRangesAndRebuildsItsRowsOverTheChoice)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<QPoint> link = StartWithLink(3008);
    ASSERT_TRUE(link);
    const std::vector<int> page = PageRows(m_x->GrabScreen(), *m_window);
    ASSERT_FALSE(page.empty());
    ClickAt(*link);
    const int top = page.back() + 12;
    const auto atUnits = [&](double x) { return static_cast<int>(m_window->x + 2 + x * 1.5); };
    // The first row under the bar and the grid's header.
    const QPoint firstRow(m_window->x + 600, top + 58);
    const auto shanghai = [](const std::string& code) { return code[0] == '6'; };
    const auto codeIn = [](const std::string& copied) {
        const std::vector<std::string> found = CopiedCodes(copied);
        return found.empty() ? std::string() : found.front();
    };
    // The codes of the rows on the screen, each row copied alone.
    const auto shownCodes = [&]() {
        std::vector<std::string> codes;
        const QImage s = GrabUntil(*m_program, [&](const QImage& g) { return ShowsFigureRows(g, *m_window); }, 30s);
        for (const auto& row : CopyNumberedRows(RowMiddles(s, top), firstRow.x()))
            for (const std::string& field : row)
                if (const std::vector<std::string> found = CopiedCodes(field); found.size() == 1) {
                    codes.push_back(found.front());
                    break;
                }
        return codes;
    };
    std::vector<std::string> codes;
    const auto computed = testing_support::DeadlineAfter(120s);
    while ((std::none_of(codes.begin(), codes.end(), shanghai) || std::all_of(codes.begin(), codes.end(), shanghai)) &&
           std::chrono::steady_clock::now() < computed && !m_program->Ended())
        codes = shownCodes();
    const QImage report = GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 30s);
    Save(report, "market-report.png");
    ASSERT_TRUE(std::any_of(codes.begin(), codes.end(), shanghai) && !std::all_of(codes.begin(), codes.end(), shanghai))
        << "the report does not hold both markets' stocks: " << testing::PrintToString(codes) << "; see "
        << KeepPicture(report, "market-report-rows.png");

    std::optional<XSession::Window> picker;
    for (int attempt = 0; attempt < 3 && !picker && !m_program->Ended(); ++attempt) {
        m_x->Click(m_window->id, atUnits(14) - m_window->x, top + 8 - m_window->y);  // 市场
        picker = m_x->WaitForWindowTitled(*m_program, "选择范围", 20s);
    }
    ASSERT_TRUE(picker) << "市场 opened no range picker; see " << KeepPicture(m_x->GrabScreen(), "market-no-picker.png");
    const QRect list(picker->x, picker->y, picker->width, picker->height);
    const std::initializer_list<const char*> words{"上证A股", "深证A股", "上证B股", "深证指数", ","};
    int sh = -1, sz = -1, other = -1;
    const QImage offered = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return (other = RowReading(s, list, "深证指数", words)) >= 0 && (sh = RowReading(s, list, "上证A股", words)) >= 0 &&
                   (sz = RowReading(s, list, "深证A股", words)) >= 0;
        },
        30s);
    Save(offered, "market-picker.png");
    ASSERT_GE(sz, 0) << "no A-share markets in the picker; see " << KeepPicture(offered, "market-picker-none.png");
    EXPECT_TRUE(PickerLineTicked(offered, list, sh) && PickerLineTicked(offered, list, sz) && !PickerLineTicked(offered, list, other))
        << "the picker does not tick the report's markets alone; see " << KeepPicture(offered, "market-picker-ticks.png");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(list.left() + list.width() / 4, sz + kGlyphCellHeight / 2);
    GrabUntil(*m_program, [&](const QImage& s) { return !PickerLineTicked(s, list, sz); }, 10s);
    m_x->PressKey(picker->id, XK_Return);

    // The bar names 上证A股 alone and the rows are its stocks.
    const QRect rangeText(atUnits(30), top - 6, atUnits(186) - atUnits(30), 28);
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), words);
    const auto overShanghai = [&](const QImage& s) {
        return !FindLineWith(s, rangeText, "上证A股", &IsBarInk, glyphs).empty() &&
               FindLineWith(s, rangeText, "深证A股", &IsBarInk, glyphs).empty();
    };
    const QImage named = GrabUntil(*m_program, overShanghai, 60s);
    ASSERT_TRUE(overShanghai(named)) << "the bar does not name 上证A股 alone; see " << KeepPicture(named, "market-bar.png");
    // The rows: the numbered lines down the 序 column, fewer than before,
    // the first and the last a Shanghai stock.
    const auto rowMiddles = [&](const QImage& s) { return RowMiddles(s, top); };
    std::vector<int> rows;
    std::string first, last;
    const auto rebuilt = testing_support::DeadlineAfter(120s);
    while (!(first.size() == 6 && shanghai(first) && last.size() == 6 && shanghai(last)) &&
           std::chrono::steady_clock::now() < rebuilt && !m_program->Ended()) {
        rows = rowMiddles(GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 30s));
        if (rows.empty())
            continue;
        first = codeIn(CopyBoardRow(*m_program, *m_window, firstRow.x(), rows.front()));
        last = codeIn(CopyBoardRow(*m_program, *m_window, firstRow.x(), rows.back()));
    }
    const QImage again = m_x->GrabScreen();
    Save(again, "market-rebuilt.png");
    EXPECT_TRUE(first.size() == 6 && shanghai(first) && last.size() == 6 && shanghai(last))
        << "the rows are not 上证A股's stocks: the first " << first << ", the last " << last << "; see "
        << KeepPicture(again, "market-rebuilt-rows.png");
    // One row a Shanghai A share of the demo data, each with its day file.
    size_t shares = 0;
    for (const auto& entry : fs::directory_iterator(m_root.path() / "data" / "国内股票-上证证券" / "day"))
        shares += entry.path().filename().string()[0] == '6';
    EXPECT_EQ(rowMiddles(again).size(), shares) << "the rows are not 上证A股's; see "
                                                << KeepPicture(again, "market-rebuilt-count.png");

    // 日期 opens 设置更改, whose 选择 opens the picker on the report's
    // ranges: 上证A股 ticked now, 深证A股 not.
    std::optional<XSession::Window> settings;
    for (int attempt = 0; attempt < 3 && !settings && !m_program->Ended(); ++attempt) {
        m_x->Click(m_window->id, atUnits(201) - m_window->x, top + 8 - m_window->y);  // 日期
        settings = m_x->WaitForWindowTitled(*m_program, "设置更改", 20s);
    }
    ASSERT_TRUE(settings) << "日期 opened no settings; see " << KeepPicture(m_x->GrabScreen(), "market-no-settings.png");
    const QRect face(settings->x, settings->y, settings->width, settings->height);
    GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 3; }, 30s);
    std::optional<XSession::Window> second;
    for (int attempt = 0; attempt < 3 && !second && !m_program->Ended(); ++attempt) {
        const QPoint choose = DialogScale{*settings, 220, 118}.At(183, 65);
        m_x->Click(settings->id, choose.x(), choose.y());  // 选择
        second = m_x->WaitForWindowTitled(*m_program, "选择范围", 20s);
    }
    ASSERT_TRUE(second) << "选择 opened no range picker; see " << KeepPicture(m_x->GrabScreen(), "market-no-second.png");
    const QRect secondList(second->x, second->y, second->width, second->height);
    const QImage ticks = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return (other = RowReading(s, secondList, "深证指数", words)) >= 0 &&
                   (sh = RowReading(s, secondList, "上证A股", words)) >= 0 &&
                   (sz = RowReading(s, secondList, "深证A股", words)) >= 0 && PickerLineTicked(s, secondList, sh);
        },
        30s);
    Save(ticks, "market-settings-picker.png");
    ASSERT_GE(sz, 0) << "no A-share markets in the second picker; see " << KeepPicture(ticks, "market-second-none.png");
    EXPECT_TRUE(PickerLineTicked(ticks, secondList, sh) && !PickerLineTicked(ticks, secondList, sz) && !PickerLineTicked(ticks, secondList, other))
        << "设置更改's picker does not tick the report's range alone; see "
        << KeepPicture(ticks, "market-settings-ticks.png");
    // Escape until each is gone: a key that comes while the window above it
    // still closes is lost, and the settings left open would keep the page
    // from the clicks below.
    const auto closeTitled = [&](const std::string& title) {
        const auto deadline = testing_support::DeadlineAfter(20s);
        for (;;) {
            const std::vector<XSession::Window> open = m_x->WindowsOf(m_program->pid());
            const auto it = std::find_if(open.begin(), open.end(), [&](const XSession::Window& w) {
                return w.title.find(title) != std::string::npos;
            });
            if (it == open.end() || std::chrono::steady_clock::now() > deadline)
                return it == open.end();
            m_x->PressKey(it->id, XK_Escape);
            m_x->WaitForWindowTitled(*m_program, "no such window", 500ms);
        }
    };
    ASSERT_TRUE(closeTitled("选择范围") && closeTitled("设置更改"))
        << "设置更改 does not close; see " << KeepPicture(m_x->GrabScreen(), "market-settings-open.png");

    // 添加 asks the formula library for an indicator to add.
    std::optional<XSession::Window> adding;
    for (int attempt = 0; attempt < 3 && !adding && !m_program->Ended(); ++attempt) {
        m_x->Click(m_window->id, atUnits(380) - m_window->x, top + 8 - m_window->y);  // 添加
        adding = m_x->WaitForWindowTitled(*m_program, "请选择添加技术指标", 20s);
    }
    ASSERT_TRUE(adding) << "添加 opened no indicator picker; see " << KeepPicture(m_x->GrabScreen(), "market-no-add.png");
    m_x->PressKey(adding->id, XK_Escape);

    // 选股 opens the formula library's condition screening.
    std::optional<XSession::Window> screening;
    for (int attempt = 0; attempt < 3 && !screening && !m_program->Ended(); ++attempt) {
        m_x->Click(m_window->id, atUnits(472) - m_window->x, top + 8 - m_window->y);  // 选股
        screening = m_x->WaitForWindowTitled(*m_program, "综合选股", 20s);
    }
    EXPECT_TRUE(screening) << "选股 opened no screening; see " << KeepPicture(m_x->GrabScreen(), "market-no-screening.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The first codes of a market's day files in the demo data, of one kind.
std::vector<std::string> DayFileCodes(const fs::path& root, const char* market, char first, size_t count)
{
    std::vector<std::string> codes;
    for (const auto& file : fs::directory_iterator(root / "data" / market / "day")) {
        const std::string code = file.path().stem().string();
        if (code.size() == 6 && code[0] == first && std::all_of(code.begin(), code.end(), ::isdigit))
            codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    codes.resize(std::min(codes.size(), count));
    return codes;
}

// A user block as the report's range: 市场 in the report page's bar, the
// picker's two A-share markets unticked and the block ticked. The strength
// report is computed again over the block's codes: its rows are exactly the
// block's stocks, and a row's day change is its day file's.
TEST_F(AnalysisReportConnectedTest, AReportOverABlockRanksExactlyTheBlocksStocks)
{
    SetGlyphDisplay(m_xvfb->name());
    std::vector<std::string> block;
    StartConnected({"--speed", "0"}, {"--top-page"}, [&](const std::string& root) {
        const fs::path path(root);
        std::vector<std::pair<uint16_t, std::string>> entries;
        for (const std::string& code : DayFileCodes(path, "国内股票-上证证券", '6', 3))
            entries.emplace_back(0x1101, code);
        for (const std::string& code : DayFileCodes(path, "国内股票-深证证券", '0', 2))
            entries.emplace_back(0x1201, code);
        fs::create_directories(path / "Block");
        WriteBlockFile(path / "Block" / "测试板块.blk", entries);
        for (const auto& entry : entries)
            block.push_back(entry.second);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(block.size(), 5u) << "the demo root lacks A shares";
    std::sort(block.begin(), block.end());
    if (auto tip = m_x->WaitForWindowTitled(*m_program, "每日提示", 10s))
        m_x->PressKey(tip->id, XK_Escape);
    const QImage board =
        GrabUntil(*m_program, [&](const QImage& s) { return DemoPageLinkCentre(s, *m_window, 3008).has_value(); }, 60s);
    const std::optional<QPoint> link = DemoPageLinkCentre(board, *m_window, 3008);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "block-run-no-link.png");
    const std::vector<int> page = PageRows(board, *m_window);
    ASSERT_FALSE(page.empty());
    ClickAt(*link);
    const int top = page.back() + 12;
    const auto atUnits = [&](double x) { return static_cast<int>(m_window->x + 2 + x * 1.5); };
    const QPoint firstRow(m_window->x + 600, top + 58);
    // The code field: the first that holds a code (the grid may mark it).
    const auto codeAt = [](const std::vector<std::string>& row) {
        return std::find_if(row.begin(), row.end(), [](const std::string& f) { return CopiedCodes(f).size() == 1; });
    };
    const auto codesOf = [&](const std::vector<std::vector<std::string>>& rows) {
        std::vector<std::string> codes;
        for (const auto& row : rows)
            if (const auto code = codeAt(row); code != row.end())
                codes.push_back(CopiedCodes(*code).front());
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    // The market report first: both markets' stocks, more rows than the
    // block has.
    const auto shownRows = [&]() {
        return RowMiddles(GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 30s),
                          top);
    };
    const auto computed = testing_support::DeadlineAfter(120s);
    while (shownRows().size() <= block.size() && std::chrono::steady_clock::now() < computed && !m_program->Ended())
        m_x->WaitForWindowTitled(*m_program, "no such window", 500ms);
    ASSERT_GT(shownRows().size(), block.size())
        << "no market report; see " << KeepPicture(m_x->GrabScreen(), "block-run-market.png");

    std::optional<XSession::Window> picker;
    for (int attempt = 0; attempt < 3 && !picker && !m_program->Ended(); ++attempt) {
        m_x->Click(m_window->id, atUnits(14) - m_window->x, top + 8 - m_window->y);  // 市场
        picker = m_x->WaitForWindowTitled(*m_program, "选择范围", 20s);
    }
    ASSERT_TRUE(picker) << "市场 opened no range picker; see " << KeepPicture(m_x->GrabScreen(), "block-run-no-picker.png");
    const QRect list(picker->x, picker->y, picker->width, picker->height);
    const std::initializer_list<const char*> words{"上证A股", "深证A股", "测试板块", ","};
    int sh = -1, sz = -1, mine = -1;
    const QImage offered = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return (sh = RowReading(s, list, "上证A股", words)) >= 0 && (sz = RowReading(s, list, "深证A股", words)) >= 0 &&
                   (mine = RowReading(s, list, "测试板块", words)) >= 0;
        },
        30s);
    Save(offered, "block-run-picker.png");
    ASSERT_GE(mine, 0) << "the block is not offered; see " << KeepPicture(offered, "block-run-picker-none.png");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    for (const int line : {sh, sz, mine})
        mouse.Click(list.left() + list.width() / 4, line + kGlyphCellHeight / 2);
    const QImage ticked = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return !PickerLineTicked(s, list, sh) && !PickerLineTicked(s, list, sz) && PickerLineTicked(s, list, mine);
        },
        10s);
    ASSERT_TRUE(PickerLineTicked(ticked, list, mine) && !PickerLineTicked(ticked, list, sh))
        << "the block alone is not ticked; see " << KeepPicture(ticked, "block-run-ticks.png");
    m_x->PressKey(picker->id, XK_Return);

    // The rows are the block's five stocks, no more: the numbered lines down
    // the 序 column, each row as the grid copies it.
    std::vector<std::vector<std::string>> rows;
    const auto rebuilt = testing_support::DeadlineAfter(120s);
    while (codesOf(rows) != block && std::chrono::steady_clock::now() < rebuilt && !m_program->Ended()) {
        const std::vector<int> middles = shownRows();
        if (middles.size() != block.size())
            continue;
        rows = CopyNumberedRows(middles, firstRow.x());
    }
    const QImage report = GrabUntil(*m_program, [&](const QImage& s) { return ShowsFigureRows(s, *m_window); }, 30s);
    const std::string picture = KeepPicture(report, "block-run-report.png");
    ASSERT_EQ(codesOf(rows), block) << "the rows are not the block's stocks: " << testing::PrintToString(rows)
                                    << "; see " << picture;
    // A row's day change is its day file's, from the last bar's open to its
    // close on the report's end date.
    for (const auto& row : rows) {
        const auto code = codeAt(row);
        if (code == row.end())
            continue;
        ASSERT_GE(row.end() - code, 8) << testing::PrintToString(row);
        const std::string stock = CopiedCodes(*code).front();
        const std::vector<KLineRecord> bars = DayBars(DayFileOf(m_root.path(), stock));
        const auto at = std::find_if(bars.begin(), bars.end(),
                                     [](const KLineRecord& b) { return b.m_nDate == kDemoTestDayBefore; });
        ASSERT_TRUE(at != bars.end()) << "no bar of " << kDemoTestDayBefore << " for " << stock;
        const double change = (at->m_nClose - at->m_nOpen) * 100.0 / at->m_nOpen;
        EXPECT_NEAR(std::stod(*(code + 7)), std::trunc(change * 100) / 100, 0.0051)
            << "the day change of " << stock << " in " << testing::PrintToString(row) << "; see " << picture;
    }
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
