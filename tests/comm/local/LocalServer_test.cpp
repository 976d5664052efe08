/*
 * Drives the local request server end to end: a test builds the raw bytes of a request, sends them
 * through the comm handler with an open handle, and examines the notifications collected by a
 * recorder window. The fixture must open the intraday file and the connection before a request is
 * sent, and undoes both afterwards. A request that is accepted but has no data still returns 1 and
 * simply produces no notification, so most tests look at the answers rather than the return value.
 * The later tests fill day files, databases and mass-data files, check the answer layouts byte by
 * byte, and confirm that answering leaves the stored files untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "comm/local/HisDataBaseFile.h"
#include "comm/local/LocalCommHandler.h"
#include "comm/local/LocalServerLinks.h"
#include "comm/local/MassDataFile.h"
#include "comm/local/QKDisk.h"
#include "core/IniAccess.h"
#include "platform/base/PathMap.h"
#include "tests/comm/local/LocalTestSupport.h"

using namespace local_test;

namespace {

// A request of the type with count items of the body (or a body of its own
// with a negative count), stock at +8 and +20.
std::vector<uint8_t> Request(uint16_t type, int16_t count, size_t length, const StockCode& stock = Code(0x1101, "600000"))
{
    std::vector<uint8_t> r(length, 0);
    std::memcpy(r.data(), &type, 2);
    // The serial number. Answers echo it, and batch tests change it to tell members apart.
    r[2] = 9;
    r[3] = 0x05;  // channel 1 and a flag bit, never echoed
    uint32_t owner = 0x12345678;
    std::memcpy(r.data() + 4, &owner, 4);
    std::memcpy(r.data() + 8, &stock, 8);
    std::memcpy(r.data() + 16, &count, 2);
    // A 20-byte request ends after the header, so the stock is repeated only when there is room
    // for it at 20 to 27.
    if (length >= 28)
        std::memcpy(r.data() + 20, &stock, 8);
    return r;
}

// Copies a value to a byte offset without needing alignment. The bounds are not checked: offset
// plus the size of T must lie inside the packet, and T decides how many bytes are written, so the
// tests spell it out.
template <class T>
void Set(std::vector<uint8_t>& r, size_t offset, T value)
{
    std::memcpy(r.data() + offset, &value, sizeof(T));
}

// Packs requests into one batch: an 18-byte header with the member count at 16, a table of 16-bit
// sizes, then the members back to back. extraSize makes the first table entry overstate its
// member. Two 20-byte members give 18 + 4 + 40 = 62 bytes.
std::vector<uint8_t> Batch(const std::vector<std::vector<uint8_t>>& members, int extraSize = 0)
{
    std::vector<uint8_t> b(18 + 2 * members.size(), 0);
    Set<uint16_t>(b, 0, 0x8FFE);
    Set<uint16_t>(b, 16, static_cast<uint16_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
        Set<int16_t>(b, 18 + 2 * i, static_cast<int16_t>(members[i].size() + (i == 0 ? extraSize : 0)));
    for (const auto& m : members)
        b.insert(b.end(), m.begin(), m.end());
    return b;
}

// Opens one connection for a market with an index and two stocks. The recorder window is the owner
// that receives the answers, and market and handle are shared by the tests of the derived
// fixtures.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDataRoot();
        market = MakeMarket(0x1100, {{0x1100, "1A0001"}, {0x1101, "600000"}, {0x1101, "600036"}});
        ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
        SiteRecord site{};
        // The site record has a 32-bit field for the window, so the handle is narrowed by way of
        // an integer type.
        site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(recorder.Handle()));
        ASSERT_TRUE(GetLocalCommHandler()->Open(&site, &handle));
        ASSERT_NE(handle, 0u);
    }
    void TearDown() override
    {
        // The connection goes first, then the files, then the markets they belong to. The
        // information links are global and would otherwise reach into the next test.
        GetLocalCommHandler()->Close(handle);
        CloseAllIntradayFiles();
        FreeAllMarkets();
        SetInfoServiceLinks({});
    }
    // Sends one packet. The default length means the whole packet; a smaller one announces fewer
    // bytes than the buffer holds, which tests the length checks without reading outside the
    // vector. The mode travels in m_dwExtra.
    int Ask(std::vector<uint8_t>& packet, uint32_t mode = 1, size_t length = SIZE_MAX)
    {
        LocalSendDescriptor d;
        d.m_wKind = LOCAL_ASK;
        d.m_dwLength = static_cast<uint32_t>(length == SIZE_MAX ? packet.size() : length);
        d.m_pData = packet.data();
        d.m_dwExtra = mode;
        return GetLocalCommHandler()->Send(handle, &d);
    }
    // The one answer a request gets, or an empty packet.
    std::vector<uint8_t> AnswerOf(std::vector<uint8_t> request, uint32_t mode = 1)
    {
        // Old notifications are dropped first so that the answer count covers this request alone.
        // An empty result means that the request was accepted and not answered, because a refused
        // one already fails the check on the return value.
        recorder.notifications.clear();
        EXPECT_EQ(Ask(request, mode), 1);
        auto answers = recorder.Answers();
        EXPECT_LE(answers.size(), 1u);
        return answers.empty() ? std::vector<uint8_t>{} : answers[0];
    }
    // An information folder under the after-close root, created and named by
    // the information links for every request.
    static CString UseInfoFolder()
    {
        // The callback captures nothing, so the folder has to be static for the lambda to reach
        // it.
        static CString s_folder;
        s_folder = GetAfterCloseRoot() + "info\\";
        CreateFolderPath(s_folder, TRUE);
        InfoServiceLinks links;
        links.buildInfoFolder = [](const StockCode*, const char*, int, CString& out, const char*, const char*,
                                   const char*) {
            out = s_folder;
            return TRUE;
        };
        SetInfoServiceLinks(links);
        return s_folder;
    }
    CString LastError()
    {
        char text[64] = {};
        GetLocalCommHandler()->GetLastError(text, sizeof(text));
        return text;
    }
    StockCode pf = Code(0x1101, "600000");
    AnswerRecorder recorder;
    CMarketData* market = nullptr;
    uint32_t handle = 0;
};

// --- the handler ------------------------------------------------------------

TEST_F(LocalServerTest, HandlerErrors)
{
    CLocalCommHandler* h = GetLocalCommHandler();
    auto request = Request(0x0606, 0, 20);
    LocalSendDescriptor d{LOCAL_ASK, 0, 20, request.data(), 1};
    // The order of the calls matters in this test, since a successful call wipes the text left by
    // a failing one. The error is therefore read straight after each failure.
    EXPECT_EQ(h->Send(handle + 1000, &d), 0);
    EXPECT_EQ(LastError(), "非法的通讯句柄");
    EXPECT_TRUE(recorder.notifications.empty());
    EXPECT_FALSE(h->IsOpen(handle + 1000));
    EXPECT_TRUE(h->IsOpen(handle));
    EXPECT_EQ(LastError(), "") << "a successful call clears the error";
    EXPECT_FALSE(h->SendFile(handle, "x"));
    EXPECT_EQ(LastError(), "本版本不支持此功能");

    // A one-byte buffer has room for the terminator alone, and the call still succeeds. Four bytes
    // hold one three-byte character and the terminator. Both reads use the error left by SendFile,
    // so reading an error does not clear it.
    char one[1] = {'x'};
    EXPECT_TRUE(h->GetLastError(one, 1));
    EXPECT_EQ(one[0], 0);
    char cut[4] = {};
    EXPECT_TRUE(h->GetLastError(cut, 4));
    EXPECT_STREQ(cut, "本") << "cut on a whole character";
    // This successful call clears the error, after which GetLastError has nothing to report and
    // returns false.
    h->IsOpen(handle);
    EXPECT_FALSE(h->GetLastError(cut, 4));

    d.m_wKind = LOCAL_IGNORE;
    EXPECT_EQ(h->Send(handle, &d), 0);
    EXPECT_EQ(LastError(), "一般性错误");
    EXPECT_TRUE(recorder.notifications.empty());
}

TEST_F(LocalServerTest, StoringIsHandedOnAndNeverAcknowledged)
{
    // The storage callback cannot capture, so it reports through a static, which is set to 0 again
    // for repeated runs.
    static int stored = 0;
    stored = 0;
    SetAnswerStorage([](const LocalSendDescriptor& d) {
        stored = static_cast<int>(d.m_dwLength);
        return 1;
    });
    auto answer = Request(0x0301, 0, 40);
    LocalSendDescriptor d{LOCAL_SAVE_ANSWER, 20240506, 40, answer.data(), 40};
    // Send returns 0 and sets the general error although the callback ran and returned 1, so a
    // caller cannot read success from the result of a store.
    EXPECT_EQ(GetLocalCommHandler()->Send(handle, &d), 0);
    EXPECT_EQ(LastError(), "一般性错误");
    EXPECT_EQ(stored, 40);
    EXPECT_TRUE(recorder.notifications.empty());
    SetAnswerStorage(nullptr);
}

TEST_F(LocalServerTest, EachAnswerIsAPairOfNotifications)
{
    auto answer = AnswerOf(Request(0x0606, 0, 20));
    // An assertion rather than an expectation, because the references below index into the list.
    ASSERT_EQ(recorder.notifications.size(), 2u);
    const Notification& first = recorder.notifications[0];
    const Notification& second = recorder.notifications[1];
    EXPECT_EQ(first.event, COMM_EVENT_DATA);
    EXPECT_EQ(first.state, COMM_DATA_PARTIAL);
    EXPECT_EQ(first.received, 0);
    EXPECT_EQ(second.state, COMM_DATA_COMPLETE);
    // The size is 16 header bytes plus 52 zeros. The first notification already announces the
    // total of 68 with nothing received; the second reports all of it.
    EXPECT_EQ(second.received, 68);
    EXPECT_EQ(first.total, 68);
    EXPECT_EQ(first.connection, handle);
    // 0x0606: the answer header and zeros.
    ASSERT_EQ(answer.size(), 68u);
    EXPECT_EQ(At<uint16_t>(answer, 0), 0x0606);
    EXPECT_EQ(answer[2], 9) << "serial echoed";
    EXPECT_EQ(answer[3], 0) << "channel byte not echoed";
    EXPECT_EQ(At<uint32_t>(answer, 4), 0x12345678u);
    EXPECT_EQ(std::memcmp(answer.data() + 8, &pf, 8), 0);
    EXPECT_EQ(std::count(answer.begin() + 16, answer.end(), 0), 52);
}

TEST_F(LocalServerTest, BatchesAreCheckedWholeAndAnsweredInOrder)
{
    auto a = Request(0x0606, 0, 20);
    auto b = Request(0x0201, 1, 28);  // quote family: no builder installed, no answer
    auto c = Request(0x0606, 0, 20);
    c[2] = 11;
    auto batch = Batch({a, b, c});
    EXPECT_EQ(Ask(batch), 1);
    auto answers = recorder.Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0][2], 9);
    EXPECT_EQ(answers[1][2], 11);
    // Two answers with two notifications each. The middle member yields none and does not stop the
    // member after it.
    EXPECT_EQ(recorder.notifications.size(), 4u);

    recorder.notifications.clear();
    // The table claims 21 + 20 = 41 bytes while 40 follow it. The second member would run past the
    // end, and the first one must not be answered either.
    auto tooLong = Batch({a, c}, 1);
    EXPECT_EQ(Ask(tooLong), 0);
    EXPECT_EQ(LastError(), "一般性错误");
    EXPECT_TRUE(recorder.notifications.empty()) << "a batch that does not fit is refused as a whole";

    auto empty = Batch({});
    EXPECT_EQ(Ask(empty), 1);
    auto cutTable = Batch({a, c});
    // Two members need a table that ends at byte 22, so 19 bytes cut it short. The packet of zero
    // members above is fine, as it promises nothing.
    EXPECT_EQ(Ask(cutTable, 1, 19), 0) << "size table cut off";
    auto negative = Batch({a});
    Set<int16_t>(negative, 18, -4);
    EXPECT_EQ(Ask(negative), 0);
    EXPECT_TRUE(recorder.notifications.empty());
}

TEST_F(LocalServerTest, ModeZeroServesOnlyTheInformationFamily)
{
    const CString folder = UseInfoFolder();
    const char text[] = "hello information";
    WriteFile(folder + "a.txt", text, sizeof(text) - 1);
    auto info = Request(0x0501, 50, 420);
    std::memcpy(info.data() + 36, "F10;x;y;infopath.ini", 20);
    // The file was written directly into the folder named by the links, so the \"sub\" part of the
    // requested name does not take part in the lookup.
    std::memcpy(info.data() + 228, "sub\\a.txt", 9);

    EXPECT_TRUE(AnswerOf(Request(0x0606, 0, 20), 0).empty());
    auto answer = AnswerOf(info, 0);
    // The answer is 420 bytes of header, the 17 bytes of text and two more bytes at the end. The
    // length field at 416 counts the text only.
    ASSERT_EQ(answer.size(), 17u + 422);
    EXPECT_EQ(At<int32_t>(answer, 416), 17);
    EXPECT_EQ(std::string(answer.begin() + 420, answer.begin() + 437), text);
    EXPECT_EQ(answer[437], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data()) + 32), "F10;x;y;infopath.ini");
    EXPECT_TRUE(AnswerOf(Request(0x0A08, 0, 20), 0).empty()) << "passes the filter, has no local answer";

    std::memcpy(info.data() + 36, "%s报表资讯路径;x", std::strlen("%s报表资讯路径;x"));
    auto gbk = Utf8ToGbk("%s报表资讯路径;x");
    // The 128-byte field is zeroed before the GBK text goes in, because the UTF-8 form is longer
    // and its tail would otherwise stay behind it.
    std::fill(info.begin() + 36, info.begin() + 164, 0);
    std::memcpy(info.data() + 36, gbk.data(), gbk.size());
    EXPECT_TRUE(AnswerOf(info, 0).empty()) << "the report-path kind is refused";
}

TEST_F(LocalServerTest, InformationFileRanges)
{
    const CString folder = UseInfoFolder();
    WriteFile(folder + "r.txt", "0123456789", 10);
    auto ranged = Request(0x0503, 50, 420);
    std::memcpy(ranged.data() + 164, "title", 5);  // "title-r.txt" does not exist: the plain name with the range
    std::memcpy(ranged.data() + 228, "r.txt", 5);
    struct Case {
        int32_t start;
        int32_t end;
        std::string bytes;
    };
    // The end is exclusive, so 2 to 5 gives \"234\". A negative start counts as 0 and an end past
    // the file is cut, but a start beyond the ten bytes brings back the whole file.
    for (Case c : {Case{2, 5, "234"}, Case{20, 25, "0123456789"}, Case{-3, 4, "0123"}, Case{7, 100, "789"}}) {
        Set<int32_t>(ranged, 24, c.start);
        Set<int32_t>(ranged, 28, c.end);
        auto answer = AnswerOf(ranged);
        ASSERT_EQ(answer.size(), c.bytes.size() + 422);
        EXPECT_EQ(std::string(answer.begin() + 420, answer.end() - 2), c.bytes) << c.start << ".." << c.end;
    }
}

TEST_F(LocalServerTest, ShortRequestsGetNoAnswer)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        size_t length;
    };
    auto kline = KLineRequest(pf, 1, 0x0010, 10);
    // Each case stops short of the fields its type reads. The trend day lies at 28 to 31, so 32
    // bytes are needed, and the detail range and day fill 28 to 35, so 36 are needed. Being too
    // short is not an error to the sender: Send returns 1 and no notification follows.
    const Case cases[] = {
        {"count 1 needs 28 bytes", Request(0x0606, 1, 28), 27},
        {"negative count needs 28 bytes", Request(0x0606, -1, 28), 27},
        {"header only", Request(0x0606, 0, 20), 19},
        {"K-line body cut", kline, 39},
        {"trend without its day", Request(0x0304, 0, 28), 28},
        {"detail without its range", Request(0x0602, 0, 30), 30},
    };
    for (const Case& c : cases) {
        // Ask takes a packet it may modify, so a copy of the const case is sent.
        auto request = c.request;
        recorder.notifications.clear();
        EXPECT_EQ(Ask(request, 1, c.length), 1) << c.name;
        EXPECT_TRUE(recorder.notifications.empty()) << c.name;
    }
}

TEST_F(LocalServerTest, NoNotificationOnceTheOwnerIsGone)
{
    // The window is destroyed during the first of the two notifications, so the server has to
    // check the owner again before it sends the second.
    recorder.action = [&](const Notification& n) {
        if (n.state == COMM_DATA_PARTIAL)
            ::DestroyWindow(recorder.Handle());
    };
    auto request = Request(0x0606, 0, 20);
    EXPECT_EQ(Ask(request), 1);
    EXPECT_EQ(recorder.notifications.size(), 1u) << "the complete notification is not sent to a dead window";
    recorder.notifications.clear();
    // With the window gone from the start, the request is still accepted but not even the first
    // notification goes out.
    EXPECT_EQ(Ask(request), 1);
    EXPECT_TRUE(recorder.notifications.empty());
}

TEST_F(LocalServerTest, ClosingFromInsideTheHandlerStopsTheBatch)
{
    // The handler closes the connection during the very first notification. Three members would
    // give six notifications; one arrives, so the connection has to be checked again both inside
    // an answer and between members. TearDown then closes the same handle a second time.
    recorder.action = [&](const Notification&) { GetLocalCommHandler()->Close(handle); };
    auto a = Request(0x0606, 0, 20);
    auto batch = Batch({a, a, a});
    EXPECT_EQ(Ask(batch), 1);
    EXPECT_EQ(recorder.notifications.size(), 1u);
    EXPECT_FALSE(GetLocalCommHandler()->IsOpen(handle));
}

// --- K-lines ------------------------------------------------------------------

TEST_F(LocalServerTest, KLineAnswerCarriesTheFirst32BytesOfEveryBar)
{
    int16_t period = 1;
    std::vector<KLineRecord> bars;
    for (int i = 1; i <= 50; ++i) {
        bars.push_back(Bar(20240101 + i, i));
        bars.back().m_wFlags = KLINE_FLAG_EXTRA;
        bars.back().m_nExtra = 99;
    }
    CString path = GetHistoryFilePath(&pf, 0x0010, 0, "", &period);
    WriteBars(path, bars);
    // The request asks for ten bars, yet all 50 are expected back. The count serves only as a yes
    // or no here, since a count of 0 gives no answer, and a request with a skip gets none either.
    // This matches mode 2 of ReadKLine.
    auto request = KLineRequest(pf, 1, 0x0010, 10, 0, 0x0405);
    auto answer = AnswerOf(request);
    // 20 + 1600 = 1620 bytes. The bar count is a 32-bit value at 16, and the bars follow at 20 in
    // steps of 32, whatever the size of a record in the file.
    ASSERT_EQ(answer.size(), 20u + 32 * 50);
    EXPECT_EQ(At<uint16_t>(answer, 0), 0x0402) << "answered as 0x0402";
    EXPECT_EQ(answer[2], 7);
    EXPECT_EQ(At<uint32_t>(answer, 4), 0xA1B2C3D4u);
    EXPECT_EQ(At<int32_t>(answer, 16), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(std::memcmp(answer.data() + 20 + 32 * i, &bars[static_cast<size_t>(i)], 32), 0) << i;

    EXPECT_TRUE(AnswerOf(KLineRequest(pf, 1, 0x0030, 10)).empty()) << "minute K-lines are not answered";
    EXPECT_TRUE(AnswerOf(KLineRequest(pf, 1, 0x00C0, 10)).empty());
    EXPECT_TRUE(AnswerOf(KLineRequest(pf, 1, 0x0010, 0)).empty()) << "no bars wanted";
    EXPECT_TRUE(AnswerOf(KLineRequest(pf, 1, 0x0010, 10, 3)).empty()) << "bars left out";
    EXPECT_TRUE(AnswerOf(KLineRequest(Code(0x1101, "688888"), 1, 0x0010, 10)).empty()) << "no file";

    std::vector<uint8_t> odd(41, 0);
    WriteFile(path, odd.data(), odd.size());
    EXPECT_TRUE(AnswerOf(request).empty()) << "a file of 41 bytes gives no answer";
    EXPECT_EQ(ReadFile(path), odd);
}

// --- intraday answers ---------------------------------------------------------

class IntradayAnswerTest : public LocalServerTest {
protected:
    void SetUp() override
    {
        // The base fixture opens the market's file, which must exist before blocks can be written.
        LocalServerTest::SetUp();
        minutes.assign(3 * 36, 0);
        for (int i = 0; i < 3 * 36; ++i)
            minutes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        std::vector<uint8_t> block(112), common(24);
        for (int i = 0; i < 112; ++i)
            block[static_cast<size_t>(i)] = static_cast<uint8_t>(200 - i);
        for (int i = 0; i < 24; ++i)
            common[static_cast<size_t>(i)] = static_cast<uint8_t>(150 + i);
        ASSERT_EQ(WriteIntradayBlock(&pf, block.data(), common.data(), nullptr, 0, minutes.data(), 3), 1);
        ticks.assign(5 * 24, 0);
        for (int i = 0; i < 5; ++i)
            ticks[static_cast<size_t>(i) * 24] = static_cast<uint8_t>(40 + i);
        // A second write for the ticks alone; the minutes stored just before stay in place.
        ASSERT_EQ(WriteIntradayBlock(&pf, nullptr, nullptr, ticks.data(), 5, nullptr, 0), 1);
    }
    std::vector<uint8_t> minutes;
    std::vector<uint8_t> ticks;
};

TEST_F(IntradayAnswerTest, MinutesWithQuote)
{
    auto answer = AnswerOf(Request(0x0301, 1, 28));
    // 312 bytes come before the minutes: the common part starts at 176 and the 112-byte market
    // block fills 200 to 311. Each minute is cut to its first eight bytes, so the second one
    // begins at 320 with value 36.
    ASSERT_EQ(answer.size(), 3u * 8 + 312);
    EXPECT_EQ(At<uint16_t>(answer, 16), 3);
    EXPECT_EQ(answer[176], 150) << "C0..C5";
    EXPECT_EQ(answer[200], 200) << "market block";
    EXPECT_EQ(answer[311], 200 - 111);
    EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 312, answer.begin() + 320),
              std::vector<uint8_t>(minutes.begin(), minutes.begin() + 8));
    EXPECT_EQ(answer[320], 36) << "second minute's byte 0";
}

TEST_F(IntradayAnswerTest, MinuteExtracts)
{
    struct Case {
        uint16_t type;
        size_t size;
        size_t firstItem;
        std::vector<int> itemBytes;  // minute-record bytes of the first item, in order (-1: zero)
    };
    // These types copy different pieces of each 36-byte minute record. For 0x0702 an item is bytes
    // 0 to 7, then 24 to 29, then two zero bytes, 16 in all. Because record bytes equal their own
    // offsets, the lists serve both as positions and as expected values.
    const Case cases[] = {
        {0x0303, 3 * 8 + 20, 20, {12, 13, 14, 15, 16, 17, 18, 19}},
        {0x060B, 3 * 4 + 20, 20, {20, 21, 22, 23}},
        {0x0702, 100 + 3 * 16, 100, {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28, 29, -1, -1}},
        {0x0703, 100 + 3 * 8, 100, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x0704, 100 + 3 * 12, 100, {0, 1, 2, 3, 4, 5, 6, 7, 32, 33, 34, 35}},
        {0x0706, 100 + 3 * 16, 100, {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const Case& c : cases) {
        auto answer = AnswerOf(Request(c.type, 1, 28));
        ASSERT_EQ(answer.size(), c.size) << std::hex << c.type;
        for (size_t i = 0; i < c.itemBytes.size(); ++i) {
            int expected = c.itemBytes[i] < 0 ? 0 : c.itemBytes[i];
            EXPECT_EQ(answer[c.firstItem + i], expected) << std::hex << c.type << " byte " << std::dec << i;
        }
        // The 0x07xx answers have a longer head: 80 bytes of the market block at 16 to 95, the
        // minute count at 96, and the items from 100.
        if (c.type >= 0x0702) {
            EXPECT_EQ(At<uint16_t>(answer, 96), 3);
            EXPECT_EQ(answer[16], 200) << "first 80 bytes of the market block";
        }
    }
    // This stock is in the index but nothing was written for it, which differs from an unknown
    // code and still gives no answer.
    EXPECT_TRUE(AnswerOf(Request(0x0301, 1, 28, Code(0x1101, "600036"))).empty()) << "no block, no answer";
}

TEST_F(IntradayAnswerTest, LastTicksComeFromTheHead)
{
    auto request = Request(0x0603, 0, 30);
    Set<int16_t>(request, 28, 3);
    auto answer = AnswerOf(request);
    ASSERT_EQ(answer.size(), 20u + 3 * 24);
    EXPECT_EQ(At<int32_t>(answer, 16), 3);
    // Five ticks are stored with marks 40 to 44, so the newest three begin at 42.
    EXPECT_EQ(answer[20], 42) << "the newest three, oldest first";
    EXPECT_EQ(answer[20 + 48], 44);
    // Asking for 40 returns the five there are; the count in the answer is the real number, not
    // the wanted one.
    Set<int16_t>(request, 28, 40);
    EXPECT_EQ(At<int32_t>(AnswerOf(request), 16), 5);
}

// --- day databases --------------------------------------------------------------

class DatabaseAnswerTest : public LocalServerTest {
protected:
    // Builds items whose first four bytes hold a running number, so a test can see from the first
    // and last item which window was returned.
    std::vector<uint8_t> Items(int count, int size, int first)
    {
        std::vector<uint8_t> items(static_cast<size_t>(count) * size, 0);
        for (int i = 0; i < count; ++i)
            Set<int32_t>(items, static_cast<size_t>(i) * size, first + i);
        return items;
    }
};

TEST_F(DatabaseAnswerTest, DetailWindow)
{
    CHisDataBaseFile db(GetHistoryFilePath(&pf, 0x0602, 0, "", nullptr), HISDB_DETAIL);
    ASSERT_TRUE(db.Open(TRUE));
    ASSERT_TRUE(db.WriteDay(Items(25, 96, 1).data(), 25, nullptr, kTradeDate));
    // The writer is closed before the request, so the server reads a finished file through its own
    // opening.
    db.Close();
    auto request = Request(0x0602, -16, 36);
    // Body fields: items left out at the newest end, items wanted, and the day, where 0 stands for
    // the current trade date. Leaving out 0 of 25 and taking 10 gives items 16 to 25, stored
    // oldest first in 960 + 28 = 988 bytes.
    Set<uint16_t>(request, 28, 0);
    Set<uint16_t>(request, 30, 10);
    Set<int32_t>(request, 32, 0);
    auto answer = AnswerOf(request);
    ASSERT_EQ(answer.size(), 10u * 96 + 28);
    EXPECT_EQ(At<uint16_t>(answer, 18), 10);
    EXPECT_EQ(At<int32_t>(answer, 20), kTradeDate);
    EXPECT_EQ(At<int32_t>(answer, 24), 10);
    EXPECT_EQ(At<int32_t>(answer, 28), 16) << "items 16 to 25";
    EXPECT_EQ(At<int32_t>(answer, 28 + 9 * 96), 25);
}

// The bid/ask table asks for a whole day with 0xFFFF left out and no count.
TEST_F(DatabaseAnswerTest, DetailOfTheWholeDay)
{
    CHisDataBaseFile db(GetHistoryFilePath(&pf, 0x0602, 0, "", nullptr), HISDB_DETAIL);
    ASSERT_TRUE(db.Open(TRUE));
    ASSERT_TRUE(db.WriteDay(Items(25, 96, 1).data(), 25, nullptr, kTradeDate));
    db.Close();
    auto request = Request(0x0602, -16, 36);
    Set<uint16_t>(request, 28, 0xFFFF);
    Set<uint16_t>(request, 30, 0);
    Set<int32_t>(request, 32, 0);
    auto answer = AnswerOf(request);
    // 25 * 96 + 28 = 2428 bytes. The pair 0xFFFF and 0 is not taken literally, as leaving out
    // 65535 items would leave nothing.
    ASSERT_EQ(answer.size(), 25u * 96 + 28);
    EXPECT_EQ(At<int32_t>(answer, 24), 25);
    EXPECT_EQ(At<int32_t>(answer, 28), 1);
}

TEST_F(DatabaseAnswerTest, DayTrendCountsBack)
{
    CString path = GetHistoryFilePath(&pf, 0x0304, 0, "", nullptr);
    CHisDataBaseFile db(path, HISDB_TREND);
    ASSERT_TRUE(db.Open(TRUE));
    uint8_t header[140] = {};
    // Only an older day is stored, so the two requests below differ: -1 takes the newest day in
    // the file, 0 insists on today.
    int32_t older = kTradeDate - 3;
    std::memcpy(header + 16, &older, 4);
    header[139] = 0x77;
    ASSERT_TRUE(db.WriteDay(Items(4, 20, 100).data(), 4, header, older));
    db.Close();
    auto request = Request(0x0304, -12, 32);
    Set<int32_t>(request, 28, -1);
    auto answer = AnswerOf(request);
    ASSERT_EQ(answer.size(), 4u * 20 + 140) << "the newest stored day, older than today";
    EXPECT_EQ(At<int32_t>(answer, 16), older) << "the header's byte 16 holds the date";
    // The count at 136 was not set in the header handed to WriteDay; it is filled in from the four
    // items. Byte 139 comes back as given.
    EXPECT_EQ(At<uint16_t>(answer, 136), 4);
    EXPECT_EQ(answer[139], 0x77);
    EXPECT_EQ(At<int32_t>(answer, 140), 100);
    Set<int32_t>(request, 28, 0);
    EXPECT_TRUE(AnswerOf(request).empty()) << "nothing stored for today";
}

TEST_F(DatabaseAnswerTest, TickFamilies)
{
    CString path = GetHistoryFilePath(&pf, 0x0305, 0, "", nullptr);
    {
        CHisDataBaseFile db(path, HISDB_TICK);
        ASSERT_TRUE(db.Open(TRUE));
        ASSERT_TRUE(db.WriteDay(Items(6, 24, 1).data(), 6, nullptr, kTradeDate));
        // The earlier day is written second, so the requests for the current day also show that a
        // day is found by its date and not by its place in the file.
        ASSERT_TRUE(db.WriteDay(Items(2, 24, 50).data(), 2, nullptr, kTradeDate - 1));
    }
    auto all = AnswerOf(Request(0x0601, 0, 28));
    ASSERT_EQ(all.size(), 20u + 6 * 24);
    EXPECT_EQ(At<int32_t>(all, 16), 6);
    EXPECT_EQ(At<int32_t>(all, 20), 1);

    auto window = Request(0x0604, -16, 36);
    // Of items 1 to 6, leaving out the newest one and taking two gives 4 and 5, hence the 4 at the
    // start.
    Set<int16_t>(window, 28, 1);
    Set<int16_t>(window, 30, 2);
    Set<int32_t>(window, 32, 0);
    auto two = AnswerOf(window);
    ASSERT_EQ(two.size(), 20u + 2 * 24);
    EXPECT_EQ(At<int32_t>(two, 20), 4);
    // The earlier day holds items 50 and 51, so an answer starting at 50 shows that an explicit
    // date selects the day.
    Set<int32_t>(window, 32, kTradeDate - 1);
    Set<int16_t>(window, 28, -1);
    EXPECT_EQ(At<int32_t>(AnswerOf(window), 20), 50);

    auto withQuote = AnswerOf(Request(0x0305, 0, 28));
    // This type puts 156 bytes before the ticks, with the count at 152, where 0x0601 uses a
    // 20-byte header with the count at 16.
    ASSERT_EQ(withQuote.size(), 156u + 6 * 24);
    EXPECT_EQ(At<int32_t>(withQuote, 152), 6);
    EXPECT_EQ(At<int32_t>(withQuote, 156), 1);

    EXPECT_TRUE(AnswerOf(Request(0x0605, 1, 28)).empty()) << "the file holds the 24-byte format";
    auto before = ReadFile(path);
    EXPECT_EQ(ReadFile(path), before);
    {
        // Opening for writing in the 16-byte format replaces the 24-byte contents, so from here on
        // 0x0605 is answered and 0x0601 is not. The scope closes the file before the requests are
        // sent.
        CHisDataBaseFile db(path, HISDB_TICK16);
        ASSERT_TRUE(db.Open(TRUE));
        ASSERT_TRUE(db.WriteDay(Items(3, 16, 7).data(), 3, nullptr, kTradeDate));
    }
    auto sixteen = AnswerOf(Request(0x0605, 1, 28));
    ASSERT_EQ(sixteen.size(), 20u + 3 * 16);
    EXPECT_EQ(At<uint16_t>(sixteen, 16), 3);
    EXPECT_EQ(At<int32_t>(sixteen, 36), 8);
    EXPECT_TRUE(AnswerOf(Request(0x0601, 0, 28)).empty()) << "now the other format";
}

// --- finance and mass data --------------------------------------------------------

TEST_F(LocalServerTest, FinanceRecords)
{
    // Two full 160-byte records and a 7-byte remainder. The remainder is left out of both the
    // count and the answer, which has 340 bytes.
    std::vector<uint8_t> records(2 * 160 + 7, 0);
    records[0] = 1;
    records[160] = 2;
    WriteFile(GetHistoryFilePath(&pf, 0x0802, 0, "", nullptr), records.data(), records.size());
    auto answer = AnswerOf(Request(0x0802, 0, 20));
    ASSERT_EQ(answer.size(), 20u + 2 * 160);
    EXPECT_EQ(At<int16_t>(answer, 16), 2);
    EXPECT_EQ(answer[20], 1);
    EXPECT_EQ(answer[180], 2);
    EXPECT_TRUE(AnswerOf(Request(0x0801, 0, 20)).empty());
}

TEST_F(LocalServerTest, MassDataOfSeveralMarkets)
{
    // The records below belong to two markets, so a second market joins the one from the fixture.
    MakeMarket(0x1200, {{0x1201, "000001"}});
    std::vector<uint8_t> records(3 * 24, 0);
    // Each 24-byte record carries its market type at byte 4, which puts the three types at 4, 28
    // and 52.
    Set<uint16_t>(records, 4, 0x1100);
    Set<uint16_t>(records, 28, 0x1200);
    Set<uint16_t>(records, 52, 0x1200);
    records[0] = 1;
    records[24] = 2;
    records[48] = 3;
    ASSERT_TRUE(WriteMassData(records.data(), 3));
    auto request = Request(0x0901, -200, 160);
    // The 128 bytes from 24 are returned unchanged at 16 to 143; a rising pattern shows any shift.
    for (int i = 0; i < 128; ++i)
        request[24 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // The number of market types, followed by the types themselves from 156. Records come back in
    // the order of this list, so both 0x1200 records (2 and 3) stand before the 0x1100 record (1),
    // although that one was written first.
    Set<int32_t>(request, 152, 2);
    Set<uint16_t>(request, 156, 0x1200);
    Set<uint16_t>(request, 158, 0x1100);
    auto answer = AnswerOf(request);
    ASSERT_EQ(answer.size(), 3u * 24 + 148);
    EXPECT_EQ(answer[16 + 127], 127);
    EXPECT_EQ(At<int32_t>(answer, 144), 3);
    EXPECT_EQ(answer[148], 2);
    EXPECT_EQ(answer[148 + 48], 1);
    // The 160 bytes have room for two types after offset 156. The claimed 1000 is cut to those
    // two, and the answer keeps its size of 72 + 148 = 220 bytes.
    Set<int32_t>(request, 152, 1000);  // more market types than the request holds
    EXPECT_EQ(AnswerOf(request).size(), 3u * 24 + 148);
}

// --- answering only reads ----------------------------------------------------------

// Every file below the after-close root with its bytes.
std::map<std::string, std::vector<uint8_t>> SnapshotOfDataRoot()
{
    std::map<std::string, std::vector<uint8_t>> files;
    std::filesystem::path root(ToNativePath(GetAfterCloseRoot().GetString()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Folders are passed over, so a newly created empty folder does not count as a change.
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST_F(LocalServerTest, AnsweringNeverChangesAHistoryFile)
{
    MakeMarket(0x1200, {{0x1201, "000001"}});
    int16_t day = 1;
    std::vector<KLineRecord> bars;
    for (int i = 1; i <= 50; ++i)
        bars.push_back(Bar(20240101 + i, i));
    WriteBars(GetHistoryFilePath(&pf, 0x0010, 0, "", &day), bars);
    StockCode other = Code(0x1101, "600036");
    // A day file that is not made of whole records, for the second stock; a reader must neither
    // trim nor remove it.
    std::vector<uint8_t> odd(41, 3);
    WriteFile(GetHistoryFilePath(&other, 0x0010, 0, "", &day), odd.data(), odd.size());
    std::vector<uint8_t> finance(160 + 9, 4);
    WriteFile(GetHistoryFilePath(&pf, 0x0802, 0, "", nullptr), finance.data(), finance.size());
    {
        // Databases a writer would empty: another format, a garbage header.
        CHisDataBaseFile ticks16(GetHistoryFilePath(&pf, 0x0305, 0, "", nullptr), HISDB_TICK16);
        ASSERT_TRUE(ticks16.Open(TRUE));
        std::vector<uint8_t> items(5 * 16, 6);
        ASSERT_TRUE(ticks16.WriteDay(items.data(), 5, nullptr, kTradeDate));
    }
    std::vector<uint8_t> garbage(300, 0xEE);
    // One file is long enough for a header but filled with nonsense, the other is only 23 bytes,
    // so both a bad and a cut header are read.
    WriteFile(GetHistoryFilePath(&pf, 0x0602, 0, "", nullptr), garbage.data(), garbage.size());
    WriteFile(GetHistoryFilePath(&pf, 0x0304, 0, "", nullptr), garbage.data(), 23);
    {
        // A mass-data file of an earlier day, which a store would start anew.
        std::vector<uint8_t> records(24, 0);
        Set<uint16_t>(records, 4, 0x1100);
        ASSERT_TRUE(WriteMassData(records.data(), 1));
        CFile mass(GetMassDataPath(0x1100, 0x0901), CFile::modeReadWrite | CFile::typeBinary);
        int32_t yesterday = kTradeDate - 1;
        // The date is patched in the finished file because WriteMassData takes no date. It lies at
        // byte 4.
        mass.Seek(4, CFile::begin);
        mass.Write(&yesterday, 4);
    }
    // Taken after the scopes above have closed their files, so that pending writes cannot show up
    // later as changes.
    auto before = SnapshotOfDataRoot();
    ASSERT_GE(before.size(), 6u);

    auto window = KLineRequest(pf, 1, 0x0010, 10);
    auto weeks = KLineRequest(pf, 7, 0x0010, 10);
    auto skipped = KLineRequest(pf, 1, 0x0010, 100, 10);
    auto oddBars = KLineRequest(other, 1, 0x0010, 10);
    auto mass = Request(0x0901, -200, 160);
    Set<int32_t>(mass, 152, 1);
    Set<uint16_t>(mass, 156, 0x1100);
    auto detail = Request(0x0602, -16, 36);
    Set<uint16_t>(detail, 30, 10);
    auto trend = Request(0x0304, -12, 32);
    Set<int32_t>(trend, 28, -1);
    auto tickWindow = Request(0x0604, -16, 36);
    // Negative values for both the items left out and the items wanted: odd windows must not write
    // either.
    Set<int16_t>(tickWindow, 28, -5);
    Set<int16_t>(tickWindow, 30, -3);
    std::vector<std::vector<uint8_t>> requests = {
        window, weeks, skipped, oddBars, mass, detail, trend, tickWindow,
        Request(0x0305, 0, 28), Request(0x0601, 0, 28), Request(0x0605, 1, 28), Request(0x0802, 0, 20),
        Request(0x0301, 1, 28), Request(0x0603, 1, 30), Request(0x0702, 1, 28),
    };
    // Only acceptance is checked here. Several of these requests have no usable file behind them,
    // and what matters is the state of the folder afterwards. The same list is then sent again as
    // one batch.
    for (auto& request : requests)
        EXPECT_EQ(Ask(request), 1);
    auto batch = Batch(requests);
    EXPECT_EQ(Ask(batch), 1);

    auto after = SnapshotOfDataRoot();
    ASSERT_EQ(after.size(), before.size()) << "no file was created";
    // Indexing the later map with a missing path would add an empty entry, so a file renamed or
    // replaced by another is noticed here even though the number of files is equal.
    for (const auto& [path, bytes] : before)
        EXPECT_TRUE(after[path] == bytes) << path << " changed while answering";
}

TEST(LocalDataRootsTest, MissingKeysAreWrittenEmptyAndDefaulted)
{
    ResetLocalDataRoots();
    CString ini = GetFormgateIniPath();
    // A null key removes the whole section, so the initialisation meets an ini file without either
    // path.
    WriteIniString("数据读取路径", nullptr, nullptr, ini);
    InitLocalDataRoots();
    EXPECT_EQ(GetAfterCloseRoot(), GetProgramFolder() + "data\\");
    EXPECT_EQ(GetIntradayRoot(), GetProgramFolder() + "LOND\\dat\\");
    CStringArray keys;
    ReadIniSectionKeys("数据读取路径", keys, ini);
    // Both keys are written back by the initialisation, and the folders below the default roots
    // are created as well.
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_TRUE(PathFileExistsA(GetAfterCloseRoot() + "OTHER"));
    EXPECT_TRUE(PathFileExistsA(GetLocalInfoFolder() + "SZNSE\\F10"));

    ResetLocalDataRoots();
    WriteIniString("数据读取路径", "盘后数据", GetProgramFolder() + "elsewhere", ini);
    InitLocalDataRoots();
    // The configured path had no trailing backslash; the root gets one, since callers append names
    // directly to it.
    EXPECT_EQ(GetAfterCloseRoot(), GetProgramFolder() + "elsewhere\\");
    // The roots and the ini file outlast this test, so the key is rewritten and the roots are set
    // up again; otherwise later tests would work under \"elsewhere\".
    ResetLocalDataRoots();
    WriteIniString("数据读取路径", "盘后数据", "", ini);
    InitLocalDataRoots();
}

}  // namespace
