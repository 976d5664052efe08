// The linked A/B/H analysis in the running program: 分析 → 联动分析 opens the
// window on the demo root's companies, one row each in the file's order; a
// click on the name column's header sorts the rows, and a double click on a
// row then opens the chart of that row's company (工商银行, which the sort
// moved to the last row). On a root with the Hong Kong board, served by
// the loopback server, the H shares' names stand in their column. The
// header's column menu changes the columns, which the next window keeps.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <optional>

#include "core/KLineRecord.h"
#include "platform/base/Archive.h"
#include "platform/base/DataRoot.h"
#include "platform/base/File.h"

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/keysym.h>

namespace {

using namespace e2e;


// The top of the first line of the area that reads the text; -1 when none.
// The name column is narrower than four characters after the row's image
// place: a name shows its first two characters and "...".
int RowOf(const QImage& s, const QRect& area, const std::string& name)
{
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 12), {"中国", "工商", "招商", "万科A", "海螺", "中兴", "浦发银行", "..."});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight <= area.bottom() && y + kGlyphCellHeight < s.height(); ++y)
        if (ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), dark, glyphs).find(name) !=
            std::string::npos)
            return y;
    return -1;
}

// The rows of menu text in a popup: bands of dark pixels, top to bottom.
std::vector<int> TextRows(const QImage& s, const QRect& popup)
{
    std::vector<int> rows;
    bool inText = false;
    int start = 0;
    for (int y = popup.top() + 2; y < popup.bottom() - 1; ++y) {
        int dark = 0;
        for (int x = popup.left() + 20; x < popup.right() - 4; ++x)
            dark += Luminance(s.pixel(x, y)) < 160;
        const bool text = dark > 2;
        if (text && !inText)
            start = y;
        if (!text && inText)
            rows.push_back((start + y) / 2);
        inText = text;
    }
    return rows;
}

// The right bar's title: the stock's code and name in yellow.
const QRect kRightTitle(1055, 100, 220, 22);
bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
bool ShowsRightBarTitle(const QImage& s) { return CountIn(s, kRightTitle, IsTitleYellow) > 150; }
// Which pixels of the title are yellow: two grabs name one stock when equal.
std::vector<bool> TitleInk(const QImage& s)
{
    std::vector<bool> ink;
    for (int y = kRightTitle.top(); y <= kRightTitle.bottom(); ++y)
        for (int x = kRightTitle.left(); x <= kRightTitle.right(); ++x)
            ink.push_back(IsTitleYellow(s.pixel(x, y)));
    return ink;
}

class UniteAnalysisWindowTest : public ProgramScreenTest {
protected:
    // A right click on the window's header at the point; once the popup
    // stands, the keys on it.
    bool ChooseFromHeaderMenu(Process& program, const XSession::Window& dialog, int x, int y,
                              const std::vector<unsigned long>& keys, const std::string& picture)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        m_x->RightClick(dialog.id, x, y);
        const std::optional<XSession::Window> popup = WaitForPopup(program, before, 10s);
        if (!popup)
            return false;
        Save(m_x->GrabScreen(), picture);
        for (unsigned long key : keys)
            m_x->PressKey(popup->id, key);
        const auto deadline = testing_support::DeadlineAfter(10s);
        while (!NewWindows(program, before).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return true;
    }
    // 联动分析 on a root with the Hong Kong board, served by the loopback
    // server standing still: the program started on it with its board and
    // the window opened (nullopt, the failure added, when any of it did not
    // come). The grab of a failure is kept under the name given.
    std::optional<XSession::Window> OpenOnHongKongRoot(const testing_support::TempDir& root,
                                                       std::optional<QuoteServerProcess>& server,
                                                       std::optional<Process>& program, const std::string& picture)
    {
        if (!GenerateDataRoot(root.str(), 60, {"--hong-kong"})) {
            ADD_FAILURE() << "no data root";
            return std::nullopt;
        }
        server.emplace(root.str(), std::vector<std::string>{"--speed", "0"});
        if (server->port() <= 0 || !WriteSite(root.str(), server->port())) {
            ADD_FAILURE() << "the loopback server did not start";
            return std::nullopt;
        }
        const std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
        if (!window) {
            ADD_FAILURE() << "no board at the start";
            return std::nullopt;
        }
        if (!server->WaitLine("MARKET-INIT", 60s)) {
            ADD_FAILURE() << "the program did not ask for the market tables";
            return std::nullopt;
        }
        std::optional<XSession::Window> dialog = OpenUnite(*program, *window);
        if (!dialog)
            ADD_FAILURE() << "联动分析 opened no window; see " << KeepPicture(m_x->GrabScreen(), picture);
        return dialog;
    }
    // The column ids of the column file: int32 count, then per column an
    // int16 id and the caption; empty when it cannot be read.
    static std::vector<uint16_t> ColumnIds(const std::filesystem::path& path)
    {
        CFile file;
        std::vector<uint16_t> ids;
        if (!file.Open(CString(path.string().c_str()), CFile::modeRead))
            return ids;
        try {
            CArchive ar(&file, CArchive::load);
            int32_t count = 0;
            ar >> count;
            for (int32_t i = 0; i < count && i < 200; ++i) {
                uint16_t id = 0;
                CString caption;
                ar >> id >> caption;
                ids.push_back(id);
            }
        } catch (...) {
            ids.clear();
        }
        return ids;
    }
    // 分析, the second title: 联动分析 is its ninth entry. The window.
    std::optional<XSession::Window> OpenUnite(Process& program, const XSession::Window& window)
    {
        std::optional<XSession::Window> popup = OpenMenu(program, window, 1);
        if (!popup)
            return std::nullopt;
        const QRect box(popup->x, popup->y, popup->width, popup->height);
        QImage screen;
        std::vector<int> rows;
        const auto deadline = testing_support::DeadlineAfter(10s);
        do {
            screen = m_x->GrabScreen();
            rows = TextRows(screen, box);
        } while (rows.size() < 10 && std::chrono::steady_clock::now() < deadline);
        Save(screen, "unite-menu.png");
        if (rows.size() < 9)
            return std::nullopt;
        ClickAt(m_display, *popup, popup->width / 2, rows[8] - popup->y);
        return m_x->WaitForWindowTitled(program, "联动分析", 30s);
    }
};

TEST_F(UniteAnalysisWindowTest, TheAnalysisMenuListsTheCompaniesAndADoubleClickAfterASortOpensTheRowsCompany)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    // 工商银行's title as its chart shows it, then another stock's chart.
    ASSERT_NO_FATAL_FAILURE(OpenChart(program, *window, "601398", "unite-601398"));
    const std::vector<bool> bankTitle = TitleInk(GrabUntil(program, &ShowsRightBarTitle, 30s));
    ASSERT_NO_FATAL_FAILURE(OpenChart(program, *window, "600000", "unite-600000"));
    const QImage other = GrabUntil(
        program, [&](const QImage& s) { return ShowsRightBarTitle(s) && TitleInk(s) != bankTitle; }, 30s);
    ASSERT_NE(TitleInk(other), bankTitle) << "600000's chart did not come; see " << KeepPicture(other, "unite-600000.png");

    const std::optional<XSession::Window> dialog = OpenUnite(program, *window);
    ASSERT_TRUE(dialog) << "联动分析 opened no window; see " << KeepPicture(m_x->GrabScreen(), "unite-none.png");
    const QRect list(dialog->x, dialog->y + 20, std::min(dialog->width, 90), dialog->height - 20);
    const auto listed = [&](const QImage& s) { return RowOf(s, list, "海螺") >= 0; };
    const QImage shown = Save(GrabUntil(program, listed, 30s), "unite-window.png");
    // The file's order: 中国平安, 工商银行, 招商银行, 万科A, 中国银行, 海螺水泥 ...
    const int first = RowOf(shown, list, "中国");
    const int bank = RowOf(shown, list, "工商");
    ASSERT_GE(first, 0) << "see " << KeepPicture(shown, "unite-window.png");
    EXPECT_LT(first, bank);
    EXPECT_LT(bank, RowOf(shown, list, "招商"));
    EXPECT_LT(RowOf(shown, list, "招商"), RowOf(shown, list, "万科A"));
    EXPECT_LT(RowOf(shown, list, "万科A"), RowOf(shown, list, "海螺"));
    // The H shares are not in this root's markets: no other company's name
    // (the placeholder stock's) stands for them.
    const QRect wide(dialog->x, dialog->y + 20, dialog->width, dialog->height - 20);
    EXPECT_LT(RowOf(shown, wide, "浦发银行"), 0) << "a share shows the placeholder's name";

    // The name column's header: a click sorts descending by the names'
    // bytes (中兴通讯 first), which puts 工商银行 last, below 海螺水泥.
    ClickAt(m_display, *dialog, 35, first - 10 - dialog->y);
    const auto sorted = [&](const QImage& s) {
        const int moved = RowOf(s, list, "工商");
        return RowOf(s, list, "中兴") == first && moved > RowOf(s, list, "海螺") &&
               RowOf(s, list, "海螺") > RowOf(s, list, "万科A");
    };
    const QImage after = Save(GrabUntil(program, sorted, 30s), "unite-sorted.png");
    ASSERT_TRUE(sorted(after)) << "the header click did not sort; see " << KeepPicture(after, "unite-sorted.png");

    // A double click on that row turns the page to 工商银行.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(dialog->x + 35, RowOf(after, list, "工商") + 8, 2);
    const QImage page = GrabUntil(program, [&](const QImage& s) { return TitleInk(s) == bankTitle; }, 30s);
    EXPECT_EQ(TitleInk(page), bankTitle) << "the page does not show 601398; see " << KeepPicture(page, "unite-page.png");

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// The close of the newest day bar in a stock's day file of the root (a
// Shanghai stock's unless the market's folder is given).
double NewestClose(const std::filesystem::path& root, const std::string& code,
                   const std::string& market = "国内股票-上证证券")
{
    std::ifstream in(root / "data" / market / "day" / (code + ".day"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(KLineRecord))
        return 0;
    KLineRecord last{};
    std::memcpy(&last, bytes.data() + bytes.size() - sizeof(KLineRecord), sizeof last);
    return last.m_nClose / 1000.0;
}

// The figures of a line: its runs of digits and points, '%' kept with them.
std::vector<std::string> Figures(const std::string& line)
{
    std::vector<std::string> figures;
    std::string run;
    for (char c : line + ' ') {
        if ((c >= '0' && c <= '9') || c == '.' || c == '%') {
            run += c;
            continue;
        }
        if (!run.empty())
            figures.push_back(run);
        run.clear();
    }
    return figures;
}

// On a root with the Hong Kong board, served by the loopback server: the
// program takes the board's table with the market tables, and the H shares'
// names stand in their column (中國平安 in the first row, beside 中国平安).
// The rows' prices stand beside the names, each share's latest price: the
// close of its newest day bar in the root's day file of its market, as the
// quote the demo writes for today ends there (a server standing still
// replays nothing). 中国平安 has an A and an H share, 万科A and 海螺水泥
// each a B share too (Shenzhen's in two decimals, Shanghai's in three).
TEST_F(UniteAnalysisWindowTest, TheSharesOfEachCompanyShowTheirLatestPricesFromTheRoot)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    std::optional<QuoteServerProcess> server;
    std::optional<Process> program;
    const std::optional<XSession::Window> dialog = OpenOnHongKongRoot(root, server, program, "unite-hk-none.png");
    ASSERT_TRUE(dialog);
    // The default columns: A股名称 first (its names after the rows' image),
    // H股名称 seventh, 70 pixels each or as wide as their names.
    const QRect aNames(dialog->x, dialog->y + 20, 90, dialog->height - 20);
    const QRect hNames(dialog->x + 6 * 70, dialog->y + 20, 100, dialog->height - 20);
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 12), {"中国平安", "中國平安", "中国", "中國", "..."});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    const auto rowOf = [&](const QImage& s, const QRect& area, const std::string& name) {
        for (int y = area.top(); y + kGlyphCellHeight <= area.bottom() && y + kGlyphCellHeight < s.height(); ++y)
            if (ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), dark, glyphs).find(name) !=
                std::string::npos)
                return y;
        return -1;
    };
    const auto named = [&](const QImage& s) { return rowOf(s, hNames, "中國") >= 0; };
    const QImage shown = GrabUntil(*program, named, 30s);
    const std::string picture = KeepPicture(shown, "unite-hk-window.png");
    const int hRow = rowOf(shown, hNames, "中國");
    ASSERT_GE(hRow, 0) << "no H share's name in " << picture;
    EXPECT_EQ(hRow, rowOf(shown, aNames, "中国")) << "中國平安 is not in 中国平安's row in " << picture;
    // Whole names, not their first characters and "...".
    EXPECT_EQ(rowOf(shown, aNames, "中国平安"), hRow) << "the A share's name is cut in " << picture;
    EXPECT_EQ(rowOf(shown, hNames, "中國平安"), hRow) << "the H share's name is cut in " << picture;

    // The figures of the row the window shows, left to right: A股价, A比例,
    // B比例 and H股价, H比例 (no B share, so no B price; A/B, A/H and 总股本
    // stand beyond the window's width).
    static const std::vector<Glyph> figureGlyphs = Glyphs(
        Face("AR PL UMing CN", 12), {"中国平安", "中國平安", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "%"});
    const std::string line =
        ReadLine(shown, QRect(dialog->x, hRow, dialog->width, kGlyphCellHeight), dark, figureGlyphs);
    std::vector<std::string> prices;
    for (const std::string& figure : Figures(line))
        if (figure.find('%') == std::string::npos)
            prices.push_back(figure);
    ASSERT_GE(prices.size(), 2u) << "the row reads \"" << line << "\" in " << picture;
    EXPECT_NEAR(std::strtod(prices[0].c_str(), nullptr), NewestClose(root.path(), "601318"), 0.0051)
        << "A股价 in \"" << line << "\" (" << picture << ")";
    EXPECT_NEAR(std::strtod(prices[1].c_str(), nullptr), NewestClose(root.path(), "02318", "港股-主板市场"), 0.0051)
        << "H股价 in \"" << line << "\" (" << picture << ")";

    // The companies with B shares: A股价, B股价 and H股价 in their rows.
    struct Company {
        const char* name;  // the A share's, as the first column reads it
        const char* market;
        const char* a;
        const char* b;
        int bDecimals;
        const char* h;
    };
    const Company companies[] = {{"万科A", "国内股票-深证证券", "000002", "200002", 2, "02202"},
                                 {"海螺水泥", "国内股票-上证证券", "600585", "900901", 3, "00914"}};
    static const std::vector<Glyph> rowGlyphs =
        Glyphs(Face("AR PL UMing CN", 12), {"万科A", "万科B", "萬科企業", "海螺水泥", "海螺B股", "0", "1", "2", "3", "4",
                                            "5", "6", "7", "8", "9", ".", "%"});
    for (const Company& c : companies) {
        int row = -1;
        for (int y = aNames.top(); row < 0 && y + kGlyphCellHeight <= aNames.bottom(); ++y)
            if (ReadLine(shown, QRect(aNames.left(), y, aNames.width(), kGlyphCellHeight), dark, rowGlyphs)
                    .find(c.name) == 0)
                row = y;
        ASSERT_GE(row, 0) << "no row of " << c.name << " in " << picture;
        const std::string read = ReadLine(shown, QRect(dialog->x, row, dialog->width, kGlyphCellHeight), dark, rowGlyphs);
        std::vector<std::string> shares;
        for (const std::string& figure : Figures(read))
            if (figure.find('%') == std::string::npos)
                shares.push_back(figure);
        ASSERT_GE(shares.size(), 3u) << c.name << "'s row reads \"" << read << "\" in " << picture;
        EXPECT_NEAR(std::strtod(shares[0].c_str(), nullptr), NewestClose(root.path(), c.a, c.market), 0.0051)
            << c.name << "'s A股价 in \"" << read << "\" (" << picture << ")";
        EXPECT_NEAR(std::strtod(shares[1].c_str(), nullptr), NewestClose(root.path(), c.b, c.market), 0.00051)
            << c.name << "'s B股价 in \"" << read << "\" (" << picture << ")";
        EXPECT_EQ(shares[1].size() - shares[1].find('.') - 1, static_cast<size_t>(c.bDecimals))
            << c.name << "'s B股价 " << shares[1] << " (" << picture << ")";
        EXPECT_NEAR(std::strtod(shares[2].c_str(), nullptr), NewestClose(root.path(), c.h, "港股-主板市场"), 0.0051)
            << c.name << "'s H股价 in \"" << read << "\" (" << picture << ")";
    }

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The B and H shares trade in dollars, the A share in yuan, and the program
// has no exchange rate: scrolled to its right end, 万科A's row shows the B
// and H prices and 总股本, and no A/B or A/H figure (yuan over dollars).
TEST_F(UniteAnalysisWindowTest, NoPriceRatioDividesYuanByDollars)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    std::optional<QuoteServerProcess> server;
    std::optional<Process> program;
    const std::optional<XSession::Window> dialog = OpenOnHongKongRoot(root, server, program, "unite-ratio-none.png");
    ASSERT_TRUE(dialog);

    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12),
                                                    {"万科A", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "%"});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    const QRect aNames(dialog->x, dialog->y + 20, 90, dialog->height - 20);
    const auto rowOf = [&](const QImage& s) {
        for (int y = aNames.top(); y + kGlyphCellHeight <= aNames.bottom() && y + kGlyphCellHeight < s.height(); ++y)
            if (ReadLine(s, QRect(aNames.left(), y, aNames.width(), kGlyphCellHeight), dark, glyphs).find("万科A") == 0)
                return y;
        return -1;
    };
    const QImage listed = GrabUntil(*program, [&](const QImage& s) { return rowOf(s) >= 0; }, 30s);
    const int row = rowOf(listed);
    ASSERT_GE(row, 0) << "no row of 万科A in " << KeepPicture(listed, "unite-ratio-rows.png");

    // The row's figures that are no share of a ratio column ("%").
    const auto figures = [&](const QImage& s) {
        std::vector<double> values;
        for (const std::string& f :
             Figures(ReadLine(s, QRect(dialog->x, row, dialog->width, kGlyphCellHeight), dark, glyphs)))
            if (f.find('%') == std::string::npos)
                values.push_back(std::strtod(f.c_str(), nullptr));
        return values;
    };
    // 总股本 (ten thousands of shares) is the last column.
    const auto showsTotal = [&](const QImage& s) {
        const std::vector<double> v = figures(s);
        return std::any_of(v.begin(), v.end(), [](double x) { return x > 1000; });
    };
    // Clicks on the horizontal scroll bar's trough right of its thumb, a
    // page at a time, until the last column shows.
    QImage shown = listed;
    for (int page = 0; page < 6 && !showsTotal(shown); ++page) {
        ClickAt(m_display, *dialog, dialog->width - 30, dialog->height - 10);
        shown = GrabUntil(*program, showsTotal, 3s);
    }
    const std::string picture = KeepPicture(shown, "unite-ratio-right.png");
    ASSERT_TRUE(showsTotal(shown)) << "no 总股本 after scrolling right in " << picture;
    const double b = NewestClose(root.path(), "200002", "国内股票-深证证券");
    const double h = NewestClose(root.path(), "02202", "港股-主板市场");
    for (const double x : figures(shown))
        EXPECT_TRUE(std::abs(x - b) < 0.0051 || std::abs(x - h) < 0.0051 || x > 1000)
            << x << " in 万科A's row is neither a price nor 总股本 (" << picture << ")";

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// A right click on a column's header offers the column menu: 删除... takes
// the column out; 其他's first entry put in its place (A股/B股价格) comes
// back with a new window, from the column file the closing wrote.
TEST_F(UniteAnalysisWindowTest, TheHeadersColumnMenuChangesTheColumnsAndTheFileKeepsThem)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    std::optional<XSession::Window> dialog = OpenUnite(program, *window);
    ASSERT_TRUE(dialog) << "联动分析 opened no window; see " << KeepPicture(m_x->GrabScreen(), "unite-menu-none.png");
    const std::filesystem::path file = root.path() / "Setting" / "UniteAnalyseColName.def";
    const std::vector<uint16_t> defaults = ColumnIds(file);
    ASSERT_EQ(defaults.size(), 12u) << "the default columns are not in the file";
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    const auto painted = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 3;
    };
    Save(GrabUntil(program, painted, 30s), "unite-columns-before.png");

    // The second column's header (A股价), 删除..., then the window closed.
    const int headerY = 20 + 9;  // the header's middle, under the caption
    ASSERT_TRUE(ChooseFromHeaderMenu(program, *dialog, 70 + 35, headerY, {XK_Down, XK_Return}, "unite-header-menu.png"))
        << "no menu on the header; see " << KeepPicture(m_x->GrabScreen(), "unite-no-header-menu.png");
    // The first column's header: 其他 (the fifth entry), its first column.
    ASSERT_TRUE(ChooseFromHeaderMenu(program, *dialog, 35, headerY,
                                     {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Right, XK_Return},
                                     "unite-header-menu-other.png"));
    Save(GrabUntil(program, painted, 30s), "unite-columns-after.png");
    m_x->PressKey(dialog->id, XK_Escape);
    std::vector<uint16_t> kept;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while ((kept = ColumnIds(file)).size() != 11 && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    std::vector<uint16_t> expected(defaults.begin() + 2, defaults.end());
    expected.insert(expected.begin(), 11265);
    EXPECT_EQ(kept, expected) << "the file does not keep the changed columns";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
