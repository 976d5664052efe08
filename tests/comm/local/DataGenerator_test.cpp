/*
 * Generates a small data root on disk and checks that the program's own readers and local server
 * accept it. The fixture generates with seed 7 before each test and keeps the report. Tests then
 * read the files raw, generate again to compare runs, or drop the loaded tables, reload them from
 * the cache files and send binary requests to the local server. Intraday files are closed before
 * the markets are freed. A request needs an opened handle, and its answer is read from the
 * recorder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cstring>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "comm/local/HisDataBaseFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalCommHandler.h"
#include "comm/local/QKDisk.h"
#include "core/MarketTableLoader.h"
#include "core/FolderTable.h"
#include "core/SubMarket.h"
#include "platform/gdi/BmpCodec.h"
#include "tests/comm/local/LocalTestSupport.h"

using namespace local_test;

namespace {

// The seed is the only thing that varies between calls, so two roots made from these options
// differ by it alone.
DataGenOptions SmallRoot(uint32_t seed = 7)
{
    DataGenOptions options;
    options.seed = seed;
    options.stocks = 8;
    options.years = 1;
    options.date = 20240510;
    options.databaseStocks = 3;
    options.databaseDays = 2;
    return options;
}

class DataGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDataRoot();
        std::string error;
        ASSERT_TRUE(GenerateDataRoot(SmallRoot(), &report, &error)) << error;
    }
    void TearDown() override
    {
        CloseAllIntradayFiles();
        FreeAllMarkets();
    }
    DataGenReport report;
    StockCode moutai = Code(0x1101, "600519");
};

TEST_F(DataGeneratorTest, SameSeedSameFilesOtherSeedOtherPrices)
{
    EXPECT_EQ(report.markets, 2);
    // Eight A shares, the B share of one of them (万科A's) and the indices.
    EXPECT_EQ(report.stocks, 8 + 1 + 6);
    int16_t day = 1;
    CString dayPath = GetHistoryFilePath(&moutai, 0x0010, 0, "", &day);
    std::vector<CString> files = {dayPath, GetMarketFilePath(0x1100), GetFolderPath(FOLDER_SETTING) + "default.PWR",
                                  GetHistoryFilePath(&moutai, 0x0304, 0, "", nullptr)};
    std::vector<std::vector<uint8_t>> first;
    for (const CString& f : files) {
        first.push_back(ReadFile(f));
        EXPECT_FALSE(first.back().empty()) << f.GetString();
    }
    // The intraday file is read after CloseAllIntradayFiles both here and after the second run, so
    // the two copies are taken in the same state.
    CloseAllIntradayFiles();
    CString today = GetIntradayFilePath(GetMarketInfo(0x1100));
    auto intraday = ReadFile(today);
    ASSERT_TRUE(GenerateDataRoot(SmallRoot(), nullptr, nullptr));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadFile(files[i]), first[i]) << files[i].GetString();
    CloseAllIntradayFiles();
    EXPECT_EQ(ReadFile(today), intraday);
    ASSERT_TRUE(GenerateDataRoot(SmallRoot(8), nullptr, nullptr));
    EXPECT_NE(ReadFile(dayPath), first[0]);
}

TEST_F(DataGeneratorTest, ProgressCountsEveryStockWrittenUpToTheTotal)
{
    std::vector<std::pair<int, int>> calls;
    DataGenOptions options = SmallRoot();
    options.progress = [&](int written, int total) { calls.emplace_back(written, total); };
    ASSERT_TRUE(GenerateDataRoot(options, nullptr, nullptr));
    // The report comes from the run in SetUp, whose options are otherwise the same, so its 15
    // stocks must give the calls (1, 15), (2, 15) and so on up to (15, 15).
    ASSERT_EQ(calls.size(), static_cast<size_t>(report.stocks));
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], std::make_pair(static_cast<int>(i) + 1, report.stocks));
}

TEST_F(DataGeneratorTest, DayBarsAreConsistentAndKeepToTheLimits)
{
    int16_t day = 1;
    auto bytes = ReadFile(GetHistoryFilePath(&moutai, 0x0010, 0, "", &day));
    ASSERT_EQ(bytes.size() % 40, 0u);
    std::vector<KLineRecord> bars(bytes.size() / 40);
    // The vector was sized at 40 bytes a bar, so KLineRecord must be exactly that long for the
    // copy to fit and line up.
    std::memcpy(bars.data(), bytes.data(), bytes.size());
    ASSERT_GT(bars.size(), 230u);
    EXPECT_EQ(bars.back().m_nDate, 20240510);
    for (size_t i = 0; i < bars.size(); ++i) {
        const KLineRecord& b = bars[i];
        EXPECT_LE(b.m_nLow, std::min(b.m_nOpen, b.m_nClose)) << b.m_nDate;
        EXPECT_GE(b.m_nHigh, std::max(b.m_nOpen, b.m_nClose)) << b.m_nDate;
        EXPECT_GT(b.m_nVolume, 0);
        EXPECT_GT(b.m_nAmount, 0);
        if (i > 0) {
            EXPECT_GT(b.m_nDate, bars[i - 1].m_nDate);
            // The ratio is taken in double, so closes of 100 and then 105 give 0.05; the sign is
            // dropped because falls are limited like rises.
            double move = std::abs(static_cast<double>(b.m_nClose) / bars[i - 1].m_nClose - 1.0);
            EXPECT_LE(move, 0.1 + 0.01) << b.m_nDate;  // within the limit (ex-rights days move less)
        }
    }
}

TEST_F(DataGeneratorTest, TheLocalServerAnswersEveryFamilyItServes)
{
    // A restart: the tables come back from the cache files.
    CloseAllIntradayFiles();
    FreeAllMarkets();
    ReadStockByFile("");
    CStockInfo* stock = FindStockByCode(&moutai, FALSE);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetName(), "贵州茅台");
    ReloadMarketCaches();

    AnswerRecorder recorder;
    SiteRecord site{};
    // Notifications go to the window named here, so it must be the recorder's; the field has 32
    // bits, hence the cast down.
    site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(recorder.Handle()));
    uint32_t handle = 0;
    ASSERT_TRUE(GetLocalCommHandler()->Open(&site, &handle));

    // Fills a request with the type at 0, the code at 8 and the count at 16. The code is repeated
    // at 20 only when there are at least 28 bytes, because it would overrun the 20-byte request
    // used for 0x0802.
    auto request = [&](uint16_t type, int16_t count, size_t length) {
        std::vector<uint8_t> r(length, 0);
        std::memcpy(r.data(), &type, 2);
        std::memcpy(r.data() + 8, &moutai, 8);
        std::memcpy(r.data() + 16, &count, 2);
        if (length >= 28)
            std::memcpy(r.data() + 20, &moutai, 8);
        return r;
    };
    std::vector<std::vector<uint8_t>> requests;
    requests.push_back(KLineRequest(moutai, 1, 0x0010, 100));
    requests.push_back(KLineRequest(moutai, 7, 0x0010, 100));
    requests.push_back(KLineRequest(moutai, 30, 0x0010, 100));
    for (uint16_t type : {0x0301, 0x0302, 0x0303, 0x060B, 0x0702, 0x0703, 0x0704, 0x0705, 0x0706, 0x0305, 0x0601,
                          0x0606, 0x0605})
        requests.push_back(request(type, -8, 36));
    auto trend = request(0x0304, -12, 36);
    requests.push_back(trend);
    auto window = request(0x0604, -16, 36);
    int16_t count = 10;
    // 0x0604 and 0x0602 get this second number at 30, while 0x0603 gets it at 28.
    std::memcpy(window.data() + 30, &count, 2);
    requests.push_back(window);
    auto detail = request(0x0602, -16, 36);
    std::memcpy(detail.data() + 30, &count, 2);
    requests.push_back(detail);
    auto last = request(0x0603, -8, 36);
    std::memcpy(last.data() + 28, &count, 2);
    requests.push_back(last);
    requests.push_back(request(0x0802, 0, 20));
    auto mass = request(0x0901, -140, 160);
    int32_t markets = 2;
    // The 140 bytes behind the 20-byte head match the -140. The market count at 152 and two 2-byte
    // types at 156 to 159 fill the request to its last byte.
    std::memcpy(mass.data() + 152, &markets, 4);
    uint16_t types[2] = {0x1100, 0x1200};
    std::memcpy(mass.data() + 156, types, 4);
    requests.push_back(mass);

    for (auto& r : requests) {
        // Cleared for each request, so that the answers counted below belong to this one alone.
        recorder.notifications.clear();
        LocalSendDescriptor d{LOCAL_ASK, 0, static_cast<uint32_t>(r.size()), r.data(), 1};
        EXPECT_EQ(GetLocalCommHandler()->Send(handle, &d), 1);
        uint16_t type = 0;
        std::memcpy(&type, r.data(), 2);
        bool expectNothing = type == 0x0605;  // the tick file holds the 24-byte format
        EXPECT_EQ(recorder.Answers().size(), expectNothing ? 0u : 1u) << "type 0x" << std::hex << type;
    }
    GetLocalCommHandler()->Close(handle);
}

// The tick lists read each tick's time as the minute index of the trading
// day (with its second in the fourth byte) and its volume as the day's
// running total; ticks written as clock times showed "00:00" on every row.
TEST_F(DataGeneratorTest, TicksCarryTheMinuteIndexAndTheDaysRunningVolume)
{
    CloseAllIntradayFiles();
    FreeAllMarkets();
    ReadStockByFile("");
    ReloadMarketCaches();
    AnswerRecorder recorder;
    SiteRecord site{};
    site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(recorder.Handle()));
    uint32_t handle = 0;
    ASSERT_TRUE(GetLocalCommHandler()->Open(&site, &handle));
    struct Tick {
        uint16_t minute;
        uint8_t second;
        uint32_t volume;
    };
    // Sends one request and unpacks the answer: a tick count at 16, then 24-byte ticks from 20,
    // each with its minute at 0, second at 3 and volume at 8. The loop stops at the count or at
    // the last whole tick present; 18 ticks need 20 + 24 * 18 = 452 bytes. A missing or too short
    // answer gives an empty list, which the callers' size checks turn into a failure.
    auto ask = [&](uint16_t type, int16_t count) {
        std::vector<uint8_t> r(36, 0);
        std::memcpy(r.data(), &type, 2);
        std::memcpy(r.data() + 8, &moutai, 8);
        std::memcpy(r.data() + 20, &moutai, 8);
        std::memcpy(r.data() + 28, &count, 2);
        recorder.notifications.clear();
        LocalSendDescriptor d{LOCAL_ASK, 0, static_cast<uint32_t>(r.size()), r.data(), 1};
        EXPECT_EQ(GetLocalCommHandler()->Send(handle, &d), 1);
        std::vector<Tick> ticks;
        const auto answers = recorder.Answers();
        if (answers.size() != 1 || answers[0].size() < 20)
            return ticks;
        const std::vector<uint8_t>& a = answers[0];
        int32_t k = 0;
        std::memcpy(&k, a.data() + 16, 4);
        for (int32_t i = 0; i < k && 20 + 24 * static_cast<size_t>(i + 1) <= a.size(); ++i) {
            const uint8_t* p = a.data() + 20 + 24 * i;
            Tick t{};
            std::memcpy(&t.minute, p, 2);
            t.second = p[3];
            std::memcpy(&t.volume, p + 8, 4);
            ticks.push_back(t);
        }
        return ticks;
    };
    // Equal neighbours pass, since several trades can fall in one minute.
    auto inOrder = [](const std::vector<Tick>& ticks) {
        for (size_t i = 1; i < ticks.size(); ++i)
            if (ticks[i].volume < ticks[i - 1].volume || ticks[i].minute < ticks[i - 1].minute)
                return false;
        return true;
    };

    // The latest ticks of the intraday file: the day's last trades, up to the close.
    const std::vector<Tick> last = ask(0x0603, 18);
    ASSERT_EQ(last.size(), 18u);
    // Index 240 is the close. At one tick a minute, 18 ticks would begin at 223; more trades a
    // minute only make them begin later.
    EXPECT_GE(last.front().minute, 223);
    EXPECT_EQ(last.back().minute, 240);
    EXPECT_EQ(MinuteIndexToTime(moutai.m_wMarket, last.back().minute, nullptr), 15 * 60);
    EXPECT_TRUE(inOrder(last));

    // The day's tick database: every trade of each minute from 9:31, at its
    // second within the minute; the running volume ends where the intraday
    // head does, whose trades are the database's last.
    const std::vector<Tick> day = ask(0x0601, 0);
    ASSERT_GT(day.size(), 240u);
    EXPECT_EQ(day[0].minute, 1);
    EXPECT_EQ(day[0].second, 0);
    EXPECT_TRUE(std::all_of(day.begin(), day.end(), [](const Tick& t) { return t.second < 60; }));
    const auto afternoon = std::find_if(day.begin(), day.end(), [](const Tick& t) { return t.minute > 120; });
    ASSERT_TRUE(afternoon != day.end());
    // The index skips the midday break: 120 is 11:30 and 121 is 13:01, which is 781 minutes after
    // midnight.
    EXPECT_EQ(MinuteIndexToTime(moutai.m_wMarket, afternoon->minute, nullptr), 13 * 60 + 1);
    EXPECT_TRUE(inOrder(day));
    EXPECT_GT(day.front().volume, 0u);
    EXPECT_EQ(day.back().volume, last.back().volume);
    // The two lists are matched from their ends: with 18 ticks, last[0] meets the eighteenth trade
    // from the end of the day.
    for (size_t k = 0; k < last.size(); ++k)
        EXPECT_EQ(day[day.size() - last.size() + k].volume, last[k].volume) << "trade " << k << " of the head";
    GetLocalCommHandler()->Close(handle);
}

// The minute trends reach twelve days back, as far as a multi-day minute
// chart goes, while the ticks keep to the database days; the money-flow
// page's bar pictures are bitmaps, red for money in and green for money
// out, and a root's own pictures are kept.
TEST_F(DataGeneratorTest, TrendsReachTwelveDaysAndTheMoneyFlowBarsAreBitmaps)
{
    // A day counts as there only if the file opens, the day can be read and its items are not
    // empty. Days are offsets from 20240510, with 0 for that day itself, so twelve days run from 0
    // to -11 and two from 0 to -1.
    const auto hasDay = [&](int kind, int32_t format, int32_t day) {
        CHisDataBaseFile db(GetHistoryFilePath(&moutai, kind, 0, nullptr, nullptr), format, false);
        std::vector<uint8_t> items;
        return db.Open(FALSE) && db.ReadDay(&items, nullptr, day, -1, 0, 20240510) && !items.empty();
    };
    EXPECT_TRUE(hasDay(HISTORY_KIND_TREND, HISDB_TREND, -11)) << "eleven days before today";
    EXPECT_FALSE(hasDay(HISTORY_KIND_TREND, HISDB_TREND, -12));
    EXPECT_TRUE(hasDay(HISTORY_KIND_TICK, HISDB_TICK, -1));
    EXPECT_FALSE(hasDay(HISTORY_KIND_TICK, HISDB_TICK, -2)) << "the ticks keep to the database days";

    const CString images = GetFaceFolder(10) + "images\\";
    // The colour of the bar's middle column: blue, green, red of a 24-bit row.
    const auto middle = [](const std::vector<uint8_t>& bmp) {
        // Reads one pixel of the first stored row, with the width at 18 and three bytes a pixel
        // from 54. A width of 10 gives byte 54 + 3 * 5 = 69 for blue, with green and red after it.
        // This holds for uncompressed 24-bit bitmaps with a 54-byte head.
        std::array<int, 3> bgr{};
        int32_t width = 0;
        std::memcpy(&width, bmp.data() + 18, 4);
        for (int i = 0; i < 3; ++i)
            bgr[static_cast<size_t>(i)] = bmp[54 + 3 * static_cast<size_t>(width / 2) + static_cast<size_t>(i)];
        return bgr;
    };
    for (const char* name : {"positive.bmp", "negative.bmp"}) {
        const std::vector<uint8_t> bmp = ReadFile(images + name);
        ASSERT_GT(bmp.size(), 54u) << name;
        HBITMAP bitmap = tidemark::gdi::DecodeBmp(bmp.data(), bmp.size());
        EXPECT_NE(bitmap, nullptr) << name;
        ::DeleteObject(bitmap);
    }
    const std::array<int, 3> in = middle(ReadFile(images + "positive.bmp"));
    const std::array<int, 3> out = middle(ReadFile(images + "negative.bmp"));
    EXPECT_GT(in[2], 200);
    EXPECT_LT(in[1], 80);
    EXPECT_GT(out[1], 200);
    EXPECT_LT(out[2], 80);

    // Five bytes are no usable picture, so keeping them shows that a file's presence, not its
    // content, stops the generator from writing its own.
    const std::vector<uint8_t> own = {'B', 'M', 1, 2, 3};
    WriteFile(images + "positive.bmp", own.data(), own.size());
    ASSERT_TRUE(GenerateDataRoot(SmallRoot(), nullptr, nullptr));
    EXPECT_EQ(ReadFile(images + "positive.bmp"), own);
}

}  // namespace
