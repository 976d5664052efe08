/*
 * Drives a CCutStockTrend pane through its keys, menu commands, overlays, export and drawing, and
 * checks the state it reports, the text it writes and the pixels it paints. Tests build a pane on
 * the fixture's stock or on a stock of another market, feed minutes through SetDay, and feed
 * overlays through OnOverlayAnswer with packets laid out byte by byte. Outgoing requests go to a
 * sender the fixture installs, which drops them unless a test puts its own in place. Steps within
 * a test depend on their order, because the pane carries its state from one to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/draw/panes/FileSizeLimit.h"
#include "tests/draw/panes/PaneFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// The scratch bitmaps below have the same 720 by 420 size and origin, so coordinates the pane
// returns can be used directly to read pixels.
constexpr RECT kRect{0, 0, 720, 420};

// A 0x0302 answer of the stock for the pane: count, previous close and
// (price, cumulative volume) items.
std::vector<uint8_t> OverlayAnswer(uint32_t owner, const StockCode& code, int32_t close,
                                   const std::vector<std::pair<int32_t, uint32_t>>& items)
{
    // The items start at byte 312 and take 8 bytes each, so four items make 344 bytes. Header
    // fields that are not written below stay zero.
    std::vector<uint8_t> a(312 + 8 * items.size(), 0);
    const uint16_t type = 0x0302;
    // The count field is two bytes wide and signed, so an answer built here can describe at most
    // 32767 items.
    const int16_t n = static_cast<int16_t>(items.size());
    std::memcpy(a.data(), &type, 2);
    std::memcpy(a.data() + 4, &owner, 4);
    std::memcpy(a.data() + 8, &code, 8);
    std::memcpy(a.data() + 16, &n, 2);
    std::memcpy(a.data() + 200, &close, 4);
    for (size_t i = 0; i < items.size(); ++i) {
        // Item i has its price at 312 + 8i and its cumulative volume four bytes later, so item 3
        // lies at 336 and 340.
        std::memcpy(a.data() + 312 + 8 * i, &items[i].first, 4);
        std::memcpy(a.data() + 316 + 8 * i, &items[i].second, 4);
    }
    return a;
}

// Holds the stocks the tests share and keeps request packets from leaving the process. The panes
// get pointers to these stocks. Being fixture members, the stocks outlive a pane that is local to
// a test body.
class TrendOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code = pane_fixtures::Code600000();
        stock.SetName("浦发银行");
        // Prices are in thousandths: 10000 is 10.00, and the export test below prints 9990 as
        // 9.99.
        stock.m_nRefPrice = 10000;
        const char* codes[] = {"600004", "600009", "600010", "600011"};
        // The loop runs over the four stocks, so the code list must have at least as many entries
        // as the array.
        for (size_t i = 0; i < std::size(others); ++i) {
            others[i].m_code.Set(0x1101, codes[i]);
            others[i].m_nRefPrice = 20000;
        }
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    // A test may install a sender that refers to its own local variables, so the sender is removed
    // before the next test can reach it.
    void TearDown() override { SetRequestPacketSender(nullptr); }
    // Builds n minutes whose price climbs by step and starts again every 20 minutes, with 100 more
    // volume each minute. With step 10 the prices run from 9950 at minute 0 to 10140 at minute 19,
    // then return to 9950. The volumes are cumulative, as the series expects, not per minute.
    std::vector<minute_series::Item> Day(int n, int32_t step) const
    {
        std::vector<minute_series::Item> items;
        uint32_t cumulative = 0;
        for (int i = 0; i < n; ++i) {
            cumulative += 100;
            items.push_back({10000 + (i % 20) * step - 50, cumulative});
        }
        return items;
    }
    CStockInfo stock;
    CStockInfo others[4];
};

TEST_F(TrendOpsTest, DownAndUpWalkTheMultiDayChart)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    EXPECT_STREQ(pane.ChartName(), "分时");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pane.OnKeyDown(VK_DOWN, 0, 0), 1);
    // The extra days exclude the day itself: nine of them give the ten days in the chart name
    // below. The tenth press still returns 1, so the key counts as handled at the limit.
    EXPECT_EQ(pane.ExtraDays(), 9) << "the tenth press does nothing";
    EXPECT_STREQ(pane.ChartName(), "最近10日分时");
    for (int i = 0; i < 8; ++i)
        pane.OnKeyDown(VK_UP, 0, 0);
    // Eight presses take nine extra days down to one. The next press leaves the multi-day chart,
    // and only the one after that is reported as unhandled.
    EXPECT_EQ(pane.ExtraDays(), 1);
    EXPECT_EQ(pane.OnKeyDown(VK_UP, 0, 0), 1);
    EXPECT_FALSE(pane.IsMultiDay());
    EXPECT_EQ(pane.OnKeyDown(VK_UP, 0, 0), 0) << "nothing to leave";
    EXPECT_EQ(pane.OnMenuCommand(30150, 0), 1);
    EXPECT_EQ(pane.ExtraDays(), 4);
    EXPECT_EQ(pane.OnMenuCommand(30068, 0), 1);
    EXPECT_STREQ(pane.ChartName(), "分时");
}

TEST_F(TrendOpsTest, EndAndHomeCycleTheBottomChart)
{
    struct Case {
        uint16_t market;
        UINT key;
        std::vector<int> kinds;
    };
    // Both directions walk one ring, 48, 51, 49, 50, in which a share skips 51. A share starts at
    // 48, so forward gives 49, 50, 48. A future starts at 51, so forward gives 49, 50, 48, 51 and
    // backward 48, 50, 49, 51.
    const Case cases[] = {
        {0x1101, VK_END, {49, 50, 48}},
        {0x1101, VK_HOME, {50, 49, 48}},
        // Futures open on their open interest.
        {0x4101, 0xBE, {49, 50, 48, 51}},
        {0x4101, 0x6F, {48, 50, 49, 51}},
    };
    for (const Case& c : cases) {
        // Key codes stay below 1000, so the last three digits of the trace are the key: 4353035 is
        // market 0x1101 with VK_END.
        SCOPED_TRACE(c.market * 1000 + c.key);
        CStockInfo s;
        s.m_code.Set(c.market, "600000");
        CCutStockTrend pane(&kRect, nullptr, &s);
        for (int want : c.kinds) {
            ASSERT_EQ(pane.OnKeyDown(c.key, 0, 0), 1);
            EXPECT_EQ(pane.ChartType(), want);
        }
    }
    CStockInfo forex;
    forex.m_code.Set(0x8101, "USDCNY");
    CCutStockTrend fx(&kRect, nullptr, &forex);
    // This market has no other bottom chart to go to, so the key is left unhandled and the type
    // stays at 48.
    EXPECT_EQ(fx.OnKeyDown(VK_END, 0, 0), 0);
    EXPECT_EQ(fx.ChartType(), 48);
}

TEST_F(TrendOpsTest, OverlaysStopAtThreeWithTheWarning)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    EXPECT_EQ(pane.AddOverlay(&stock), nullptr) << "the pane's own stock, silently";
    auto* first = pane.AddOverlay(&others[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pane.AddOverlay(&others[0]), first) << "no second figure for the same stock";
    ASSERT_NE(pane.AddOverlay(&others[1]), nullptr);
    ASSERT_NE(pane.AddOverlay(&others[2]), nullptr);
    tt::MessageBoxSeen seen;
    // The box opens inside the next AddOverlay call, so its answer has to be set up first.
    tt::AnswerNextMessageBox(IDOK, &seen);
    EXPECT_EQ(pane.AddOverlay(&others[3]), nullptr);
    EXPECT_EQ(seen.text, "超出最大叠加支数，不能再叠加！");
    EXPECT_EQ(seen.caption, "叠加提示");
    EXPECT_EQ(pane.OverlayCount(), 3);
    EXPECT_EQ(pane.OnKeyDown(VK_DOWN, 0, 0), 1);
    EXPECT_EQ(pane.OverlayCount(), 0) << "a multi-day command removes them";
}

TEST_F(TrendOpsTest, APendingStockLeavesItsOverlayAndComesBackBeyondTheLimit)
{
    CQKView view;
    CCutStockTrend pane(&kRect, &view, &stock);
    ASSERT_NE(pane.AddOverlay(&others[0]), nullptr);
    ASSERT_NE(pane.AddOverlay(&others[1]), nullptr);
    pane.MarkPendingStock(&others[2]);
    EXPECT_FALSE(pane.HasPendingStock()) << "not an overlay";

    pane.MarkPendingStock(&others[0]);
    ASSERT_TRUE(pane.HasPendingStock());
    EXPECT_EQ(pane.FindOverlay(&others[0]), nullptr) << "its overlay goes";
    // Two overlays less the one that became pending leave one. Marking others[2] before had no
    // effect on the count.
    EXPECT_EQ(pane.OverlayCount(), 1);
    // Beside a pending stock two overlays are the limit.
    ASSERT_NE(pane.AddOverlay(&others[2]), nullptr);
    tt::AnswerNextMessageBox(IDOK);
    EXPECT_EQ(pane.AddOverlay(&others[3]), nullptr);
    // The pending stock itself passes the limit, and is pending no more.
    pane.CommitPendingStock();
    EXPECT_FALSE(pane.HasPendingStock());
    ASSERT_NE(pane.FindOverlay(&others[0]), nullptr);
    // Two overlays were at the limit while others[0] was pending. Committing it adds it as the
    // third instead of raising the warning.
    EXPECT_EQ(pane.OverlayCount(), 3);
    EXPECT_EQ(pane.GetCurCode()->m_code, stock.m_code) << "the pane keeps its own stock";
}

TEST_F(TrendOpsTest, AFallingCumulativeVolumeStartsAgainInsteadOfGoingNegative)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    ASSERT_NE(pane.AddOverlay(&others[0]), nullptr);
    // The second item has price 0 and an unchanged total, a minute without a trade. The last total
    // falls from 250 to 40.
    const auto answer =
        OverlayAnswer(pane.GetOwnerKey(), others[0].m_code, 20000, {{20100, 100}, {0, 100}, {20300, 250}, {20200, 40}});
    ASSERT_TRUE(pane.OnOverlayAnswer(answer.data(), static_cast<int>(answer.size())));
    const auto* o = pane.FindOverlay(&others[0]);
    // Each volume is the total less the one before: 100, then 100 - 100 = 0, then 250 - 100 = 150.
    // For the last, 40 - 250 would be -210, so the new total 40 is taken as the minute's volume.
    EXPECT_EQ(o->volumes, (std::vector<int32_t>{100, 0, 150, 40}));
    EXPECT_EQ(o->prices, (std::vector<int32_t>{20100, 20100, 20300, 20200})) << "no trade repeats the price";
    // Not an overlaid stock: the answer is the pane's own business.
    const auto own = OverlayAnswer(pane.GetOwnerKey(), stock.m_code, 10000, {{10000, 1}});
    // The false result tells the caller that no overlay took the answer, although the owner key is
    // the pane's.
    EXPECT_FALSE(pane.OnOverlayAnswer(own.data(), static_cast<int>(own.size())));
}

TEST_F(TrendOpsTest, ExportKeepsTheSignOfAFall)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220301);
    const std::vector<minute_series::Item> items{{9950, 100}, {10020, 300}};
    // The opening price 9990 replaces the 9950 of the first item. Against the previous close of
    // 10000 that minute therefore exports as 9.99 and -0.01, not 9.95 and -0.05.
    pane.SetDay(20220301, items, 9990);
    const std::string text = pane.ExportText(0).GetString();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the header.
    EXPECT_EQ(text.rfind("股票名称:浦发银行\t股票代码:600000\r\n\r\n时间\t\t最新价\t涨跌幅\t均价\t量\t\r\n", 0), 0u);
    // The first minute takes the opening price of the quote.
    EXPECT_NE(text.find("03010930\t9.99\t-0.01\t"), std::string::npos) << text;
    EXPECT_NE(text.find("03010931\t10.02\t0.02\t"), std::string::npos) << text;
    EXPECT_EQ(std::string(pane.ExportText(1).GetString()).find("股票名称:\t浦发银行\t股票代码:\t600000\r\n\r\n时间\t最新价"),
              0u);

    // The file holds the text in GBK; a disk that fills up says 保存失败.
    testing_support::TempDir dir;
    const std::string path = dir.str() + "m.txt";
    ASSERT_EQ(pane.SaveAs(path.c_str(), 0, nullptr), 1);
    // Binary mode keeps the \r\n line ends as they were written, so the bytes can be compared with
    // the converted text.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Utf8ToGbk(text));
    // The limit comes after the first save, which has to succeed. Twenty bytes are fewer than the
    // header alone, so the second save cannot finish.
    pane_fixtures::FileSizeLimit limit(20);
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    EXPECT_EQ(pane.SaveAs((dir.str() + "full.txt").c_str(), 0, nullptr), -1);
    EXPECT_EQ(seen.text, "保存失败");
}

TEST_F(TrendOpsTest, OverlayDrawnOnThePanesScale)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220301);
    pane.SetDay(20220301, Day(120, 10), 10000);
    auto* overlay = pane.AddOverlay(&others[0]);
    ASSERT_NE(overlay, nullptr);
    // The overlay falls from 20300, which is 1.5% above its close of 20000, by 2 a minute to 20062
    // at minute 119.
    std::vector<std::pair<int32_t, uint32_t>> items;
    for (int i = 0; i < 120; ++i)
        items.push_back({20000 + 300 - i * 2, static_cast<uint32_t>(100 * (i + 1))});
    const auto answer = OverlayAnswer(pane.GetOwnerKey(), others[0].m_code, 20000, items);
    ASSERT_TRUE(pane.OnOverlayAnswer(answer.data(), static_cast<int>(answer.size())));

    tt::ScratchDC scratch(720, 420, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("trend_overlay.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The overlay at 1.5% above its close sits where the pane's 1.5% is.
    const int x = pane.PointX(0);
    // On the pane's own scale 1.5% above its close of 10000 is 10150. An overlay placed by its raw
    // price of 20300 would miss this row.
    const int y = pane.PriceY(10150);
    bool found = false;
    // One row either side allows for rounding when the price becomes a pixel.
    for (int dy = -1; dy <= 1; ++dy)
        found = found || px.at(x, y + dy) == overlay->color;
    EXPECT_TRUE(found);
}

TEST_F(TrendOpsTest, ChartTypeMenuAndItsChecks)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    EXPECT_EQ(pane.GetContextMenuId(0, 10, 10), 24300);
    struct Case {
        UINT command;
        int handled;
        int type;
    };
    // The rows run on one pane and build on each other: 28406 is refused for a share, so the type
    // is still the 49 set by the row before.
    const Case cases[] = {{28404, 1, 50}, {28405, 1, 49}, {28406, 0, 49}, {28403, 1, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(pane.OnMenuCommand(c.command, 0), c.handled);
        EXPECT_EQ(pane.ChartType(), c.type);
    }
    pane.OnMenuCommand(28405, 0);
    pane.OnMenuCommand(30149, 0);
    HMENU menu = ::CreatePopupMenu();
    for (UINT id : {28403u, 28404u, 28405u, 28406u, 30068u, 30147u, 30148u, 30149u})
        ::AppendMenu(menu, MF_STRING, id, "x");
    pane.PreparePopupMenu(menu);
    // GetMenuState returns -1 for an item that does not exist, so this shows that the entry was
    // removed, not just greyed.
    EXPECT_EQ(::GetMenuState(menu, 28406, MF_BYCOMMAND), static_cast<UINT>(-1)) << "no open interest for a share";
    EXPECT_TRUE(::GetMenuState(menu, 28405, MF_BYCOMMAND) & MF_CHECKED);
    // A missing item would return -1, which has the checked bit set, so this also proves that the
    // entry is still in the menu.
    EXPECT_FALSE(::GetMenuState(menu, 28403, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(menu, 30149, MF_BYCOMMAND) & MF_CHECKED) << "three days";
    EXPECT_FALSE(::GetMenuState(menu, 30068, MF_BYCOMMAND) & MF_CHECKED);
    ::DestroyMenu(menu);

    pane.AddStyle(0x4000);
    EXPECT_EQ(pane.GetContextMenuId(0, 10, 10), -1) << "no menu on a compact chart";
}

TEST_F(TrendOpsTest, FundLinesToggle)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.ToggleEtfLine(5);
    pane.ToggleEtfLine(26);
    uint16_t ids[4] = {};
    ASSERT_EQ(pane.EtfLines().ListLineIds(ids, 4), 2);
    EXPECT_EQ(ids[0], 5);
    pane.ToggleEtfLine(5);
    ASSERT_EQ(pane.EtfLines().ListLineIds(ids, 4), 1);
    EXPECT_EQ(ids[0], 26);
}

TEST_F(TrendOpsTest, TheChartTypeComesFromThePageRecord)
{
    struct Case {
        uint16_t market;
        int32_t param;   // the page record's second word
        int type;        // the pane's chart type
        int32_t stored;  // the record afterwards
    };
    // The values 0x30 to 0x34 are the chart types 48 to 52, and 0x10034 still gives 52 with its
    // upper part kept in the record. A value outside that range gives the market's default, 48 or
    // 51, and is not overwritten.
    const Case cases[] = {
        {0x1101, 0x30, 48, 0x30},         {0x1101, 0x31, 49, 0x31}, {0x1101, 0x10034, 52, 0x10034},
        {0x1101, 0x35, 48, 0x35},         {0x1101, 0x06, 48, 0x06},  // another page's period stays
        {0x4101, 0x30, 51, 0x33},         // futures: open interest, written back
        {0x4101, 0x06, 51, 0x06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        CQKView view;
        // The pane reads the record while it is constructed, so the value has to be there first.
        view.GetContextBlock()->m_nParam = c.param;
        CStockInfo s;
        s.m_code.Set(c.market, "600000");
        CCutStockTrend pane(&kRect, &view, &s);
        EXPECT_EQ(pane.ChartType(), c.type);
        EXPECT_EQ(view.GetContextBlock()->m_nParam, c.stored);
    }
    // Chosen from the menu the fund-line chart is the plain trend, in the
    // pane and in the record.
    CQKView view;
    view.GetContextBlock()->m_nParam = 0x34;
    CCutStockTrend pane(&kRect, &view, &stock);
    ASSERT_EQ(pane.ChartType(), 52);
    EXPECT_EQ(pane.LowerFigure(), &pane.EtfLineFigure());
    pane.SetChartType(49);
    EXPECT_EQ(view.GetContextBlock()->m_nParam, 0x31);
    // Type 52 is taken from the page record only: asked for here, it becomes 48, and the record
    // gets 0x30 rather than 0x34.
    pane.SetChartType(52);
    EXPECT_EQ(pane.ChartType(), 48);
    EXPECT_EQ(view.GetContextBlock()->m_nParam, 0x30);
}

TEST_F(TrendOpsTest, TheFundLineChartDrawsTheLinesShownUnderTheVolume)
{
    CQKView view;
    view.GetContextBlock()->m_nParam = 0x34;
    CCutStockTrend pane(&kRect, &view, &stock);
    pane.SetTradingDate(20220301);
    pane.SetDay(20220301, Day(120, 10), 10000);
    // The line is switched on but no values are delivered for it, so the figure must draw its
    // frame without a line.
    pane.ToggleEtfLine(26);
    RECT lower{}, volume{};
    pane.EtfLineFigure().GetRect(&lower);
    pane.VolumeFigure().GetRect(&volume);
    EXPECT_TRUE(pane.EtfLineFigure().IsVisible());
    EXPECT_GE(lower.top, volume.bottom) << "under the volume";
    EXPECT_GT(lower.bottom - lower.top, 60);
    tt::ScratchDC scratch(720, 420, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("trend_fund_lines.png"));
    const tt::PixelGrid px = scratch.Pixels();
    RECT plot{};
    pane.EtfLineFigure().GetEngine()->GetPlotRect(&plot);
    // Its frame and price axis are drawn; no line stands where the server sent no values.
    const COLORREF iopv = CEtfLineColorMap::LineRecord(26)->m_crColor;
    int frame = 0, line = 0;
    for (int y = plot.top; y <= plot.bottom; ++y) {
        // Counts the pixels of the left edge that differ from the background colour. More than
        // half the height is enough, so gaps in the frame do no harm.
        frame += px.at(plot.left, y) != GetPublicData()->ColorOf(4) ? 1 : 0;
        // Two columns at each side are left out so that the frame is not searched for the line's
        // colour.
        for (int x = plot.left + 2; x < plot.right - 2; ++x)
            line += px.at(x, y) == iopv ? 1 : 0;
    }
    EXPECT_GT(frame, (plot.bottom - plot.top) / 2);
    EXPECT_EQ(line, 0);
}

TEST_F(TrendOpsTest, AStockThePickerOverlaysIsAFigureAndAsksForItsDay)
{
    std::vector<std::vector<uint8_t>> sent;
    // Copies each packet, so the bytes can be searched after the sender has returned.
    SetRequestPacketSender([&sent](const uint8_t* p, int n, UINT, int) { sent.emplace_back(p, p + n); });
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220301);
    pane.SetDay(20220301, Day(120, 10), 10000);
    // The pane receives the address of this structure through LPARAM, so it must live until
    // OnCommand returns.
    const PaneStockCommand command{kOverlayStockCommand, nullptr, &others[0]};
    EXPECT_FALSE(pane.OnCommand(4096, reinterpret_cast<LPARAM>(&command))) << "another command word";
    ASSERT_TRUE(pane.OnCommand(kOverlayCommandTarget, reinterpret_cast<LPARAM>(&command)));
    ASSERT_EQ(pane.OverlayCount(), 1);
    // Somewhere in a batch: a 0x0302 request whose body names the stock.
    const auto asked = std::find_if(sent.begin(), sent.end(), [&](const std::vector<uint8_t>& p) {
        // The type is at o and the stock code at o + 20 to o + 27, so 28 bytes must remain.
        // Writing the bound as a sum avoids the wrap of size - 28 for a short packet. The type
        // 0x0302 is stored low byte first, as 02 03.
        for (size_t o = 0; o + 28 <= p.size(); ++o)
            if (p[o] == 0x02 && p[o + 1] == 0x03 && std::memcmp(p.data() + o + 20, &others[0].m_code, 8) == 0)
                return true;
        return false;
    });
    EXPECT_NE(asked, sent.end()) << "the overlay's day with its header (0x0302)";
    const CDrawTStockTrendOverlay* figure = pane.FindOverlay(&others[0])->figure.get();
    ASSERT_NE(figure, nullptr);
    RECT mine{}, trend{};
    figure->GetRect(&mine);
    pane.TrendFigure().GetRect(&trend);
    EXPECT_TRUE(::EqualRect(&mine, &trend)) << "over the price figure";
    EXPECT_TRUE(figure->TestStyle(0x40000));

    pane.AddStyle(0x400000);
    const PaneStockCommand second{kOverlayStockCommand, nullptr, &others[1]};
    EXPECT_FALSE(pane.OnCommand(kOverlayCommandTarget, reinterpret_cast<LPARAM>(&second))) << "not on a tick chart";
    // The style is cleared again before Delete, so the overlay removed there is the first one,
    // which the refused command left in place.
    pane.RemoveStyle(0x400000);
    EXPECT_EQ(pane.OnKeyDown(VK_DELETE, 0, 0), 1) << "Delete takes the overlays away";
    EXPECT_EQ(pane.OverlayCount(), 0);
    EXPECT_EQ(pane.GetChildren().GetSize(), 6) << "the pane's own figures stay";
}

}  // namespace
