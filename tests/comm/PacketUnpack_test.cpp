/*
 * Packs sample packets with CompressPacket and checks how they are unpacked: UnpackPacket returns
 * the bytes to use, or null for a bad packet, while InflatePacket tells the exact reason. The
 * inflated bytes live in a vector the caller supplies, and the event is pointed into it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "comm/PacketUnpack.h"

namespace {

// The bytes count up and wrap after 255; the first two are then set to type 0x0201, which is not a
// compressed type.
std::vector<uint8_t> Sample(size_t size)
{
    std::vector<uint8_t> p(size);
    std::iota(p.begin(), p.end(), 0);
    p[0] = 0x01;
    p[1] = 0x02;
    return p;
}

void SetS32(std::vector<uint8_t>& p, size_t at, int32_t v) { std::memcpy(p.data() + at, &v, 4); }

} // namespace

TEST(PacketUnpack, InflatesAndRepointsTheEvent)
{
    auto plain = Sample(300);
    auto packed = CompressPacket(plain.data(), 300);
    ASSERT_GT(packed.size(), 12u);
    CommEvent event;
    event.m_pData = packed.data();
    event.m_nTotal = event.m_nReceived = static_cast<int>(packed.size());
    // The event points into this vector after unpacking, so it must live as long as the event is
    // used.
    std::vector<uint8_t> holder;
    uint8_t* use = UnpackPacket(packed.data(), event.m_nTotal, &event, holder, false);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(holder, plain);
    EXPECT_EQ(event.m_pData, holder.data());
    EXPECT_EQ(event.m_nTotal, 300);
    EXPECT_EQ(event.m_nReceived, 300);
}

TEST(PacketUnpack, OtherPacketsComeBackUnchanged)
{
    auto plain = Sample(40);
    std::vector<uint8_t> holder;
    // The same pointer comes back and no copy is made, so the caller's buffer must stay alive; a
    // null event is accepted.
    EXPECT_EQ(UnpackPacket(plain.data(), 40, nullptr, holder, false), plain.data());
    EXPECT_TRUE(holder.empty());
}

TEST(PacketUnpack, BadCompressedPacketsAreDropped)
{
    auto plain = Sample(300);
    const auto good = CompressPacket(plain.data(), 300);
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        UnpackCheck check;
    } cases[] = {
        {"announces more than it holds", good, UnpackCheck::LengthMismatch},
        {"announces less than it holds", good, UnpackCheck::LengthMismatch},
        {"packed length not positive", good, UnpackCheck::BadLength},
        {"unpacked length not positive", good, UnpackCheck::BadLength},
        {"stream past the packet", good, UnpackCheck::PackedCut},
        {"absurd length", good, UnpackCheck::TooLarge},
        {"garbage stream", good, UnpackCheck::InflateFailed},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 11), UnpackCheck::TooShort},
    };
    // Offset 8 holds the unpacked length and offset 4 the packed one. The real unpacked length is
    // 300, so 301 and 299 are both refused.
    SetS32(cases[0].packet, 8, 301);
    SetS32(cases[1].packet, 8, 299);
    SetS32(cases[2].packet, 4, 0);
    SetS32(cases[3].packet, 8, -5);
    // The stream starts after 12 header bytes, so the whole packet's size announces 12 bytes too
    // many.
    SetS32(cases[4].packet, 4, static_cast<int32_t>(good.size()));
    SetS32(cases[5].packet, 8, 0x7FFFFFFF);
    // The header keeps its valid lengths, so the failure can come only from inflating.
    std::fill(cases[6].packet.begin() + 12, cases[6].packet.end(), 0x5A);
    for (Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(InflatePacket(c.packet.data(), static_cast<int>(c.packet.size()), out), c.check) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        if (c.packet.size() >= 2) {
            std::vector<uint8_t> holder;
            EXPECT_EQ(UnpackPacket(c.packet.data(), static_cast<int>(c.packet.size()), nullptr, holder, false),
                      nullptr)
                << c.name;
        }
    }
}
