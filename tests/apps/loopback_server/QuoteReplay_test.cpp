// The loopback server's live market over a generated data root: the data
// requests answered from the root, the trading day replayed as pushed
// quotes, and the units of the quote image (shares and yuan) that both share
// with the generator.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "apps/datagen/QuoteImage.h"
#include "apps/loopback_server/LoopbackServer.h"
#include "tests/apps/loopback_server/ServedRoot.h"
#include "apps/loopback_server/PushWatch.h"
#include "apps/loopback_server/QuoteReplay.h"
#include "comm/BatchPacket.h"
#include "comm/Packet.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "platform/base/DataRoot.h"
#include "platform/base/TextEncoding.h"

namespace {

using loopback_test::At;
using loopback_test::Bytes;
using loopback_test::Code;

// A 0x0201 request for the codes.
Bytes QuoteRequest(const std::vector<StockCode>& codes)
{
    Bytes r(20 + 8 * codes.size(), 0);
    const uint16_t type = 0x0201;
    const int16_t count = static_cast<int16_t>(codes.size());
    std::memcpy(r.data(), &type, 2);
    r[2] = 5;
    std::memcpy(r.data() + 8, &codes[0], 8);
    std::memcpy(r.data() + 16, &count, 2);
    for (size_t i = 0; i < codes.size(); ++i)
        std::memcpy(r.data() + 20 + 8 * i, &codes[i], 8);
    return r;
}

// One quote record of a 0x0201 answer or a 0x0A01 push: the common part
// and the market block of the stock, found by its code.
struct Record {
    bool found = false;
    int32_t common[6] = {};
    int32_t block[28] = {};
    float Amount() const
    {
        float f;
        std::memcpy(&f, &block[5], 4);
        return f;
    }
};

Record FindRecord(const Bytes& packet, const StockCode& code)
{
    Record r;
    const int count = At<int16_t>(packet, 16);
    size_t at = 20;
    for (int i = 0; i < count && at + 192 <= packet.size(); ++i) {
        const StockCode c = At<StockCode>(packet, at);
        const size_t size = static_cast<size_t>(GetMarketBlockSize(c.m_wMarket));
        if (std::memcmp(&c, &code, sizeof c) == 0 && at + 192 + size <= packet.size()) {
            r.found = true;
            std::memcpy(r.common, packet.data() + at + 8, sizeof r.common);
            std::memcpy(r.block, packet.data() + at + 192, size);
            return r;
        }
        at += 192 + size;
    }
    return r;
}

class QuoteReplayTest : public loopback_test::ServedRootTest {
protected:
    static void SetUpTestSuite()
    {
        DataGenOptions options;
        options.stocks = 12;
        options.years = 1;
        options.databaseStocks = 1;  // 600000's day databases
        options.databaseDays = 1;
        std::string error;
        ASSERT_TRUE(GenerateDataRoot(options, nullptr, &error)) << error;
        // The generated close of 600000, before any test replays the day.
        const StockCode pufa = Code(0x1101, "600000");
        CStockDataFile* file = nullptr;
        uint8_t entry[INTRADAY_ENTRY_SIZE] = {};
        ASSERT_TRUE(FindIntradayFile(&pufa, &file) && file->ReadEntry(&pufa, entry, sizeof entry));
        std::memcpy(s_generatedClose, entry + 40, sizeof s_generatedClose);
        CloseAllIntradayFiles();
        FreeAllMarkets();
    }
    Record Quote(const StockCode& code)
    {
        const Bytes request = QuoteRequest({code});
        auto answers = server->Answer(request.data(), static_cast<int>(request.size()));
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? Record{} : FindRecord(answers[0], code);
    }

    static inline int32_t s_generatedClose[28] = {};
    const std::vector<StockCode> stocks = {Code(0x1101, "600000"), Code(0x1201, "000001"), Code(0x1101, "600519"),
                                           Code(0x1201, "000002")};
};

// The quote image counts shares and yuan: its average price, amount over
// volume, lies within the range so far (counted as lots it came out a
// hundred times the price); its bid and ask volumes are whole lots.
TEST_F(QuoteReplayTest, TheQuoteAnswerCountsSharesSoItsAveragePriceLiesInTheDaysRange)
{
    for (const StockCode& code : stocks) {
        SCOPED_TRACE(code.GetCode().str());
        const Record q = Quote(code);
        ASSERT_TRUE(q.found);
        ASSERT_GT(q.block[4], 0);
        const double average = q.Amount() * 1000.0 / q.block[4];  // price units of 1/1000 yuan
        EXPECT_GE(average, q.block[2] * 0.999);
        EXPECT_LE(average, q.block[1] * 1.001);
        for (int level = 0; level < 5; ++level) {
            EXPECT_EQ(q.block[7 + 2 * level] % 100, 0);
            EXPECT_EQ(q.block[17 + 2 * level] % 100, 0);
        }
        EXPECT_EQ(q.common[2] + q.common[3], q.block[4]) << "outer and inner volumes make the volume";
        EXPECT_EQ(q.common[4], FindStockByCode(&code, FALSE)->m_nRefPrice) << "previous close";
    }
}

// An index keeps its own volume unit (1): its day volume equals the lots of
// its bars; its amount counts hundreds of yuan, a stock's yuan. An index's
// minute records and block carry its leading index (never 0, "not given")
// and breadth terms; a stock's carry none.
TEST(QuoteImageTest, AnIndexKeepsItsVolumeUnitAndAStockCountsShares)
{
    std::vector<KLineRecord> bars(3);
    for (int i = 0; i < 3; ++i) {
        bars[i].m_nOpen = 10000 + i;
        bars[i].m_nHigh = 10100 + i;
        bars[i].m_nLow = 9900 - i;
        bars[i].m_nClose = 10050 + i;
        bars[i].m_nVolume = 1000 * (i + 1);  // lots
        bars[i].m_nAmount = 10050 * (i + 1);  // thousands of yuan
    }
    struct Case {
        StockCode code;
        int32_t volume;
        float amount;
        bool leading;
    } cases[] = {{Code(0x1101, "600000"), 600000, 60300.0f * 1000, false},
                 {Code(0x1100, "1A0001"), 6000, 60300.0f * 10, true}};
    for (const Case& c : cases) {
        const QuoteImage image = BuildQuoteImage(c.code, bars.data(), 3, 9800);
        EXPECT_EQ(image.block[0], 10000);
        EXPECT_EQ(image.block[1], 10102);
        EXPECT_EQ(image.block[2], 9898);
        EXPECT_EQ(image.block[3], 10052);
        EXPECT_EQ(image.block[4], c.volume);
        float amount;
        std::memcpy(&amount, &image.block[5], 4);
        EXPECT_FLOAT_EQ(amount, c.amount);
        EXPECT_EQ(image.common[0], 2) << "the minute index of the last bar";
        const Bytes minutes = BuildMinuteRecords(c.code, bars.data(), 3, 9800);
        for (int i = 0; i < 3; ++i) {
            const auto offset = At<int16_t>(minutes, i * 36 + 24);
            const auto rising = At<int16_t>(minutes, i * 36 + 26);
            const auto falling = At<int16_t>(minutes, i * 36 + 28);
            EXPECT_EQ(offset != 0, c.leading) << "minute " << i;
            // The index rose 2.5% over 9800: its leading index runs ahead of it.
            if (c.leading) {
                EXPECT_GT(offset, 250);
                EXPECT_EQ(rising + falling, 100);
            }
        }
        const Bytes block(reinterpret_cast<const uint8_t*>(image.block),
                          reinterpret_cast<const uint8_t*>(image.block) + sizeof(image.block));
        EXPECT_EQ(At<int16_t>(block, 42) != 0, c.leading) << "the block's leading index";
        ASSERT_EQ(minutes.size(), 3u * 36);
        EXPECT_EQ(At<int32_t>(minutes, 2 * 36), 10052);
        EXPECT_EQ(At<int32_t>(minutes, 2 * 36 + 4), c.volume) << "cumulative volume";
        EXPECT_EQ(At<int32_t>(minutes, 36 + 4), c.volume / 2);
    }
}

// A share's minute trades walk from its open to its nearer extreme, the
// other and its close a price tick at a time, so every price of the
// minute's range trades (the price table has a row for each); a trade up
// takes the ask, one down the bid, so the quote's outer and inner volumes
// are what those trades took, not halves of the volume.
TEST(QuoteImageTest, AMinutesTradesWalkEveryPriceOfItsRangeAndSplitBySide)
{
    struct Case {
        const char* name;
        KLineRecord bar;
        int32_t closeBefore;
        bool opening;
        int32_t firstPrice;
    };
    const auto bar = [](int32_t open, int32_t high, int32_t low, int32_t close, int32_t lots) {
        KLineRecord b{};
        b.m_nOpen = open;
        b.m_nHigh = high;
        b.m_nLow = low;
        b.m_nClose = close;
        b.m_nVolume = lots;
        return b;
    };
    const Case cases[] = {
        {"rising minute", bar(10400, 10460, 10380, 10430, 500), 10400, false, 10390},
        {"falling minute", bar(10430, 10450, 10400, 10410, 500), 10430, false, 10440},
        {"the opening", bar(10420, 10420, 10410, 10410, 90), 10300, true, 10420},
        {"a flat minute", bar(10410, 10410, 10410, 10410, 7), 10410, false, 10410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MinuteTrade> trades = MinuteTrades(c.bar, c.closeBefore, c.opening);
        ASSERT_FALSE(trades.empty());
        EXPECT_EQ(trades.front().price, c.firstPrice);
        EXPECT_EQ(trades.back().price, c.bar.m_nClose);
        int64_t lots = 0;
        int32_t previous = c.closeBefore;
        std::vector<int32_t> seen;
        for (const MinuteTrade& t : trades) {
            EXPECT_LE(std::abs(t.price - previous), c.opening && &t == &trades.front() ? 1000 : 10)
                << "a tick at a time from " << previous << " to " << t.price;
            EXPECT_GE(t.lots, 1);
            if (t.price > previous)
                EXPECT_EQ(t.ask, t.price) << "a trade up takes the ask";
            if (t.price < previous)
                EXPECT_EQ(t.bid, t.price) << "a trade down takes the bid";
            EXPECT_EQ(t.ask - t.bid, 10);
            EXPECT_GE(t.second, 0);
            EXPECT_LT(t.second, 60);
            lots += t.lots;
            previous = t.price;
            seen.push_back(t.price);
        }
        EXPECT_EQ(lots, c.bar.m_nVolume) << "the trades share the minute's volume";
        for (int32_t p = c.bar.m_nLow; p <= c.bar.m_nHigh; p += 10)
            EXPECT_NE(std::find(seen.begin(), seen.end(), p), seen.end()) << "no trade at " << p;
    }

    // The quote's outer volume is the lots of the trades at the ask.
    std::vector<KLineRecord> bars = {bar(10400, 10460, 10380, 10430, 500), bar(10430, 10450, 10400, 10410, 300)};
    int64_t outer = 0;
    for (size_t i = 0; i < bars.size(); ++i)
        for (const MinuteTrade& t : MinuteTrades(bars[i], i ? bars[i - 1].m_nClose : 10300, i == 0))
            outer += t.ask == t.price ? t.lots : 0;
    const QuoteImage image = BuildQuoteImage(Code(0x1101, "600000"), bars.data(), 2, 10300);
    EXPECT_EQ(image.common[2], outer * 100);
    EXPECT_EQ(image.common[2] + image.common[3], 800 * 100);
    EXPECT_NE(image.common[2], image.common[3]);
    // The book the last trade (10.41, up from the low of 10.40) left: it
    // took the ask, bid 10.40.
    EXPECT_EQ(image.block[6], 10400);
    EXPECT_EQ(image.block[16], 10410);
}

// The company text (F10) quotes the finance record the finance tab shows:
// its share capital, tradable shares and per-share figures are the record's.
TEST_F(QuoteReplayTest, TheCompanyTextQuotesTheFinanceRecord)
{
    const auto read = [](const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string bytes;
        if (!f)
            return bytes;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.append(chunk, n);
        std::fclose(f);
        return bytes;
    };
    const std::string text = GbkToUtf8(read(DataRoot() + "/InfoData/演示资讯/上证F10资讯路径/600000.txt"));
    const std::string finance = read(DataRoot() + "/Setting/curfinance.fin");
    std::vector<float> values;
    for (size_t at = 8; at + 166 <= finance.size() && values.empty(); at += 166)
        if (finance.compare(at + 4, 6, "600000") == 0) {
            values.resize(39);
            std::memcpy(values.data(), finance.data() + at + 10, 39 * sizeof(float));
        }
    ASSERT_EQ(values.size(), 39u) << "no finance record of 600000";
    const auto figure = [&](const std::string& label) {
        const size_t at = text.find(label + "：");
        return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + label.size() + 3, nullptr);
    };
    const auto shares = [](float tenThousands) { return tenThousands >= 10000 ? tenThousands / 10000.0 : tenThousands; };
    EXPECT_NEAR(figure("总股本"), shares(values[2]), 0.006) << text;
    EXPECT_NEAR(figure("流通股"), shares(values[8]), 0.006) << text;
    EXPECT_NEAR(figure("每股收益"), values[34], 0.0006) << text;
    EXPECT_NEAR(figure("每股净资产"), values[35], 0.0006) << text;
}

// A replayed minute is pushed with the stock's quote of that minute, and the
// quote answers from the root say the same afterwards; the replay's close is
// the generated day as it was.
TEST_F(QuoteReplayTest, EachReplayedMinuteIsPushedAndAnsweredAlikeAndTheCloseIsTheGeneratedDay)
{
    const StockCode pufa = stocks[0];
    loopback::QuoteReplay replay;
    ASSERT_EQ(replay.Load(), 19) << "twelve stocks, the B share of one of them and six indices";
    ASSERT_EQ(replay.Minutes(), 240);
    int32_t lastVolume = 0;
    for (int minute : {0, 1, 60, 239}) {
        SCOPED_TRACE(minute);
        const auto pushes = replay.StepTo(minute);
        ASSERT_EQ(pushes.size(), 1u) << "nineteen records in one packet";
        EXPECT_EQ(At<uint16_t>(pushes[0], 0), 0x0A01);
        EXPECT_EQ(At<int32_t>(pushes[0], 16), 19);
        const Record pushed = FindRecord(pushes[0], pufa);
        ASSERT_TRUE(pushed.found);
        EXPECT_EQ(pushed.common[0], minute);
        EXPECT_GT(pushed.block[4], lastVolume) << "the volume grows minute by minute";
        lastVolume = pushed.block[4];
        const Record answered = Quote(pufa);
        EXPECT_EQ(std::memcmp(answered.block, pushed.block, 112), 0);
        EXPECT_EQ(std::memcmp(answered.common, pushed.common, 24), 0);
    }
    EXPECT_EQ(std::memcmp(s_generatedClose, Quote(pufa).block, 112), 0) << "the replayed close";
}

// The pages' other data requests come from the root as the local data
// server answers them: a report page sorted by 涨幅%, the day's minutes up
// to where the replay stands, day bars; a batch of them as a batch.
TEST_F(QuoteReplayTest, SortedPagesMinutesAndDayBarsComeFromTheRootAndABatchAsABatch)
{
    loopback::QuoteReplay replay;
    ASSERT_GT(replay.Load(), 0);
    const auto pushes = replay.StepTo(60);
    ASSERT_EQ(pushes.size(), 1u);

    // Five Shanghai A shares sorted by 涨幅% (10057), falling.
    Bytes sorted(40, 0);
    const uint16_t sortedType = 0x0203, selector = 0x1101, column = 10057;
    const int16_t body = -24, count = 5;
    std::memcpy(sorted.data(), &sortedType, 2);
    std::memcpy(sorted.data() + 16, &body, 2);
    std::memcpy(sorted.data() + 20, &selector, 2);
    std::memcpy(sorted.data() + 24, &count, 2);
    sorted[26] = 1;
    std::memcpy(sorted.data() + 28, &column, 2);
    auto answers = server->Answer(sorted.data(), static_cast<int>(sorted.size()));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(At<int16_t>(answers[0], 16), 5);
    double previous = 1e9;
    for (size_t at = 20, i = 0; i < 5; ++i, at += 192 + 112) {
        const int32_t last = At<int32_t>(answers[0], at + 192 + 12);
        const int32_t reference = At<int32_t>(answers[0], at + 8 + 16);
        ASSERT_GT(reference, 0);
        const double change = (last - reference) / static_cast<double>(reference);
        EXPECT_LE(change, previous + 1e-12) << "row " << i;
        previous = change;
    }

    // The minutes of 600000 up to the replayed one, the last with the
    // cumulative volume that was pushed.
    const StockCode pufa = stocks[0];
    Bytes minutes(28, 0);
    const uint16_t minutesType = 0x0301;
    const int16_t minutesBody = -8;
    std::memcpy(minutes.data(), &minutesType, 2);
    std::memcpy(minutes.data() + 8, &pufa, 8);
    std::memcpy(minutes.data() + 16, &minutesBody, 2);
    std::memcpy(minutes.data() + 20, &pufa, 8);
    answers = server->Answer(minutes.data(), static_cast<int>(minutes.size()));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(At<uint16_t>(answers[0], 16), 61);
    EXPECT_EQ(At<int32_t>(answers[0], 312 + 60 * 8 + 4), FindRecord(pushes[0], pufa).block[4]);

    // A year of day bars (0x0402, a day period of 100 bars asked).
    Bytes bars(44, 0);
    const uint16_t barsType = 0x0402, kind = 0x0010, want = 100;
    const int16_t barsCount = 3, period = 1;
    std::memcpy(bars.data(), &barsType, 2);
    std::memcpy(bars.data() + 8, &pufa, 8);
    std::memcpy(bars.data() + 16, &barsCount, 2);
    std::memcpy(bars.data() + 20, &period, 2);
    std::memcpy(bars.data() + 28, &want, 2);
    std::memcpy(bars.data() + 30, &kind, 2);
    std::memcpy(bars.data() + 32, &pufa, 8);
    answers = server->Answer(bars.data(), static_cast<int>(bars.size()));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(At<uint16_t>(answers[0], 0), 0x0402);
    EXPECT_GT(answers[0].size(), 100u * 32) << "the bars, not an echo";

    // The quote and the minutes in one batch come back as one batch of both.
    const Bytes quote = QuoteRequest({pufa});
    const BatchMember members[] = {{quote.data(), static_cast<int>(quote.size())},
                                   {minutes.data(), static_cast<int>(minutes.size())}};
    Bytes batch;
    ASSERT_TRUE(BuildBatchPacket(members, false, false, 0, batch));
    answers = server->Answer(batch.data(), static_cast<int>(batch.size()));
    ASSERT_EQ(answers.size(), 1u);
    std::vector<uint16_t> types;
    SplitBatchPacket(answers[0].data(), static_cast<int>(answers[0].size()),
                     [&](uint8_t* member, int size) { types.push_back(GetPacketType(member, size)); }, false);
    EXPECT_EQ(types, (std::vector<uint16_t>{0x0201, 0x0301}));
}

// A day chart asked while the day is replayed ends with the day as it
// stands (what the quotes show), not with the day's final bar in the file.
TEST_F(QuoteReplayTest, TheDayBarsEndWithTheReplayedDayAsItStands)
{
    loopback::ServerOptions options;
    options.dataRoot = DataRoot();
    options.speed = 60;  // the replay stands at the day's first minute
    loopback::LoopbackServer timed(options);
    ASSERT_TRUE(timed.ServeDataRoot());
    loopback::QuoteReplay replay;
    ASSERT_GT(replay.Load(), 0);
    const StockCode pufa = stocks[0];
    const Record first = FindRecord(replay.StepTo(0)[0], pufa);
    ASSERT_TRUE(first.found);

    Bytes bars(44, 0);
    const uint16_t barsType = 0x0402, kind = 0x0010, want = 100;
    const int16_t barsCount = 3, period = 1;
    std::memcpy(bars.data(), &barsType, 2);
    std::memcpy(bars.data() + 8, &pufa, 8);
    std::memcpy(bars.data() + 16, &barsCount, 2);
    std::memcpy(bars.data() + 20, &period, 2);
    std::memcpy(bars.data() + 28, &want, 2);
    std::memcpy(bars.data() + 30, &kind, 2);
    std::memcpy(bars.data() + 32, &pufa, 8);
    const auto answers = timed.Answer(bars.data(), static_cast<int>(bars.size()));
    ASSERT_EQ(answers.size(), 1u);
    const int32_t count = At<int32_t>(answers[0], 16);
    ASSERT_GT(count, 1);
    const size_t last = 20 + static_cast<size_t>(count - 1) * 32;
    EXPECT_EQ(At<int32_t>(answers[0], last + 4), first.block[0]) << "open";
    EXPECT_EQ(At<int32_t>(answers[0], last + 8), first.block[1]) << "high so far";
    EXPECT_EQ(At<int32_t>(answers[0], last + 12), first.block[2]) << "low so far";
    EXPECT_EQ(At<int32_t>(answers[0], last + 16), first.block[3]) << "the last price";
    EXPECT_NE(At<int32_t>(answers[0], last + 16), s_generatedClose[3]) << "not the day's close";
    EXPECT_LT(At<int32_t>(answers[0], last - 32), At<int32_t>(answers[0], last)) << "the bar before is the day before";
}

// The latest trades stand where the replay stands: at its first minute the
// newest of that minute's trades, as many as asked and at most 18 (all of
// them when fewer), the last one's cumulative volume and price the quote's,
// not the day's closing trades.
TEST_F(QuoteReplayTest, TheLatestTradesAreThoseUpToTheReplaysMinute)
{
    loopback::ServerOptions options;
    options.dataRoot = DataRoot();
    options.speed = 60;  // the replay stands at the day's first minute
    loopback::LoopbackServer timed(options);
    ASSERT_TRUE(timed.ServeDataRoot());
    loopback::QuoteReplay replay;
    ASSERT_GT(replay.Load(), 0);
    const StockCode pufa = stocks[0];
    const Record first = FindRecord(replay.StepTo(0)[0], pufa);
    ASSERT_TRUE(first.found);

    for (const int16_t wanted : {int16_t{5}, int16_t{40}}) {
        SCOPED_TRACE(wanted);
        Bytes request(36, 0);
        const uint16_t type = 0x0603;
        const int16_t items = 2;
        std::memcpy(request.data(), &type, 2);
        std::memcpy(request.data() + 8, &pufa, 8);
        std::memcpy(request.data() + 16, &items, 2);
        std::memcpy(request.data() + 20, &pufa, 8);
        std::memcpy(request.data() + 28, &wanted, 2);
        const auto answers = timed.Answer(request.data(), static_cast<int>(request.size()));
        ASSERT_EQ(answers.size(), 1u);
        const int32_t count = At<int32_t>(answers[0], 16);
        ASSERT_GT(count, 0);
        ASSERT_LE(count, std::min<int>(wanted, 18));
        if (count < std::min<int>(wanted, 18))
            EXPECT_EQ(At<int32_t>(answers[0], 20 + 20), 1) << "fewer than asked, yet not from the day's first trade";
        ASSERT_EQ(answers[0].size(), 20 + 24 * static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_LE(At<uint16_t>(answers[0], 20 + 24 * static_cast<size_t>(i)), 1) << "a trade after the first minute";
        const size_t last = 20 + 24 * static_cast<size_t>(count - 1);
        EXPECT_EQ(At<int32_t>(answers[0], last + 8), first.block[4]) << "the last trade's volume is not the quote's";
        EXPECT_EQ(At<int32_t>(answers[0], last + 4), first.block[3]) << "the last trade's price is not the quote's";
    }
}

// The day trend database counts as the minutes do: cumulative volumes in
// shares, ending at the day's volume.
TEST_F(QuoteReplayTest, TheDayTrendCarriesCumulativeSharesEndingAtTheDaysVolume)
{
    const StockCode pufa = stocks[0];
    Bytes trend(32, 0);
    const uint16_t type = 0x0304;
    const int16_t body = -12;
    std::memcpy(trend.data(), &type, 2);
    std::memcpy(trend.data() + 8, &pufa, 8);
    std::memcpy(trend.data() + 16, &body, 2);
    std::memcpy(trend.data() + 20, &pufa, 8);
    auto answers = server->Answer(trend.data(), static_cast<int>(trend.size()));
    ASSERT_EQ(answers.size(), 1u);
    const int count = At<uint16_t>(answers[0], 136);
    ASSERT_EQ(count, 240);
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t cumulative = At<uint32_t>(answers[0], 140 + 20 * i + 4);
        ASSERT_GE(cumulative, previous) << "item " << i;
        previous = cumulative;
    }
    EXPECT_EQ(static_cast<int32_t>(previous), s_generatedClose[4]);
}

// Requests the root has no answer for are still echoed; a batch of data
// requests comes back as a batch of the root's answers.
TEST_F(QuoteReplayTest, UnknownStocksAreAnsweredEmptyAndOtherRequestsStillEchoed)
{
    Bytes echo(24, 0);
    echo[0] = 0x77;
    echo[1] = 0x0B;
    auto answers = server->Answer(echo.data(), static_cast<int>(echo.size()));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), echo.size());

    const Record unknown = Quote(Code(0x1101, "699999"));
    EXPECT_TRUE(unknown.found) << "listed in the answer";
    EXPECT_EQ(unknown.block[3], 0) << "without a price";
}

}  // namespace

namespace {

// With a speed the server steps through the day on its own clock, a minute
// at a time from the opening to the close, and then starts the day again: a
// new trading day, which it tells.
TEST_F(QuoteReplayTest, WithASpeedTheDayRunsMinuteByMinuteToTheCloseAndStartsAgain)
{
    int control[2];
    ASSERT_EQ(pipe(control), 0);
    loopback::ServerOptions options;
    options.dataRoot = DataRoot();
    options.speed = 60.0 * 1000;  // a trading minute a millisecond
    loopback::LoopbackServer timed(options);
    ASSERT_GT(timed.Listen(), 0);
    ASSERT_TRUE(timed.ServeDataRoot());
    // Bounded: a replay that stalls ends the run after a while.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            [[maybe_unused]] ssize_t n = write(control[1], "quit\n", 5);
        }
    });
    std::vector<int> minutes;
    std::vector<int> newDays;  // the minutes a new trading day was told before
    bool newDay = false;
    timed.Run(control[0], [&](const std::string& line) {
        if (line == "NEWDAY")
            newDay = true;
        int minute = -1;
        if (std::sscanf(line.c_str(), "REPLAY %d", &minute) != 1)
            return;
        if (newDay)
            newDays.push_back(minute);
        newDay = false;
        minutes.push_back(minute);
        if (minutes.size() == 241) {
            [[maybe_unused]] ssize_t n = write(control[1], "quit\n", 5);
        }
    });
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    close(control[0]);
    close(control[1]);
    ASSERT_GE(minutes.size(), 241u);
    std::vector<int> expected;
    for (int m = 1; m < 240; ++m)
        expected.push_back(m);
    expected.push_back(0);
    expected.push_back(1);
    minutes.resize(241);
    EXPECT_EQ(minutes, expected) << "the opening was set when the root was served; after the close the day starts again";
    EXPECT_EQ(newDays, std::vector<int>{0}) << "the day starting again, and only that, is a new trading day";
}

// Pushes go only to the stocks a client registered: a page's batch carries
// five 0x0A01 registrations and one 0x0A0A, the ticker a 0x0A02 and the
// watched stocks a 0x0A03; each replaces the same kind's list of its
// channel class before it.
TEST_F(QuoteReplayTest, AClientIsPushedOnlyTheStocksItsRegistrationsName)
{
    loopback::QuoteReplay replay;
    ASSERT_GT(replay.Load(), 0);
    replay.StepTo(10);

    auto registration = [](uint16_t type, std::vector<StockCode> codes, int announced = -1, int cls = 1) {
        Bytes r(20 + 8 * codes.size(), 0);
        const uint16_t count = static_cast<uint16_t>(announced < 0 ? codes.size() : announced);
        std::memcpy(r.data(), &type, 2);
        r[3] = static_cast<uint8_t>(cls << 2);
        std::memcpy(r.data() + 16, &count, 2);
        if (!codes.empty())
            std::memcpy(r.data() + 20, codes.data(), 8 * codes.size());
        return r;
    };
    auto pushedCodes = [&](const loopback::PushWatch& watch) {
        std::vector<std::string> codes;
        for (const Bytes& push : replay.Pushes([&](const StockCode& c) { return watch.Watches(c); })) {
            for (const StockCode& code : stocks)
                if (FindRecord(push, code).found)
                    codes.emplace_back(code.m_szCode, 6);
        }
        std::sort(codes.begin(), codes.end());
        return codes;
    };

    loopback::PushWatch watch;
    EXPECT_TRUE(pushedCodes(watch).empty()) << "nothing registered, nothing pushed";

    // A page's batch: a quote request and its registrations.
    const Bytes quotes = QuoteRequest({stocks[0]});
    const Bytes page = registration(0x0A01, {stocks[0], stocks[1]});
    const Bytes futures = registration(0x0A0A, {});
    std::vector<BatchMember> members = {{quotes.data(), static_cast<int>(quotes.size())}};
    for (int i = 0; i < 5; ++i)
        members.push_back({page.data(), static_cast<int>(page.size())});
    members.push_back({futures.data(), static_cast<int>(futures.size())});
    Bytes batch;
    ASSERT_TRUE(BuildBatchPacket(members, false, false, 0, batch));
    EXPECT_EQ(watch.Take(batch.data(), static_cast<int>(batch.size())), 6);
    EXPECT_EQ(pushedCodes(watch), (std::vector<std::string>{"000001", "600000"}));

    // The watched stocks add theirs; the next page replaces the page's.
    const Bytes alarm = registration(0x0A03, {stocks[2]});
    watch.Take(alarm.data(), static_cast<int>(alarm.size()));
    const Bytes next = registration(0x0A01, {stocks[3]});
    watch.Take(next.data(), static_cast<int>(next.size()));
    EXPECT_EQ(pushedCodes(watch), (std::vector<std::string>{"000002", "600519"}));

    // A count past the packet's bytes takes only the codes that are there.
    const Bytes lying = registration(0x0A01, {stocks[0]}, 5000);
    watch.Take(lying.data(), static_cast<int>(lying.size()));
    EXPECT_EQ(pushedCodes(watch), (std::vector<std::string>{"600000", "600519"}));

    // A quote request alone registers nothing either: a client that never
    // registered a stock gets only its answer, never its pushes.
    const Bytes board = QuoteRequest({stocks[1], stocks[3]});
    EXPECT_EQ(watch.Take(board.data(), static_cast<int>(board.size())), 0);
    EXPECT_EQ(pushedCodes(watch), (std::vector<std::string>{"600000", "600519"}));

    // A futures contract registered on the futures class (over the quote
    // channel of a server that declares that class) stays while the quote
    // class's page list is cleared, until the futures class registers anew.
    const StockCode contract = Code(0x4501, "IF2406");
    const Bytes futuresPage = registration(0x0A01, {contract}, -1, 2);
    watch.Take(futuresPage.data(), static_cast<int>(futuresPage.size()));
    const Bytes cleared = registration(0x0A01, {});
    watch.Take(cleared.data(), static_cast<int>(cleared.size()));
    EXPECT_TRUE(watch.Watches(contract)) << "the quote class's registration dropped the futures class's";
    EXPECT_FALSE(watch.Watches(stocks[0])) << "the quote class's page list was not replaced";
    const Bytes futuresCleared = registration(0x0A01, {}, -1, 2);
    watch.Take(futuresCleared.data(), static_cast<int>(futuresCleared.size()));
    EXPECT_FALSE(watch.Watches(contract));
}

}  // namespace
