/*
 * Checks batch packets byte by byte as they are built, then splits them again. A batch is an
 * 18-byte header with the slot count at +16, one 16-bit size per slot from +18, and the members
 * back to back. Test members are filled with a marker byte so that their position in the result
 * can be recognised. The malformed batches are cut or edited from one valid packet, so each
 * refusal can be traced to a single change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "comm/BatchPacket.h"
#include "comm/Packet.h"

namespace {

// The type and the channel byte are written without a check, so size must be at least 4.
std::vector<uint8_t> Member(uint16_t type, uint8_t channelByte, size_t size, uint8_t fill)
{
    std::vector<uint8_t> m(size, fill);
    std::memcpy(m.data(), &type, 2);
    m[3] = channelByte;
    return m;
}

int16_t S16(const std::vector<uint8_t>& p, size_t at)
{
    int16_t v;
    std::memcpy(&v, p.data() + at, 2);
    return v;
}

// The packet is taken by value because the splitter needs writable bytes. A negative result is
// added as {0, -1} after any members already handed out, so a test that expects that pair alone
// also proves that nothing was handed out before the refusal.
std::vector<std::pair<uint16_t, int>> Split(std::vector<uint8_t> packet)
{
    std::vector<std::pair<uint16_t, int>> seen;
    int n = SplitBatchPacket(
        packet.data(), static_cast<int>(packet.size()),
        [&](uint8_t* member, int size) { seen.emplace_back(GetPacketType(member, size), size); }, false);
    if (n < 0)
        seen.emplace_back(0, -1);
    return seen;
}

} // namespace

TEST(BatchPacket, LayoutWithAnEmptySlot)
{
    // (2 << 2) | 1 puts 2 in the channel bits and 1 in the sender bits. The other member has
    // sender bits 2, so the batch header gets 1 | 2 = 3.
    auto a = Member(0x0201, (2 << 2) | 1, 28, 0xAA);
    auto b = Member(0x0304, 2, 36, 0xBB);
    BatchMember members[] = {{a.data(), 28}, {nullptr, 0}, {b.data(), 36}};
    std::vector<uint8_t> out;
    ASSERT_TRUE(BuildBatchPacket(members, false, false, 0, out));

    // Three size words end the table at 18 + 6 = 24, where the first member starts. The empty slot
    // takes a size word but no bytes, so the last member follows at 24 + 28 = 52.
    ASSERT_EQ(out.size(), 18u + 2 * 3 + 28 + 36);
    EXPECT_EQ(S16(out, 0), static_cast<int16_t>(0x8FFE));
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0x03) << "OR of the members' bits 0-1";
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(S16(out, 16), 3);
    EXPECT_EQ(S16(out, 18), 28);
    EXPECT_EQ(S16(out, 20), 0) << "an empty slot keeps size 0";
    EXPECT_EQ(S16(out, 22), 36);
    EXPECT_EQ(out[24 + 3], 0x01) << "channel bits 2-7 cleared, sender bits kept";
    EXPECT_EQ(out[24 + 4], 0xAA);
    EXPECT_EQ(S16(out, 24 + 28), 0x0304);
    EXPECT_EQ(out.back(), 0xBB);

    EXPECT_EQ(Split(out), (std::vector<std::pair<uint16_t, int>>{{0x0201, 28}, {0x0304, 36}}));
}

TEST(BatchPacket, ForcedFlagAndTimingVariant)
{
    auto a = Member(0x0201, 0, 20, 0x11);
    BatchMember members[] = {{a.data(), 20}};
    std::vector<uint8_t> out;
    ASSERT_TRUE(BuildBatchPacket(members, true, false, 0, out));
    EXPECT_EQ(out[3], 1);

    // The same vector is used again: the exact size of 56 shows that a build replaces the old
    // content. The 16-byte prefix starts at +20, which puts the member itself at +36.
    ASSERT_TRUE(BuildBatchPacket(members, true, true, 0x01020304, out));
    ASSERT_EQ(out.size(), 18u + 2 + 16 + 20);
    EXPECT_EQ(out[3], 0) << "byte 3 stays 0 in the timing variant";
    EXPECT_EQ(S16(out, 18), 36) << "the size word counts the prefix";
    uint32_t length, tick;
    std::memcpy(&length, out.data() + 20 + 4, 4);
    std::memcpy(&tick, out.data() + 20 + 8, 4);
    EXPECT_EQ(S16(out, 20), 0x0904);
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(tick, 0x01020304u);
    EXPECT_EQ(S16(out, 36), 0x0201);
}

TEST(BatchPacket, MembersThatDoNotFitTheSizeWordsAreRefused)
{
    // 0x8000 is 32768, one more than a signed 16-bit size can hold.
    std::vector<uint8_t> big(0x8000, 0);
    BatchMember members[] = {{big.data(), static_cast<int>(big.size())}};
    std::vector<uint8_t> out;
    EXPECT_FALSE(BuildBatchPacket(members, false, false, 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(BatchPacket, MalformedBatchesHandOutNothing)
{
    auto good = Member(0x0201, 0, 20, 0);
    BatchMember members[] = {{good.data(), 20}, {good.data(), 20}};
    std::vector<uint8_t> valid;
    ASSERT_TRUE(BuildBatchPacket(members, false, false, 0, valid));

    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        BatchCheck check;
    } cases[] = {
        {"truncated header", std::vector<uint8_t>(valid.begin(), valid.begin() + 17), BatchCheck::TooShort},
        {"size table cut", std::vector<uint8_t>(valid.begin(), valid.begin() + 20), BatchCheck::SizeTableCut},
        {"last member cut", std::vector<uint8_t>(valid.begin(), valid.end() - 1), BatchCheck::MembersCut},
        {"negative count", valid, BatchCheck::BadCount},
        {"negative size", valid, BatchCheck::BadMemberSize},
        {"sizes beyond the packet", valid, BatchCheck::MembersCut},
    };
    // These edits set the slot count to -1, the second size to -1, and the first size to 0x0190 =
    // 400 in a packet of 62 bytes. They address the cases by index, so the table's order must not
    // change.
    cases[3].packet[16] = 0xFF, cases[3].packet[17] = 0xFF;
    cases[4].packet[20] = 0xFF, cases[4].packet[21] = 0xFF;
    cases[5].packet[18] = 0x90, cases[5].packet[19] = 0x01;  // 400 bytes
    for (const Case& c : cases) {
        EXPECT_EQ(CheckBatchPacket(c.packet.data(), static_cast<int>(c.packet.size())), c.check) << c.name;
        EXPECT_EQ(Split(c.packet), (std::vector<std::pair<uint16_t, int>>{{0, -1}})) << c.name;
    }
    EXPECT_EQ(Split(valid).size(), 2u);
}
