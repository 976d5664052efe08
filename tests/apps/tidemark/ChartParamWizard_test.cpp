// 调整指标参数 on the day chart of the running program: a right click on
// the MACD figure's title brings the indicator's menu; its 调整指标参数
// opens the formula library's parameter window "MACD参数修改" with a number
// field for each parameter, and a new value typed into the first field
// (SHORT) moves the DIF line at once, while the window
// stays open.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <vector>

#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The MACD figure at the bottom of the day chart, its title row and a point
// on its title text.
const QRect kMacd(80, 760, 900, 150);
const QRect kMacdTitleRow(0, 736, 700, 20);
constexpr int kMacdTitleX = 40;
constexpr int kMacdTitleY = 746;

class ChartParamWizardTest : public DayChartScreenTest {};

// The DIF line is the white one of the MACD figure.
bool IsDifInk(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The height of the DIF line in each column of the figure (-1 where none).
std::vector<int> DifHeights(const QImage& s)
{
    std::vector<int> heights;
    for (int x = kMacd.left(); x <= kMacd.right(); ++x) {
        int sum = 0;
        int n = 0;
        for (int y = kMacd.top(); y <= kMacd.bottom(); ++y)
            if (IsDifInk(s.pixel(x, y))) {
                sum += y;
                ++n;
            }
        heights.push_back(n ? sum / n : -1);
    }
    return heights;
}

// The columns in which the DIF line stands more than two pixels apart.
int DifColumnsMoved(const QImage& a, const QImage& b)
{
    const std::vector<int> first = DifHeights(a);
    const std::vector<int> second = DifHeights(b);
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] >= 0 && second[i] >= 0 && std::abs(first[i] - second[i]) > 2)
            ++moved;
    return moved;
}

TEST_F(ChartParamWizardTest, ANewShortPeriodTypedInTheParameterWindowRedrawsTheMacdLines)
{
    SetGlyphDisplay(m_xvfb->name());
    const QImage before = Save(m_x->GrabScreen(), "param-wizard-before.png");
    ASSERT_EQ(FigureTitleText(before, kMacdTitleRow).rfind("MACD(12,26,9)DIF:", 0), 0u)
        << FigureTitleText(before, kMacdTitleRow);

    // The indicator's menu on the title; 调整指标参数 is its fourth item.
    m_x->RightClick(m_window->id, kMacdTitleX - m_window->x, kMacdTitleY - m_window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline &&
           !m_program->Ended())
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*m_program, m_window->id).empty())
        << "no menu on the MACD title; see " << KeepPicture(m_x->GrabScreen(), "param-wizard-no-menu.png");
    Save(m_x->GrabScreen(), "param-wizard-menu.png");
    for (int i = 0; i < 4; ++i)
        m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Return);

    const std::optional<XSession::Window> params = m_x->WaitForWindowTitled(*m_program, "MACD参数修改", 30s);
    ASSERT_TRUE(params) << "no parameter window; see " << KeepPicture(m_x->GrabScreen(), "param-wizard-none.png");
    // The fields are painted: the window shows the parameter lines.
    const QRect face(params->x, params->y, params->width, params->height);
    Save(GrabUntil(*m_program, [&](const QImage& s) { return Differing(s, before, face) > face.width() * 4; }, 30s),
         "param-wizard-window.png");

    // SHORT 12 becomes 5, typed into the first field, which has the focus.
    XTestKeyboard keyboard(m_xvfb->name());
    keyboard.Press(XK_End);
    keyboard.Press(XK_BackSpace);
    keyboard.Press(XK_BackSpace);
    keyboard.Type("5");
    const auto moved = [&](const QImage& s) { return DifColumnsMoved(before, s) > 100; };
    const QImage after = GrabUntil(*m_program, moved, 30s);
    Save(after, "param-wizard-after.png");
    EXPECT_GT(DifColumnsMoved(before, after), 100) << "MACD(5,26,9) draws its DIF line elsewhere";
    EXPECT_TRUE(m_x->WaitForWindowTitled(*m_program, "MACD参数修改", 1s)) << "the window stays open";
}

}  // namespace
