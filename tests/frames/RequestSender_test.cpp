/*
 * Drives the request sender through RecordingSender, whose overridden channel and local server
 * calls note what reached them. The connected channels, the flags and the result of the write
 * decide the route, and the tests read the written, relayed and local lists to see which way a
 * packet went. The rules for routing requests and for storing answers run as tables of cases.
 * Sending also depends on a switch outside the sender object, which the EnableSending guard turns
 * on before a test and again after it.
 */
#include "frames/RequestSender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "comm/PacketTypes.h"
#include "draw/base/RequestGrouping.h"
#include "tests/frames/RecordingSender.h"

namespace {

// Builds a 40-byte packet that is zero except for the type in its first two bytes and byte 3.
// SendAuto reads channel bits from byte 3, and the default 0 names no channel.
std::vector<uint8_t> Request(uint16_t type, uint8_t byte3 = 0)
{
    std::vector<uint8_t> packet(40, 0);
    std::memcpy(packet.data(), &type, 2);
    packet[3] = byte3;
    return packet;
}

// The destructor turns sending on again even when a failed ASSERT leaves the test early, so a test
// that switched it off cannot silence the ones after it.
struct EnableSending {
    EnableSending() { SetSendEnabled(1); }
    ~EnableSending() { SetSendEnabled(1); }
};

// Connected channels, flags and write result go in; the channels written to and the local handover
// come out. The request asks for channel 1 in every row, so a 5 in expectWritten means a
// substitute was used.
struct RouteCase {
    const char* name;
    std::vector<int> connected;
    UINT flags;
    int writeResult;
    std::vector<int> expectWritten;
    bool expectLocal;
    int expectMode;  // local read mode handed over (option text "0")
};

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, ChoosesChannelAndLocalServer)
{
    EnableSending enable;
    const RouteCase& c = GetParam();
    RecordingSender sender;
    sender.SetLocalConnection(7);
    sender.connected = c.connected;
    sender.writeResult = c.writeResult;
    // With the option at "0", an expected mode of 1 cannot come from the option. The rows expect 1
    // where no channel was written to, and 0 where a write was tried, even a failed one.
    sender.option = "0";
    auto packet = Request(0x0201);
    sender.SendRequestPacket(packet.data(), static_cast<int>(packet.size()), c.flags, 1);

    EXPECT_EQ(sender.written, c.expectWritten);
    ASSERT_EQ(sender.local.size(), c.expectLocal ? 1u : 0u);
    if (c.expectLocal) {
        const LocalSendDescriptor& d = sender.local.front();
        EXPECT_EQ(d.m_wKind, LOCAL_ASK);
        EXPECT_EQ(d.m_dwLength, packet.size());
        // The descriptor points at the caller's own bytes and not at a copy, so the packet has to
        // outlive the handover.
        EXPECT_EQ(d.m_pData, packet.data());
        EXPECT_EQ(d.m_dwExtra, static_cast<uint32_t>(c.expectMode));
    }
}

// In the exact-channel row the fake offers channel 5 for the requested 1, and the sender itself
// must decline it and go local. In the last row a write result of 0 counts as failure, so the
// request goes to the local server although no flag asks for that.
INSTANTIATE_TEST_SUITE_P(
    Flags, Routing,
    ::testing::Values(RouteCase{"ChannelOnly", {1}, 0, 1, {1}, false, 0},
                      RouteCase{"ChannelAndLocal", {1}, SEND_ALSO_LOCAL, 1, {1}, true, 0},
                      RouteCase{"LocalOnlyConnected", {1}, SEND_LOCAL_ONLY, 1, {}, true, 1},
                      RouteCase{"LocalOnlyUnconnected", {}, SEND_LOCAL_ONLY, 1, {}, true, 1},
                      RouteCase{"NoChannelReadsLocally", {}, 0, 1, {}, true, 1},
                      RouteCase{"SubstituteChannel", {5}, 0, 1, {5}, false, 0},
                      RouteCase{"ExactChannelRefusesSubstitute", {5}, SEND_EXACT_CHANNEL, 1, {}, true, 1},
                      RouteCase{"FailedWriteFallsBack", {1}, 0, 0, {1}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestSender, NothingLeavesWhilePageOpens)
{
    EnableSending enable;
    RecordingSender sender;
    sender.SetLocalConnection(7);
    sender.connected = {1};
    auto packet = Request(0x0201);
    SetSendEnabled(0);
    sender.SendRequestPacket(packet.data(), 40, SEND_ALSO_LOCAL, 1);
    // SendAuto answers 0 here just as it does after a successful send, so the caller cannot tell
    // the two apart; the empty lists are the real check.
    EXPECT_EQ(sender.SendAuto(packet.data(), 40, 0, 1), 0);
    EXPECT_TRUE(sender.written.empty());
    EXPECT_TRUE(sender.local.empty());
}

TEST(RequestSender, DropsRequestsOfOtherThreads)
{
    EnableSending enable;
    RecordingSender sender;
    sender.SetLocalConnection(7);
    sender.connected = {1};
    auto packet = Request(0x0201);
    // Flags and connections would let this packet reach both the channel and the local server;
    // only the calling thread differs. The join comes before the lists are read, so the threads
    // never touch them at once.
    std::thread other([&] { sender.SendRequestPacket(packet.data(), 40, SEND_ALSO_LOCAL, 1); });
    other.join();
    EXPECT_TRUE(sender.written.empty());
    EXPECT_TRUE(sender.local.empty());
}

TEST(RequestSender, RelayModeGoesToRelayWindowNotChannel)
{
    EnableSending enable;
    RecordingSender sender;
    sender.SetLocalConnection(7);
    sender.connected = {1};
    sender.relay = true;
    auto packet = Request(0x0201);
    sender.SendRequestPacket(packet.data(), 40, 0, 1);
    // A channel is still picked in relay mode, and its number 1 goes along to the relay window.
    EXPECT_EQ(sender.relayed, std::vector<int>{1});
    EXPECT_TRUE(sender.written.empty());
    EXPECT_TRUE(sender.local.empty());
}

TEST(RequestSender, SendAutoTakesChannelFromHeader)
{
    EnableSending enable;
    RecordingSender sender;
    sender.connected = {1, 5};
    // 0x14 is 20, and shifted right by two bits it gives 5.
    auto packet = Request(0x0201, 0x14);  // channel bits 5
    EXPECT_EQ(sender.SendAuto(packet.data(), 40, 0, 0), 0);
    EXPECT_EQ(sender.written, std::vector<int>{5});

    sender.written.clear();
    EXPECT_EQ(sender.SendAuto(packet.data(), 40, 0, 1), 0);  // an explicit channel wins
    EXPECT_EQ(sender.written, std::vector<int>{1});

    sender.written.clear();
    // Channels 1 and 5 are both connected, yet SendAuto picks neither by itself: without a channel
    // from the argument or the packet it answers -1.
    auto unknown = Request(0x0201);  // no channel bits and no stock
    EXPECT_EQ(sender.SendAuto(unknown.data(), 40, 0, 0), -1);
    EXPECT_TRUE(sender.written.empty());
}

TEST(RequestSender, InstalledAsTheGroupingsSender)
{
    EnableSending enable;
    std::vector<uint8_t> packet = Request(0x0201, 0x04);
    {
        // The inner block ends the sender's life before the second SendDataRequests call, which
        // must then find no sender installed.
        RecordingSender sender;
        sender.connected = {1};
        sender.Install();
        CPtrArray packets;
        CWordArray lengths;
        uint8_t* one = AllocRequestPacket(40);
        std::memcpy(one, packet.data(), 40);
        packets.Add(one);
        lengths.Add(40);
        SendDataRequests(1, &packets, &lengths, nullptr, REQUEST_NOW | REQUEST_NO_REGISTER);
        EXPECT_EQ(sender.written, std::vector<int>{1});
    }
    // The sender took itself back out: a later set goes nowhere, safely.
    CPtrArray packets;
    CWordArray lengths;
    // Each call gets its own newly allocated packet; the first one is not touched again after it
    // was handed over.
    uint8_t* one = AllocRequestPacket(40);
    std::memcpy(one, packet.data(), 40);
    packets.Add(one);
    lengths.Add(40);
    SendDataRequests(1, &packets, &lengths, nullptr, REQUEST_NOW | REQUEST_NO_REGISTER);
}

struct StoreCase {
    const char* name;
    uint16_t type;
    bool hasOption;
    const char* option;
    bool stored;
};

class Storage : public ::testing::TestWithParam<StoreCase> {};

TEST_P(Storage, FollowsTypeAndOption)
{
    const StoreCase& c = GetParam();
    RecordingSender sender;
    sender.SetLocalConnection(7);
    sender.hasOption = c.hasOption;
    sender.option = c.option;
    auto answer = Request(c.type);
    int result = sender.StoreAnswerLocally(answer.data(), 40, 40);
    ASSERT_EQ(sender.local.size(), c.stored ? 1u : 0u);
    EXPECT_EQ(result, c.stored ? 1 : 0);
    if (c.stored) {
        const LocalSendDescriptor& d = sender.local.front();
        EXPECT_EQ(d.m_wKind, LOCAL_SAVE_ANSWER);
        // For a stored answer the owner field carries the common trading date, which the fake
        // fixes at 20261211.
        EXPECT_EQ(d.m_dwOwner, 20261211u);
        EXPECT_EQ(d.m_dwExtra, 40u);
    }
}

// Types 0x0501, 0x0505 and 0x0A08 are stored even with the option off, while 0x0201 follows it. An
// option that is present but empty counts as off; one that is missing altogether counts as on.
INSTANTIATE_TEST_SUITE_P(
    Answers, Storage,
    ::testing::Values(StoreCase{"FileAnswerWithOptionOff", 0x0505, true, "0", true},
                      StoreCase{"FirstFileTypeWithOptionOff", 0x0501, true, "0", true},
                      StoreCase{"CommentaryWithOptionOff", 0x0A08, true, "0", true},
                      StoreCase{"QuotesWithOptionOff", 0x0201, true, "0", false},
                      StoreCase{"QuotesWithOptionEmpty", 0x0201, true, "", false},
                      StoreCase{"QuotesWithOptionOn", 0x0201, true, "1", true},
                      StoreCase{"QuotesWithoutOption", 0x0201, false, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestSender, StoresNothingWithoutLocalConnection)
{
    RecordingSender sender;
    // Type 0x0505 is stored whatever the option says, so the 0 below can only come from the
    // missing local connection.
    auto answer = Request(0x0505);
    EXPECT_EQ(sender.StoreAnswerLocally(answer.data(), 40, 40), 0);
    EXPECT_EQ(sender.StoreAnswerLocally(nullptr, 40, 40), 0);
    EXPECT_TRUE(sender.local.empty());
}

} // namespace
