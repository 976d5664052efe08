/*
 * Checks how SendDataRequests gathers request packets, holds them for 150 ms and sends them as one
 * batch per channel, with stock registrations behind the requests. A recording sender catches the
 * batches and a manual clock decides when the deferral ends. A batch has its member count at byte
 * 16, the 2-byte member lengths from byte 18 and then the members themselves. The sender, the
 * trace switch, the request serial and the channel masks are shared by the whole process, so tests
 * restore them or, for the serial, compare with its current value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "comm/ChannelTables.h"
#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/RequestGrouping.h"
#include "platform/testing/TimerClock.h"
#include "tests/support/MessageLoop.h"

namespace {

using namespace std::chrono_literals;

struct Sent {
    // A copy, so the bytes can be examined after the sender call has returned.
    std::vector<uint8_t> bytes;
    UINT flags;
    int channel;
};

uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    // Copied bytewise because a field may lie at an odd address. The caller makes sure that two
    // bytes are left at this offset.
    uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The member lengths of a batch.
std::vector<int> MemberLengths(const std::vector<uint8_t>& batch)
{
    std::vector<int> lengths;
    int n = U16(batch, 16);
    for (int i = 0; i < n; ++i)
        lengths.push_back(U16(batch, 18 + 2 * static_cast<size_t>(i)));
    return lengths;
}

// The member i of a batch.
std::vector<uint8_t> Member(const std::vector<uint8_t>& batch, int index)
{
    std::vector<int> lengths = MemberLengths(batch);
    // Members start behind the length table: with 6 members at 18 + 12 = 30. The index has to be
    // below the member count, as it is not checked.
    size_t at = 18 + 2 * lengths.size();
    for (int i = 0; i < index; ++i)
        at += static_cast<size_t>(lengths[static_cast<size_t>(i)]);
    return {batch.begin() + static_cast<std::ptrdiff_t>(at),
            batch.begin() + static_cast<std::ptrdiff_t>(at) + lengths[static_cast<size_t>(index)]};
}

class RequestGroupingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes messages left by earlier tests before the recorder is in place, so they cannot
        // appear in sent.
        testing_support::DrainQueue();
        SetRequestPacketSender([this](const uint8_t* p, int n, UINT flags, int channel) {
            sent.push_back({std::vector<uint8_t>(p, p + n), flags, channel});
        });
        *GetTraceSwitch() = 0;
    }
    void TearDown() override
    {
        // A set left pending by a failed test must not reach the next one.
        clock.Advance(1s);
        // Has to come before the sender is reset, so that a late batch still ends in this
        // fixture's recorder.
        testing_support::DrainQueue();
        SetRequestPacketSender(nullptr);
        *GetTraceSwitch() = 0;
    }

    void Elapse(std::chrono::milliseconds ms)
    {
        // Moving the clock makes timers due, but their work is done only when the queue is
        // drained.
        clock.Advance(ms);
        testing_support::DrainQueue();
    }

    // A 0x0201 request of length bytes (28 at least, or it names no
    // channel) about a Shanghai stock.
    static uint8_t* QuoteRequest(int length, uint8_t tag)
    {
        uint8_t* p = AllocRequestPacket(length);
        uint16_t type = 0x0201;
        std::memcpy(p, &type, 2);
        StockCode code;
        code.Set(0x1101, "600000");
        std::memcpy(p + 8, &code, sizeof(code));
        // The tag goes into the last byte, clear of the stock code at bytes 8 to 15, and
        // identifies the request once it is copied into a batch.
        p[length - 1] = tag;
        return p;
    }

    // Sends one request of the given tag with the stocks and flags.
    void Gather(int serial, int length, uint8_t tag, CPtrArray* stocks, UINT flags)
    {
        CPtrArray packets;
        CWordArray lengths;
        packets.Add(QuoteRequest(length, tag));
        lengths.Add(static_cast<WORD>(length));
        SendDataRequests(serial, &packets, &lengths, stocks, flags);
        // SendDataRequests owns the packet from here on and clears both slots, whether it sends
        // the set, defers it or drops it.
        EXPECT_EQ(packets[0], nullptr) << "the packet was taken over";
        EXPECT_EQ(lengths[0], 0);
    }

    static void ExpectClearingBatch(const Sent& s)
    {
        EXPECT_EQ(s.channel, 1);
        EXPECT_EQ(s.flags, 0u);
        // 18 header bytes, 6 lengths of 2 bytes and 6 members of 28 bytes: 18 + 12 + 168 = 198. It
        // is an ASSERT because the checks below read at offsets taken from these bytes.
        ASSERT_EQ(s.bytes.size(), 198u);
        EXPECT_EQ(U16(s.bytes, 0), PKT_BATCH);
        EXPECT_EQ(MemberLengths(s.bytes), std::vector<int>(6, 28));
        for (int i = 0; i < 6; ++i) {
            std::vector<uint8_t> m = Member(s.bytes, i);
            EXPECT_EQ(U16(m, 0), i < 5 ? 0x0A01 : 0x0A0A) << "member " << i;
            EXPECT_EQ(m[2], 0) << "serial of the clearing batch";
            EXPECT_EQ(m[3], 4) << "channel 1 in bits 2-7";
            EXPECT_EQ(U16(m, 16), 0) << "no codes";
        }
    }

    tidemark::testing::ManualTimerClock clock;
    std::vector<Sent> sent;
};

TEST_F(RequestGroupingTest, EmptySendClearsTheRegistrations)
{
    // With neither requests nor stocks the clearing batch goes out at once and nothing is left
    // waiting.
    SendDataRequests(0, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(sent.size(), 1u);
    ExpectClearingBatch(sent[0]);
    EXPECT_FALSE(HasPendingRequestSet());
}

TEST_F(RequestGroupingTest, OneRequestWithAStockIsBatchedAfterTheDeferral)
{
    const int L = 32;
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    CPtrArray stocks;
    stocks.Add(&stock);
    Gather(7, L, 0x5A, &stocks, 1);
    ASSERT_EQ(sent.size(), 1u) << "only the clearing batch goes at once";
    ExpectClearingBatch(sent[0]);

    // One millisecond short of the deferral of 150 ms, so nothing may have been added yet.
    Elapse(149ms);
    EXPECT_EQ(sent.size(), 1u);
    Elapse(1ms);
    ASSERT_EQ(sent.size(), 2u);
    const Sent& batch = sent[1];
    EXPECT_EQ(batch.channel, 1);
    EXPECT_EQ(batch.flags & 1, 1u) << "flag 1 also asks the local data server";
    // The header takes 18 bytes and 7 lengths take 14; the members take L + 5 * 36 + 28. Together
    // that is 240 + L.
    EXPECT_EQ(batch.bytes.size(), static_cast<size_t>(240 + L));
    // The request comes first. A registration is 28 bytes plus 8 for each stock code, so five of
    // them carry the stock, while the last carries none.
    EXPECT_EQ(MemberLengths(batch.bytes), (std::vector<int>{L, 36, 36, 36, 36, 36, 28}));
    std::vector<uint8_t> request = Member(batch.bytes, 0);
    EXPECT_EQ(request.back(), 0x5A);
    std::vector<uint8_t> push = Member(batch.bytes, 1);
    EXPECT_EQ(push[2], 7) << "registrations carry the set's serial";
    EXPECT_EQ(U16(push, 16), 1);
    StockCode code;
    // The codes of a registration begin at byte 20, behind the count at 16.
    std::memcpy(&code, push.data() + 20, sizeof(code));
    EXPECT_EQ(code, stock.m_code);
}

TEST_F(RequestGroupingTest, ANewerGatherReplacesThePendingOne)
{
    Gather(1, 28, 0x11, nullptr, 0);
    Elapse(100ms);
    Gather(2, 28, 0x22, nullptr, 0);
    // The second set starts a deferral of its own: 249 ms after the first call and 149 ms after
    // the second, neither has been sent.
    Elapse(149ms);
    ASSERT_EQ(sent.size(), 2u) << "two clearing batches, nothing else yet";
    Elapse(1ms);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Member(sent[2].bytes, 0).back(), 0x22) << "only the second set is sent";
    // Waits well beyond both deferrals to show that the replaced set does not turn up late.
    Elapse(500ms);
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(RequestGroupingTest, KeepPendingOfTheSameSerialDropsTheNewSet)
{
    Gather(5, 28, 0x11, nullptr, REQUEST_NO_REGISTER);
    Elapse(50ms);
    Gather(5, 28, 0x22, nullptr, REQUEST_NO_REGISTER | REQUEST_KEEP_PENDING);
    // 50 + 100 ms completes the deferral of the first set; the second call has not restarted it.
    Elapse(100ms);
    ASSERT_EQ(sent.size(), 1u) << "the first set at its own time";
    EXPECT_EQ(Member(sent[0].bytes, 0).back(), 0x11);
    EXPECT_EQ(MemberLengths(sent[0].bytes).size(), 1u) << "no registrations with flag 0x800";
    Elapse(500ms);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RequestGroupingTest, StocksWithoutRequestsRegisterOnEachChannel)
{
    CStockInfo sh, hk;
    sh.m_code.Set(0x1101, "600000");
    hk.m_code.Set(0x2101, "00005");
    CPtrArray stocks;
    stocks.Add(&sh);
    stocks.Add(&hk);
    stocks.Add(&sh);
    SendDataRequests(3, nullptr, nullptr, &stocks, 0);
    // All five go out without the clock being moved, as there are no requests to defer. A channel
    // gets its batch even if none of the stocks belongs to it, as channel 2 shows with a count of
    // 0.
    ASSERT_EQ(sent.size(), 5u);
    std::vector<int> channels;
    for (const Sent& s : sent)
        channels.push_back(s.channel);
    EXPECT_EQ(channels, (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(U16(Member(sent[0].bytes, 0), 16), 1) << "the duplicate is registered once";
    EXPECT_EQ(U16(Member(sent[3].bytes, 0), 16), 1) << "Hong Kong on its channel";
    EXPECT_EQ(U16(Member(sent[1].bytes, 0), 16), 0);
}

TEST_F(RequestGroupingTest, ImmediateSendGroupsByChannelAndDropsUnknownChannels)
{
    CPtrArray packets;
    CWordArray lengths;
    packets.Add(QuoteRequest(28, 1));
    lengths.Add(28);
    uint8_t* futures = QuoteRequest(28, 2);
    StockCode code;
    code.Set(0x4401, "IF2406");
    std::memcpy(futures + 8, &code, sizeof(code));
    // The low two bits hold flags and the upper six the channel. Read as a signed two-bit number,
    // binary 10 is -2, which is 0xFE as a byte.
    futures[3] = 2;  // flag bit 1: the byte becomes 0xFE
    packets.Add(futures);
    lengths.Add(28);
    uint8_t* lost = AllocRequestPacket(28);  // no stock: no channel
    packets.Add(lost);
    lengths.Add(28);
    // An empty slot is passed over and adds no member to a batch.
    packets.Add(nullptr);
    lengths.Add(0);
    SendDataRequests(9, &packets, &lengths, nullptr, REQUEST_NOW | REQUEST_NO_REGISTER);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].channel, 1);
    EXPECT_EQ(sent[1].channel, 2);
    // The flags are gathered over the whole set: the futures request travels in the batch of
    // channel 2, yet its bits also show in the batch of channel 1.
    EXPECT_EQ(sent[0].bytes[3], 0xFE) << "batch flags: OR of the members' sign-extended bits";
    EXPECT_EQ(Member(sent[1].bytes, 0)[3], 0xFE);
    EXPECT_EQ(packets[2], nullptr) << "the packet without a channel is freed";
}

TEST_F(RequestGroupingTest, TimingVariantPrefixesEveryMember)
{
    *GetTraceSwitch() = 1;
    Gather(4, 28, 0x33, nullptr, REQUEST_NOW | REQUEST_NO_REGISTER);
    ASSERT_EQ(sent.size(), 1u);
    const auto& b = sent[0].bytes;
    EXPECT_EQ(b[3], 0);
    // The 28 bytes of the request follow a timing header of 16 bytes, which keeps the original
    // length at offset 4.
    EXPECT_EQ(MemberLengths(b), std::vector<int>{44});
    std::vector<uint8_t> m = Member(b, 0);
    EXPECT_EQ(U16(m, 0), PKT_BATCH_TIMING);
    uint32_t length = 0;
    std::memcpy(&length, m.data() + 4, 4);
    EXPECT_EQ(length, 28u);
    EXPECT_EQ(m.back(), 0x33);
}

TEST(AnswerCheckTest, SerialDecidesExceptForPushedData)
{
    // An argument of 1 moves the serial on, while 0 reads it without a change. The stale serials
    // below are taken relative to it, and the casts wrap them into one byte.
    BYTE current = NextRequestSerial(1);
    auto answer = [](uint16_t type, BYTE serial) {
        std::vector<uint8_t> p(16, 0);
        std::memcpy(p.data(), &type, 2);
        p[2] = serial;
        return p;
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> packet;
        BOOL accepted;
    } cases[] = {
        {"0x0201 of the current serial", answer(0x0201, current), TRUE},
        {"0x0201 of a stale serial", answer(0x0201, static_cast<BYTE>(current - 1)), FALSE},
        {"0x0A05 whatever its serial", answer(0x0A05, static_cast<BYTE>(current + 3)), TRUE},
        {"0x0B00 of a stale serial", answer(0x0B00, static_cast<BYTE>(current + 3)), FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAnswerForCurrentRequest(c.packet.data(), static_cast<int>(c.packet.size())), c.accepted)
            << c.label;
    EXPECT_FALSE(IsAnswerForCurrentRequest(nullptr, 16));
    // The serial is byte 2, so a packet of 2 bytes ends just before it and is refused.
    EXPECT_FALSE(IsAnswerForCurrentRequest(answer(0x0201, current).data(), 2)) << "shorter than its serial";

    std::vector<uint8_t> push = answer(0x0A01, 0);
    // An expected type of 0 accepts this 0x0A01 packet, whereas a stated type has to match it.
    EXPECT_TRUE(IsAnswerType(push.data(), 0, static_cast<int>(push.size())));
    EXPECT_FALSE(IsAnswerType(push.data(), 0x0A06, static_cast<int>(push.size())));
    EXPECT_FALSE(IsAnswerType(nullptr, 0, 2));
    EXPECT_FALSE(IsAnswerType(push.data(), 0, 1)) << "one byte received is no type";
    EXPECT_FALSE(IsAnswerType0A06(answer(0x0A06, 0).data(), 1));
}

TEST(AnswerCheckTest, SerialWrapsAfter256Steps)
{
    BYTE start = NextRequestSerial(0);
    for (int i = 0; i < 256; ++i)
        NextRequestSerial(1);
    EXPECT_EQ(NextRequestSerial(0), start);
}

TEST_F(RequestGroupingTest, StockSearchRequestLayout)
{
    StockCode code;
    code.Set(0x1201, "000001");
    SendStockSearchRequest(&code, 0x1234);
    // The search goes through the same deferral, so the clearing batch is sent[0] and the search
    // itself sent[1].
    Elapse(150ms);
    ASSERT_EQ(sent.size(), 2u);
    std::vector<uint8_t> request = Member(sent[1].bytes, 0);
    ASSERT_EQ(request.size(), static_cast<size_t>(STOCK_SEARCH_SIZE));
    EXPECT_EQ(U16(request, 0), PKT_STOCK_SEARCH);
    // Reads the current serial without moving it on, so the packet has to carry the latest one.
    EXPECT_EQ(request[2], NextRequestSerial(0));
    StockCode inPacket;
    std::memcpy(&inPacket, request.data() + 8, 8);
    EXPECT_EQ(inPacket, code);
    EXPECT_EQ(U16(request, 16), 34);
    uint32_t value = 0;
    // The second argument of the call is stored as 4 bytes at offset 280.
    std::memcpy(&value, request.data() + 280, 4);
    EXPECT_EQ(value, 0x1234u);
}

}  // namespace

namespace {

// A futures stock of the futures channel (2) joins the futures registration
// of another channel only while its channel's own bit is set in the mask
// its login answer gave; the registration of its own channel always takes it.
TEST(FuturesRegistration, TakesAStockOfAnotherChannelOnlyWithThatChannelsFlag)
{
    StockCode futures;
    futures.Set(0x4401, "IF2412");
    // Builds the futures registration for one class and returns how many codes it took in: 1 if
    // the stock was accepted, 0 if not.
    const auto codesIn = [&](int cls) {
        const std::vector<uint8_t> packet = BuildPushRegistration(0x0A0A, 0, cls, {futures});
        return U16(packet, 16);
    };
    // Channel -1 with mask 0 clears the masks, so the first checks run as if no login answer had
    // come.
    SetChannelClassMask(-1, 0);
    EXPECT_EQ(codesIn(1), 0) << "no login answer: the quote channel leaves it out";
    EXPECT_EQ(codesIn(2), 1) << "its own channel";
    EXPECT_EQ(codesIn(0), 1) << "class 0 takes every stock";
    SetChannelClassMask(2, 0x08);  // the futures class, not channel 2's own bit
    EXPECT_EQ(codesIn(1), 0);
    // 0x0A is the earlier 0x08 plus 0x02, which is channel 2's own bit. This added bit alone
    // changes the answer for class 1 from 0 to 1.
    SetChannelClassMask(2, 0x0A);
    EXPECT_TRUE(IsChannelFlagSet(2));
    EXPECT_EQ(codesIn(1), 1) << "channel 2's flag set";
    // The masks outlast the test, so they are cleared again for the tests that follow.
    SetChannelClassMask(-1, 0);
    EXPECT_FALSE(IsChannelFlagSet(2));
}

}  // namespace
