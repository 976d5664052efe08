// The quote board of the running program: its price columns filled from the
// local data server's answers, a click on the 涨幅% header sorting the rows
// one way and then the other.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

// The 涨幅% column on a 1280 x 1024 screen: its header, and the band of its
// cells in the first rows.
constexpr int kPercentHeaderX = 976;
constexpr int kPercentHeaderY = 115;
constexpr int kPercentLeft = 955;
constexpr int kPercentRight = 1005;
constexpr int kFirstRowsTop = 128;
constexpr int kFirstRowsBottom = 228;

// Which way the first rows of the 涨幅% column lead: 1 when they show only
// rises (red), -1 when only falls (green), 0 when mixed or empty.
int FirstRowsLead(const QImage& screen)
{
    int red = 0;
    int green = 0;
    for (int y = kFirstRowsTop; y < kFirstRowsBottom; ++y)
        for (int x = kPercentLeft; x < kPercentRight; ++x) {
            const QRgb c = screen.pixel(x, y);
            red += qRed(c) > 180 && qGreen(c) < 90;
            green += qGreen(c) > 150 && qRed(c) < 90;
        }
    if (red > 200 && green == 0)
        return 1;
    if (green > 200 && red == 0)
        return -1;
    return 0;
}

class QuoteBoardTest : public VirtualScreenTest {};

TEST_F(QuoteBoardTest, ShowsPricesFromTheLocalDataServer)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    const QImage screen = GrabUntil(program, [](const QImage& s) { return PriceInk(s) > 400; }, 30s);
    const std::string picture = testing_support::PicturePath("quote-board-prices.png");
    screen.save(QString::fromStdString(picture));
    EXPECT_GT(PriceInk(screen), 400) << "no prices in " << picture;
}

TEST_F(QuoteBoardTest, AClickOnThePercentHeaderSortsBothWays)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    QImage screen = GrabUntil(program, [](const QImage& s) { return PriceInk(s) > 400; }, 30s);
    ASSERT_GT(PriceInk(screen), 400);
    // The generated market mixes rises and falls in code order.
    ASSERT_EQ(FirstRowsLead(screen), 0);

    // One click sorts one way, the next the other: whichever comes first,
    // the first rows show only falls or only rises, then the others.
    m_x->Click(window->id, kPercentHeaderX - window->x, kPercentHeaderY - window->y);
    screen = GrabUntil(program, [](const QImage& s) { return FirstRowsLead(s) != 0; }, 30s);
    std::string picture = testing_support::PicturePath("quote-board-sorted.png");
    screen.save(QString::fromStdString(picture));
    static int s_first;
    s_first = FirstRowsLead(screen);
    ASSERT_NE(s_first, 0) << "not sorted in " << picture;

    m_x->Click(window->id, kPercentHeaderX - window->x, kPercentHeaderY - window->y);
    screen = GrabUntil(program, [](const QImage& s) { return FirstRowsLead(s) == -s_first; }, 30s);
    picture = testing_support::PicturePath("quote-board-sorted-back.png");
    screen.save(QString::fromStdString(picture));
    EXPECT_EQ(FirstRowsLead(screen), -s_first) << "not sorted the other way in " << picture;
}

}  // namespace
