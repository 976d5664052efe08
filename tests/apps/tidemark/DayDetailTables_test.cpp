// The detail tables of one stock's days in the running program on the
// loopback quote server: F1 on the day chart lists the stock's day bars
// (open, high, low, close, volume, five-day averages), and Ctrl+P its
// bid/ask snapshots of the day, each row the trade and the five best asks
// and bids. Rows are read off the screen and checked against the demo data
// root the server answers from.

#include <gtest/gtest.h>

#include <QColor>

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/apps/tidemark/GridFigures.h"
#include "tests/apps/tidemark/DemoRootDates.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

// The page below the menu band, left of the scroll bar.
const QRect kPage(0, 110, 1262, 820);

// Whether the page shows a table: rows of rising or falling figures.
bool ShowsTable(const QImage& s) { return !ShowsDayChart(s) && CountIn(s, kPage, &IsUpOrDown) > 2000; }

class DayDetailTablesTest : public ConnectedScreenTest {
protected:
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(30s);
        }
    }
    std::vector<XSession::Window> Popups() { return PopupsOf(*m_x, *m_program, m_window->id); }
    std::filesystem::path ShanghaiFile(const std::string& folder, const std::string& name) const
    {
        return m_root / "data" / "国内股票-上证证券" / folder / name;
    }
};

TEST_F(DayDetailTablesTest, F1OnTheDayChartListsTheDayBars)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_TRUE(OpenDayChart(*m_program, *m_window, "600000")) << "no keyboard wizard";

    // The demo's bars of 600000, 40 bytes each, oldest first: the day
    // before the last, which the server does not change as the day goes.
    const std::string day = ReadFileBytes(ShanghaiFile("day", "600000.day"));
    ASSERT_GE(day.size(), 80u) << "no day bars in the data root";
    const size_t at = day.size() / 40 * 40 - 80;
    const int32_t date = At<int32_t>(day, at);
    char dateText[16];
    std::snprintf(dateText, sizeof dateText, "%04d/%02d/%02d", date / 10000, date / 100 % 100, date % 100);
    const std::string bar = PriceText(At<int32_t>(day, at + 4)) + PriceText(At<int32_t>(day, at + 8)) +
                            PriceText(At<int32_t>(day, at + 12)) + PriceText(At<int32_t>(day, at + 16)) +
                            std::to_string(At<int32_t>(day, at + 24));

    m_x->PressKey(m_window->id, XK_F1);
    const auto holdsDay = [&](const QImage& s) { return !LineHolding(s, kPage, dateText, nullptr, true).empty(); };
    QImage screen = GrabUntil(*m_program, &ShowsTable, 60s);
    if (!holdsDay(screen))
        screen = GrabUntil(*m_program, holdsDay, 10s);
    if (!holdsDay(screen)) {
        // The day may open the newest page alone: the page before holds it.
        m_x->PressKey(m_window->id, XK_Prior);
        screen = GrabUntil(*m_program, holdsDay, 20s);
    }
    const std::string picture = KeepPicture(screen, "day-detail-bars.png");
    const std::string line = LineHolding(screen, kPage, dateText, nullptr, true);
    ASSERT_FALSE(line.empty()) << "no row of " << dateText << "; see " << picture;
    // Open, high, low and close follow the date and its change, then the volume.
    EXPECT_NE(line.find(bar), std::string::npos) << "the row reads " << line << ", the bar is " << bar << "; see "
                                                 << picture;
}

TEST_F(DayDetailTablesTest, CtrlPListsTheDaysBidAndAskSnapshots)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    SetGlyphDisplay(m_xvfb->name());
    // Noon: the day so far is two hours of snapshots.
    ASSERT_TRUE(m_server->Command("replay 119")) << "the quote server took no command";
    ASSERT_TRUE(m_server->WaitLine("REPLAY 119 ", 30s)) << "the market stands at noon";
    ASSERT_NO_FATAL_FAILURE(OpenChart(*m_program, *m_window, "600000", "day-detail-orders-"));

    // The demo's snapshots of the newest day (96 bytes each): the 120th, the
    // last the server has at noon.
    const std::string db = ReadFileBytes(ShanghaiFile("tend", "600000.bso"));
    const int32_t offset = NewestDayOffset(db);
    ASSERT_GT(offset, 0) << "no day in the snapshots";
    const size_t record = static_cast<size_t>(offset) + 119 * 96;
    ASSERT_EQ(At<uint16_t>(db, record), 119) << "the 120th snapshot is not minute 119";
    std::string asks, bids;
    for (int level = 0; level < 5; ++level) {
        bids += PriceText(At<int32_t>(db, record + 16 + 8 * level));
        asks += PriceText(At<int32_t>(db, record + 56 + 8 * level));
    }
    const std::string price = PriceText(At<int32_t>(db, record + 8));

    // Control stays down until the table stands: the program reads the
    // key's state when it takes the key.
    m_x->PressKeyWith(m_window->id, XK_Control_L, XK_p);
    QImage screen = GrabUntil(*m_program, &ShowsTable, 60s);
    m_x->ReleaseModifier(m_window->id, XK_Control_L);
    // A row's first line: its time and the five ask prices; its third line
    // the five bid prices.
    if (LineHolding(screen, kPage, asks, nullptr, true).empty())
        screen = GrabUntil(*m_program, [&](const QImage& s) { return !LineHolding(s, kPage, asks, nullptr, true).empty(); }, 20s);
    const std::string picture = KeepPicture(screen, "day-detail-orders.png");
    int top = 0;
    // The newest snapshot stands last on the page (others may have its asks).
    const std::string first = LineHolding(screen, kPage, asks, &top, true);
    ASSERT_FALSE(first.empty()) << "no snapshot with the asks " << asks << "; see " << picture;
    EXPECT_NE(first.find(':'), std::string::npos) << "the row has no time: " << first << "; see " << picture;
    // Its second line the trade's price (and the ask volumes), its third the
    // bid prices.
    const std::string below = ReadRows(screen, kPage, top + 6, top + 50);
    EXPECT_NE(below.find(price), std::string::npos) << "no trade at " << price << " in " << below << "; see " << picture;
    EXPECT_NE(below.find(bids), std::string::npos) << "no bids " << bids << " in " << below << "; see " << picture;
}


// The snapshots of one day in the demo's .bso file: their offset and count
// (0 when the day is not there).
int32_t DayOffset(const std::string& db, int32_t date, int* count)
{
    for (size_t slot = 24; slot + 16 <= db.size(); slot += 16) {
        const int32_t day = At<int32_t>(db, slot + 4);
        if (day < 19900101 || day > 21000101)
            break;
        if (day == date) {
            *count = At<uint16_t>(db, slot + 12);
            return At<int32_t>(db, slot + 8);
        }
    }
    return 0;
}

// 选择日期 from the table's menu: the date dialog opens on the day shown,
// the day before is picked, and the table lists that day's snapshots under
// a caption naming the day (today's is "今日买卖盘明细").
TEST_F(DayDetailTablesTest, ChoosingADayListsThatDaysSnapshotsUnderItsDate)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_NO_FATAL_FAILURE(OpenChart(*m_program, *m_window, "600000", "day-detail-choose-"));
    m_x->PressKeyWith(m_window->id, XK_Control_L, XK_p);
    QImage screen = GrabUntil(*m_program, &ShowsTable, 60s);
    m_x->ReleaseModifier(m_window->id, XK_Control_L);
    ASSERT_TRUE(ShowsTable(screen)) << "no table; see " << KeepPicture(screen, "day-detail-choose-none.png");
    Save(screen, "day-detail-today.png");

    m_x->RightClick(m_window->id, 600, 400);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups().empty() && std::chrono::steady_clock::now() < deadline &&
           !m_program->Ended())
        m_x->GrabScreen();
    const std::vector<XSession::Window> popups = Popups();
    ASSERT_FALSE(popups.empty()) << "no menu on the table; see "
                                 << KeepPicture(m_x->GrabScreen(), "day-detail-choose-no-menu.png");
    // The menu among the program's popups: the one that shows 选择日期.
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"选择日期"});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    int row = -1, left = 0;
    const QImage menu = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            for (const XSession::Window& popup : Popups())
                for (int y = std::max(popup.y, 0); y + kGlyphCellHeight < popup.y + popup.height && y + kGlyphCellHeight < s.height(); ++y)
                    if (ReadLine(s, QRect(popup.x, y, popup.width, kGlyphCellHeight), dark, glyphs).find("选择日期") !=
                        std::string::npos) {
                        row = y;
                        left = popup.x;
                        return true;
                    }
            return false;
        },
        30s);
    Save(menu, "day-detail-menu.png");
    ASSERT_GE(row, 0) << "no 选择日期 in the table's menu; see " << KeepPicture(menu, "day-detail-menu-none.png");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(left + 40, row + kGlyphCellHeight / 2);

    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "选择日期", 30s);
    ASSERT_TRUE(dialog) << "no date dialog; see " << KeepPicture(m_x->GrabScreen(), "day-detail-no-dialog.png");
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    Save(GrabUntil(*m_program,
                   [&](const QImage& s) {
                       return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2;
                   },
                   20s),
         "day-detail-date-dialog.png");
    // The picker opens on the day shown with its year field active: the
    // day field, one day back, OK.
    for (const unsigned long key : {XK_Right, XK_Right, XK_Down, XK_Return})
        m_x->PressKey(dialog->id, key);

    // The day before's last snapshot: its asks end the table.
    const std::string db = ReadFileBytes(ShanghaiFile("tend", "600000.bso"));
    int count = 0;
    const int32_t offset = DayOffset(db, kDemoTestDayBefore, &count);
    ASSERT_GT(offset, 0) << "no " << kDemoTestDayBefore << " in the snapshots";
    ASSERT_GT(count, 0);
    const size_t record = static_cast<size_t>(offset) + static_cast<size_t>(count - 1) * 96;
    std::string asks;
    for (int level = 0; level < 5; ++level)
        asks += PriceText(At<int32_t>(db, record + 56 + 8 * level));
    screen = GrabUntil(*m_program, [&](const QImage& s) { return !LineHolding(s, kPage, asks, nullptr, true).empty(); }, 60s);
    const std::string picture = KeepPicture(screen, "day-detail-chosen-day.png");
    EXPECT_FALSE(LineHolding(screen, kPage, asks, nullptr, true).empty())
        << "no snapshot of " << kDemoTestDayBefore << " with the asks " << asks << "; see " << picture;

    // The page's caption names the day: the 窗口 menu lists the page by it.
    const std::optional<QPoint> windowTitle = MenuTitleCentre(m_x->GrabScreen(), 5);
    ASSERT_TRUE(windowTitle) << "no menu bar";
    m_x->Click(m_window->id, windowTitle->x() - m_window->x, windowTitle->y() - m_window->y);
    const std::vector<Glyph> titles = Glyphs(Face("AR PL UMing CN", 12), {"今日买卖盘明细", "买卖盘明细"});
    std::string listed;
    const QImage windows = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            for (const XSession::Window& popup : Popups())
                for (int y = std::max(popup.y, 0); y + kGlyphCellHeight < popup.y + popup.height && y + kGlyphCellHeight < s.height(); ++y)
                    if (const std::string line = ReadLine(s, QRect(popup.x, y, popup.width, kGlyphCellHeight), dark, titles);
                        line.find("买卖盘明细") != std::string::npos) {
                        listed = line;
                        return true;
                    }
            return false;
        },
        30s);
    const std::string windowList = KeepPicture(windows, "day-detail-window-list.png");
    EXPECT_NE(listed.find("买卖盘明细"), std::string::npos) << "the page is not listed by its day; see " << windowList;
    EXPECT_EQ(listed.find("今日买卖盘明细"), std::string::npos) << "listed as today: " << listed << "; see " << windowList;
    m_x->PressKey(m_window->id, XK_Escape);
}

}  // namespace
