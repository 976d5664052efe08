// The data search page in the running program: a user page of that kind,
// opened by its keyboard-wizard key, shows its two web panes, the result
// index above the result content, each on the user's home page.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <cstdlib>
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

}  // namespace
