// The loopback server's download service over a data root of its own.

#include <gtest/gtest.h>

#include <cstring>

#include "apps/loopback_server/DownloadAnswers.h"
#include "comm/local/MarketFolderName.h"
#include "comm/tools/DownloadProtocol.h"
#include "core/KLineRecord.h"
#include "tests/support/TempDir.h"

namespace {

// Lays records end to end as a history file holds them. The close is taken from the date, 20080102
// giving 102, and the other fields stay zero.
std::string Bars(std::initializer_list<int32_t> dates)
{
    std::string bytes;
    for (int32_t d : dates) {
        KLineRecord bar{};
        bar.m_nDate = d;
        bar.m_nClose = d % 1000;
        bytes.append(reinterpret_cast<const char*>(&bar), sizeof bar);
    }
    return bytes;
}

// Each test gets a fresh root with one market folder, holding two day files and one minute file.
// The gaps between the dates let a range end between two bars.
class DownloadAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string sh = std::string("data/") + GetMarketFolderName(0x1100).GetString() + "/";
        root.write(sh + "day/600000.day", Bars({20080101, 20080102, 20080104, 20080110}));
        root.write(sh + "day/600001.day", Bars({20080103}));
        root.write(sh + "min1/600000.nmn", Bars({1801020931, 1801060931}));
    }

    // Sends the request and parses what comes back. The packets are kept in the fixture so that
    // they are still alive when a test reads an answer's data; the next Ask replaces them.
    std::vector<DownloadAnswer> Ask(const DownloadRequestFields& fields)
    {
        auto request = BuildDownloadRequest(fields);
        packets = loopback::AnswerDownloadRequest(request.data(), static_cast<int>(request.size()), root.str());
        std::vector<DownloadAnswer> answers;
        for (const auto& p : packets) {
            auto a = ParseDownloadAnswer(p.data(), static_cast<int>(p.size()));
            EXPECT_TRUE(a) << "every answer parses";
            if (a)
                answers.push_back(*a);
        }
        return answers;
    }

    // Builds a request for files. The owner is fixed at 99 so that a test can recognise it in the
    // closing answer.
    static DownloadRequestFields Files(uint32_t period, uint32_t first, uint32_t last, std::vector<StockCode> codes)
    {
        DownloadRequestFields f;
        f.kind = DOWNLOAD_REQUEST_FILES;
        f.owner = 99;
        f.period = period;
        f.first = first;
        f.last = last;
        f.codes = std::move(codes);
        return f;
    }

    static StockCode Code(uint16_t market, const char* text)
    {
        StockCode c{};
        c.Set(market, text);
        return c;
    }

    testing_support::TempDir root;
    std::vector<std::vector<uint8_t>> packets;
};

// Only the owner is set, as the default kind already asks for the list. One market folder exists
// in the root, so one entry is expected.
TEST_F(DownloadAnswersTest, ListsTheMarketsPresent)
{
    DownloadRequestFields list;
    list.owner = 7;
    auto answers = Ask(list);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, DOWNLOAD_ANSWER_LIST);
    EXPECT_EQ(answers[0].owner, 7u);
    ASSERT_EQ(answers[0].entries.size(), 1u);
    EXPECT_EQ(answers[0].entries[0].marketType, 0x1100);
    EXPECT_STREQ(answers[0].entries[0].name, "国内股票-上证证券");
}

// A code with empty text under market 0x1100 stands for the whole market. The minute file is not
// among the answers because period 0x10 asks for day bars only.
TEST_F(DownloadAnswersTest, MarketEntrySendsEveryFileThenTheEnd)
{
    auto answers = Ask(Files(0x10, DOWNLOAD_ALL, DOWNLOAD_ALL, {Code(0x1100, "")}));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].kind, DOWNLOAD_ANSWER_WHOLE_FILE) << "everything comes as whole files";
    EXPECT_EQ(answers[0].stock.GetCode(), CString("600000"));
    EXPECT_EQ(answers[0].length, 4 * sizeof(KLineRecord));
    EXPECT_EQ(answers[1].stock.GetCode(), CString("600001"));
    EXPECT_EQ(answers[2].kind, DOWNLOAD_ANSWER_END);
    EXPECT_EQ(answers[2].owner, 99u);
}

// The first bound is inclusive: 20080102 to 20080105 takes the bars of the 2nd and the 4th and
// leaves out the 1st and the 10th. The end answer still follows when one of the codes has no file.
TEST_F(DownloadAnswersTest, RangeSendsTheBarsInsideAsAMerge)
{
    auto answers = Ask(Files(0x10, 20080102, 20080105, {Code(0x1101, "600000"), Code(0x1101, "600009")}));
    ASSERT_EQ(answers.size(), 2u) << "a stock without a file sends nothing";
    EXPECT_EQ(answers[0].kind, DOWNLOAD_ANSWER_MERGE);
    ASSERT_EQ(answers[0].length, 2 * sizeof(KLineRecord));
    KLineRecord first;
    std::memcpy(&first, answers[0].data, sizeof first);
    EXPECT_EQ(first.m_nDate, 20080102);

    // Period 0xC0 reads the minute file. Its bar 1801020931 lies within the bounds and 1801060931
    // is past the upper one.
    answers = Ask(Files(0xC0, 1801020000u, 1801052400u, {Code(0x1101, "600000")}));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].length, sizeof(KLineRecord)) << "only the minute bar inside the range";
}

// A code that holds a path gets only the end answer, so the client still learns that the download
// is over. A request passed with a length of 61 bytes gets no packet, not even the end.
TEST_F(DownloadAnswersTest, CodesWithPathsAndMalformedRequestsAreRefused)
{
    auto answers = Ask(Files(0x10, DOWNLOAD_ALL, DOWNLOAD_ALL, {Code(0x1100, "../da")}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, DOWNLOAD_ANSWER_END);

    auto request = BuildDownloadRequest(Files(0x10, 0, 0, {Code(0x1101, "600000")}));
    EXPECT_TRUE(loopback::AnswerDownloadRequest(request.data(), 61, root.str()).empty());
}

}  // namespace

namespace {

// The request is zero-filled, so the name copied to offset 32 ends in a null. The answer has a
// fixed 280-byte head with the owner key at 4 and the file size at 276, then the contents: 283
// bytes for a three-byte file.
TEST(UpdateAnswersTest, SendsThePlainNamedFileWithTheOwnerKey)
{
    testing_support::TempDir root;
    root.write("update/a.dll", "abc");
    // Lies just above the update folder, so the path asked for below names a file that really
    // exists; otherwise the empty answer could simply mean that nothing was found.
    root.write("secret.txt", "no");
    auto ask = [&](const char* name) {
        std::vector<uint8_t> request(288, 0);
        const uint16_t type = 0x0401;
        const uint32_t key = 42;
        std::memcpy(request.data(), &type, 2);
        std::memcpy(request.data() + 4, &key, 4);
        std::memcpy(request.data() + 32, name, std::strlen(name));
        return loopback::AnswerUpdateFileRequest(request.data(), 288, root.str());
    };
    auto answer = ask("a.dll");
    ASSERT_EQ(answer.size(), 283u);
    uint32_t key, size;
    std::memcpy(&key, answer.data() + 4, 4);
    std::memcpy(&size, answer.data() + 276, 4);
    EXPECT_EQ(key, 42u);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(answer.begin() + 280, answer.end()), "abc");

    answer = ask("../secret.txt");
    ASSERT_EQ(answer.size(), 280u) << "a name with a path is answered empty";
    std::memcpy(&size, answer.data() + 276, 4);
    EXPECT_EQ(size, 0u);
}

}  // namespace
