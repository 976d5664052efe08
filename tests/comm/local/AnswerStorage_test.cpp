/*
 * Hands hand-built server answers to the answer storage and checks what reaches the local files.
 * Each answer is a byte buffer filled at fixed offsets and passed on by Store or, with an explicit
 * descriptor, by SaveAnswer. The effect is then seen by asking the local server for the same data,
 * by reading the stored records or files, or by finding a phrase in the run log. The last test
 * skips the answer format and gives K-line bars straight to SaveAfterClose.
 */
#include <gtest/gtest.h>

#include "comm/local/AnswerStorage.h"
#include "comm/local/HisDataBaseFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/MassDataFile.h"
#include "core/FileReplace.h"
#include "core/QuoteUtilities.h"
#include "core/RunLog.h"
#include "tests/comm/local/QuoteServerFixture.h"

using namespace data2_test;

namespace {

class AnswerStorageTest : public QuoteServerFixture {
protected:
    // An answer with the header the local server writes for Request(type, ...).
    static Bytes ServerAnswer(uint16_t type, size_t length, const StockCode& stock)
    {
        Bytes a = Request(type, 0, length, stock);
        return a;
    }
    static std::string RunLog()
    {
        Bytes log;
        ReadWholeFileBytes(GetRunLogPath(), log);
        return std::string(log.begin(), log.end());
    }
    // Writes seed, seed + 7, seed + 14 and so on, wrapping at 256, so a shifted or misplaced byte
    // shows in a comparison. A different seed for each block also reveals swapped blocks. The
    // range must lie inside b, as the index is unchecked.
    static void Fill(Bytes& b, size_t from, size_t count, uint8_t seed)
    {
        for (size_t i = 0; i < count; ++i)
            b[from + i] = static_cast<uint8_t>(seed + i * 7);
    }
};

// An answer to store and the request that must bring the same bytes back; the name only labels a
// failure.
struct RoundTrip {
    const char* name;
    Bytes answer;
    Bytes request;
};

// Every family the server answers back from the files the storage wrote.
TEST_F(AnswerStorageTest, StoredAnswersAreAnsweredBackByteForByte)
{
    std::vector<RoundTrip> cases;
    {
        // The records lie 304 bytes apart, so two of them end at 20 + 608 = 628 of 1388 bytes. The
        // untouched rest is compared as well.
        Bytes a = ServerAnswer(0x0201, 3 * 456 + 20, pf);
        Put<int16_t>(a, 16, 2);
        Put<StockCode>(a, 20, pf);
        Fill(a, 28, 24, 1);
        Fill(a, 20 + 192, 112, 2);
        Put<StockCode>(a, 20 + 304, cmb);
        Fill(a, 20 + 304 + 8, 24, 3);
        Fill(a, 20 + 304 + 192, 112, 4);
        Bytes r = Request(0x0201, 2, 36);
        Put<StockCode>(r, 20, pf);
        Put<StockCode>(r, 28, cmb);
        cases.push_back({"quotes of a code list", a, r});
    }
    {
        // The blocks join up: 176 + 24 = 200, 200 + 112 = 312, and there the three 8-byte minute
        // records begin.
        Bytes a = ServerAnswer(0x0301, 312 + 3 * 8, pf);
        Put<int16_t>(a, 16, 3);
        Fill(a, 176, 24, 5);
        Fill(a, 200, 112, 6);
        Fill(a, 312, 24, 7);
        Bytes r = Request(0x0301, 1, 28);
        Put<StockCode>(r, 20, pf);
        cases.push_back({"minutes with quote", a, r});
    }
    {
        // The date stands in the answer at 16 and in the request at 28, and both must name the
        // same day for the stored trend to be found.
        Bytes a = ServerAnswer(0x0304, 140 + 4 * 20, pf);
        Put<int32_t>(a, 16, 20240503);
        Fill(a, 20, 116, 8);
        Put<int16_t>(a, 136, 4);
        Fill(a, 140, 80, 9);
        Bytes r = Request(0x0304, 2, 36);
        Put<StockCode>(r, 20, pf);
        Put<int32_t>(r, 28, 20240503);
        cases.push_back({"day trend", a, r});
    }
    {
        Bytes a = ServerAnswer(0x0305, 156 + 2 * 24, pf);
        Fill(a, 16, 24, 10);
        Fill(a, 40, 112, 11);
        Put<int16_t>(a, 152, 2);
        Fill(a, 156, 48, 12);
        Bytes r = Request(0x0305, 1, 28);
        Put<StockCode>(r, 20, pf);
        cases.push_back({"ticks of today with quote", a, r});
    }
    {
        // The answer's fields at 16, 18 and 20 (0, 3 and the date) equal those the request carries
        // at 28, 30 and 32. A different request would not give the same bytes back.
        Bytes a = ServerAnswer(0x0602, 28 + 3 * 96, pf);
        Put<uint16_t>(a, 16, 0);
        Put<uint16_t>(a, 18, 3);
        Put<int32_t>(a, 20, 20240430);
        Put<int32_t>(a, 24, 3);
        Fill(a, 28, 288, 13);
        Bytes r = Request(0x0602, 2, 36);
        Put<StockCode>(r, 20, pf);
        Put<uint16_t>(r, 28, 0);
        Put<uint16_t>(r, 30, 3);
        Put<int32_t>(r, 32, 20240430);
        cases.push_back({"detail of a day", a, r});
    }
    {
        Bytes a = ServerAnswer(0x0802, 20 + 2 * 160, pf);
        Put<int16_t>(a, 16, 2);
        Fill(a, 20, 320, 14);
        cases.push_back({"finance records", a, Request(0x0802, 0, 20)});
    }
    {
        // The size follows from the mask at 16: 0x0003 has two bits set, so 2 * 3 rows * 16 bytes
        // = 96 after the 24-byte head. The 7 at offset 22 returns in the request at 26.
        Bytes a = ServerAnswer(0x0205, 24 + 2 * 3 * 16, pf);
        Put<int16_t>(a, 16, 0x0003);
        Put<int16_t>(a, 18, 3);
        Put<int16_t>(a, 22, 7);
        Fill(a, 24, 96, 15);
        Bytes r = Request(0x0205, 0, 28);
        Put<uint16_t>(r, 20, 0x1101);
        Put<int16_t>(r, 22, 1);
        Put<int16_t>(r, 24, 1);
        Put<int16_t>(r, 26, 7);
        // The stored file begins with the answer's own header fields 16 to 23.
        cases.push_back({"stored .GEN file", a, r});
    }
    for (RoundTrip& c : cases) {
        // Each request directly follows its own store, because several cases write data of the
        // same stock and a later one could replace what an earlier one expects.
        Store(c.answer);
        Bytes back = AnswerOf(c.request);
        // The type 0x0205 lies low byte first, hence 05 and then 02.
        if (c.request[0] == 0x05 && c.request[1] == 0x02) {
            // The request's header replaces the file's first 16 bytes.
            ASSERT_EQ(back.size(), c.answer.size()) << c.name;
            // This form of std::equal takes no end for the second range; the size assert before it
            // keeps the read inside the answer.
            EXPECT_TRUE(std::equal(back.begin() + 16, back.end(), c.answer.begin() + 16)) << c.name;
            continue;
        }
        EXPECT_EQ(back, c.answer) << c.name;
    }
}

TEST_F(AnswerStorageTest, DescriptorMustCarryItsLengthTwice)
{
    Bytes a = ServerAnswer(0x0201, 456 + 20, pf);
    Put<int16_t>(a, 16, 1);
    Put<StockCode>(a, 20, pf);
    Put<int32_t>(a, 28, 4242);
    LocalSendDescriptor d;
    d.m_wKind = LOCAL_SAVE_ANSWER;
    d.m_pData = a.data();
    d.m_dwLength = static_cast<uint32_t>(a.size());
    // First the two lengths differ by one, then they agree but are zero. Both descriptors must be
    // refused.
    d.m_dwExtra = d.m_dwLength - 1;
    SaveAnswer(d);
    d.m_dwLength = d.m_dwExtra = 0;
    SaveAnswer(d);
    uint8_t entry[INTRADAY_ENTRY_SIZE];
    CStockDataFile* file = nullptr;
    ASSERT_TRUE(FindIntradayFile(&pf, &file));
    ASSERT_TRUE(file->ReadEntry(&pf, entry, sizeof(entry)));
    // The value put at byte 28 of the answer, 8 bytes into its record, belongs at offset 16 of the
    // stored entry.
    int32_t c0;
    std::memcpy(&c0, entry + 16, 4);
    EXPECT_EQ(c0, 0) << "nothing stored";
    // The same bytes are now saved with matching lengths. That they arrive shows the earlier zero
    // came from the descriptor and not from the answer.
    d.m_dwLength = d.m_dwExtra = static_cast<uint32_t>(a.size());
    SaveAnswer(d);
    ASSERT_TRUE(file->ReadEntry(&pf, entry, sizeof(entry)));
    std::memcpy(&c0, entry + 16, 4);
    EXPECT_EQ(c0, 4242);
}

TEST_F(AnswerStorageTest, MinuteFieldsMergeIntoStoredRecords)
{
    // Five records of 36 bytes make 180, so each byte holds a different value and a misplaced one
    // cannot pass unnoticed.
    std::vector<uint8_t> stored(5 * 36);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(WriteIntradayBlock(&pf, nullptr, nullptr, nullptr, 0, stored.data(), 5), 1);
    Bytes a = ServerAnswer(0x0303, 20 + 3 * 8, pf);
    Put<int16_t>(a, 16, 3);
    // Each 8-byte item carries two values, which go to offsets 12 and 16 of the stored record with
    // the same index. Bytes 0 to 11 and 20 to 35 must survive the merge.
    for (int i = 0; i < 3; ++i) {
        Put<int32_t>(a, 20 + 8 * i, 1000 + i);
        Put<int32_t>(a, 24 + 8 * i, 2000 + i);
    }
    Store(a);
    int count = 0;
    const uint8_t* minutes = ReadMinuteRecords(&pf, &count);
    // The assert also guards the loop: with nothing stored the pointer can be null, and count
    // keeps its initial 0.
    ASSERT_EQ(count, 3) << "records beyond the answer are dropped";
    for (int i = 0; i < 3; ++i) {
        const uint8_t* m = minutes + 36 * i;
        int32_t at12, at16;
        std::memcpy(&at12, m + 12, 4);
        std::memcpy(&at16, m + 16, 4);
        EXPECT_EQ(at12, 1000 + i);
        EXPECT_EQ(at16, 2000 + i);
        EXPECT_EQ(std::memcmp(m, stored.data() + 36 * i, 12), 0) << "record " << i << " keeps its other fields";
        EXPECT_EQ(std::memcmp(m + 20, stored.data() + 36 * i + 20, 16), 0);
    }
}

TEST_F(AnswerStorageTest, ShorterDetailOfTodayNeverReplacesALongerOne)
{
    auto detail = [&](int32_t date, int count, uint8_t seed) {
        Bytes a = ServerAnswer(0x0602, 28 + 96 * static_cast<size_t>(count), pf);
        Put<int32_t>(a, 20, date);
        Put<int32_t>(a, 24, count);
        Fill(a, 28, 96 * static_cast<size_t>(count), seed);
        return a;
    };
    // Opens the file anew on each call and so sees what was really stored. A file that does not
    // open or a day that is missing counts as 0.
    auto storedCount = [&](int32_t date) {
        CHisDataBaseFile db(GetHistoryFilePath(&pf, HISTORY_KIND_DETAIL, 0, nullptr, nullptr), HISDB_DETAIL, false);
        HisDayHeader h{};
        if (!db.Open(FALSE) || !db.ReadDay(nullptr, &h, date, -1, 0, local_test::kTradeDate))
            return 0;
        return static_cast<int>(h.m_wStored);
    };
    Store(detail(0, 120, 1));  // 0: today
    EXPECT_EQ(storedCount(local_test::kTradeDate), 120);
    // For the trade date 100 records must not displace the 120 already there, while the 130 stored
    // at the end do replace them.
    Store(detail(local_test::kTradeDate, 100, 2));
    EXPECT_EQ(storedCount(local_test::kTradeDate), 120);
    Store(detail(20240430, 100, 3));
    EXPECT_EQ(storedCount(20240430), 100) << "an earlier day is stored";
    Store(detail(local_test::kTradeDate, 130, 4));
    EXPECT_EQ(storedCount(local_test::kTradeDate), 130);
}

TEST_F(AnswerStorageTest, GenFileHoldsHeaderAndMaskedRows)
{
    // Mask 0x0007 selects three blocks of 10 rows, 3 * 10 * 16 = 480 bytes after the head. The 100
    // bytes beyond that must not reach the file.
    Bytes a = ServerAnswer(0x0205, 24 + 3 * 10 * 16 + 100, pf);
    Put<int16_t>(a, 16, 0x0007);
    Put<int16_t>(a, 18, 10);
    Put<int16_t>(a, 22, 2);
    Store(a);
    Bytes file;
    // The 2 appended to the path is the value put at offset 22 of the answer.
    ASSERT_TRUE(ReadWholeFileBytes(GetMassDataPath(0x1101, 0x0205) + "2", file));
    EXPECT_EQ(file.size(), 24u + 3 * 10 * 16);
}

TEST_F(AnswerStorageTest, AnswerShorterThanItsCountStoresNothing)
{
    Bytes a = ServerAnswer(0x0301, 312 + 2 * 8, pf);
    // 100 records would need 312 + 800 = 1112 bytes and the answer has 328. It is refused whole;
    // even the two records it has room for are not kept.
    Put<int16_t>(a, 16, 100);
    Store(a);
    int count = 0;
    EXPECT_EQ(ReadMinuteRecords(&pf, &count), nullptr);
    EXPECT_NE(RunLog().find("实时数据保存:数据长度错误"), std::string::npos);

    Bytes trend = ServerAnswer(0x0304, 140 + 20, pf);
    Put<int32_t>(trend, 16, 20240503);
    // Here five records of 20 bytes would need 140 + 100 = 240 bytes, against the 160 present.
    Put<int16_t>(trend, 136, 5);
    Store(trend);
    EXPECT_EQ(GetFileSizeOf(GetHistoryFilePath(&pf, HISTORY_KIND_TREND, 0, nullptr, nullptr)), 0);
}

TEST_F(AnswerStorageTest, MaskedRecordsKeepFieldsWhoseBitIsClear)
{
    PutQuote(pf, {1, 2, 3, 4, 5, 6}, {10, 11, 12, 13, 14});
    Bytes a = ServerAnswer(0x0202, 28 + 2 * 20, pf);
    // Three mask bits are set, so a record is 8 bytes of code and 3 * 4 of values, 20 in all, and
    // two records give the 40 at offset 24. The values follow in mask order: P0 = 100, P3 = 130,
    // C1 = 22.
    Put<uint32_t>(a, 16, 0x0009);  // P0, P3
    Put<uint32_t>(a, 20, 0x0002);  // C1
    Put<uint32_t>(a, 24, 40);
    Put<StockCode>(a, 28, pf);
    Put<int32_t>(a, 36, 100);
    Put<int32_t>(a, 40, 130);
    Put<int32_t>(a, 44, 22);
    Put<StockCode>(a, 48, shIndex);  // an index is not stored
    Store(a);
    uint8_t entry[INTRADAY_ENTRY_SIZE];
    CStockDataFile* file = nullptr;
    ASSERT_TRUE(FindIntradayFile(&pf, &file));
    ASSERT_TRUE(file->ReadEntry(&pf, entry, sizeof(entry)));
    auto at = [&](int offset) {
        int32_t v;
        std::memcpy(&v, entry + offset, 4);
        return v;
    };
    // In the entry the C values start at 16 and the P values at 40, four bytes each. C1 at 20, P0
    // at 40 and P3 at 52 take the new numbers; C0, P1 and P4 keep those from PutQuote.
    EXPECT_EQ(at(16), 1);
    EXPECT_EQ(at(20), 22);
    EXPECT_EQ(at(40), 100);
    EXPECT_EQ(at(44), 11);
    EXPECT_EQ(at(52), 130);
    EXPECT_EQ(at(56), 14);
}

TEST_F(AnswerStorageTest, SaveAfterCloseChecksThePeriod)
{
    const uint16_t option = GetServiceOptionWord();
    std::vector<KLineRecord> bars{local_test::Bar(20240506, 0), local_test::Bar(20240507, 1)};
    KLineRequestBody period{};
    period.m_nPeriod = 5;
    period.m_wKind = BASE_PERIOD_FIVE_MINUTE;
    period.m_code = pf;
    // The same five-minute save is tried with option bit 0x2000 clear and then set; only the first
    // is accepted. The original word is kept to be put back later.
    SetServiceOptionWord(option & ~0x2000);
    ASSERT_EQ(SaveAfterClose(&period, bars.data(), 2), 1);
    int16_t five = 5;
    CString path = GetHistoryFilePath(&pf, BASE_PERIOD_FIVE_MINUTE, 0, nullptr, &five);
    // Two bars of 40 bytes each.
    EXPECT_EQ(GetFileSizeOf(path), 80);

    SetServiceOptionWord(option | 0x2000);
    EXPECT_EQ(SaveAfterClose(&period, bars.data(), 2), 0);
    EXPECT_NE(RunLog().find("盘后数据保存:类型错误"), std::string::npos);
    SetServiceOptionWord(option);
    // An empty save returns 0 just as a refused period does, so only the logged phrase tells the
    // two apart.
    EXPECT_EQ(SaveAfterClose(&period, bars.data(), 0), 0);
    EXPECT_NE(RunLog().find("盘后数据保存:数据为空"), std::string::npos);
}

}  // namespace
