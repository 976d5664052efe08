// The data search page and the information-mine index page in the running
// program, each a user page opened by its keyboard-wizard key: the search
// page shows its two web panes, the result index above the result content,
// each on the user's home page; the index page (a page file naming it)
// lists the stock's after-hours titles by day, opens a title in the
// information-mine browser and adds a title to the information favourites.

#include <gtest/gtest.h>

#include <QImage>

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

// The home page's ground: a colour nothing else on the screen has.
bool IsHomeGround(QRgb c)
{
    return std::abs(qRed(c) - 0x2D) < 10 && std::abs(qGreen(c) - 0x8F) < 10 && std::abs(qBlue(c) - 0x6A) < 10;
}

struct Band {
    int top;
    int bottom;  // exclusive
};

// The runs of rows mostly in the home page's ground, top to bottom.
std::vector<Band> GroundBands(const QImage& s)
{
    std::vector<Band> bands;
    for (int y = 0; y < s.height(); ++y) {
        int ground = 0;
        for (int x = 0; x < s.width(); x += 2)
            ground += IsHomeGround(s.pixel(x, y)) ? 1 : 0;
        if (ground * 2 * 2 < s.width())
            continue;
        if (!bands.empty() && bands.back().bottom == y)
            bands.back().bottom = y + 1;
        else
            bands.push_back({y, y + 1});
    }
    return bands;
}

// Two panes of the home page, one above the other with the bar between:
// a low band (the index, made 100 pixels high) and a tall one below it.
bool ShowsTwoStackedPanes(const QImage& s)
{
    std::vector<Band> bands = GroundBands(s);
    std::erase_if(bands, [](const Band& b) { return b.bottom - b.top < 40; });
    return bands.size() == 2 && bands[0].bottom < bands[1].top && bands[1].bottom - bands[1].top > 200;
}

class InfoSearchPagesTest : public PageStripTest {
protected:
    InfoSearchPagesTest() : PageStripTest("info-search-pages-") {}
};

TEST_F(InfoSearchPagesTest, ADataSearchPageOpenedByItsKeyShowsTheIndexAboveTheContent)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    root.write("SelfMenu/webmenu.htm", "<html><body style=\"margin:0;background:#2D8F6A\">search</body></html>");
    root.write("SelfDir/页面设置.cfg", "[SEARCH]\n页面ID=26041\n快键=88\n描述=\n");
    root.write("SelfDir/SEARCH.qte", "");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";

    TypeCode(*program, *window, "88", "search-page-wizard.png");
    const QImage shown = GrabUntil(*program, ShowsTwoStackedPanes, 60s);
    Save(shown, "search-page-panes.png");
    EXPECT_TRUE(ShowsTwoStackedPanes(shown))
        << "88 did not show the two panes; see " << KeepPicture(shown, "search-page-missing.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 数据搜索 of the 资讯 menu opens the same page (its fourth entry).
TEST_F(InfoSearchPagesTest, TheInformationMenuOpensTheDataSearchPage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    root.write("SelfMenu/webmenu.htm", "<html><body style=\"margin:0;background:#2D8F6A\">search</body></html>");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, 2, 4)) << "the 资讯 menu did not open";
    const QImage shown = GrabUntil(*program, ShowsTwoStackedPanes, 60s);
    Save(shown, "search-page-menu.png");
    EXPECT_TRUE(ShowsTwoStackedPanes(shown))
        << "数据搜索 did not show the two panes; see " << KeepPicture(shown, "search-page-menu-missing.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// --- the information-mine index page -----------------------------------------------

// A page file as the program writes it: a split page whose one unit is the
// index page for 600000, without the frame's placement (the page then opens
// in the default place).
class PageFileBytes {
public:
    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void I32(int32_t v) { Raw(&v, 4); }
    void Text(const std::string& gbk)
    {
        U8(static_cast<uint8_t>(gbk.size()));
        m_bytes += gbk;
    }
    // The page's stock record: kinds, market, code, name and twelve values.
    void Context(int32_t kind, int32_t param)
    {
        I32(kind);
        I32(param);
        U16(0x1101);
        Text("600000");
        m_bytes.append(32, '\0');
        m_bytes.append(24, '\0');
    }
    const std::string& bytes() const { return m_bytes; }

private:
    void Raw(const void* p, size_t n) { m_bytes.append(static_cast<const char*>(p), n); }
    std::string m_bytes;
};

std::string IndexPageFile()
{
    PageFileBytes f;
    f.U16(1);                                  // views
    f.U16(7);                                  // version
    f.U8(1);                                   // a unit is shown
    f.Text("\xD7\xCA\xD1\xB6\xCB\xF7\xD2\xFD");  // 资讯索引, its tab
    f.Text("CViewInfoIndex");
    f.I32(0);                                  // display
    f.I32(0);                                  // not split
    f.Context(105, 0);
    f.Text("CViewInfoIndex");
    f.Text("\xC0\xFA\xCA\xB7\xD0\xC5\xCF\xA2\xB5\xD8\xC0\xD7");  // 历史信息地雷
    f.I32(105);
    f.Context(105, 0);
    f.I32(-1);                                 // no tab
    f.U8(0);                                   // no report
    f.U16(0);                                  // cell number
    f.I32(0);                                  // the split page's style
    f.U8(0);                                   // no other tabs
    f.U8(0);                                   // the cell is not divided
    return f.bytes();
}

bool IsIndexGround(QRgb c) { return qRed(c) == 48 && qGreen(c) == 48 && qBlue(c) == 48; }
bool IsCaptionGrey(QRgb c) { return qRed(c) > 150 && qRed(c) < 230 && qGreen(c) > 150 && qBlue(c) > 150 && qRed(c) == qBlue(c); }
bool IsYellowTitle(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }

// The caption strip: a wide run of the page's grey ground with light text in it.
std::optional<QRect> CaptionStrip(const QImage& s)
{
    for (int y = 100; y < s.height() - 40; ++y) {
        int ground = 0;
        for (int x = 0; x < s.width(); x += 2)
            ground += IsIndexGround(s.pixel(x, y)) ? 1 : 0;
        if (ground * 2 * 2 > s.width()) {
            const QRect strip(0, y, s.width(), 20);
            if (CountIn(s, strip, IsCaptionGrey) > 60)
                return strip;
        }
    }
    return std::nullopt;
}

// The rows of yellow title text below the caption, as their vertical centres.
std::vector<int> TitleRows(const QImage& s, const QRect& caption)
{
    std::vector<int> rows;
    int start = -1;
    for (int y = caption.bottom() + 2; y < s.height() - 30; ++y) {
        const bool text = CountIn(s, QRect(0, y, s.width() / 2, 1), IsYellowTitle) > 3;
        if (text && start < 0)
            start = y;
        if (!text && start >= 0) {
            rows.push_back((start + y) / 2);
            start = -1;
        }
    }
    return rows;
}

class InfoIndexPageTest : public PageStripTest {
protected:
    InfoIndexPageTest() : PageStripTest("info-index-page-") {}

    // The program on a root whose user page INDEX (key 88) is the index page.
    std::optional<XSession::Window> OpenIndexPage(testing_support::TempDir& root, std::optional<Process>& program)
    {
        EXPECT_TRUE(GenerateDataRoot(root.str(), 20, {"--after-hours-info"}));
        root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
        root.write("SelfDir/页面设置.cfg", "[INDEX]\n页面ID=26043\n快键=88\n描述=\n");
        root.write("SelfDir/INDEX.qte", IndexPageFile());
        std::optional<XSession::Window> window = Start(program, root.str());
        if (!window)
            return window;
        TypeCode(*program, *window, "88", "index-page-wizard.png");
        const QImage shown = GrabUntil(*program, [](const QImage& s) { return CaptionStrip(s).has_value(); }, 60s);
        const std::optional<QRect> caption = CaptionStrip(shown);
        EXPECT_TRUE(caption) << "no index page; see " << KeepPicture(shown, "index-page-none.png");
        if (!caption)
            return std::nullopt;
        return window;
    }

    static std::optional<std::filesystem::path> FindFile(const std::filesystem::path& root, const std::string& name)
    {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().filename().u8string() == reinterpret_cast<const char8_t*>(name.c_str()))
                return it->path();
        return std::nullopt;
    }
};

TEST_F(InfoIndexPageTest, ThePageListsTheStocksAfterHoursTitlesAndOpensOneInTheBrowser)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window = OpenIndexPage(root, program);
    ASSERT_TRUE(window) << "no board under the page strip";
    // The caption over the list and the day's two titles in it.
    auto listed = [](const QImage& s) {
        const std::optional<QRect> caption = CaptionStrip(s);
        return caption && TitleRows(s, *caption).size() >= 2;
    };
    const QImage shown = GrabUntil(*program, listed, 60s);
    Save(shown, "index-page-titles.png");
    ASSERT_TRUE(listed(shown)) << "no caption and titles; see " << KeepPicture(shown, "index-page-missing.png");
    const QRect caption = *CaptionStrip(shown);
    const std::vector<int> rows = TitleRows(shown, caption);

    // A double click on the first title opens it in the information-mine
    // browser, captioned with the stock, which shows the title's text.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(120, rows.front(), 2);
    std::optional<XSession::Window> browser = m_x->WaitForWindowTitled(*program, "浦发银行-信息地雷", 30s);
    ASSERT_TRUE(browser) << "the title did not open in the browser";
    // The browser's text, away from the list's rows it may stand over.
    const QRect area(browser->x, browser->y, browser->width, std::max(0, rows.front() - 12 - browser->y));
    const QImage opened =
        GrabUntil(*program, [&](const QImage& s) { return CountIn(s, area, IsYellowTitle) > 150; }, 30s);
    Save(opened, "index-page-browser.png");
    EXPECT_GT(CountIn(opened, area, IsYellowTitle), 150)
        << "the browser shows no text; see " << KeepPicture(opened, "index-page-no-text.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(InfoIndexPageTest, TheMenusAddToFavouritesStoresTheTitleAndSaysSo)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window = OpenIndexPage(root, program);
    ASSERT_TRUE(window) << "no board under the page strip";
    auto listed = [](const QImage& s) {
        const std::optional<QRect> caption = CaptionStrip(s);
        return caption && TitleRows(s, *caption).size() >= 2;
    };
    const QImage shown = GrabUntil(*program, listed, 60s);
    ASSERT_TRUE(listed(shown)) << "no titles; see " << KeepPicture(shown, "index-favourites-missing.png");
    const std::vector<int> rows = TitleRows(shown, *CaptionStrip(shown));

    // The first title is selected; the menu's first entry adds it.
    std::optional<XSession::Window> menu;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
        m_x->RightClick(window->id, 120 - window->x, rows.front() - window->y);
        menu = WaitForPopup(*program, before, 20s);
    }
    ASSERT_TRUE(menu) << "no menu on the list";
    Save(m_x->GrabScreen(), "index-page-menu.png");
    m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Return);
    std::optional<XSession::Window> told = m_x->WaitForWindowTitled(*program, "提示", 30s);
    ASSERT_TRUE(told) << "no message after 添加到收藏";
    Save(m_x->GrabScreen(), "index-page-added.png");
    const std::optional<std::filesystem::path> favourites = FindFile(root.path(), "最近收藏.fav");
    ASSERT_TRUE(favourites) << "nothing was stored";
    EXPECT_EQ(std::filesystem::file_size(*favourites), 520u) << "one record is stored";
    m_x->PressKey(told->id, XK_Return);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
