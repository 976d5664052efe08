// An information-service answer as its requester reads it: the "2003"
// wrapper, the transport head's check word, the body head; a failed answer
// carries the text the user sees, and nothing is read past the packet.

#include "info/InfoServiceAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "comm/TextTableCodec.h"

namespace {

// Counts, column names and values are each closed by a 0x01 byte: 2 columns, 1 row, then the names
// and the row. The literal is cut after each \x01 because a hex escape swallows every hex digit
// that follows, such as the 1 or the e of error_no.
const std::string kTable = std::string("2\x01" "1\x01" "error_no\x01" "error_info\x01" "0\x01" "ok\x01");

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Total and received are equal, as for an answer that has arrived whole. The event points into the
// packet, which must stay alive and unchanged in size while it is used.
CommEvent Event(std::vector<uint8_t>& packet)
{
    CommEvent event;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = static_cast<int32_t>(packet.size());
    event.m_nReceived = event.m_nTotal;
    return event;
}

// A 20-byte head goes before the frame, with the owner at byte 4 and the frame's length at 16. The
// length is passed in separately so that a test can claim more than is there.
std::vector<uint8_t> Packet(uint32_t owner, const std::string& frame, uint32_t claimed)
{
    std::vector<uint8_t> packet(20 + frame.size(), 0);
    const uint16_t type = 0x0C0A;
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 4, &owner, 4);
    std::memcpy(packet.data() + 16, &claimed, 4);
    std::memcpy(packet.data() + 20, frame.data(), frame.size());
    return packet;
}

}  // namespace

TEST(ServiceAnswerTest, FramesAreReadWithAndWithoutTheWrapper)
{
    for (bool wrapper : {false, true}) {
        auto frame = Bytes(BuildTextTableAnswerFrame(20100, 0, kTable, wrapper));
        ServiceAnswer answer;
        ASSERT_TRUE(ReadServiceAnswerData(frame.data(), static_cast<int>(frame.size()), answer)) << wrapper;
        EXPECT_EQ(answer.function, 20100);
        EXPECT_EQ(answer.returnCode, 0);
        EXPECT_FALSE(answer.wrapperMismatch);
        // What is left for the body is the frame without its 16-byte transport head and, when
        // wrapped, without the 8 bytes of the wrapper.
        EXPECT_EQ(answer.bodyLength, static_cast<int>(frame.size()) - 16 - (wrapper ? 8 : 0));
    }
    // A wrapper whose length is not the rest's is said, the frame still read.
    auto frame = Bytes(BuildTextTableAnswerFrame(20100, 0, kTable, true));
    // The wrapper's first four bytes are its mark, so byte 4 belongs to its length. Flipping one
    // bit there leaves the mark and the inner frame intact: the mismatch is reported, not treated
    // as an error.
    frame[4] ^= 1;
    ServiceAnswer answer;
    ASSERT_TRUE(ReadServiceAnswerData(frame.data(), static_cast<int>(frame.size()), answer));
    EXPECT_TRUE(answer.wrapperMismatch);
}

TEST(ServiceAnswerTest, FailedAnswersCarryTheirText)
{
    // The return code travels as an unsigned word; -5 goes out as 0xFFFFFFFB and has to come back
    // negative.
    auto failed = Bytes(BuildTextTableAnswerFrame(20054, static_cast<uint32_t>(-5), "营业部不存在"));
    ServiceAnswer answer;
    ASSERT_TRUE(ReadServiceAnswerData(failed.data(), static_cast<int>(failed.size()), answer));
    EXPECT_EQ(answer.returnCode, -5);
    EXPECT_EQ(answer.failureText, "营业部不存在");

    // The verification function's text lies after its block.
    auto verify = Bytes(BuildTextTableAnswerFrame(TEXT_TABLE_VERIFY_FUNCTION, static_cast<uint32_t>(-1), "请重新登录"));
    // Reads into the answer already used above, so the earlier function number and failure text
    // must be replaced and not kept.
    ASSERT_TRUE(ReadServiceAnswerData(verify.data(), static_cast<int>(verify.size()), answer));
    EXPECT_EQ(answer.function, TEXT_TABLE_VERIFY_FUNCTION);
    EXPECT_EQ(answer.failureText, "请重新登录");
}

TEST(ServiceAnswerTest, BadFramesAndForeignOrCutPacketsAreRefused)
{
    const auto good = Bytes(BuildTextTableAnswerFrame(20100, 0, kTable));
    // Each case spoils one thing in a fresh copy of a good frame. Byte 12 lies in the 16-byte
    // transport head, 17 is the second byte of the body head, and 34 bytes are too few for both
    // heads together.
    struct Case {
        const char* what;
        int at;  // byte to change, -1 none
        size_t keep;
    } cases[] = {
        {"check word", 12, good.size()},
        {"direction byte", 16 + 1, good.size()},
        {"too short for the heads", -1, 16 + 18},
    };
    for (const Case& c : cases) {
        auto frame = good;
        if (c.at >= 0)
            frame[static_cast<size_t>(c.at)] ^= 0x5A;
        frame.resize(c.keep);
        ServiceAnswer answer;
        EXPECT_FALSE(ReadServiceAnswerData(frame.data(), static_cast<int>(frame.size()), answer)) << c.what;
    }
    const std::string frame(good.begin(), good.end());
    // The claimed length matches the frame, so this packet is good and passes for owner 7. It
    // stays unchanged and serves again at the end, where only the state is wrong.
    auto mine = Packet(7, frame, static_cast<uint32_t>(frame.size()));
    ServiceAnswer answer;
    CommEvent event = Event(mine);
    EXPECT_TRUE(ReadServiceAnswer(&event, 7, answer));
    EXPECT_FALSE(ReadServiceAnswer(&event, 8, answer)) << "another requester's";
    // Claims one byte more than the packet holds. It must be refused before the frame is read, or
    // the reader would go past the end of the buffer.
    auto overlong = Packet(7, frame, static_cast<uint32_t>(frame.size()) + 1);
    event = Event(overlong);
    EXPECT_FALSE(ReadServiceAnswer(&event, 7, answer)) << "a length past the packet";
    event = Event(mine);
    event.m_nState = 3;
    EXPECT_FALSE(ReadServiceAnswer(&event, 7, answer)) << "not complete";
}
