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

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"

namespace {

using namespace e2e;

// The page below the menu band, left of the scroll bar.
const QRect kPage(0, 110, 1262, 820);

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T>
T At(const std::string& bytes, size_t at)
{
    T value{};
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// A price of the demo data (thousandths) as the tables show it.
std::string PriceText(int32_t price)
{
    const int32_t cents = (price + 5) / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
    return text;
}

// The grids' text: every lit pixel on their black ground, grid lines aside.
bool IsGridText(QRgb c) { return qRed(c) > 150 || qGreen(c) > 150 || qBlue(c) > 150; }

// The figures of the tables: the fixed first column in the report's fixed
// face (宋体), the others in its dynamic face (System), both 16 pixels bold.
const std::vector<Glyph>& FigureGlyphs()
{
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> all;
        for (const char* face : {"AR PL UMing CN", "DejaVu Sans Mono"})
            for (Glyph& g : Glyphs(Face(face, 16, true), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "/", ":"}))
                all.push_back(std::move(g));
        return all;
    }();
    return glyphs;
}

// The figures of the lines whose faces' cells start at the rows first to
// last of the area, read without their gaps, joined with '|' (the two faces
// stand a row apart, so one line of the screen takes two reads).
std::string ReadRows(const QImage& s, const QRect& area, int first, int last)
{
    std::string lines;
    for (int top = first; top <= last; ++top) {
        std::string read = ReadLine(s, QRect(area.left(), top, area.width(), kGlyphCellHeight), &IsGridText, FigureGlyphs());
        std::erase(read, ' ');
        if (!read.empty())
            lines += read + "|";
    }
    return lines;
}

// The first (or with `last` the last) screen line of the area whose
// figures hold the text, with the top of its ink; empty when none does.
// Only the tops of the runs of rows with text are read, from a few rows
// above (where a face's cell starts).
std::string LineHolding(const QImage& s, const QRect& area, const std::string& text, int* foundTop = nullptr,
                        bool last = false)
{
    std::string found;
    bool before = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // More than the few pixels the panels' upright lines give a row.
        const bool ink = CountIn(s, QRect(area.left(), y, area.width(), 1), &IsGridText) > 8;
        if (ink && !before) {
            const std::string line = ReadRows(s, area, y - 5, y + 1);
            if (line.find(text) != std::string::npos) {
                if (foundTop)
                    *foundTop = y;
                found = line;
                if (!last)
                    return found;
            }
        }
        before = ink;
    }
    return found;
}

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
    const auto holdsDay = [&](const QImage& s) { return !LineHolding(s, kPage, dateText).empty(); };
    QImage screen = GrabUntil(*m_program, &ShowsTable, 60s);
    if (!holdsDay(screen))
        screen = GrabUntil(*m_program, holdsDay, 10s);
    if (!holdsDay(screen)) {
        // The day may open the newest page alone: the page before holds it.
        m_x->PressKey(m_window->id, XK_Prior);
        screen = GrabUntil(*m_program, holdsDay, 20s);
    }
    const std::string picture = KeepPicture(screen, "day-detail-bars.png");
    const std::string line = LineHolding(screen, kPage, dateText);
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
    ASSERT_GE(db.size(), 24u) << "no bid/ask snapshots in the data root";
    int32_t newest = 0;
    int32_t offset = 0;
    for (size_t slot = 24; slot + 16 <= db.size(); slot += 16) {
        const int32_t date = At<int32_t>(db, slot + 4);
        if (date < 19900101 || date > 21000101)
            break;
        if (date > newest) {
            newest = date;
            offset = At<int32_t>(db, slot + 8);
        }
    }
    ASSERT_GT(newest, 0) << "no day in the snapshots";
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
    if (LineHolding(screen, kPage, asks).empty())
        screen = GrabUntil(*m_program, [&](const QImage& s) { return !LineHolding(s, kPage, asks).empty(); }, 20s);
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

}  // namespace
