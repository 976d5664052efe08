#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>

#include <utility>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "platform/window/Wnd.h"
#include "draw/base/RequestGrouping.h"
#include "comm/BatchPacket.h"
#include "comm/Packet.h"
#include <memory>
#include "platform/window/WinUser.h"
#include "tests/draw/panes/PaneFixtures.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 720, 420};

class TrendPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code = pane_fixtures::Code600000();
        stock.SetName("浦发银行");
        stock.m_nRefPrice = 10000;
        stock.m_nAvgVolume5 = 240000;
    }
    // A morning of 120 minutes around the previous close.
    std::vector<minute_series::Item> Morning() const
    {
        std::vector<minute_series::Item> items;
        uint32_t cumulative = 0;
        for (int i = 0; i < 120; ++i) {
            cumulative += 100 + static_cast<uint32_t>(i % 9) * 40;
            items.push_back({10000 + (i % 40) * 5 - (i / 40) * 30, cumulative});
        }
        return items;
    }
    CStockInfo stock;
};

TEST_F(TrendPaneTest, ADayOfTwentyTwentyTwoWithPushedMinutesOnScreen)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    EXPECT_EQ(pane.PointsPerDay(), 241);
    pane.SetTradingDate(20220301);
    pane.SetDay(20220301, Morning(), 10010);
    ASSERT_EQ(pane.Series().Count(), 120);
    EXPECT_STREQ(pane.DayCaption(), "2022/03/01 二");
    EXPECT_STREQ(pane.GetExportText(0, 1), "09:30");
    EXPECT_STREQ(pane.GetExportText(121, 1), "13:01");
    EXPECT_STREQ(pane.GetExportText(121, 0), "03011301");

    // Pushed quotes after the break: the gap is filled and the day goes on.
    uint32_t cumulative = static_cast<uint32_t>(pane.Series().CumulativeVolume());
    for (int minute = 125; minute <= 130; ++minute) {
        cumulative += 500;
        ASSERT_TRUE(pane.OnPush(minute, 10100 + minute, cumulative));
    }
    EXPECT_EQ(pane.Series().Count(), 131);
    EXPECT_EQ(pane.Series().Volumes()[130], 500);
    EXPECT_EQ(pane.Series().Volumes()[122], 0);

    tt::ScratchDC scratch(720, 420, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("trend_600000.png"));
    const tt::PixelGrid px = scratch.Pixels();
    CPublicData* pd = GetPublicData();
    EXPECT_EQ(px.Count(RGB(1, 2, 3)), 0);
    // The price line passes through a flat stretch of pushed points in its colour.
    const int x = pane.PointX(128);
    bool priceLine = false;
    for (int dy = -1; dy <= 1; ++dy)
        priceLine = priceLine || px.at(x, pane.PriceY(pane.Series().Prices()[128]) + dy) == pd->ColorOf(11);
    EXPECT_TRUE(priceLine);
    // A volume stick of a pushed minute stands in the colour of a rising volume.
    const int vx = pane.PointX(130);
    EXPECT_EQ(px.at(vx, pane.VolumeRect().bottom - 3), pd->ColorOf(34));
    // No stick where the gap was filled with volume 0.
    EXPECT_EQ(px.at(pane.PointX(122), pane.VolumeRect().bottom - 3), pd->ColorOf(4));
}

TEST_F(TrendPaneTest, TheCursorFollowsTheMouseAndTheKeys)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20240510);
    pane.SetDay(20240510, Morning(), 0);
    const int x = pane.PointX(60);
    ASSERT_TRUE(pane.OnLButtonDown(MK_LBUTTON, x, 100, nullptr));
    EXPECT_EQ(pane.GetCursorBar(), 60);
    EXPECT_STREQ(pane.LineTip().Text(), "10:30");
    // Beyond the last point the cursor stays on it.
    ASSERT_TRUE(pane.OnMouseMove(0, pane.PointX(200), 100, nullptr));
    EXPECT_EQ(pane.GetCursorBar(), 119);
    EXPECT_EQ(pane.OnKeyDown(VK_LEFT, 0, 0), 1);
    EXPECT_EQ(pane.GetCursorBar(), 118);
    EXPECT_EQ(pane.OnKeyDown(VK_ESCAPE, 0, 0), 1);
    EXPECT_FALSE(pane.OnMouseMove(0, x, 100, nullptr));
}

TEST_F(TrendPaneTest, AnswersOfOtherStocksAndEmptyDaysLeaveThePane)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    EXPECT_EQ(pane.OnStockChanged(nullptr), -1);
    EXPECT_FALSE(pane.OnPush(3, 10000, 100)) << "no push before the first full answer";
    std::vector<uint8_t> answer(312 + 8 * 2, 0);
    const uint16_t type = 0x0301;
    const int32_t n = 2;
    StockCode other{};
    other.Set(0x1201, "000001");
    const uint32_t owner = pane.GetOwnerKey();
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 4, &owner, 4);
    std::memcpy(answer.data() + 8, &other, 8);
    std::memcpy(answer.data() + 16, &n, 4);
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(pane.Series().Count(), 0);
    StockCode own = pane_fixtures::Code600000();
    std::memcpy(answer.data() + 8, &own, 8);
    const int32_t item[4] = {10010, 300, 10020, 700};
    std::memcpy(answer.data() + 312, item, sizeof item);
    const uint32_t stranger = owner + 1;
    std::memcpy(answer.data() + 4, &stranger, 4);
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(pane.Series().Count(), 0) << "another object's answer";
    std::memcpy(answer.data() + 4, &owner, 4);
    answer[2] = static_cast<uint8_t>(NextRequestSerial(0) - 1);
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(pane.Series().Count(), 0) << "the answer to an older request";
    answer[2] = static_cast<uint8_t>(NextRequestSerial(0));
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    ASSERT_EQ(pane.Series().Count(), 2);
    EXPECT_EQ(pane.Series().Volumes()[1], 400);
    // A count beyond the bytes that came reads only what came.
    const int32_t lying = 5000;
    std::memcpy(answer.data() + 16, &lying, 4);
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(pane.Series().Count(), 2);
}

}  // namespace

namespace {

// A view with a window and a list of stocks to page through.
class ListView : public CQKView {
public:
    ListView()
    {
        wnd.CreateEx(0, AfxRegisterWndClass(0), "view", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0);
        const char* codes[] = {"600000", "600004", "600009"};
        for (CStockInfo& s : stocks) {
            s.m_code.Set(0x1101, codes[&s - stocks]);
            s.m_nRefPrice = 10000;
        }
        m_stockList = std::make_unique<CPtrArray>();
        for (CStockInfo& s : stocks)
            m_stockList->Add(&s);
        m_nStockIndex = 0;
    }
    ~ListView() override { wnd.DestroyWindow(); }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    CWnd* GetWnd() override { return &wnd; }
    CWnd wnd;
    CStockInfo stocks[3];
};

// The members of a sent batch: their types, and the codes of its quote
// push registrations (0x0A01).
struct SentBatch {
    std::vector<uint16_t> types;
    std::vector<std::string> registered;
};

SentBatch Members(std::vector<uint8_t> batch)
{
    SentBatch out;
    SplitBatchPacket(
        batch.data(), static_cast<int>(batch.size()),
        [&](uint8_t* member, int size) {
            const uint16_t type = GetPacketType(member, size);
            out.types.push_back(type);
            uint16_t count = 0;
            if (type == PKT_PUSH_REGISTER && size >= 20)
                std::memcpy(&count, member + 16, 2);
            for (int i = 0; i < count && 20 + 8 * (i + 1) <= size; ++i)
                out.registered.emplace_back(reinterpret_cast<const char*>(member + 22 + 8 * i), 6);
        },
        false);
    return out;
}

// The batches of the list that carry the pane's minute request (0x0301).
std::vector<SentBatch> MinuteRequests(const std::vector<std::vector<uint8_t>>& sent)
{
    std::vector<SentBatch> found;
    for (const auto& batch : sent) {
        SentBatch members = Members(batch);
        if (std::find(members.types.begin(), members.types.end(), 0x0301) != members.types.end())
            found.push_back(std::move(members));
    }
    return found;
}

TEST_F(TrendPaneTest, PagingThroughStocksAsksOnceAfterTheLastPress)
{
    tt::ManualTimerClock clock;
    ListView view;
    std::vector<std::vector<uint8_t>> sent;
    SetRequestPacketSender([&](const uint8_t* p, int n, UINT, int) { sent.emplace_back(p, p + n); });
    // A request set some earlier code left waiting goes first.
    if (HasPendingRequestSet()) {
        clock.Advance(std::chrono::milliseconds(REQUEST_DEFER_MS + 10));
        tt::DrainMessages();
    }
    sent.clear();
    auto pane = std::make_unique<CCutStockTrend>(&kRect, &view, &view.stocks[0]);
    EXPECT_EQ(pane->OnKeyDown(VK_NEXT, 0, 0), 1);
    EXPECT_EQ(pane->OnKeyDown(VK_NEXT, 0, 0), 1);
    EXPECT_STREQ(pane->GetCurCode()->GetCode(), "600009");
    EXPECT_TRUE(pane->RequestTimer().IsPending());
    EXPECT_TRUE(sent.empty()) << "nothing before the delay";
    clock.Advance(std::chrono::milliseconds(100));
    EXPECT_EQ(pane->OnKeyDown(VK_PRIOR, 0, 0), 1);  // a later press starts the delay again
    clock.Advance(std::chrono::milliseconds(100));
    tt::DrainMessages();
    EXPECT_TRUE(sent.empty());
    clock.Advance(std::chrono::milliseconds(60));
    tt::DrainMessages();
    const std::vector<SentBatch> asked = MinuteRequests(sent);
    ASSERT_EQ(asked.size(), 1u) << "one request for the stock the presses ended on";
    EXPECT_FALSE(pane->RequestTimer().IsPending());
    EXPECT_STREQ(pane->GetCurCode()->GetCode(), "600004");
    // It registers the stock for the server's pushes, which extend the day.
    EXPECT_NE(std::find(asked[0].registered.begin(), asked[0].registered.end(), "600004"), asked[0].registered.end());

    // A pane that goes while its timer is pending takes the timer with it.
    pane->OnKeyDown(VK_NEXT, 0, 0);
    const uint32_t key = pane->RequestTimer().Key();
    pane.reset();
    EXPECT_FALSE(::KillTimer(view.GetSafeHwnd(), key));
    clock.Advance(std::chrono::milliseconds(500));
    tt::DrainMessages();
    EXPECT_EQ(MinuteRequests(sent).size(), 1u);
    SetRequestPacketSender(nullptr);
}

}  // namespace

namespace {

// A history-day answer (0x0304) of the pane's stock: 20-byte items from 140.
std::vector<uint8_t> HistoryDay(const CCutStockTrend& pane, int32_t date, int32_t base, int points)
{
    std::vector<uint8_t> answer(140 + 20 * static_cast<size_t>(points), 0);
    const uint16_t type = 0x0304;
    const uint32_t owner = pane.GetOwnerKey();
    StockCode code = pane_fixtures::Code600000();
    const int32_t previousClose = base;
    const auto count = static_cast<int16_t>(points);
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 4, &owner, 4);
    answer[2] = static_cast<uint8_t>(NextRequestSerial(0));  // the answer to the current request
    std::memcpy(answer.data() + 8, &code, 8);
    std::memcpy(answer.data() + 16, &date, 4);
    std::memcpy(answer.data() + 20, &previousClose, 4);
    std::memcpy(answer.data() + 136, &count, 2);
    uint32_t cumulative = 0;
    for (int i = 0; i < points; ++i) {
        const int32_t price = base + (i % 30) * 6;
        cumulative += 200;
        std::memcpy(answer.data() + 140 + 20 * static_cast<size_t>(i), &price, 4);
        std::memcpy(answer.data() + 144 + 20 * static_cast<size_t>(i), &cumulative, 4);
    }
    return answer;
}

// The day offsets (+28) of the 40-byte past-day requests (0x0304) in the
// arrays, which the arrays then free.
std::vector<int32_t> PastDayOffsets(CPtrArray& packets, CWordArray& lengths)
{
    std::vector<int32_t> offsets;
    for (INT_PTR i = 0; i < packets.GetSize(); ++i) {
        const auto* p = static_cast<const uint8_t*>(packets[i]);
        uint16_t type = 0;
        std::memcpy(&type, p, 2);
        int32_t offset = 0;
        std::memcpy(&offset, p + 28, 4);
        if (type == 0x0304 && lengths[i] == 40)
            offsets.push_back(offset);
        FreeRequestPacket(packets[i]);
    }
    packets.RemoveAll();
    lengths.RemoveAll();
    return offsets;
}

// The type of the packet the request returns, which it then frees.
uint16_t ReturnedType(void* packet)
{
    uint16_t type = 0;
    if (packet != nullptr)
        std::memcpy(&type, packet, 2);
    FreeRequestPacket(packet);
    return type;
}

// The multi-day chart asks, beside today, for each earlier day it does not
// hold, counted back from today; a cell of a page of several days counts
// back from its own day once that day has come.
TEST_F(TrendPaneTest, TheMultiDayChartAsksForTheEarlierDaysItLacks)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220302);
    pane.SetMultiDay(3);
    CStockInfo* asked = nullptr;
    short length = 0;
    CPtrArray packets;
    CWordArray lengths;
    EXPECT_EQ(ReturnedType(pane.MakeRequest(&asked, 7, &length, 0, nullptr, &packets, &lengths)), 0x0301) << "today";
    EXPECT_EQ(PastDayOffsets(packets, lengths), (std::vector<int32_t>{-1, -2, -3}));
    const int P = pane.PointsPerDay();
    const std::vector<uint8_t> yesterday = HistoryDay(pane, 20220301, 10300, P);
    pane.OnAnswer(yesterday.data(), static_cast<int>(yesterday.size()));
    ReturnedType(pane.MakeRequest(&asked, 8, &length, 0, nullptr, &packets, &lengths));
    EXPECT_EQ(PastDayOffsets(packets, lengths), (std::vector<int32_t>{-2, -3})) << "the day held is not asked again";
    // Without arrays only today is asked for.
    EXPECT_EQ(ReturnedType(pane.MakeRequest(&asked, 9, &length, 0, nullptr, nullptr, nullptr)), 0x0301);

    CCutStockTrend cell(&kRect, nullptr, &stock);
    cell.SetTradingDate(20220302);
    cell.SetDayOffset(-2);
    EXPECT_EQ(cell.OnKeyDown(VK_DOWN, 0, 0), 1);
    EXPECT_EQ(cell.ExtraDays(), 1);
    EXPECT_EQ(ReturnedType(cell.MakeRequest(&asked, 10, &length, 0, nullptr, &packets, &lengths)), 0x0304);
    EXPECT_TRUE(PastDayOffsets(packets, lengths).empty()) << "the earlier day before the cell's own day is known";
    const std::vector<uint8_t> own = HistoryDay(cell, 20220228, 9700, P);
    cell.OnAnswer(own.data(), static_cast<int>(own.size()));
    EXPECT_EQ(cell.Date(), 20220228);
    ReturnedType(cell.MakeRequest(&asked, 11, &length, 0, nullptr, &packets, &lengths));
    EXPECT_EQ(PastDayOffsets(packets, lengths), (std::vector<int32_t>{-3}));
    const std::vector<uint8_t> earlier = HistoryDay(cell, 20220225, 9500, P);
    cell.OnAnswer(earlier.data(), static_cast<int>(earlier.size()));
    EXPECT_EQ(cell.Date(), 20220228) << "the earlier day is no new own day";
    EXPECT_EQ(cell.Series().PastDays(), (std::vector<int32_t>{20220225}));
    EXPECT_EQ(cell.Series().Prices()[static_cast<size_t>(P)], 9700) << "the own day after the earlier one";
    // Up goes back to the cell's one day, which stays a day of the page.
    EXPECT_EQ(cell.OnKeyDown(VK_UP, 0, 0), 1);
    EXPECT_TRUE(cell.IsMultiDay());
    EXPECT_EQ(cell.ExtraDays(), 0);
    EXPECT_EQ(cell.Series().Prices()[0], 9700);
    EXPECT_EQ(cell.OnKeyDown(VK_UP, 0, 0), 0) << "nothing fewer than its own day";
}

// Fewer days keep the newest past days and today in place, the oldest and
// their points go; no day is asked for again.
TEST_F(TrendPaneTest, FewerDaysDropTheOldestAndKeepTheRest)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220310);
    pane.SetMultiDay(6);
    const int P = pane.PointsPerDay();
    for (int d = 0; d < 6; ++d) {
        const std::vector<uint8_t> day = HistoryDay(pane, 20220301 + d, 9000 + 100 * d, P);
        pane.OnAnswer(day.data(), static_cast<int>(day.size()));
    }
    pane.OnPush(0, 10000, 500);
    ASSERT_EQ(pane.Series().Capacity(), 7 * P);
    EXPECT_EQ(pane.OnMenuCommand(30150, 0), 1);  // 最近5日: four earlier days
    EXPECT_EQ(pane.ExtraDays(), 4);
    EXPECT_EQ(pane.Series().PastDays(), (std::vector<int32_t>{20220303, 20220304, 20220305, 20220306}));
    ASSERT_EQ(pane.Series().Capacity(), 5 * P);
    EXPECT_EQ(pane.Series().Count(), 4 * P + 1);
    EXPECT_EQ(pane.Series().Prices()[0], 9200);
    EXPECT_EQ(pane.Series().Prices()[static_cast<size_t>(3 * P)], 9500);
    EXPECT_EQ(pane.Series().Prices()[static_cast<size_t>(4 * P)], 10000) << "today stays last";
    CStockInfo* asked = nullptr;
    short length = 0;
    CPtrArray packets;
    CWordArray lengths;
    ReturnedType(pane.MakeRequest(&asked, 7, &length, 0, nullptr, &packets, &lengths));
    EXPECT_TRUE(PastDayOffsets(packets, lengths).empty());
}

// Another stock starts on its own day alone: the earlier days of the old
// one go and none is asked for; the same stock again keeps the days, and a
// day of a page of several days keeps its day whatever the stock.
TEST_F(TrendPaneTest, AnotherStockLeavesTheDaysUnlessTheChartIsADayOfAPage)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220302);
    EXPECT_EQ(pane.OnMenuCommand(30148, 0), 1);  // 最近3日
    const int P = pane.PointsPerDay();
    const std::vector<uint8_t> yesterday = HistoryDay(pane, 20220301, 10300, P);
    pane.OnAnswer(yesterday.data(), static_cast<int>(yesterday.size()));
    ASSERT_EQ(pane.Series().PastDays().size(), 1u);
    pane.OnStockChanged(&stock);
    EXPECT_EQ(pane.ExtraDays(), 2) << "the same stock keeps its days";

    CStockInfo other;
    other.CopyFrom(&stock);
    other.m_code.Set(0x1101, "600004");
    pane.OnStockChanged(&other);
    EXPECT_FALSE(pane.IsMultiDay());
    EXPECT_EQ(pane.ExtraDays(), 0);
    EXPECT_TRUE(pane.Series().PastDays().empty());
    EXPECT_EQ(pane.ChartName(), CString("分时"));
    CStockInfo* asked = nullptr;
    short length = 0;
    CPtrArray packets;
    CWordArray lengths;
    EXPECT_EQ(ReturnedType(pane.MakeRequest(&asked, 7, &length, 0, nullptr, &packets, &lengths)), 0x0301);
    EXPECT_TRUE(PastDayOffsets(packets, lengths).empty()) << "no earlier day for the new stock";

    CCutStockTrend cell(&kRect, nullptr, &stock);
    cell.SetDayOffset(-2);
    cell.OnStockChanged(&other);
    EXPECT_TRUE(cell.IsMultiDay());
    EXPECT_EQ(cell.DayOffset(), -2);
    EXPECT_EQ(ReturnedType(cell.MakeRequest(&asked, 8, &length, 0, nullptr, &packets, &lengths)), 0x0304)
        << "the cell asks for its own past day";
    PastDayOffsets(packets, lengths);
}

TEST_F(TrendPaneTest, MultiDayChartShowsThePastDaysBeforeToday)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220302);
    pane.SetMultiDay(2);
    ASSERT_TRUE(pane.IsMultiDay());
    const int P = pane.PointsPerDay();
    for (auto [date, base] : {std::pair{20220301, 10300}, std::pair{20220228, 9700}}) {
        const std::vector<uint8_t> day = HistoryDay(pane, date, base, P);
        pane.OnAnswer(day.data(), static_cast<int>(day.size()));
    }
    EXPECT_EQ(pane.Series().PastDays(), (std::vector<int32_t>{20220228, 20220301}));
    ASSERT_EQ(pane.Series().Capacity(), 3 * P);
    EXPECT_EQ(pane.Series().Prices()[0], 9700);
    EXPECT_EQ(pane.Series().Prices()[static_cast<size_t>(P)], 10300);
    EXPECT_STREQ(pane.GetExportText(10, 1), "02/28-09:40");
    EXPECT_STREQ(pane.GetExportText(P + 10, 0), "03010940");
    EXPECT_STREQ(pane.GetExportText(2 * P + 10, 1), "09:40");

    // Today's day answer and a push land after the past days.
    pane.SetDay(20220302, Morning(), 10000);  // a one-day answer is for the one-day chart only
    pane.SetMultiDay(2);
    for (auto [date, base] : {std::pair{20220301, 10300}, std::pair{20220228, 9700}}) {
        const std::vector<uint8_t> day = HistoryDay(pane, date, base, P);
        pane.OnAnswer(day.data(), static_cast<int>(day.size()));
    }
    std::vector<uint8_t> today(312 + 8 * 120, 0);
    const uint16_t type = 0x0301;
    const uint32_t owner = pane.GetOwnerKey();
    StockCode code = pane_fixtures::Code600000();
    const int32_t n = 120;
    std::memcpy(today.data(), &type, 2);
    today[2] = static_cast<uint8_t>(NextRequestSerial(0));
    std::memcpy(today.data() + 4, &owner, 4);
    std::memcpy(today.data() + 8, &code, 8);
    std::memcpy(today.data() + 16, &n, 4);
    const std::vector<minute_series::Item> items = Morning();
    for (int i = 0; i < n; ++i)
        std::memcpy(today.data() + 312 + 8 * static_cast<size_t>(i), &items[static_cast<size_t>(i)], 8);
    pane.OnAnswer(today.data(), static_cast<int>(today.size()));
    EXPECT_EQ(pane.Series().Prices()[static_cast<size_t>(2 * P)], items[0].price);
    EXPECT_EQ(pane.Series().Prices()[0], 9700) << "the past days stay";
    ASSERT_TRUE(pane.OnPush(130, 10150, items.back().cumulativeVolume + 900));
    EXPECT_EQ(pane.Series().Prices()[static_cast<size_t>(2 * P + 130)], 10150);

    tt::ScratchDC scratch(720, 420, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("trend_multiday.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The first day's price line runs in the left third, today's in the right.
    for (int point : {5, 2 * P + 5}) {
        const int x = pane.PointX(point);
        bool line = false;
        for (int dy = -1; dy <= 1; ++dy)
            line = line || px.at(x, pane.PriceY(pane.Series().Prices()[static_cast<size_t>(point)]) + dy) ==
                               GetPublicData()->ColorOf(11);
        EXPECT_TRUE(line) << point;
    }
    EXPECT_LT(pane.PointX(P), (kRect.left + kRect.right) / 2);
}


// A day of a page of several days: a multi-day chart of one day, which asks
// for its past day by its offset, takes that day's date from the answer as
// its own and leaves the pushed quotes of today alone.
TEST_F(TrendPaneTest, APastDayOfSeveralAsksByItsOffsetAndTakesNoPushes)
{
    CCutStockTrend pane(&kRect, nullptr, &stock);
    pane.SetTradingDate(20220302);
    pane.SetDayOffset(-2);
    ASSERT_TRUE(pane.IsMultiDay());
    EXPECT_EQ(pane.ExtraDays(), 0) << "one day";
    EXPECT_STREQ(pane.ChartName(), "最近1日分时");

    CStockInfo* asked = nullptr;
    short length = 0;
    auto* packet = static_cast<uint8_t*>(pane.MakeRequest(&asked, 7, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(length, 40);
    uint16_t type = 0;
    int32_t offset = 0;
    int16_t items = 0;
    std::memcpy(&type, packet, 2);
    std::memcpy(&items, packet + 16, 2);
    std::memcpy(&offset, packet + 28, 4);
    EXPECT_EQ(type, 0x0304);
    EXPECT_EQ(items, 2);
    EXPECT_EQ(offset, -2) << "the day by its offset, not by a date";
    FreeRequestPacket(packet);

    const int P = pane.PointsPerDay();
    const std::vector<uint8_t> day = HistoryDay(pane, 20220228, 9700, P);
    pane.OnAnswer(day.data(), static_cast<int>(day.size()));
    EXPECT_EQ(pane.Date(), 20220228) << "the answer's day is the chart's own";
    EXPECT_TRUE(pane.Series().PastDays().empty());
    ASSERT_EQ(pane.Series().Count(), P);
    EXPECT_EQ(pane.Series().Prices()[0], 9700);
    EXPECT_FALSE(pane.OnPush(5, 12345, 1u << 30)) << "today's push reached a past day";
    EXPECT_EQ(pane.Series().Prices()[5], 9700 + 5 * 6);

    // Today's cell asks for the day as the one-day chart does.
    CCutStockTrend today(&kRect, nullptr, &stock);
    today.SetDayOffset(0);
    packet = static_cast<uint8_t*>(today.MakeRequest(&asked, 8, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(packet, nullptr);
    std::memcpy(&type, packet, 2);
    EXPECT_EQ(type, 0x0301);
    FreeRequestPacket(packet);
}

}  // namespace
