/*
 * Drives the technical-analysis pane through its public entries and checks what it shows, sends
 * and stores. The usual path is to build a pane, hand it a made-up history answer under the
 * current serial and the pane's owner key, and then send keys, mouse events, quotes or further
 * answers. Results are read from the pane's data holders and rectangles, from pixels of an
 * off-screen drawing, from packets caught by a replaced request sender, or from files. The sender,
 * serial counter, public data, ex-rights table and pane registry are shared between tests, so the
 * fixture and the tests reset or renew what they rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "draw/base/PacketFields.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/panes/TechPaneTexts.h"
#include "core/DateValues.h"
#include "core/ExRightsTable.h"
#include "core/FolderTable.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "platform/window/Wnd.h"
#include "platform/window/WinUser.h"
#include "tests/draw/panes/LinkedRightBar.h"
#include "tests/draw/panes/PaneFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;
using namespace pane_fixtures;

// Starts at 0,0 and has the size of the 900 by 600 scratch surfaces, so pane coordinates can be
// used directly as pixel positions.
constexpr RECT kPaneRect{0, 0, 900, 600};

// Supplies stock 600000, a request sender that only counts, and helpers that build a pane without
// a view and feed it bars. Tests that need packet bytes put their own sender in place of the
// counting one.
class TechPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code = Code600000();
        stock.SetName("浦发银行");
        // Requests leave through a recorder instead of a channel.
        SetRequestPacketSender([this](const uint8_t*, int, UINT, int) { ++sent; });
    }
    // The counting sender holds a pointer to this fixture, so it is taken out before the fixture
    // goes; a later send would otherwise count into a dead object.
    void TearDown() override { SetRequestPacketSender(nullptr); }

    // The constructor takes the number of figures before the period, the reverse of this helper's
    // parameters. Both are ints, so swapping them would still compile.
    std::unique_ptr<CCutTechAnalysis> MakePane(int period = bar_time::kDay, int figures = 3)
    {
        return std::make_unique<CCutTechAnalysis>(&kPaneRect, nullptr, &stock, figures, period);
    }
    // Hands the pane an answer of its current request with the bars.
    void Answer(CCutTechAnalysis& pane, const std::vector<KLineRecord>& bars)
    {
        // Argument 1 moves the serial on and returns the new one, while 0 only reads it. The
        // answer is made out for the fixture's stock, so a pane showing another stock needs an
        // answer built by hand.
        const uint8_t serial = NextRequestSerial(1);
        std::vector<uint8_t> answer = HistoryAnswer(stock.m_code, serial, pane.GetOwnerKey(), bars);
        pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    }

    CStockInfo stock;
    int sent = 0;
};

TEST_F(TechPaneTest, DefaultSetAndGroupSplit)
{
    auto pane = MakePane();
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;MACD;");
    ASSERT_EQ(pane->GroupCount(), 3);
    const int top = kPaneRect.top;
    const int height = pane->TimeAxisRect().top - top;
    // The first group gets five eighths, with the division done first: a height of 565 gives 565 /
    // 8 = 70 and so 350, not 353. Computing 5 * height / 8 would put the edge elsewhere.
    EXPECT_EQ(pane->GroupRect(0).bottom, top + 5 * (height / 8));
    ASSERT_EQ(pane->SplitterCount(), 2);
    EXPECT_EQ(pane->SplitterRect(0).top, pane->GroupRect(0).bottom);
    // The splitter's five pixels are not taken from between the groups: the next group starts at
    // the same line as the splitter, which therefore lies over that group's top.
    EXPECT_EQ(pane->SplitterRect(0).bottom - pane->SplitterRect(0).top, 5);
    // The last group ends exactly at the time axis and so absorbs what the integer division leaves
    // over.
    EXPECT_EQ(pane->GroupRect(2).bottom, pane->TimeAxisRect().top);

    auto two = MakePane(bar_time::kDay, 2);
    EXPECT_EQ(two->ArrangementText(), "KLINE,MA,净值;VOL;");
    EXPECT_EQ(two->GroupRect(0).bottom, top + (height / 8) * 5);
    EXPECT_EQ(two->GroupRect(1).top, two->GroupRect(0).bottom);

    // An index has no volume but MACD and KDJ; futures show OPI instead of MACD.
    CStockInfo index;
    index.m_code.Set(0x8100, "1A0001");
    CCutTechAnalysis indexPane(&kPaneRect, nullptr, &index, 3, bar_time::kDay);
    EXPECT_EQ(indexPane.ArrangementText(), "KLINE,MA,净值;MACD;KDJ;");
    CStockInfo future;
    future.m_code.Set(0x4101, "IF2401");
    CCutTechAnalysis futurePane(&kPaneRect, nullptr, &future, 3, bar_time::kDay);
    EXPECT_EQ(futurePane.ArrangementText(), "KLINE,MA,净值;VOL;OPI;");
}

TEST_F(TechPaneTest, RequestsAskForHistoryAndFundFlow)
{
    auto pane = MakePane(bar_time::kMinute15);
    CPtrArray packets;
    CWordArray lengths;
    short length = 0;
    CStockInfo* info = nullptr;
    // The history request comes back as the return value with its length in the short, while
    // further requests are added to the two arrays, packet and length at the same index. The
    // caller has to release all of them.
    auto* history = static_cast<uint8_t*>(pane->MakeRequest(&info, 7, &length, 0, nullptr, &packets, &lengths));
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(length, 44);
    // The fields are copied out of the byte buffer by offset: type at 0, serial at 2, multiplier
    // at 20, wanted bars at 28, kind at 30 and the stock code at 32.
    uint16_t type, wanted, kind;
    int16_t multiplier;
    std::memcpy(&type, history, 2);
    std::memcpy(&multiplier, history + 20, 2);
    std::memcpy(&wanted, history + 28, 2);
    std::memcpy(&kind, history + 30, 2);
    EXPECT_EQ(type, 0x0402);
    EXPECT_EQ(history[2], 7);
    // A fifteen-minute bar is made of three five-minute bars, so the request asks for the smaller
    // bars and names the factor.
    EXPECT_EQ(multiplier, 3);
    EXPECT_EQ(kind, 0x30);
    EXPECT_EQ(wanted, 240);  // 80 bars of three five-minute bars each
    EXPECT_EQ(0, std::memcmp(history + 32, &stock.m_code, 8));
    ASSERT_EQ(packets.GetSize(), 1);
    auto* flow = static_cast<uint8_t*>(packets[0]);
    std::memcpy(&type, flow, 2);
    EXPECT_EQ(type, 0x0B0D);
    // 28 bytes are a 20-byte head followed by the eight bytes of the stock code.
    EXPECT_EQ(lengths[0], 28);
    EXPECT_EQ(0, std::memcmp(flow + 20, &stock.m_code, 8));
    FreeRequestPacket(flow);
    FreeRequestPacket(history);
}

TEST_F(TechPaneTest, DayBarsOf600000OnScreen)
{
    auto pane = MakePane();
    EXPECT_EQ(pane->ZoomLevel(), 12);
    const std::vector<KLineRecord> bars = DayBars(300);
    Answer(*pane, bars);
    ASSERT_EQ(pane->MainData()->BarCount(), 300);
    CDrawTechKLine* main = pane->MainFigure();
    ASSERT_NE(main, nullptr);
    ASSERT_GE(main->VisibleBars(), 20);
    // If 80 bars fit, for example, the first one in view is 220 and bar 299 stands at the right
    // end.
    EXPECT_EQ(main->FirstBar(), 300 - main->VisibleBars()) << "the newest bars are in view";

    CPublicData* pd = GetPublicData();
    // The scratch surface starts in a colour the pane does not use, so a pixel the pane failed to
    // paint can be found by counting that colour.
    tt::ScratchDC scratch(900, 600, RGB(1, 2, 3));
    pane->Draw(CDC::FromHandle(scratch.dc()), &kPaneRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("tech_day_600000.png"));
    const tt::PixelGrid px = scratch.Pixels();

    // The background is the public background colour, not the scratch fill.
    EXPECT_EQ(px.Count(RGB(1, 2, 3)), 0);
    // Candles of the newest bars stand at their x between open and close:
    // falling bars filled in the fall colour, rising bars outlined in the rise colour.
    int probed = 0;
    // Goes back from the newest bar until four candles have been probed. The search ends above bar
    // 250, and the count after the loop makes sure that the four were really found.
    for (int i = 299; i > 250 && probed < 4; --i) {
        const KLineRecord& b = bars[static_cast<size_t>(i)];
        // Prices are whole thousandths, so this skips bodies under 0.20, which may be too few
        // pixels high to probe.
        if (std::abs(b.m_nClose - b.m_nOpen) < 200)
            continue;
        const int x = pane->BarX(i);
        ASSERT_GE(x, 0);
        const int y = (main->ValueToY(b.m_nOpen) + main->ValueToY(b.m_nClose)) / 2;
        if (b.m_nClose < b.m_nOpen) {
            // Most of the body column is the fill (average lines may cross it).
            const int top = main->ValueToY(b.m_nOpen) + 1, bottom = main->ValueToY(b.m_nClose) - 1;
            // More than half of the body's rows must have the fill colour: of 20 rows at least 11.
            // Asking for all of them would fail wherever an average line crosses the candle.
            int filled = 0;
            for (int yy = top; yy <= bottom; ++yy)
                filled += px.at(x, yy) == pd->ColorOf(44) ? 1 : 0;
            EXPECT_GT(filled * 2, bottom - top + 1) << "falling bar " << i;
        } else {
            // The left outline is expected half a body width left of the centre. One pixel to
            // either side is accepted as well, because the cut to whole pixels can shift it.
            const int edge = x - static_cast<int>(main->Body() / 2);
            bool outline = false;
            for (int dx = -1; dx <= 1; ++dx)
                outline = outline || px.at(edge + dx, y) == pd->ColorOf(41);
            EXPECT_TRUE(outline) << "rising bar " << i;
        }
        ++probed;
    }
    EXPECT_EQ(probed, 4);
    // The splitter line in the horizontal-line colour across the pane.
    const RECT s = pane->SplitterRect(0);
    EXPECT_EQ(px.at(450, s.top), pd->ColorOf(17));
    // The information panel writes something in the date colour at its left.
    const RECT info = pane->InfoPanelRect();
    // One pixel in the date colour within the first 80 columns is enough, so the scan does not
    // depend on the font or the exact text position.
    bool dateText = false;
    for (int x = info.left; x < info.left + 80 && !dateText; ++x)
        for (int y = info.top; y < info.bottom && !dateText; ++y)
            dateText = px.at(x, y) == pd->ColorOf(15);
    EXPECT_TRUE(dateText);
    const std::vector<CString> texts = pane->InfoPanelTexts(299);
    ASSERT_FALSE(texts.empty());
    EXPECT_STREQ(texts[0], pane->FormatBarDateText(299));
    EXPECT_EQ(CString(texts[0]).Left(4), CString("2024"));
}

TEST_F(TechPaneTest, F8WalksThePeriodsAndAsksAgain)
{
    auto pane = MakePane(bar_time::kMinute60);
    // The public option 多日线天数 is empty by default: ten days.
    const char* expected[] = {"日线", "周线", "月线", "10日线", "1分钟", "5分钟"};
    for (const char* name : expected) {
        // The count is taken anew for each step, so a period that sends nothing is noticed even
        // though the earlier ones did send.
        const int before = sent;
        EXPECT_EQ(pane->OnKeyDown(VK_F8, 0, 0), 1);
        EXPECT_STREQ(pane->PeriodName(), name);
        EXPECT_GT(sent, before) << name << ": the period change asks for its bars";
    }
    // In the walk above the month comes directly after the week, while the pane now stands at five
    // minutes. Only the 8 passed in can bring it to the month.
    EXPECT_EQ(pane->OnKeyDown(VK_F8, 8, 8), 1);  // straight to the month
    EXPECT_STREQ(pane->PeriodName(), "月线");
}

TEST_F(TechPaneTest, ALiveQuoteUpdatesTheLastDayBarOrOpensTheNext)
{
    auto pane = MakePane();
    const std::vector<KLineRecord> bars = DayBars(60);
    Answer(*pane, bars);
    const int32_t lastDate = bars.back().m_nDate;
    // The quote has the date of the last bar, so it changes that bar instead of adding one. Its
    // volume counts shares, and the 100 is the lot size.
    bar_time::LiveQuote quote{bars.back().m_nOpen, 99999, 500, 12345, 2000000, 0, 100, 1};
    EXPECT_EQ(pane->ApplyQuote(quote, lastDate, 14 * 60), bar_time::MergeResult::Updated);
    ASSERT_EQ(pane->MainData()->BarCount(), 60);
    EXPECT_EQ(pane->MainData()->Bars().back().m_nClose, 12345);
    EXPECT_EQ(pane->MainData()->Bars().back().m_nHigh, 99999);

    // The yyyymmdd number is split before a day is added, because plain addition fails at a
    // month's end: 20240131 plus 1 would be 20240132, while AddDays leads to 20240201.
    bar_time::CivilTime next{lastDate / 10000, lastDate / 100 % 100, lastDate % 100};
    bar_time::AddDays(&next, 1);
    const int nextDate = next.year * 10000 + next.month * 100 + next.day;
    bar_time::LiveQuote tomorrow{12000, 12500, 11900, 12400, 3000, 0, 100, 2};
    EXPECT_EQ(pane->ApplyQuote(tomorrow, nextDate, 9 * 60 + 31), bar_time::MergeResult::NewBar);
    ASSERT_EQ(pane->MainData()->BarCount(), 61);
    EXPECT_EQ(pane->MainData()->Bars().back().m_nDate, nextDate);
    EXPECT_EQ(pane->MainData()->Bars().back().m_nOpen, 12000);
    // With no cross line set by the user, the cursor bar follows the newest bar, here index 60 of
    // 61.
    EXPECT_EQ(pane->GetCursorBar(), 60);
}

// Quotes count the day's volume in shares, day bars in the stock's unit:
// lots of 100 for Shanghai and Shenzhen securities, an index its own unit,
// a single-unit Shanghai type by the quote's own lot size.
TEST_F(TechPaneTest, AQuotesVolumeIsCountedInTheStocksUnit)
{
    struct Case {
        uint16_t type;
        const char* code;
        int32_t lotSize;
        int32_t expected;
    };
    // The quote below always has 2000000 shares. Lots of 100 make that 20000, with or without a
    // lot size in the quote; the index rows keep 2000000, and the 0x110A row divides by its lot
    // size of 10 to get 200000.
    const Case cases[] = {
        {0x1101, "600000", 0, 20000},   {0x1201, "000001", 0, 20000},  {0x1101, "600000", 100, 20000},
        {0x1100, "1A0001", 0, 2000000}, {0x1200, "2A01", 0, 2000000}, {0x110A, "900901", 10, 200000},
    };
    for (const Case& c : cases) {
        // The code is set before the pane is built, and Answer uses the same member, so the pane
        // and its answer agree on the stock.
        stock.m_code.Set(c.type, c.code);
        auto pane = MakePane();
        const std::vector<KLineRecord> bars = DayBars(60);
        Answer(*pane, bars);
        ASSERT_EQ(pane->MainData()->BarCount(), 60) << c.code;
        // Open, high, low and price repeat the last bar, so the volume is what this quote changes.
        const bar_time::LiveQuote quote{bars.back().m_nOpen, bars.back().m_nHigh, bars.back().m_nLow,
                                        bars.back().m_nClose, 2000000, 0, c.lotSize, 1};
        EXPECT_EQ(pane->ApplyQuote(quote, bars.back().m_nDate, 14 * 60), bar_time::MergeResult::Updated) << c.code;
        EXPECT_EQ(pane->MainData()->Bars().back().m_nVolume, c.expected)
            << std::hex << c.type << std::dec << " " << c.code << " lot " << c.lotSize;
    }
}

TEST_F(TechPaneTest, FiveMinuteBarsOfTwentyTwentyTwoAreKeptWithTheirDates)
{
    auto pane = MakePane(bar_time::kMinute5);
    const std::vector<KLineRecord> bars = FiveMinuteBars(200);
    // 3203010935 does not fit a signed 32-bit field and is stored as -1091956361. A signed
    // comparison would therefore sort these bars wrongly.
    ASSERT_LT(bars.front().m_nDate, 0) << "the packed date lies above 2^31";
    Answer(*pane, bars);
    ASSERT_EQ(pane->MainData()->BarCount(), 200);
    EXPECT_STREQ(pane->FormatBarDateText(0), "2022/03/01 09:35");
    // The packed value starts with the years since 1990, so 2022 gives 32, followed by month 03,
    // day 01, hour 09 and minute 35.
    EXPECT_EQ(pane->MainData()->Bars()[0].MinuteTime(), 3203010935u);
    // A later answer merges in date order, a repeated bar replacing its date.
    std::vector<KLineRecord> more = FiveMinuteBars(210);
    more[205].m_nClose = 777;
    Answer(*pane, more);
    // The first 200 bars come a second time and must not be added again: 210 bars remain, not 410.
    // Bar 205 is one of the ten new ones.
    ASSERT_EQ(pane->MainData()->BarCount(), 210);
    EXPECT_EQ(pane->MainData()->Bars()[205].m_nClose, 777);
}

TEST_F(TechPaneTest, MouseMovesTheCrossLines)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(300));
    CDrawTechKLine* main = pane->MainFigure();
    // A bar in the middle of the view leaves room for the move five bars to the right further
    // down.
    const int bar = main->FirstBar() + main->VisibleBars() / 2;
    const int x = pane->BarX(bar);
    const int y = pane->GroupRect(0).top + 100;
    // A press puts the cross lines at the bar under the mouse and shows the line tip at once,
    // without the delay of the hover tip.
    ASSERT_TRUE(pane->OnLButtonDown(MK_LBUTTON, x, y, nullptr));
    EXPECT_EQ(pane->GetCursorBar(), bar);
    EXPECT_EQ(pane->CrossY(), y);
    EXPECT_TRUE(pane->LineTip().IsShown());
    EXPECT_STREQ(pane->LineTip().Text(), pane->FormatBarDateText(bar));

    tt::ScratchDC with(900, 600);
    pane->Draw(CDC::FromHandle(with.dc()), &kPaneRect);
    tt::SavePng(with.dc(), testing_support::PicturePath("tech_cross.png"));
    const tt::PixelGrid a = with.Pixels();
    // The horizontal line crosses the empty left of the value strip; the
    // vertical line runs through the volume group at the bar.
    const COLORREF background = GetPublicData()->ColorOf(4);
    EXPECT_NE(a.at(pane->GroupRect(0).left + 2, y), background);
    const int volumeY = (pane->GroupRect(1).top + pane->GroupRect(1).bottom) / 2;
    int crossCount = 0;
    // The scan begins 16 pixels below the group's top, so that text in the title row is not
    // mistaken for the vertical line.
    for (int yy = pane->GroupRect(1).top + 16; yy < volumeY; ++yy)
        crossCount += a.at(x, yy) != background ? 1 : 0;
    EXPECT_GT(crossCount, 0);

    const int later = bar + 5;
    ASSERT_TRUE(pane->OnMouseMove(0, pane->BarX(later), y + 40, nullptr));
    EXPECT_EQ(pane->GetCursorBar(), later);
    EXPECT_EQ(pane->CrossY(), y + 40);
    // The key moves on from the bar the mouse reached last, not from the bar of the first press.
    EXPECT_EQ(pane->OnKeyDown(VK_LEFT, 0, 0), 1);
    EXPECT_EQ(pane->GetCursorBar(), later - 1);
    EXPECT_EQ(pane->OnKeyDown(VK_ESCAPE, 0, 0), 1);
    EXPECT_FALSE(pane->LineTip().IsShown());
    EXPECT_FALSE(pane->OnMouseMove(0, x, y, nullptr)) << "no cross cursor after Escape";
}

TEST_F(TechPaneTest, ZoomStepsAndTheStockChangeLevel)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(300));
    const int wide = pane->MainFigure()->VisibleBars();
    // The down key returns 0 although it does change the level, so the return value cannot be used
    // to tell whether the key had an effect.
    EXPECT_EQ(pane->OnKeyDown(VK_DOWN, 0, 0), 0);
    EXPECT_EQ(pane->ZoomLevel(), 11);
    EXPECT_GT(pane->MainFigure()->VisibleBars(), wide);
    pane->OnKeyDown(VK_UP, 0, 0);
    pane->OnKeyDown(VK_UP, 0, 0);
    // From 11 two steps in give 13, which differs from the starting level of 12; the stock change
    // below has to bring 12 back.
    EXPECT_EQ(pane->ZoomLevel(), 13);
    CStockInfo other;
    other.m_code.Set(0x1201, "000001");
    // The old stock's bars are dropped at once, so the pane is empty until an answer for the new
    // stock arrives.
    EXPECT_EQ(pane->OnStockChanged(&other), 12);
    EXPECT_EQ(pane->MainData()->BarCount(), 0);
}

// A save that cannot be written tells the user "保存失败".
TEST_F(TechPaneTest, AnExportThatCannotBeWrittenSaysSo)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(30));
    testing_support::TempDir dir;
    tt::MessageBoxSeen seen;
    // The reply is lined up before the call, because SaveAs itself opens the box and does not
    // return until it is answered.
    tt::AnswerNextMessageBox(IDOK, &seen);
    // The temporary folder exists but its subfolder does not, so the file cannot be created and
    // the save gives -1.
    EXPECT_EQ(pane->SaveAs((dir.str() + "missing/k.txt").c_str(), 0, nullptr), -1);
    EXPECT_EQ(seen.text, "保存失败");
}

TEST_F(TechPaneTest, ExportWritesTheVisibleBarsAndTheStyleRecord)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(300));
    testing_support::TempDir dir;
    const std::string path = dir.str() + "k.txt";
    ASSERT_EQ(pane->SaveAs(path.c_str(), 0, nullptr), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    int lines = 0;
    // Lines are counted by their CRLF pairs, and the search goes on two characters further so that
    // a pair is not found twice.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    const CDrawTechKLine* main = pane->MainFigure();
    // Two lines, a title and the column heads, stand before the bars. With 80 bars in view that
    // makes 82 lines; the minimum covers a view with room for more bars than exist.
    EXPECT_EQ(lines, 2 + std::min(300 - main->FirstBar(), main->VisibleBars()));

    TechStyleRecord record{};
    // A second argument of 1 must leave the record as it was. It was zeroed just before, so a
    // group count still at 0 shows that nothing was written.
    pane->ExportStyle(&record, 1);
    EXPECT_EQ(+record.groupCount, 0) << "skip leaves the record";
    pane->ExportStyle(&record, 0);
    // The unary plus turns the field into an int, so a failure prints a number even if the field
    // is of a character type.
    EXPECT_EQ(+record.period, 6);
    EXPECT_EQ(+record.zoomLevel, 12);
    const std::vector<StyleGroup> groups = tech_style::ReadGroups(record);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2][0].name, "MACD");
}

TEST_F(TechPaneTest, InverseRateAndCompressionReuseTheRawBars)
{
    auto pane = MakePane();
    std::vector<KLineRecord> bars = DayBars(10);
    // Open, high, low and close are made equal, which gives the bar one known price to invert.
    bars[3].m_nOpen = bars[3].m_nHigh = bars[3].m_nLow = 8000;
    bars[3].m_nClose = 8000;
    Answer(*pane, bars);
    pane->SetInverseRate(true);
    // The inverse in thousandths is 1000 * 1000 / price, so 8000 (8.000) becomes 125 (0.125).
    EXPECT_EQ(pane->MainData()->Bars()[3].m_nClose, 125);
    pane->SetInverseRate(false);
    // Inverting 125 again would also give 8000, but rounding makes that unreliable for other
    // prices, so the bars are taken from the raw data.
    EXPECT_EQ(pane->MainData()->Bars()[3].m_nClose, 8000);
    pane->SetBarMode(kBarModeCompressed);
    EXPECT_LT(pane->MainData()->BarCount(), 10);
    pane->SetBarMode(kBarModePlain);
    // All ten bars are back, so compressing changed only the shown bars and left the raw ones as
    // received.
    EXPECT_EQ(pane->MainData()->BarCount(), 10);
}

// A view with a window, for the tips' timers.
class WindowView : public CQKView {
public:
    WindowView()
    {
        // The window is real and visible because the tips' timers are set on its handle; a pane
        // built without a view has no such handle to give them.
        wnd.CreateEx(0, AfxRegisterWndClass(0), "view", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, 0);
    }
    // The window is destroyed explicitly while the CWnd member still exists. Panes using this view
    // must be gone by then, which the tests get by declaring the view first.
    ~WindowView() override { wnd.DestroyWindow(); }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    CWnd* GetWnd() override { return &wnd; }
    CWnd wnd;
};

TEST_F(TechPaneTest, TipTimersGoWithThePane)
{
    tt::ManualTimerClock clock;
    WindowView view;
    // The count covers the tips of the whole process, so the test compares differences instead of
    // fixed totals.
    const int tipsBefore = CPaneTip::LiveCount();
    auto pane = std::make_unique<CCutTechAnalysis>(&kPaneRect, &view, &stock, 3, bar_time::kDay);
    // A pane owns two tips, the hover tip and the line tip.
    EXPECT_EQ(CPaneTip::LiveCount(), tipsBefore + 2);
    pane->HoverTip().Request(view.GetSafeHwnd(), "10.25", RECT{10, 10, 80, 30});
    ASSERT_TRUE(pane->HoverTip().IsPending());
    // The key is read while the pane lives, since the tip that knows it is gone after the reset
    // below.
    const uint32_t key = pane->HoverTip().Key();

    // The timer shows the tip after its delay and hides it later.
    clock.Advance(std::chrono::milliseconds(CPaneTip::kShowDelay + 10));
    // Moving the clock on makes the timer due; the message queue is then emptied so that the
    // timer's message reaches the tip.
    tt::DrainMessages();
    EXPECT_TRUE(pane->HoverTip().IsShown());
    ASSERT_TRUE(pane->HoverTip().IsPending()) << "the hide timer runs";

    pane.reset();
    EXPECT_EQ(CPaneTip::LiveCount(), tipsBefore);
    // The pane's timer is gone with it: nothing is left to fire at freed memory.
    EXPECT_FALSE(::KillTimer(view.GetSafeHwnd(), key));
    // Time runs past the hide delay once more, so a timer that had outlived the pane would fire
    // here and reach the freed tip.
    clock.Advance(std::chrono::milliseconds(CPaneTip::kHideDelay + 10));
    tt::DrainMessages();
}

TEST_F(TechPaneTest, TheFactoryMakesThePaneByClass)
{
    RegisterChartPanes();
    PaneCreateArgs args;
    args.stock = &stock;
    args.param = bar_time::kWeek;
    // The factory returns a bare pointer that the caller owns, so it goes straight into a
    // unique_ptr. The cast below then proves the concrete class.
    std::unique_ptr<CQKDrawObj> made(CreatePane(PaneClass::TechAnalysis, args));
    auto* pane = dynamic_cast<CCutTechAnalysis*>(made.get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Period(), bar_time::kWeek);
    // Takes the creator out of the shared registry again, so that later tests do not find it by
    // accident.
    RegisterPaneCreator(PaneClass::TechAnalysis, nullptr);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, TheArrangementGoesIntoThePageFileAndTheSettings)
{
    // The settings file of an installed program; the pane never makes it.
    _mkdir(GetFolderPath(FOLDER_SETTING));
    {
        // The inner block closes the file before the pane comes to write its settings into it.
        CFile cfg;
        ASSERT_TRUE(cfg.Open(GetAdvanceFilePath(), CFile::modeCreate | CFile::modeWrite));
    }
    auto pane = MakePane();
    // Moves the level from the default 12 to 13, so that the loaded pane can show 13 only if the
    // level travelled through the archive.
    pane->ZoomBy(1);
    CMemFile file;
    {
        // The archive buffers its output and hands the rest to the memory file when it is
        // destroyed. It therefore has its own block, which ends before the file is read.
        CArchive store(&file, CArchive::store);
        pane->Serialize(store);
    }
    CString saved;
    // Storing the pane also writes its arrangement to the settings file, here under the name for
    // day bars.
    ASSERT_TRUE(CPublicData::ReadSetting("日线初始指标组合", "日线初始指标组合", &saved, GetAdvanceFilePath()));
    EXPECT_STREQ(saved, "KLINE,MA,净值;VOL;MACD;");

    // This pane differs from the stored one in period, number of figures and zoom level, so each
    // match after loading must come from the file.
    auto other = MakePane(bar_time::kMinute5, 1);
    EXPECT_EQ(other->ArrangementText(), "KLINE,MA,净值;");
    file.SeekToBegin();
    {
        CArchive load(&file, CArchive::load);
        other->Serialize(load);
    }
    EXPECT_EQ(other->ArrangementText(), "KLINE,MA,净值;VOL;MACD;");
    EXPECT_EQ(other->Period(), bar_time::kDay);
    EXPECT_EQ(other->ZoomLevel(), 13);
    // Loading has to build the figures too; the arrangement text alone would not show that a
    // volume figure exists.
    EXPECT_NE(other->FindFigure(kFigureVolume), nullptr);
}

TEST_F(TechPaneTest, AnIndicatorSetWithoutTheKLineGetsItInFront)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(100));
    EXPECT_EQ(pane->LoadIndicatorSet({}), 0);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;MACD;") << "an empty set changes nothing";
    // Neither group names the K-line, so a full main group of K-line, averages and 净值 is put in
    // front, and two groups become three.
    ASSERT_EQ(pane->LoadIndicatorSet({{"MACD"}, {"VOL"}}), 1);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;MACD;VOL;");
    ASSERT_EQ(pane->GroupCount(), 3);
    EXPECT_NE(pane->MainFigure(), nullptr);
    EXPECT_EQ(pane->MainFigure()->VisibleBars() > 0, true);
    // The K-line's name is recognised in either case. The set then counts as complete: no main
    // group is added, and the text keeps the spelling and the members it was given.
    ASSERT_EQ(pane->LoadIndicatorSet({{"kline", "MA"}, {"VOL"}}), 1);
    EXPECT_EQ(pane->ArrangementText(), "kline,MA;VOL;");
    EXPECT_NE(pane->FindFigure(kFigureMain), nullptr);
}

TEST_F(TechPaneTest, ThePeriodBoxStaysInsideAPaneOffTheLeftEdge)
{
    // The usual 900 by 600 pane moved right by 300 and down by 40. Drawing code that leaves out
    // the left or top offset shows up in the strip beside it.
    const RECT offset{300, 40, 1200, 640};
    CCutTechAnalysis pane(&offset, nullptr, &stock, 3, bar_time::kWeek);
    Answer(pane, DayBars(200));
    // The surface reaches from 0,0 to the pane's far corner, so it includes the strip left of the
    // pane that must keep its fill colour.
    tt::ScratchDC scratch(1200, 640, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &offset);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("tech_offset.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // Nothing of the pane lands left of it.
    for (int y = 0; y < 640; y += 7)
        for (int x = 0; x < 300; x += 5)
            ASSERT_EQ(px.at(x, y), RGB(1, 2, 3)) << x << "," << y;
    // The period name stands in its box at the right of the main chart's title row.
    const COLORREF frame = GetPublicData()->ColorOf(17);
    int framePixels = 0;
    // Looks along a single row, one pixel below the pane's top, where the upper edge of the box
    // runs. More than ten frame pixels rule out a vertical line that merely crosses the row.
    for (int x = 1000; x < 1200; ++x)
        framePixels += px.at(x, offset.top + 1) == frame ? 1 : 0;
    EXPECT_GT(framePixels, 10);
}

}  // namespace

namespace {

// Pushed quotes of the main stock realign an overlay from the changed bar
// on: after a quote that changes the last bar, one that opens a new bar
// and one that changes that bar, the overlay with its missing days has the
// bars and the shown bars of a pane given the same bars at once.
TEST_F(TechPaneTest, PushedQuotesLeaveAnOverlayAsAWholeAlignment)
{
    const std::vector<KLineRecord> bars = DayBars(600);
    CStockInfo index;
    index.m_code.Set(0x1100, "1A0001");
    std::vector<KLineRecord> indexBars;
    // Leaves out bars 5, 15, 25 and so on, 60 of the 600. The last bar, 599, is kept, so the index
    // does have the day that the first quote changes.
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i % 10 == 5)
            continue;
        KLineRecord b = bars[i];
        // The close is computed first because the high and low are then stretched to contain it.
        // The term with i % 7 keeps the index from being an exact multiple of the stock.
        b.m_nClose = b.m_nClose * 3 + static_cast<int32_t>(i % 7) * 40;
        b.m_nOpen = b.m_nOpen * 3;
        b.m_nHigh = std::max(b.m_nHigh * 3, b.m_nClose);
        b.m_nLow = std::min(b.m_nLow * 3, b.m_nClose);
        indexBars.push_back(b);
    }
    // Main bars come first, since an overlay is refused without them, and the index's history
    // follows. The check inside is an EXPECT because an ASSERT returns without a value and cannot
    // stand in a lambda that returns the pane.
    auto overlaid = [&](const std::vector<KLineRecord>& mainBars) {
        auto pane = MakePane();
        Answer(*pane, mainBars);
        EXPECT_EQ(pane->AddOverlayStock(&index), 0);
        std::vector<uint8_t> answer = HistoryAnswer(index.m_code, NextRequestSerial(1), pane->GetOwnerKey(), indexBars);
        pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
        return pane;
    };
    auto pane = overlaid(bars);
    ASSERT_EQ(pane->OverlayCount(), 1);
    const KLineRecord& last = bars.back();
    bar_time::LiveQuote quote;
    quote.open = last.m_nOpen;
    quote.high = last.m_nHigh + 300;
    quote.low = last.m_nLow;
    // The price goes 300 above the old high, so the value range of the last bar changes as well as
    // its close.
    quote.price = last.m_nHigh + 300;
    quote.volume = 1000000;
    quote.lotSize = 100;
    EXPECT_EQ(pane->ApplyQuote(quote, last.m_nDate, 14 * 60), bar_time::MergeResult::Updated);
    // A series one bar longer supplies the date of the day after the last bar, so the test need
    // not know which days the fixture skips.
    const int32_t nextDate = DayBars(601).back().m_nDate;
    quote.open = quote.high = quote.low = quote.price = last.m_nClose - 700;
    quote.volume = 2000000;
    EXPECT_EQ(pane->ApplyQuote(quote, nextDate, 10 * 60), bar_time::MergeResult::NewBar);
    quote.price = quote.low = last.m_nClose - 900;
    quote.volume = 2500000;
    EXPECT_EQ(pane->ApplyQuote(quote, nextDate, 10 * 60 + 5), bar_time::MergeResult::Updated);

    const std::span<const KLineRecord> raw = pane->MainData()->RawBars();
    // The second pane gets the raw bars the first one ended up with, after all three quotes, in
    // one answer. Its overlay is thus aligned from scratch, which gives the yardstick for the
    // step-by-step result.
    auto whole = overlaid(std::vector<KLineRecord>(raw.begin(), raw.end()));
    ASSERT_EQ(whole->OverlayCount(), 1);
    const KLineDataHolder& pushed = *pane->Holder(1);
    const KLineDataHolder& expected = *whole->Holder(1);
    // 600 bars and the one opened by the second quote; the third quote changed that bar and added
    // none.
    ASSERT_EQ(pushed.BarCount(), 601);
    ASSERT_EQ(expected.BarCount(), 601);
    ASSERT_EQ(pushed.m_shownBars.size(), expected.m_shownBars.size());
    for (size_t i = 0; i < 601; ++i) {
        ASSERT_EQ(pushed.Bars()[i].m_nDate, expected.Bars()[i].m_nDate) << "bar " << i;
        ASSERT_EQ(pushed.Bars()[i].m_nClose, expected.Bars()[i].m_nClose) << "bar " << i;
        ASSERT_EQ(pushed.m_shownBars[i].m_nDate, expected.m_shownBars[i].m_nDate) << "bar " << i;
        ASSERT_EQ(pushed.m_shownBars[i].m_nClose, expected.m_shownBars[i].m_nClose) << "bar " << i;
        ASSERT_EQ(pushed.m_shownBars[i].m_nHigh, expected.m_shownBars[i].m_nHigh) << "bar " << i;
    }
    EXPECT_EQ(pushed.Bars()[600].m_nDate, kMissingBarDate) << "the index has no bar of the new day";
    EXPECT_EQ(pane->MainFigure()->FirstBar(), whole->MainFigure()->FirstBar());
}

TEST_F(TechPaneTest, OverlaysAlignToTheMainDatesAndKeepTheirLimit)
{
    auto pane = MakePane();
    CStockInfo index;
    index.m_code.Set(0x1100, "1A0001");
    // -1 is the refusal in each case: no main bars to align to, the main stock itself, and a stock
    // that is already overlaid.
    EXPECT_EQ(pane->AddOverlayStock(&index), -1) << "no main bars yet";
    const std::vector<KLineRecord> bars = DayBars(120);
    Answer(*pane, bars);
    EXPECT_EQ(pane->AddOverlayStock(&stock), -1) << "the main stock itself";
    ASSERT_EQ(pane->AddOverlayStock(&index), 0);
    EXPECT_EQ(pane->AddOverlayStock(&index), -1) << "already shown";

    // The index's history lacks every tenth day of the main stock.
    std::vector<KLineRecord> indexBars;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i % 10 == 5)
            continue;
        KLineRecord b = bars[i];
        b.m_nOpen = b.m_nOpen * 3;
        b.m_nHigh = b.m_nHigh * 3;
        b.m_nLow = b.m_nLow * 3;
        b.m_nClose = b.m_nClose * 3 + static_cast<int32_t>(i % 7) * 40;
        indexBars.push_back(b);
    }
    const uint8_t serial = NextRequestSerial(1);
    std::vector<uint8_t> answer = HistoryAnswer(index.m_code, serial, pane->GetOwnerKey(), indexBars);
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    ASSERT_EQ(pane->OverlayCount(), 1);
    const KLineDataHolder* overlay = pane->Holder(1);
    EXPECT_EQ(overlay->m_wNumber, 1);
    ASSERT_EQ(overlay->BarCount(), 120);
    // Missing days are filled with placeholder bars, so index i means the same day in the overlay
    // and in the main chart. Without them each gap would push the later bars one place to the
    // left.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(overlay->Bars()[static_cast<size_t>(i)].m_nDate == kMissingBarDate, i % 10 == 5) << i;

    // Its candles stand over the main chart in the overlay's line colour,
    // on the main chart's value axis.
    tt::ScratchDC scratch(900, 600);
    pane->Draw(CDC::FromHandle(scratch.dc()), &kPaneRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("tech_overlay.png"));
    // The overlay's number picks its colour, which is why the test asks for the colour by
    // m_wNumber and not by position.
    CColorItem color = *GetPublicData()->GetIndicatorLineColor(overlay->m_wNumber);
    EXPECT_GT(scratch.Pixels().Count(color.m_crColor), 50);
    const CDrawTechKLine* figure = pane->FindFigure(overlay->m_nFigureId);
    ASSERT_NE(figure, nullptr);
    // Both figures must have the same value limits, otherwise the overlay's candles would stand at
    // heights that the main chart's axis does not describe.
    EXPECT_EQ(figure->m_valueMax.value, pane->MainFigure()->m_valueMax.value);
    EXPECT_EQ(figure->m_valueMin.value, pane->MainFigure()->m_valueMin.value);

    // Three overlays at most; the refusal says so.
    CStockInfo more[3];
    // With the index already overlaid, the first two of these fill the limit of three and the
    // third is the one refused.
    const char* codes[] = {"600001", "600002", "600003"};
    for (int i = 0; i < 3; ++i)
        more[i].m_code.Set(0x1101, codes[i]);
    EXPECT_EQ(pane->AddOverlayStock(&more[0]), 0);
    EXPECT_EQ(pane->AddOverlayStock(&more[1]), 0);
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    EXPECT_EQ(pane->AddOverlayStock(&more[2]), -1);
    EXPECT_EQ(seen.text, "超出最大叠加支数，不能再叠加！");
    EXPECT_EQ(seen.caption, "叠加提示");
    EXPECT_EQ(pane->OverlayCount(), 3);

    // With a pinned stock the limit is two, and the pinned stock always passes.
    pane->RemoveOverlays();
    ASSERT_EQ(pane->AddOverlayStock(&more[2]), 0);
    // The stock is overlaid at this moment. Marking it as pending removes that overlay, which
    // brings the count from 1 to 0.
    pane->MarkPendingStock(&more[2]);
    ASSERT_TRUE(pane->HasPendingStock());
    EXPECT_EQ(pane->OverlayCount(), 0) << "the pinned stock's overlay goes";
    EXPECT_EQ(pane->AddOverlayStock(&more[0]), 0);
    EXPECT_EQ(pane->AddOverlayStock(&more[1]), 0);
    // The index would be a third ordinary overlay while a stock is pinned, so a message box comes
    // up and needs an answer lined up. The pinned stock is let through afterwards and makes three.
    tt::AnswerNextMessageBox(IDOK);
    EXPECT_EQ(pane->AddOverlayStock(&index), -1);
    EXPECT_EQ(pane->AddOverlayStock(&more[2]), 0);
    EXPECT_EQ(pane->OverlayCount(), 3);
    // Numbers are reused after a removal.
    pane->RemoveOverlays();
    EXPECT_EQ(pane->AddOverlayStock(&index), 0);
    // The number decides the line colour, so giving 1 out again lets the next overlay start with
    // the first colour.
    EXPECT_EQ(pane->Holder(1)->m_wNumber, 1);
}

// Going to an overlaid stock takes its overlay away and pins it; going on to
// another stock overlays it again, and the other overlays stay throughout.
TEST_F(TechPaneTest, TheOverlaidStockTheChartGoesToComesBackAsAnOverlayAfterIt)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(120));
    CStockInfo index, other;
    index.m_code.Set(0x1100, "1A0001");
    other.m_code.Set(0x1101, "600036");
    ASSERT_EQ(pane->AddOverlayStock(&index), 0);
    ASSERT_EQ(pane->AddOverlayStock(&other), 0);

    // The main chart and an overlay cannot show the same stock, so the index's overlay goes and
    // the other moves up to holder 1.
    pane->OnStockChanged(&index);
    EXPECT_TRUE(pane->HasPendingStock());
    ASSERT_EQ(pane->OverlayCount(), 1);
    EXPECT_EQ(pane->Holder(1)->m_stock, other.m_code);
    // The index's bars, now the main chart's.
    const uint8_t serial = NextRequestSerial(1);
    // Built by hand because the Answer helper makes its packet out for the fixture's stock, while
    // the main chart now shows the index.
    const std::vector<uint8_t> answer = HistoryAnswer(index.m_code, serial, pane->GetOwnerKey(), DayBars(120));
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));

    pane->OnStockChanged(&stock);
    EXPECT_FALSE(pane->HasPendingStock());
    ASSERT_EQ(pane->OverlayCount(), 2);
    EXPECT_EQ(pane->Holder(0)->m_stock, stock.m_code);
    EXPECT_EQ(pane->Holder(1)->m_stock, other.m_code);
    // The returning overlay is added at the end, so the one that stayed keeps its place before it.
    EXPECT_EQ(pane->Holder(2)->m_stock, index.m_code);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, APagesOwnChartFollowsItsIndexFromTheFirstRequest)
{
    CStockInfo index;
    index.m_code.Set(0x1100, "1A0001");
    // This constructor takes no number of figures; the index comes last and is overlaid from the
    // start, before any bars exist.
    CCutTechAnalysis pane(&kPaneRect, nullptr, &stock, bar_time::kDay, &index);
    EXPECT_TRUE(pane.FollowsMarketIndex());
    EXPECT_EQ(pane.ArrangementText(), "KLINE;") << "the K-line alone";
    ASSERT_EQ(pane.OverlayCount(), 1);
    EXPECT_EQ(pane.Holder(1)->m_stock, index.m_code);

    // The index's history goes in the batch of the stock's, as many bars asked for.
    CPtrArray packets;
    CWordArray lengths;
    short length = 0;
    CStockInfo* none = nullptr;
    // The serial is taken here and passed to MakeRequest, so the same value can be used for both
    // answers further down.
    const uint8_t serial = NextRequestSerial(1);
    auto* history = static_cast<uint8_t*>(pane.MakeRequest(&none, serial, &length, 0, nullptr, &packets, &lengths));
    ASSERT_NE(history, nullptr);
    const uint8_t* indexRequest = nullptr;
    for (INT_PTR i = 0; i < packets.GetSize(); ++i) {
        const auto* p = static_cast<const uint8_t*>(packets[i]);
        // A history request is recognised by its type at offset 0 and its stock code at offset 32.
        // Other packets in the batch have other types and are passed over.
        if (ReadU16(p) == 0x0402 && std::memcmp(p + 32, &index.m_code, 8) == 0)
            indexRequest = p;
    }
    ASSERT_NE(indexRequest, nullptr) << "no request of the index's bars";
    EXPECT_EQ(indexRequest[2], serial);
    EXPECT_EQ(std::memcmp(indexRequest + 28, history + 28, 2), 0) << "bars wanted";

    // Both answers of that serial: the index's bars line up with the stock's.
    const std::vector<KLineRecord> bars = DayBars(60);
    std::vector<uint8_t> answer = HistoryAnswer(stock.m_code, serial, pane.GetOwnerKey(), bars);
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    // The index's answer comes under the same serial as the stock's, so the first answer must not
    // use the serial up.
    answer = HistoryAnswer(index.m_code, serial, pane.GetOwnerKey(), bars);
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(pane.Holder(1)->BarCount(), 60);
    const CDrawTechKLine* figure = pane.FindFigure(kFigureIndexOverlay);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->BarCount(), 60);
    // Delete takes the user's overlays, not the followed index.
    pane.OnKeyDown(VK_DELETE, 0, 0);
    EXPECT_EQ(pane.OverlayCount(), 1);

    // Released only now because indexRequest points into one of these packets. The returned
    // history packet is not in the array and is freed separately.
    for (INT_PTR i = 0; i < packets.GetSize(); ++i)
        FreeRequestPacket(packets[i]);
    FreeRequestPacket(history);
}

TEST_F(TechPaneTest, DeletingAndMovingFigures)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(80));
    EXPECT_EQ(pane->DeleteFigure(kFigureMain, 0), 0) << "the main chart needs flag 2";
    // An unknown id is refused even with flag 2, which is the flag that the main chart needs.
    EXPECT_EQ(pane->DeleteFigure(0x12345, 2), 0);
    ASSERT_EQ(pane->DeleteFigure(kFigureVolume, 0), 2);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;MACD;");
    EXPECT_EQ(pane->SplitterCount(), 1) << "the emptied group went with its bar";
    EXPECT_EQ(pane->FindFigure(kFigureVolume), nullptr);

    // A confirmation answered No keeps the figure.
    tt::MessageBoxSeen seen;
    // Flag 1 asks before deleting, so the reply has to be lined up first. With flag 0 above the
    // volume figure went without a question.
    tt::AnswerNextMessageBox(IDNO, &seen);
    EXPECT_EQ(pane->DeleteFigure(kFigureBottom, 1), 0);
    EXPECT_EQ(seen.text, "您真的确定删除？");
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;MACD;");

    // Own group above the first group, then back into the main group's place.
    ASSERT_EQ(pane->MoveFigureToGroup(kFigureBottom, -100, false), 1);
    EXPECT_EQ(pane->ArrangementText(), "MACD;KLINE,MA,净值;");
    // With the last argument true the figure's group and the target's change places; with false,
    // further down, the figure joins the target's group.
    ASSERT_EQ(pane->MoveFigureToGroup(kFigureBottom, static_cast<int>(kFigureMain), true), 1);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;MACD;") << "two single groups swap";
    // A figure dropped on itself is not moved, and the result is 0.
    EXPECT_EQ(pane->MoveFigureToGroup(kFigureBottom, static_cast<int>(kFigureBottom), false), 0);
    // A merge into the main group leaves one group.
    ASSERT_EQ(pane->MoveFigureToGroup(kFigureBottom, static_cast<int>(kFigureMain), false), 1);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值,MACD;");
    EXPECT_EQ(pane->GroupCount(), 1);
    EXPECT_EQ(pane->SplitterCount(), 0);
}

TEST_F(TechPaneTest, DraggingASplitterKeepsTheNewHeights)
{
    auto pane = MakePane(bar_time::kDay, 2);
    Answer(*pane, DayBars(80));
    const RECT bar = pane->SplitterRect(0);
    const int before = pane->GroupRect(0).bottom;
    // The press lands two pixels into the five-pixel bar, so it takes hold of the splitter and not
    // of the chart.
    ASSERT_TRUE(pane->OnLButtonDown(MK_LBUTTON, 400, bar.top + 2, nullptr));
    EXPECT_TRUE(pane->OnMouseMove(MK_LBUTTON, 400, bar.top + 62, nullptr));
    ASSERT_TRUE(pane->OnLButtonUp(0, 400, bar.top + 62, nullptr));
    // The mouse went from top + 2 to top + 62, so the edge moves by those 60 pixels; the offset of
    // the press within the bar must not count.
    EXPECT_NEAR(pane->GroupRect(0).bottom, before + 60, 1);
    EXPECT_EQ(pane->GroupRect(1).top, pane->GroupRect(0).bottom);
    EXPECT_EQ(pane->SplitterRect(0).top, pane->GroupRect(0).bottom);
    // Bar 79 is the newest of 80, so the cursor bar is still where it was before the press.
    EXPECT_EQ(pane->GetCursorBar(), 79) << "no cross cursor from a splitter press";
    // A drag past the last group stops short of it.
    ASSERT_TRUE(pane->OnLButtonDown(MK_LBUTTON, 400, pane->SplitterRect(0).top + 1, nullptr));
    // 5000 lies far below the pane, and the second group must still keep some height.
    ASSERT_TRUE(pane->OnLButtonUp(0, 400, 5000, nullptr));
    EXPECT_GT(pane->GroupRect(1).bottom - pane->GroupRect(1).top, 0);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, AFundFlowAnswerBecomesTheStocksDayFile)
{
    auto pane = MakePane();
    // A 20-byte head with the record count at offset 16, then three records of 160 bytes, 500
    // bytes in all.
    std::vector<uint8_t> answer(20 + 3 * 160, 0);
    const uint16_t type = 0x0B0D;
    const int32_t n = 3;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 16, &n, 4);
    for (int i = 0; i < 3; ++i) {
        uint8_t* record = answer.data() + 20 + 160 * i;
        // Each record is filled with its own character, 0, 1 or 2, so records stored in the wrong
        // order would be noticed. The stock code then goes in at offset 6.
        std::memset(record, 0x30 + i, 160);
        std::memcpy(record + 6, "600000", 6);
    }
    // No serial or owner test applies to this answer.
    answer[2] = static_cast<uint8_t>(NextRequestSerial(0) + 7);
    pane->OnUpdate(answer.data(), nullptr, static_cast<int>(answer.size()));
    CFile file;
    // The file takes its name from the stock's code, so a pane for another stock would write
    // elsewhere.
    const CString path = GetFolderPath(FOLDER_DATA) + "zjlxday\\600000.zjlx";
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    std::vector<uint8_t> stored(static_cast<size_t>(file.GetLength()));
    // Three times 160: the records are stored without the 20-byte head.
    ASSERT_EQ(stored.size(), 480u);
    file.Read(stored.data(), 480);
    EXPECT_EQ(0, std::memcmp(stored.data(), answer.data() + 20, 480));
}

}  // namespace

namespace {

TEST_F(TechPaneTest, HoveringShowsThePriceAfterTheDelayAndHidesItLater)
{
    tt::ManualTimerClock clock;
    WindowView view;
    CCutTechAnalysis pane(&kPaneRect, &view, &stock, 3, bar_time::kDay);
    Answer(pane, DayBars(120));
    CDrawTechKLine* main = pane.MainFigure();
    // The middle of the value range is sure to lie inside the plot, whatever prices the fixture
    // makes.
    const double price = (main->m_valueMax.value + main->m_valueMin.value) / 2;
    const int y = main->ValueToY(price);
    EXPECT_FALSE(pane.OnMouseMove(0, 400, y, nullptr)) << "the hover passes the move on";
    EXPECT_TRUE(pane.HoverTip().IsPending());
    EXPECT_FALSE(pane.HoverTip().IsShown());
    // Stops 50 ms short of the delay; the 60 ms that follow end 10 ms past it. The tip must come
    // up between the two.
    clock.Advance(std::chrono::milliseconds(CPaneTip::kShowDelay - 50));
    tt::DrainMessages();
    EXPECT_FALSE(pane.HoverTip().IsShown());
    clock.Advance(std::chrono::milliseconds(60));
    tt::DrainMessages();
    ASSERT_TRUE(pane.HoverTip().IsShown());
    // The tip shows the price in full units while the chart counts thousandths. The tolerance
    // allows for the way through a whole pixel row, which rounds the price.
    EXPECT_NEAR(std::atof(pane.HoverTip().Text()), price / 1000.0, 0.02);
    clock.Advance(std::chrono::milliseconds(CPaneTip::kHideDelay + 10));
    tt::DrainMessages();
    EXPECT_FALSE(pane.HoverTip().IsShown());
    // Below the plot there is no price to tell.
    pane.OnMouseMove(0, 400, pane.InfoPanelRect().top + 2, nullptr);
    // Leaving the plot must not start a new tip, so no timer may be running here.
    EXPECT_FALSE(pane.HoverTip().IsPending());
}

}  // namespace

namespace {

TEST_F(TechPaneTest, AnIndexShowsKdjBesideMacd)
{
    CStockInfo index;
    index.m_code.Set(0x8100, "1A0001");
    CCutTechAnalysis pane(&kPaneRect, nullptr, &index, 3, bar_time::kDay);
    const uint8_t serial = NextRequestSerial(1);
    std::vector<uint8_t> answer = HistoryAnswer(index.m_code, serial, pane.GetOwnerKey(), DayBars(100));
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    ASSERT_EQ(pane.GroupCount(), 3);
    EXPECT_EQ(pane.ArrangementText(), "KLINE,MA,净值;MACD;KDJ;");
    tt::ScratchDC scratch(900, 600);
    pane.Draw(CDC::FromHandle(scratch.dc()), &kPaneRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("tech_index_kdj.png"));
    // The last group's lines are drawn: its plot is not empty.
    const RECT last = pane.GroupRect(2);
    const tt::PixelGrid px = scratch.Pixels();
    const COLORREF background = GetPublicData()->ColorOf(4);
    int drawn = 0;
    // One column through the middle of the group, from 20 pixels below its top to keep out of the
    // title text, and ending short of the bottom edge.
    for (int y = last.top + 20; y < last.bottom - 2; ++y)
        drawn += px.at((last.left + last.right) / 2, y) != background ? 1 : 0;
    EXPECT_GT(drawn, 0);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, PageKeysStepThroughThePagesStocks)
{
    CQKView view;
    CStockInfo list[2];
    list[0].m_code.Set(0x1101, "600000");
    list[1].m_code.Set(0x1101, "600004");
    view.m_stockList = std::make_unique<CPtrArray>();
    for (CStockInfo& s : list)
        view.m_stockList->Add(&s);
    // Starts at the first of the two stocks, so page down has a next one and page up leads back.
    view.m_nStockIndex = 0;
    CCutTechAnalysis pane(&kPaneRect, &view, &list[0], 3, bar_time::kDay);
    const int before = sent;
    EXPECT_EQ(pane.OnKeyDown(VK_NEXT, 0, 0), 1);
    EXPECT_STREQ(pane.GetCurCode()->GetCode(), "600004");
    // Both the current stock and the data holder must change; otherwise answers for the new stock
    // would meet a holder of the old one.
    EXPECT_EQ(pane.MainData()->m_stock.GetCode(), CString("600004"));
    EXPECT_EQ(pane.ZoomLevel(), 12);
    EXPECT_GT(sent, before) << "its bars are asked for at once";
    EXPECT_EQ(pane.OnKeyDown(VK_PRIOR, 0, 0), 1);
    EXPECT_STREQ(pane.GetCurCode()->GetCode(), "600000");
    CCutTechAnalysis alone(&kPaneRect, nullptr, &list[0], 3, bar_time::kDay);
    EXPECT_EQ(alone.OnKeyDown(VK_NEXT, 0, 0), 0) << "no view, no list";
}

}  // namespace

namespace {

TEST_F(TechPaneTest, ZoomingOutAsksOnceForOlderBars)
{
    std::vector<std::vector<uint8_t>> packets;
    // Replaces the fixture's counting sender to keep the bytes of each packet, which are needed to
    // look inside the batch.
    SetRequestPacketSender([&](const uint8_t* p, int n, UINT, int) { packets.emplace_back(p, p + n); });
    auto pane = MakePane(bar_time::kMonth);
    Answer(*pane, DayBars(500));
    // Forgets what was sent while the pane was built and filled, so the count below covers the
    // zoom step alone.
    packets.clear();
    pane->OnKeyDown(VK_DOWN, 0, 0);
    ASSERT_EQ(packets.size(), 1u);
    // The history request is the batch's member: its wanted count, 30 months x 100 per month bar.
    const std::vector<uint8_t>& batch = packets[0];
    bool found = false;
    // The batch wraps its members, so the request is searched for byte by byte. Type, kind and
    // stock code must all match before a place counts, and the bound keeps the 44 bytes inside the
    // packet.
    for (size_t at = 0; at + 44 <= batch.size() && !found; ++at) {
        uint16_t type, wanted, kind;
        std::memcpy(&type, batch.data() + at, 2);
        std::memcpy(&kind, batch.data() + at + 30, 2);
        if (type != 0x0402 || kind != 0x10 || std::memcmp(batch.data() + at + 32, &stock.m_code, 8) != 0)
            continue;
        std::memcpy(&wanted, batch.data() + at + 28, 2);
        // 3000 times 30 is 90000, more than a signed 16-bit number can hold. A plain cast would
        // wrap it to some other count, so the request is held at 32000.
        EXPECT_EQ(wanted, 32000) << "3000 months of 30 days pass 32767";
        found = true;
    }
    EXPECT_TRUE(found);
    pane->OnKeyDown(VK_DOWN, 0, 0);
    EXPECT_EQ(packets.size(), 1u) << "not again before the answer";
    // Ten bars are fewer than were asked for, but the answer still ends the wait and the next step
    // may ask again.
    Answer(*pane, DayBars(10));
    pane->OnKeyDown(VK_DOWN, 0, 0);
    EXPECT_EQ(packets.size(), 2u);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, ExRightsAdjustTheBarsBeforeTheEventAndCombineWithTheOtherModes)
{
    auto pane = MakePane();
    const std::vector<KLineRecord> bars = DayBars(80);
    Answer(*pane, bars);
    // One event of 600000: ten bonus shares for ten at bar 50's date.
    std::vector<uint8_t> file(EXRIGHTS_FILE_HEADER_SIZE, 0);
    // Adds the raw bytes of a value to the file image, so only types that can be copied byte for
    // byte may be passed.
    auto append = [&file](const auto& value) {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        file.insert(file.end(), p, p + sizeof value);
    };
    ExRightsFileStock block{};
    std::memcpy(block.m_szCode, "600000", 6);
    append(block);
    // The event takes its time from bar 50's date. Its 1.0 means one bonus share for each one
    // held, so earlier prices are divided by 2.
    append(ExRightsFileEvent{static_cast<uint32_t>(PackedDateToTime(static_cast<uint32_t>(bars[50].m_nDate))), 1.0f,
                             0, 0, 0});
    append(EXRIGHTS_END_MARK);
    testing_support::TempDir dir;
    const std::string path = dir.write("x.PWR", std::string(file.begin(), file.end()));
    // The table has to be loaded before the mode is switched on, since the adjustment reads its
    // events.
    ASSERT_GT(LoadExRightsFile(path.c_str()), 0);

    pane->SetExRightsMode(EXRIGHTS_MODE_FORWARD);
    // Bar 10 lies before the event at bar 50 and is halved, while bar 60 lies after it and stays.
    // The tolerance of 2 allows for rounding.
    EXPECT_NEAR(pane->MainData()->Bars()[10].m_nClose, bars[10].m_nClose / 2, 2) << "halved before the event";
    EXPECT_EQ(pane->MainData()->Bars()[60].m_nClose, bars[60].m_nClose) << "as they are after it";
    // Inversion on top of the adjustment, and back.
    pane->SetInverseRate(true);
    // The inverse works on the adjusted price: a close of 8000 is halved to 4000 and then becomes
    // 1000000 / 4000 = 250.
    EXPECT_NEAR(pane->MainData()->Bars()[10].m_nClose, 1000.0 * 1000.0 / (bars[10].m_nClose / 2.0), 2);
    pane->SetInverseRate(false);
    pane->SetExRightsMode(0);
    EXPECT_EQ(pane->MainData()->Bars()[10].m_nClose, bars[10].m_nClose);
    // The table is shared by the whole process, so its events must not reach the tests that
    // follow.
    FreeExRightsMap(TRUE);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, AnAnswerWithAnImpossibleCountIsReadOnlyAsFarAsItCame)
{
    auto pane = MakePane();
    const uint8_t serial = NextRequestSerial(1);
    std::vector<uint8_t> answer = HistoryAnswer(stock.m_code, serial, pane->GetOwnerKey(), DayBars(3));
    // Claims 1073741824 bars where the packet holds three. The count must be checked against the
    // packet's length before it is used for a loop or an allocation.
    const int32_t lying = 1 << 30;
    std::memcpy(answer.data() + 16, &lying, 4);
    pane->OnUpdate(answer.data(), nullptr, -1);  // no length known: nothing is read
    EXPECT_EQ(pane->MainData()->BarCount(), 0);
    pane->OnUpdate(answer.data(), nullptr, static_cast<int>(answer.size()));  // what came is read
    EXPECT_EQ(pane->MainData()->BarCount(), 3);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, TheExportCarriesTheIndicatorColumns)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(120));
    testing_support::TempDir dir;
    const std::string path = dir.str() + "k.txt";
    ASSERT_EQ(pane->SaveAs(path.c_str(), 0, nullptr), 1);
    // The export is written in GBK and the literals here are UTF-8, so the text is converted
    // before the comparison.
    const std::string text = GbkToUtf8(dir.read("k.txt"));
    // Cuts out the second line: it begins two characters after the first CRLF and ends before the
    // second. The final minus 2 takes the first CRLF off the length.
    const std::string header = text.substr(text.find("\r\n") + 2, text.find("\r\n", text.find("\r\n") + 2) - text.find("\r\n") - 2);
    EXPECT_EQ(header, "日期\t开盘价\t最高价\t最低价\t收盘价\t成交量\t成交额\tVOL.VOLUME\tVOL.MA1\tVOL.MA2\t"
                      "MACD.DIF\tMACD.DEA\tMACD.MACD\t");
    // Every data line has as many cells as the header.
    const size_t cells = static_cast<size_t>(std::count(header.begin(), header.end(), '\t'));
    // Starts at the third line, the first one with data. Each column name ends in a tab, so the
    // tabs count the cells: seven of the bar, three of VOL and three of MACD make 13.
    size_t at = text.find("\r\n", text.find("\r\n") + 2) + 2;
    int lines = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(static_cast<size_t>(std::count(line.begin(), line.end(), '\t')), cells) << line;
        at = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 10);
}

// An answer of the pane's request with the type and the body after the
// 16-byte header.
std::vector<uint8_t> OwnAnswer(uint16_t type, const StockCode& code, uint32_t owner, const std::vector<uint8_t>& body)
{
    // The header has the type at 0, the serial at 2, the owner at 4 and the code at 8. Each call
    // takes a new serial, so an answer should be handed in before the next one is built.
    std::vector<uint8_t> answer(16);
    std::memcpy(answer.data(), &type, 2);
    answer[2] = NextRequestSerial(1);
    std::memcpy(answer.data() + 4, &owner, 4);
    std::memcpy(answer.data() + 8, &code, 8);
    answer.insert(answer.end(), body.begin(), body.end());
    return answer;
}

// A quote answer (0x0201) of one stock: its item with the quote words after
// the code and the day's volume and amount in the quote block.
std::vector<uint8_t> QuoteAnswer(const StockCode& code, uint32_t owner, int32_t volume, int32_t amount)
{
    // The buffer is first made large enough to ask where the market's part begins. It is then cut
    // to that offset plus 192: a part starting at 100 would give 292 bytes.
    std::vector<uint8_t> item(512);
    // The item runs 192 bytes past its market's part.
    item.resize(192 + static_cast<size_t>(static_cast<uint8_t*>(QuoteRecordMarketPart(&code, item.data())) -
                                          item.data()));
    std::memcpy(item.data(), &code, 8);
    // The 24 bytes run from 0xA0 to 0xB7, so a shifted copy is noticed from any one of them.
    for (int i = 0; i < 24; ++i)
        item[8 + i] = static_cast<uint8_t>(0xA0 + i);
    std::memcpy(item.data() + 208, &volume, 4);
    std::memcpy(item.data() + 212, &amount, 4);
    // Four bytes with the number of items, here 1, stand before the item.
    std::vector<uint8_t> body(4);
    body[0] = 1;
    body.insert(body.end(), item.begin(), item.end());
    return OwnAnswer(0x0201, code, owner, body);
}

// The day's totals of a quote answer seed the live merge: the first push
// after it adds only what traded since, in the stock's lots.
TEST_F(TechPaneTest, AQuoteAnswerSeedsTheDayTotalsOfTheLiveMerge)
{
    auto pane = MakePane(bar_time::kMinute5);
    const std::vector<KLineRecord> bars = FiveMinuteBars(10);
    Answer(*pane, bars);
    ASSERT_EQ(pane->MainData()->BarCount(), 10);
    const int32_t before = pane->MainData()->Bars().back().m_nVolume;
    const std::vector<uint8_t> answer = QuoteAnswer(stock.m_code, pane->GetOwnerKey(), 1500000, 0);
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(pane->MainData()->m_quoteWords[0], 0xA0);
    EXPECT_EQ(pane->MainData()->m_quoteWords[23], 0xA0 + 23);
    const KLineRecord& last = bars.back();
    // The quote repeats the last bar's prices, and 2000000 is the total of the day so far, not the
    // size of one trade.
    const bar_time::LiveQuote quote{last.m_nOpen, last.m_nHigh, last.m_nLow, last.m_nClose, 2000000, 0, 0, 1};
    // The ten bars start at 09:35 and so end at 10:20. 10:18 still falls into the last of them, so
    // it is updated and no new bar opens.
    EXPECT_EQ(pane->ApplyQuote(quote, 20220301, 10 * 60 + 18), bar_time::MergeResult::Updated);
    // 2000000 less the 1500000 already reported leaves 500000 shares, or 5000 lots of 100. Without
    // the seed the whole day's total could land in this one bar.
    EXPECT_EQ(pane->MainData()->Bars().back().m_nVolume, before + 5000);

    // An answer of another owner is not the pane's.
    auto other = MakePane(bar_time::kMinute5);
    Answer(*other, bars);
    const std::vector<uint8_t> foreign = QuoteAnswer(stock.m_code, other->GetOwnerKey() + 1, 1500000, 0);
    other->OnAnswer(foreign.data(), static_cast<int>(foreign.size()));
    // The bytes sent begin with 0xA0, so a 0 here shows that the foreign answer was not copied at
    // all.
    EXPECT_EQ(other->MainData()->m_quoteWords[0], 0);
    EXPECT_EQ(other->MainData()->m_live.lastQuoteVolume, 0);
}

// How each market class keeps the day's amount: futures as a float,
// foreign exchange not at all, the others as received.
TEST_F(TechPaneTest, AQuoteAnswersAmountIsKeptByMarketClass)
{
    struct Case {
        uint16_t type;
        const char* code;
        int32_t volume;
        uint32_t amount;
    };
    // Amounts are compared as raw 32-bit patterns, which is why the futures row expects the bits
    // of 2000.0f although the answer carries the integer 2000.
    const Case cases[] = {
        {0x1101, "600000", 1500, 0x4B000000u},
        {0x4101, "IF2401", 1500, std::bit_cast<uint32_t>(2000.0f)},
        {0x8100, "USDJPY", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        stock.m_code.Set(c.type, c.code);
        auto pane = MakePane();
        Answer(*pane, DayBars(5));
        const int32_t amount = c.type == 0x4101 ? 2000 : 0x4B000000;
        const std::vector<uint8_t> answer = QuoteAnswer(stock.m_code, pane->GetOwnerKey(), 1500, amount);
        pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
        EXPECT_EQ(pane->MainData()->m_live.lastQuoteVolume, c.volume);
        EXPECT_EQ(pane->MainData()->m_live.lastQuoteAmount, c.amount);
        // The quote words are kept in all three cases, also where volume and amount stay 0.
        EXPECT_EQ(pane->MainData()->m_quoteWords[5], 0xA5);
    }
}

// Extra per-bar data is kept by channel 1..99; other channels, empty data
// and data said to run past the packet are refused.
TEST_F(TechPaneTest, ExtraDataIsKeptByChannelWithinThePacket)
{
    auto pane = MakePane();
    struct Case {
        uint16_t channel;
        int32_t size;   // what the answer says
        int carried;    // data bytes really in the packet
        bool kept;
    };
    // Channels 1 and 99 are the ends of the allowed range, and 0 and 100 lie just outside it. The
    // last row claims 64 bytes but carries 8, and reading it as stated would run past the packet.
    const Case cases[] = {
        {1, 8, 8, true}, {99, 3, 3, true}, {0, 8, 8, false}, {100, 8, 8, false},
        {5, 0, 0, false}, {6, -4, 8, false}, {7, 64, 8, false},
    };
    for (const Case& c : cases) {
        // The channel stands at 0, the size at 4, and the data begins at 8. Only the bytes really
        // carried are allocated, so the stated size can differ from them.
        std::vector<uint8_t> body(8 + static_cast<size_t>(c.carried));
        std::memcpy(body.data(), &c.channel, 2);
        std::memcpy(body.data() + 4, &c.size, 4);
        for (int i = 0; i < c.carried; ++i)
            body[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(0x40 + i);
        const std::vector<uint8_t> answer = OwnAnswer(0x0509, stock.m_code, pane->GetOwnerKey(), body);
        pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
        // A refused channel yields a null pointer and not an empty vector, so callers must test
        // before use.
        const std::vector<uint8_t>* kept = pane->ExtraData(c.channel);
        EXPECT_EQ(kept != nullptr, c.kept) << "channel " << c.channel << " size " << c.size;
        if (kept != nullptr && c.kept) {
            EXPECT_EQ(*kept, std::vector<uint8_t>(body.begin() + 8, body.end()));
        }
    }
    // Another stock's data is not the new one's.
    CStockInfo other;
    other.m_code.Set(0x1101, "600004");
    // Channel 1 was filled above; it must be empty now, or the new stock would be shown with the
    // old one's data.
    pane->OnStockChanged(&other);
    EXPECT_EQ(pane->ExtraData(1), nullptr);
}

// The server says how many bars it holds, or that it holds no more.
TEST_F(TechPaneTest, TheHistoryCountAnswersSetTheReceivedCount)
{
    auto pane = MakePane();
    // The count is little-endian: F4 01 00 00 is 0x1F4, or 500.
    const std::vector<uint8_t> count = OwnAnswer(0x020C, stock.m_code, pane->GetOwnerKey(), {0xF4, 0x01, 0, 0});
    pane->OnAnswer(count.data(), static_cast<int>(count.size()));
    EXPECT_EQ(pane->ReceivedHistoryCount(), 500);
    const std::vector<uint8_t> cut = OwnAnswer(0x020C, stock.m_code, pane->GetOwnerKey(), {});
    pane->OnAnswer(cut.data(), static_cast<int>(cut.size()));
    EXPECT_EQ(pane->ReceivedHistoryCount(), 500) << "a packet without its count changes nothing";
    // This type carries no body. Its arrival alone sets the count to -1, in contrast to the cut
    // packet above, which leaves the count as it was.
    const std::vector<uint8_t> none = OwnAnswer(0x0206, stock.m_code, pane->GetOwnerKey(), {});
    pane->OnAnswer(none.data(), static_cast<int>(none.size()));
    EXPECT_EQ(pane->ReceivedHistoryCount(), -1);
}

}  // namespace

namespace {

TEST_F(TechPaneTest, TheLinkedRightBarsRequestGoesUnderThePagesSerial)
{
    std::vector<std::vector<uint8_t>> batches;
    // Keeps whole batches, because the types and serials of the members are what this test
    // compares.
    SetRequestPacketSender([&](const uint8_t* p, int n, UINT, int) { batches.emplace_back(p, p + n); });
    RightBarView rightBar;
    LinkedPageView page;
    page.linked = &rightBar;
    CCutTechAnalysis pane(&kPaneRect, &page, &stock, 3, bar_time::kDay);
    // The right bar asked on its own first; its serial is outrun by the page's.
    NextRequestSerial(1);
    // One call has to gather the page's requests and those of the linked right bar.
    pane.RequestData();
    // Argument 0 reads the serial without moving it on, so this is the one the requests just went
    // out with.
    const uint8_t current = static_cast<uint8_t>(NextRequestSerial(0));
    std::vector<std::pair<uint16_t, uint8_t>> members;
    for (const auto& batch : batches)
        for (const auto& member : BatchMembers(batch))
            members.push_back(member);
    const auto quote = std::find_if(members.begin(), members.end(), [](const auto& m) { return m.first == 0x0301; });
    ASSERT_NE(quote, members.end()) << "the right bar's request went without the page's";
    // An answer comes back with the serial of its request, so a right bar request under an older
    // serial would bring an answer that no longer counts as current.
    EXPECT_EQ(quote->second, current);
    const auto history = std::find_if(members.begin(), members.end(), [](const auto& m) { return m.first == 0x0402; });
    ASSERT_NE(history, members.end());
    EXPECT_EQ(history->second, current);

    // Without a linked right bar the page asks for its own data only.
    page.linked = nullptr;
    batches.clear();
    pane.RequestData();
    // Both lists are emptied before they are filled again; a 0x0301 left over from the first round
    // would fail the check below.
    members.clear();
    for (const auto& batch : batches)
        for (const auto& member : BatchMembers(batch))
            members.push_back(member);
    EXPECT_TRUE(std::none_of(members.begin(), members.end(), [](const auto& m) { return m.first == 0x0301; }));
    // The check before this one would also pass on an empty list, so the test makes sure that the
    // page did ask for something.
    EXPECT_FALSE(members.empty());
}

}  // namespace
