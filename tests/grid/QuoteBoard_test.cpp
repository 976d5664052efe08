// A running quote board of 6,000 rows: it shows, sorts by 涨幅% both ways,
// pages to the end, flashes the cells a live quote changes, copies a row to
// the clipboard and exports a CSV file that a CSV reader reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "GridTestSupport.h"
#include "grid/control/GridStyle.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/BmpCodec.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "platform/window/Clipboard.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;
namespace tt = tidemark::testing;

namespace {

// Row 0 is the header, so the data rows run from 1 to kStocks and the table has kStocks + 1 rows.
constexpr int kStocks = 6000;
// The order here is the column order on the board and in the export: 10047, the name, is column 1
// in both.
const std::vector<int> kColumns = {10058, 10047, 10049, 10050, 10057, 10051, 10060, 10071, 10072, 10059};

// RFC 4180 records: quoted fields may hold commas, quotes and line breaks.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text)
{
    // Begins with one empty record, so records.back() is valid from the first character on. A
    // field is stored only at a comma or CRLF, so the text has to end with CRLF for its last field
    // to count.
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false, fieldStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" reads as a"b. The second quote
            // is skipped, or it would be taken for the closing one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && !fieldStarted) {
            // A quote opens a quoted field only as its first character; later in a field it is
            // plain text. fieldStarted stays set after the closing quote, so a second quoted part
            // cannot open in the same field.
            quoted = fieldStarted = true;
        } else if (c == ',') {
            records.back().push_back(field);
            field.clear();
            fieldStarted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only CRLF outside quotes ends a record; a lone CR or LF is kept as text of the
            // field.
            records.back().push_back(field);
            field.clear();
            fieldStarted = false;
            records.emplace_back();
            ++i;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // The final CRLF has already opened a new record that receives no field; without this the
    // count would be one too high.
    if (records.back().empty())
        records.pop_back();
    return records;
}

// Counts exact matches only, so blended edge pixels of text are left out. The right and bottom
// edges are included, and the rectangle has to lie within the grab.
int CountColour(const tt::PixelGrid& grab, const CRect& rect, COLORREF colour)
{
    int n = 0;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x)
            n += grab.at(x, y) == colour;
    return n;
}

// A table of kStocks records in a host window, filled through ApplyQuote as a quote answer would.
// The table works on raw pointers into m_stocks, so the stocks have to outlive it: TearDown
// destroys the table first and leaves the stocks to the fixture's own destruction.
class QuoteBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(kStocks);
        // Stock 5 stands in row 6. Its comma forces the export to quote the field.
        m_stocks[5]->SetName("万,科");
        ASSERT_TRUE(m_host.CreateHost(900, 600));
        m_table = std::make_unique<CQKGridTable>();
        // The unique_ptr owns the table; if the window deleted it on destroy, the reset in
        // TearDown would free it twice.
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 900, 600), &m_host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL),
                  0u);
        m_table->SetColumnIDs(kColumns, 2);
        m_table->SetRecords(grid_test::Pointers(m_stocks));
        // Spreads the prices over 9000 to 11000, that is -10% to +10% of the previous close: stock
        // 0 gets 9000, stock 1 9737, stock 2 10474, and stock 3 wraps to 9210. 737 and 2001 share
        // no factor, so a price repeats only after 2001 stocks and sorting meets some equal
        // values.
        for (int k = 0; k < kStocks; ++k)
            Apply(k, 9000 + (k * 737) % 2001, false);
        tt::DrainMessages();
    }
    void TearDown() override
    {
        // The child window is destroyed and its object freed before the host goes; the queue is
        // drained last, so no message is left for the next test.
        m_table->DestroyWindow();
        m_table.reset();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    // A quote of the stock at the price (previous close 10.00, unit 1000).
    int Apply(int stock, int32_t price, bool pushed)
    {
        grid_test::QuoteItem item;
        item.Quote(grid_test::kPrice, price);
        item.Quote(grid_test::kVolume, 100000 + stock * 100);
        item.Quote(grid_test::kBid1Volume, 30000);
        item.Quote(grid_test::kAsk1Volume, 10000);
        item.MinuteIndex(119);
        // Returns the number of cells whose content changed, which the tests compare with 0 and 3.
        // pushed marks a live quote, the kind that flashes.
        return m_table->ApplyQuote(m_stocks[static_cast<size_t>(stock)].get(), item.bytes.data(), 1000, 2, pushed);
    }
    int Column(int id) { return m_table->FindColumnIndex(id); }
    std::vector<double> Values(int column)
    {
        std::vector<double> values;
        // Skips the header row. strtod takes a leading sign and stops at the first character that
        // is not part of the number; a text without a number counts as 0.
        for (int row = 1; row < m_table->GetRowCount(); ++row)
            values.push_back(std::strtod(m_table->GetItemText(row, column), nullptr));
        return values;
    }
    CRect Rect(int row, int column)
    {
        CRect rect;
        // A failed lookup is reported with its cell, but the test goes on with whatever the
        // rectangle holds.
        EXPECT_TRUE(m_table->GetCellRect(row, column, &rect)) << row << "," << column;
        return rect;
    }
    tt::PixelGrid Grab(const char* picture)
    {
        // Pending paints are handled first, so the saved picture and the returned pixels both show
        // the current state.
        tt::DrainMessages();
        tt::SaveWindowPng(m_table->m_hWnd, testing_support::PicturePath(picture), true);
        return tt::GrabWindow(m_table->m_hWnd, true);
    }
    void ClickHeader(int column)
    {
        const CRect rect = Rect(0, column);
        tt::Click(m_table->m_hWnd, POINT{rect.CenterPoint().x, rect.CenterPoint().y});
        tt::DrainMessages();
    }

    // Timers follow this clock, not real time, so a flash cannot run out while a slow picture is
    // being taken.
    tt::ManualTimerClock m_clock;
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
};

TEST_F(QuoteBoardTest, ShowsRisesAndFallsInTheirColours)
{
    ASSERT_EQ(m_table->GetRowCount(), kStocks + 1);
    const tt::PixelGrid grab = Grab("board.png");
    const int change = Column(10050);
    int rise = -1, fall = -1;
    // Stops once a rise and a fall are found. With the prices of SetUp rows 1 and 2 fall and row 3
    // rises, so the loop ends with fall = 2 and rise = 3.
    for (int row = 1; row < 20 && (rise < 0 || fall < 0); ++row) {
        // The conditional picks the variable to assign to. For a text without a sign that is row
        // itself, and row = row does nothing.
        const char mark = m_table->GetItemText(row, change).GetString()[0];
        (mark == '+' ? rise : mark == '-' ? fall : row) = row;
    }
    ASSERT_GT(rise, 0);
    ASSERT_GT(fall, 0);
    EXPECT_GT(CountColour(grab, Rect(rise, change), GridColor(kColorRise)), 15) << "rise text and its up triangle";
    EXPECT_EQ(CountColour(grab, Rect(rise, change), GridColor(kColorFall)), 0);
    EXPECT_GT(CountColour(grab, Rect(fall, change), GridColor(kColorFall)), 15);
    // A pixel just inside the corner lies clear of the header text, so it shows the fill colour
    // that marks a sort.
    const CRect header = Rect(0, Column(10057));
    EXPECT_EQ(grab.at(header.left + 1, header.top + 1), GridColor(kColorBackground)) << "no sort yet";
}

TEST_F(QuoteBoardTest, SortsByPercentBothWays)
{
    const int percent = Column(10057);
    ClickHeader(percent);
    std::vector<double> values = Values(percent);
    // is_sorted accepts equal neighbours, which the repeated prices need. Each price step of 1 is
    // 0.01%, so the two decimals shown lose no order.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "first click: ascending";
    EXPECT_TRUE(m_table->IsSortAscending());
    tt::PixelGrid grab = Grab("sorted-ascending.png");
    const CRect header = Rect(0, percent);
    EXPECT_EQ(grab.at(header.left + 1, header.top + 1), GridColor(kColorSortAscending));

    ClickHeader(percent);
    values = Values(percent);
    // Read backwards, a descending column is ascending.
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend())) << "second click: descending";
    grab = Grab("sorted-descending.png");
    EXPECT_EQ(grab.at(header.left + 1, header.top + 1), GridColor(kColorSortDescending));
    // A column of equal values would pass both order checks; a positive first value shows that the
    // largest rise really came to the top.
    EXPECT_GT(values.front(), 0);

    // Rows keep their records: the code cell still names the stock whose quote filled the row.
    const int row = 1;
    const CStockInfo* record = m_table->GetRowRecord(row);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(m_table->GetItemText(row, Column(10047)).GetString()), record->GetName().GetString());
}

TEST_F(QuoteBoardTest, PagesDownToTheEnd)
{
    // Paging moves the focus row, so a click first puts it on row 1.
    tt::Click(m_table->m_hWnd, POINT{200, 40});
    tt::DrainMessages();
    ASSERT_EQ(m_table->GetFocusCell().row, 1);
    int presses = 0;
    // The limit ends the loop if a key press stops moving the focus.
    while (m_table->GetFocusCell().row != kStocks && presses < 1000) {
        tt::Key(m_table->m_hWnd, VK_NEXT);
        tt::DrainMessages();
        ++presses;
    }
    EXPECT_EQ(m_table->GetFocusCell().row, kStocks);
    // More than 100 presses for 5,999 rows means fewer than 60 rows each, so the focus did not
    // jump to the end.
    EXPECT_GT(presses, 100) << "one screen per press";
    EXPECT_TRUE(m_table->IsCellVisible(kStocks, 2));
    const tt::PixelGrid grab = Grab("end.png");
    const CRect last = Rect(kStocks, Column(10059));
    EXPECT_EQ(grab.at(last.left + 1, last.top + 1), GridColor(kColorHighlightBack)) << "the focus row is selected";

    tt::Key(m_table->m_hWnd, VK_NEXT);
    tt::DrainMessages();
    EXPECT_EQ(m_table->GetFocusCell().row, 1) << "page down on the last row goes to the top";
}

TEST_F(QuoteBoardTest, LiveQuoteFlashesTheCellsItChanges)
{
    const int row = 3;
    const CStockInfo* record = m_table->GetRowRecord(row);
    ASSERT_NE(record, nullptr);
    // The test stocks are coded from 600000 upwards, so the code less 600000 is the index in
    // m_stocks: row 3 holds 600002, stock 2.
    const int stock = std::atoi(record->GetCode().GetString()) - 600000;
    const CString before = m_table->GetItemText(row, Column(10049));
    // Stock 2 stood at 10474, so the new price alters the price, the change and the percentage.
    // The percentage becomes (10777 - 10000) / 10000, or +7.77.
    const int changed = Apply(stock, 10777, true);
    EXPECT_GE(changed, 3) << "现价, 涨跌, 涨幅%";
    EXPECT_EQ(Apply(stock, 10777, true), 0) << "the same quote changes nothing";
    EXPECT_NE(m_table->GetItemText(row, Column(10049)), before);
    EXPECT_EQ(std::string(m_table->GetItemText(row, Column(10057)).GetString()), "+7.77");

    const COLORREF box = RGB(255, 255, 0);
    // Taken before the clock moves, while the flash is still on.
    tt::PixelGrid grab = Grab("flash.png");
    EXPECT_GT(CountColour(grab, Rect(row, Column(10049)), box), 10) << "flash box round the new price";
    EXPECT_EQ(CountColour(grab, Rect(row + 1, Column(10049)), box), 0) << "other rows do not flash";
    EXPECT_EQ(CountColour(grab, Rect(row, Column(10051)), box), 0) << "volume columns do not flash";

    // Moves the timers on without waiting; the queue is then drained so that the redraw they cause
    // is done before the next grab.
    m_clock.Advance(2000ms);
    testing_support::DrainQueue();
    grab = Grab("flash-ended.png");
    EXPECT_EQ(CountColour(grab, Rect(row, Column(10049)), box), 0) << "the real-time redraw ends the flash";
}

TEST_F(QuoteBoardTest, AFallWrittenOverARisesFlashIsDrawnInTheFallColour)
{
    // A pushed rise flashes; the page's next quote answer (no flash) brings
    // a fall before the flash ends: the cell shows the fall's colour.
    const int row = 3;
    const CStockInfo* record = m_table->GetRowRecord(row);
    ASSERT_NE(record, nullptr);
    const int stock = std::atoi(record->GetCode().GetString()) - 600000;
    ASSERT_GE(Apply(stock, 10777, true), 3);
    // 9500 is 5% below the previous close. The clock has not moved since the pushed rise, so its
    // flash is still running when this value arrives.
    ASSERT_GE(Apply(stock, 9500, false), 3);
    m_table->InvalidateGrid();  // as the quote answer's fill does
    const int percent = Column(10057);
    ASSERT_EQ(m_table->GetItemText(row, percent).GetString()[0], '-');
    const tt::PixelGrid grab = Grab("fall-over-flash.png");
    EXPECT_GT(CountColour(grab, Rect(row, percent), GridColor(kColorFall)), 15);
    // Not one pixel of the rise colour may remain, which shows that the old text was painted over
    // as well.
    EXPECT_EQ(CountColour(grab, Rect(row, percent), GridColor(kColorRise)), 0);
    EXPECT_EQ(CountColour(grab, Rect(row, percent), RGB(255, 255, 0)), 0) << "no flash box on the new value";
}

TEST_F(QuoteBoardTest, CopiesARowToTheClipboard)
{
    // The click only sets the focus row; the copy takes that whole row, not just the clicked cell.
    const CRect rect = Rect(4, Column(10049));
    tt::Click(m_table->m_hWnd, POINT{rect.CenterPoint().x, rect.CenterPoint().y});
    tt::DrainMessages();
    ASSERT_EQ(m_table->GetFocusCell().row, 4);
    // Ctrl is held while the key's message is handled.
    tt::KeyDown(m_table->m_hWnd, VK_CONTROL);
    tt::KeyDown(m_table->m_hWnd, 'C', tt::Modifiers{false, true, false});
    tt::DrainMessages();
    tt::KeyUp(m_table->m_hWnd, 'C', tt::Modifiers{false, true, false});
    tt::KeyUp(m_table->m_hWnd, VK_CONTROL);
    tt::DrainMessages();

    std::string expected;
    // Tabs stand between the cells only, with none before the first or after the last and no line
    // break at the end.
    for (int c = 0; c < m_table->GetColumnCount(); ++c)
        expected += std::string(c ? "\t" : "") + m_table->GetItemText(4, c).GetString();
    ASSERT_TRUE(::OpenClipboard(nullptr));
    // The handle belongs to the clipboard and is not freed here. Its text has to be taken out
    // before the unlock and the close, after which the pointer may no longer be used.
    HANDLE data = ::GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    const auto* bytes = static_cast<const char*>(::GlobalLock(data));
    // The clipboard text is GBK while the cell texts are UTF-8, so it is converted before the
    // comparison.
    const std::string text = GbkToUtf8(bytes);  // zero-terminated
    ::GlobalUnlock(data);
    ::CloseClipboard();
    EXPECT_EQ(text, expected);
}

TEST_F(QuoteBoardTest, ExportedCsvReadsBack)
{
    testing_support::TempDir dir;
    const std::string path = (dir / "board.TXT").string();
    ASSERT_EQ(m_table->ExportGridText(path.c_str()), 1);
    const auto records = ReadCsv(dir.read("board.TXT"));
    // One record for the header and one for each stock; an unquoted line break in a cell would
    // raise the count.
    ASSERT_EQ(records.size(), static_cast<size_t>(kStocks + 1));
    for (size_t c = 0; c < kColumns.size(); ++c)
        EXPECT_EQ(records[0][c], m_table->GetItemText(0, static_cast<int>(c)).GetString());
    // The first row, the one with the comma in its name, one from the middle and the last. The
    // field count is asserted before the fields are indexed.
    for (int row : {1, 6, 3000, kStocks}) {
        ASSERT_EQ(records[static_cast<size_t>(row)].size(), kColumns.size()) << "row " << row;
        for (size_t c = 0; c < kColumns.size(); ++c)
            EXPECT_EQ(records[static_cast<size_t>(row)][c], m_table->GetItemText(row, static_cast<int>(c)).GetString());
    }
    EXPECT_EQ(records[6][1], "万,科") << "a comma inside a name stays in its field";
}

}  // namespace

namespace {

TEST_F(QuoteBoardTest, SavesAPictureOfTheBoard)
{
    testing_support::TempDir dir;
    const std::string path = (dir / "board.bmp").string();
    ASSERT_EQ(m_table->SaveGridList(path.c_str(), 2), 1);
    // The bitmap is the test's to delete, once its pixels have been read and the PNG saved.
    HBITMAP bitmap = tidemark::gdi::ReadBmpFile(path.c_str());
    ASSERT_NE(bitmap, nullptr);
    const tt::PixelGrid picture = tt::ReadPixels(bitmap);
    tt::SavePng(bitmap, testing_support::PicturePath("saved-picture.png"));
    ::DeleteObject(bitmap);
    CRect client;
    m_table->GetClientRect(&client);
    // The picture has the size of the client area, so one cell rectangle fits both the picture and
    // the window grab.
    EXPECT_EQ(picture.width, client.Width());
    EXPECT_EQ(picture.height, client.Height());
    const tt::PixelGrid screen = Grab("picture-source.png");
    // Finds a rising row to compare; with the prices of SetUp this is row 3.
    int row = 1;
    while (row < 30 && m_table->GetItemText(row, Column(10050)).GetString()[0] != '+')
        ++row;
    const CRect cell = Rect(row, Column(10050));  // a rise with its solid triangle
    EXPECT_EQ(CountColour(picture, cell, GridColor(kColorRise)), CountColour(screen, cell, GridColor(kColorRise)))
        << "the picture shows what the window shows";
    // Two counts of zero would pass the comparison above, so the colour must also be present.
    EXPECT_GT(CountColour(picture, cell, GridColor(kColorRise)), 0);
}

}  // namespace
