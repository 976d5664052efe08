// F10 on a stock's chart page: the company-information page opens with the
// stock's company text, its item tabs along the top and the text of the
// first item ("【公司概况】" ...) below them, from the loopback server's
// information files; another item's title opens that item's text.

#include <gtest/gtest.h>

#include <QImage>
#include <X11/keysym.h>

#include <csignal>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

class CompanyInfoPageTest : public ConnectedScreenTest {};

// The text control writes the company text in yellow on black.
bool IsYellowText(QRgb c) { return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 100; }

TEST_F(CompanyInfoPageTest, F10ShowsTheCompanyTextOfTheStock)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    OpenChart(*m_program, *m_window, "600000", "company-info-");
    if (HasFatalFailure())
        return;
    m_x->PressKey(m_window->id, XK_F10);
    // The first lines of the text: 【公司概况】, the company's name, its code,
    // its business, in the top band of the page below the item tabs; a
    // later answer must not blank them.
    const QRect lines(m_window->x, m_window->y + 100, m_window->width / 2, 90);
    const auto shown = [&](const QImage& s) { return CountIn(s, lines.intersected(s.rect()), IsYellowText) > 400; };
    QImage page = GrabUntil(*m_program, shown, 30s);
    EXPECT_TRUE(shown(page)) << "no company text; see " << KeepPicture(page, "company-info.png");
    const auto deadline = testing_support::DeadlineAfter(3s);
    while (std::chrono::steady_clock::now() < deadline)
        page = m_x->GrabScreen();
    EXPECT_TRUE(shown(page)) << "the company text went; see " << KeepPicture(page, "company-info-later.png");

    // The item tab 股本结构 asks the server for its own text: three lines,
    // so the fourth line of 公司概况 goes while the text stays.
    const QRect threeLines(m_window->x, m_window->y + 115, 300, 45);
    const QRect fourthLine(m_window->x + 10, m_window->y + 172, 400, 8);
    m_x->Click(m_window->id, 125 - m_window->x, 110 - m_window->y);
    const auto second = [&](const QImage& s) {
        return CountIn(s, threeLines.intersected(s.rect()), IsYellowText) > 100 &&
               CountIn(s, fourthLine.intersected(s.rect()), IsYellowText) == 0;
    };
    page = GrabUntil(*m_program, second, 30s);
    EXPECT_TRUE(second(page)) << CountIn(page, threeLines.intersected(page.rect()), IsYellowText) << " "
                              << CountIn(page, fourthLine.intersected(page.rect()), IsYellowText) << " at "
                              << m_window->x << "," << m_window->y
                              << " the second item's text is not shown; see "
                              << KeepPicture(page, "company-info-second-item.png");
    KeepPicture(page, "company-info-second-item.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
