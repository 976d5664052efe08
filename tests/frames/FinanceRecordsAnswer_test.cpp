/*
 * Feeds hand-built finance answers to the parser and checks which records the finance table holds
 * afterwards. The fixture starts each test with one known record, 600000 with a first value of 1,
 * so a replaced record, an added one and an untouched table can be told apart. Answer takes the
 * count separately from the items, which lets a test announce more or fewer records than the bytes
 * carry.
 */
#include "frames/FinanceRecordsAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/FinanceTable.h"
#include "core/StockCode.h"
#include "platform/base/FileSystem.h"

namespace {

StockCode Code(const char* text)
{
    StockCode code{};
    code.Set(0x1101, text);
    return code;
}

// Fills the values with a rising run, so Record(50) holds 50, 51, 52 and so on; the first value is
// enough to tell records apart.
FinanceRecord Record(float first)
{
    FinanceRecord record{};
    record.m_nValid = 1;
    for (int i = 0; i < FINANCE_VALUE_COUNT; ++i)
        record.m_fValues[i] = first + static_cast<float>(i);
    return record;
}

// An answer of the records with the given count (the items' number when -1 is not wanted).
std::vector<uint8_t> Answer(const std::vector<std::pair<StockCode, FinanceRecord>>& items, int16_t count)
{
    std::vector<uint8_t> answer(FINANCE_ANSWER_ITEMS + items.size() * FINANCE_ANSWER_ITEM_SIZE, 0);
    const uint16_t type = 0x0801;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + FINANCE_ANSWER_COUNT, &count, 2);
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t* item = answer.data() + FINANCE_ANSWER_ITEMS + i * FINANCE_ANSWER_ITEM_SIZE;
        // An item is the 8 bytes of the stock code with the record right behind them.
        std::memcpy(item, &items[i].first, 8);
        std::memcpy(item + 8, &items[i].second, sizeof(FinanceRecord));
    }
    return answer;
}

class FinanceRecordsAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileA(GetFinanceFilePath());
        ResetFinanceTable();
        // Comes after the reset, which would otherwise wipe it.
        ASSERT_TRUE(AddFinanceRecord("600000", Record(1)));
    }
    void TearDown() override
    {
        FreeFinanceMap(TRUE);
        DeleteFileA(GetFinanceFilePath());
    }
    static float FirstValue(const char* text)
    {
        const StockCode code = Code(text);
        const FinanceRecord* record = FindFinanceRecord(&code);
        // -1 stands for a stock that is not in the table; the test records start at 1 or above.
        return record ? record->m_fValues[0] : -1;
    }
};

}  // namespace

TEST_F(FinanceRecordsAnswerTest, RecordsReplaceOrJoinTheTableWhichIsSaved)
{
    const auto answer = Answer({{Code("600000"), Record(50)}, {Code("600001"), Record(70)}}, 2);
    EXPECT_EQ(ApplyFinanceRecordsAnswer(answer.data(), static_cast<int>(answer.size())), 2);
    EXPECT_EQ(FirstValue("600000"), 50) << "replaced";
    EXPECT_EQ(FirstValue("600001"), 70) << "joined";
    EXPECT_EQ(GetFinanceRecordCount(), 2);
    EXPECT_TRUE(PathFileExistsA(GetFinanceFilePath())) << "the table was saved";
}

TEST_F(FinanceRecordsAnswerTest, MalformedAnswersChangeNothing)
{
    const auto two = Answer({{Code("600000"), Record(50)}, {Code("600001"), Record(70)}}, 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> answer;
        // -1 means the whole answer; other values cut it to that many bytes.
        int length;
    } cases[] = {
        {"shorter than the header", two, FINANCE_ANSWER_ITEMS - 1},
        {"count past the bytes", Answer({{Code("600000"), Record(50)}}, 2), -1},
        {"cut inside the last item", two, static_cast<int>(two.size()) - 1},
        {"negative count", Answer({{Code("600000"), Record(50)}}, -1), -1},
        {"huge count", Answer({{Code("600000"), Record(50)}}, 0x7FFF), -1},
    };
    for (const Case& c : cases) {
        const int length = c.length >= 0 ? c.length : static_cast<int>(c.answer.size());
        // An exact copy, so a read past the bytes received is caught by the sanitizers.
        std::vector<uint8_t> copy(c.answer.begin(), c.answer.begin() + length);
        EXPECT_EQ(ApplyFinanceRecordsAnswer(copy.data(), length), -1) << c.name;
        // The cases share one table, so a change let through by one case would also show in the
        // ones after it.
        EXPECT_EQ(FirstValue("600000"), 1) << c.name;
        EXPECT_EQ(GetFinanceRecordCount(), 1) << c.name;
    }
    // A header alone with count 0 is valid and gives 0, unlike the -1 of a malformed answer.
    const auto none = Answer({}, 0);
    EXPECT_EQ(ApplyFinanceRecordsAnswer(none.data(), static_cast<int>(none.size())), 0) << "an empty list is no fault";
}
