/*
 * Feeds hand-built ex-rights answers to the parser and reads the result back through the ex-rights
 * table. Answer lays out the bytes, ApplyExRightsRecordsAnswer puts them into the table, and Dates
 * lists what the table then holds for one stock. The table and its file are shared by the process,
 * so the fixture clears both around each test.
 */
#include "frames/ExRightsRecordsAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/DateValues.h"
#include "core/ExRightsTable.h"
#include "core/StockCode.h"
#include "platform/base/FileSystem.h"

namespace {

struct Stock {
    const char* code;
    std::vector<int32_t> dates;  // one event each, bonus 0.1 and dividend 0.2
    // False leaves out the end mark after this stock's events.
    bool ended = true;
};

// Builds a zeroed header with the type in its first two bytes, then for each stock a block, its
// events and a 4-byte end mark. A stock without events is just the block followed by the mark.
std::vector<uint8_t> Answer(const std::vector<Stock>& stocks)
{
    std::vector<uint8_t> answer(EXRIGHTS_ANSWER_BODY, 0);
    const uint16_t type = 0x0803;
    std::memcpy(answer.data(), &type, 2);
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        answer.insert(answer.end(), b, b + n);
    };
    for (const Stock& s : stocks) {
        ExRightsFileStock block{};
        std::memcpy(block.m_szCode, s.code, 6);
        put(&block, sizeof block);
        for (int32_t date : s.dates) {
            ExRightsFileEvent event{static_cast<uint32_t>(PackedDateToTime(static_cast<uint32_t>(date))), 0.1f, 0, 0,
                                    0.2f};
            put(&event, sizeof event);
        }
        if (s.ended)
            put(&EXRIGHTS_END_MARK, 4);
    }
    return answer;
}

std::vector<int32_t> Dates(const char* text)
{
    StockCode code{};
    code.Set(0x1101, text);
    CPtrArray events;
    GetExRightsList(&code, &events);
    std::vector<int32_t> dates;
    for (INT_PTR i = 0; i < events.GetSize(); ++i) {
        // A copy first: the record is packed, a reference to its field would be misaligned.
        const int32_t date = static_cast<ExRightsEvent*>(events[i])->m_nDate;
        dates.push_back(date);
    }
    return dates;
}

class ExRightsRecordsAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileA(GetExRightsFilePath());
        ResetExRightsTable();
    }
    void TearDown() override
    {
        // The file goes last, so nothing that freeing the table may leave on disk reaches the next
        // test.
        FreeExRightsMap(TRUE);
        DeleteFileA(GetExRightsFilePath());
    }
};

}  // namespace

TEST_F(ExRightsRecordsAnswerTest, EventsJoinTheirStocksOnceAndTheTableIsSaved)
{
    const auto answer = Answer({{"600000", {20230612, 20240610}}, {"000001", {}}, {"600036", {20240701}}});
    // The result counts stocks, not events: 000001 has no event and still makes it 3.
    EXPECT_EQ(ApplyExRightsRecordsAnswer(answer.data(), static_cast<int>(answer.size())), 3);
    EXPECT_EQ(Dates("600000"), (std::vector<int32_t>{20230612, 20240610}));
    EXPECT_EQ(Dates("600036"), (std::vector<int32_t>{20240701}));
    StockCode code{};
    code.Set(0x1101, "600000");
    CPtrArray events;
    ASSERT_EQ(GetExRightsList(&code, &events), 2);
    const auto* first = static_cast<const ExRightsEvent*>(events[0]);
    // The bonus of 0.1 is stored as the factor 1 + 0.1, and the dividend of 0.2 as a negative cash
    // amount.
    EXPECT_FLOAT_EQ(first->m_fFactor, 1.1f);
    EXPECT_FLOAT_EQ(first->m_fCash, -0.2f);
    EXPECT_TRUE(PathFileExistsA(GetExRightsFilePath())) << "the table was saved";

    EXPECT_EQ(ApplyExRightsRecordsAnswer(answer.data(), static_cast<int>(answer.size())), 3);
    EXPECT_EQ(Dates("600000"), (std::vector<int32_t>{20230612, 20240610})) << "sent again, not counted twice";
}

TEST_F(ExRightsRecordsAnswerTest, ACutListChangesNothing)
{
    const auto whole = Answer({{"600000", {20230612}}, {"600036", {20240701}}});
    const auto unended = Answer({{"600000", {20230612}}, {"600036", {20240701}, false}});
    struct Case {
        const char* name;
        std::vector<uint8_t> answer;
        size_t length;
    } cases[] = {
        {"shorter than the header", whole, EXRIGHTS_ANSWER_BODY - 1},
        {"no end mark", unended, unended.size()},
        {"cut inside the end mark", whole, whole.size() - 2},
        {"cut inside an event", whole, whole.size() - 4 - 7},
    };
    for (const Case& c : cases) {
        // An exact copy, so a read past the bytes received is caught by the sanitizers.
        std::vector<uint8_t> copy(c.answer.begin(), c.answer.begin() + static_cast<std::ptrdiff_t>(c.length));
        EXPECT_EQ(ApplyExRightsRecordsAnswer(copy.data(), static_cast<int>(copy.size())), -1) << c.name;
        // The first stock is complete in the longer cases, yet it must not be added either: an
        // answer is taken whole or not at all.
        EXPECT_EQ(GetExRightsStockCount(), 0) << c.name;
    }
}
