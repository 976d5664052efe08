// The money-flow day of the top page: the live record's classes reversed
// and its amounts in hundredths, the history file's day by date, and the
// net values each page kind charts.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "views/MoneyFlowDay.h"

namespace {

// A live record whose group g (超大 first) holds A = 10g+1, B = 10g+5,
// C = 100(g+1) hundredths, D = 50 hundredths.
std::array<uint8_t, kMoneyFlowLiveSize> LiveRecord()
{
    std::array<uint8_t, kMoneyFlowLiveSize> record{};
    for (int g = 0; g < 4; ++g) {
        const size_t base = 10 + 30 * static_cast<size_t>(g);
        const int32_t a = 10 * g + 1, b = 10 * g + 5;
        const float c = 100.0f * static_cast<float>(g + 1), d = 50.0f;
        std::memcpy(&record[base], &a, 4);
        std::memcpy(&record[base + 4], &b, 4);
        std::memcpy(&record[base + 8], &c, 4);
        std::memcpy(&record[base + 12], &d, 4);
    }
    return record;
}

}  // namespace

TEST(MoneyFlowDay, LiveRecordRunsFromTheLargestClass)
{
    const auto record = LiveRecord();
    const auto day = LoadMoneyFlowRecord(record.data(), record.size(), 20240506);
    ASSERT_TRUE(day.has_value());
    EXPECT_EQ(day->volumeA[3], 1.0f) << "超大 is the file's first group";
    EXPECT_EQ(day->volumeA[0], 31.0f) << "散户 its last";
    EXPECT_FLOAT_EQ(day->amountC[0], 4.0f) << "hundredths";
    EXPECT_FALSE(LoadMoneyFlowRecord(record.data(), 155, 1).has_value());

    const std::vector<float> net = MoneyFlowChartValues(*day, 118);
    ASSERT_EQ(net.size(), 4u);
    EXPECT_FLOAT_EQ(net[0], 3.5f);  // 散户: 4.00 - 0.50
    EXPECT_FLOAT_EQ(net[3], 0.5f);  // 超大: 1.00 - 0.50
    EXPECT_EQ(MoneyFlowChartValues(*day, 119), (std::vector<float>{4, 4, 4, 4}));
    EXPECT_TRUE(MoneyFlowChartValues(*day, 120).empty());
    EXPECT_STREQ(MoneyFlowTitle(119).GetString(), "沃澜分类统计");
}

TEST(MoneyFlowDay, HistoryFileByDate)
{
    const std::string path = ::testing::TempDir() + "views30-" + std::to_string(::getpid()) + "-600000.zjlx";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const auto live = LiveRecord();
    for (int32_t date : {20240505, 20240506}) {
        std::fwrite(&date, 4, 1, file);
        std::fwrite(live.data(), live.size(), 1, file);
    }
    std::fclose(file);

    const auto found = FindMoneyFlowDay(path.c_str(), 20240506);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->date, 20240506);
    EXPECT_EQ(found->volumeB[1], 25.0f);
    const auto missing = FindMoneyFlowDay(path.c_str(), 20240507);
    ASSERT_TRUE(missing.has_value()) << "a date the file lacks gives a zeroed day";
    EXPECT_EQ(MoneyFlowChartValues(*missing, 118), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_FALSE(FindMoneyFlowDay((path + ".none").c_str(), 20240506).has_value());
    std::remove(path.c_str());
}
