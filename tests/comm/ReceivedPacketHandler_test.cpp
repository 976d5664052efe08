/*
 * Sends packets through the received-packet handler as connection events and checks which
 * overridable slots are called, and in what order. RecordingHandler writes each slot call down as
 * text, and Handle returns the list for one packet. An ordinary answer goes to the server slot, is
 * saved locally and then reaches the views; compressed and batch packets are opened first, and bad
 * ones only raise the drop count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/BatchPacket.h"
#include "comm/PacketUnpack.h"
#include "comm/ReceivedPacketHandler.h"

namespace {

// Records which slot saw which packet type.
class RecordingHandler : public CReceivedPacketHandler {
public:
    std::vector<std::string> calls;
    // Handle uses connection 7 by default, so no connection counts as local until a test sets this
    // to the handle it passes.
    uint32_t localHandle = 0;

protected:
    void OnL2Batch(CommEvent* e) override { Record("l2", e); }
    void OnKeepAliveKind(int kind) override { calls.push_back("keepalive " + std::to_string(kind)); }
    void OnServerInfo(CommEvent* e) override { Record("login", e); }
    void OnServerNotice(uint8_t* packet, CommEvent* e) override { Record("notice", e); }
    void OnServerPacket(CommEvent* e, int length, uint32_t handle) override { Record("server", e); }
    bool IsLocalConnection(uint32_t handle) override { return handle == localHandle; }
    // This slot gets the bare bytes and no event, so it formats its own entry instead of using
    // Record.
    int SaveAnswerLocally(uint8_t* answer, int length) override
    {
        char text[32];
        std::snprintf(text, sizeof(text), "save %04X", GetPacketType(answer, length));
        calls.push_back(text);
        return 1;
    }
    void DistributePacket(CommEvent* e) override { Record("views", e); }

private:
    void Record(const char* slot, CommEvent* e)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%s %04X", slot, GetPacketType(e->m_pData, e->m_nTotal));
        calls.push_back(text);
    }
};

// The word at offset 16 is written only when the packet has at least 18 bytes, so short, cut
// packets can be built too; the type needs 2.
std::vector<uint8_t> Answer(uint16_t type, size_t size = 20, uint16_t word16 = 0)
{
    std::vector<uint8_t> p(size, 0);
    std::memcpy(p.data(), &type, 2);
    if (size >= 18)
        std::memcpy(p.data() + 16, &word16, 2);
    return p;
}

// The packet is taken by value, so the event points at a private copy that lives until the handler
// returns. Clearing the calls first leaves only this packet's in the result.
std::vector<std::string> Handle(RecordingHandler& handler, std::vector<uint8_t> packet, uint32_t handle = 7,
                                int state = COMM_DATA_COMPLETE)
{
    handler.calls.clear();
    CommEvent event;
    event.m_hConnection = handle;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = state;
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int>(packet.size());
    handler.HandleDataEvent(&event);
    return handler.calls;
}

using Calls = std::vector<std::string>;

} // namespace

TEST(ReceivedPacketHandler, RoutesEachTypeToItsSlots)
{
    RecordingHandler h;
    h.SetLogDrops(false);
    EXPECT_EQ(Handle(h, Answer(0x8000)), Calls{"l2 8000"});
    // The word 0x0108 is 264, a connection kind; 0x0201 in the next check is not one, so that
    // packet takes the ordinary route.
    EXPECT_EQ(Handle(h, Answer(0x0206, 20, 0x0108)), Calls{"keepalive 264"});
    EXPECT_EQ(Handle(h, Answer(0x0206, 20, 0x0201)), (Calls{"server 0206", "save 0206", "views 0206"}))
        << "0x0206 without a connection kind is an ordinary packet";
    EXPECT_EQ(Handle(h, Answer(0x0107)), Calls{"login 0107"});
    EXPECT_EQ(Handle(h, Answer(0x0104)), (Calls{"notice 0104", "views 0104"}));
    EXPECT_EQ(Handle(h, Answer(0x0201)), (Calls{"server 0201", "save 0201", "views 0201"}));
    EXPECT_EQ(Handle(h, Answer(0x0A01)), (Calls{"server 0A01", "views 0A01"})) << "0x0A01 is never stored";
    h.localHandle = 9;
    EXPECT_EQ(Handle(h, Answer(0x0201), 9), (Calls{"server 0201", "views 0201"}))
        << "answers of the local data server are not stored again";
    EXPECT_TRUE(Handle(h, Answer(0x0201), 7, COMM_DATA_PARTIAL).empty()) << "partial events are progress only";
    EXPECT_TRUE(Handle(h, Answer(0x1905, 4)).empty()) << "the transfer mark's answer is taken, not dropped";
    // The count covers all the packets above, so those that reached no slot were taken on purpose
    // and not dropped.
    EXPECT_EQ(h.GetDroppedCount(), 0);
}

TEST(ReceivedPacketHandler, CompressedBatchIsUnpackedAndSplit)
{
    auto a = Answer(0x0201, 24);
    auto b = Answer(0x0A05, 30);
    // The members are joined into a batch and the batch is then compressed, so the handler has to
    // undo two envelopes. Each member then runs through its three slots before the next one
    // starts.
    BatchMember members[] = {{a.data(), 24}, {b.data(), 30}};
    std::vector<uint8_t> batch;
    ASSERT_TRUE(BuildBatchPacket(members, false, false, 0, batch));
    auto packed = CompressPacket(batch.data(), static_cast<int>(batch.size()));
    RecordingHandler h;
    EXPECT_EQ(Handle(h, packed), (Calls{"server 0201", "save 0201", "views 0201", "server 0A05", "save 0A05",
                                         "views 0A05"}));
}

TEST(ReceivedPacketHandler, BadInputIsDroppedAndCounted)
{
    RecordingHandler h;
    h.SetLogDrops(false);
    auto badBatch = Answer(0x8FFE, 40, 2);
    // The member sizes start at offset 18, low byte first: 0x90 0x01 is 0x0190, or 400.
    badBatch[18] = 0x90, badBatch[19] = 0x01;  // member of 400 bytes in a 40-byte packet
    // At 30 bytes the header is complete, but both of its lengths are 0.
    auto badPacked = Answer(0x8001, 30);
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
    } cases[] = {
        {"batch sizes past the end", badBatch},
        {"compressed lengths not positive", badPacked},
        {"truncated header", Answer(0x0201, 10)},
        {"unknown family", Answer(0x3412)},
        {"type below 0x0100", Answer(0x0042)},
        {"type above 0x8FFF", Answer(0x9001)},
        {"one byte", std::vector<uint8_t>(1, 0x01)},
    };
    int dropped = 0;
    for (Case& c : cases) {
        EXPECT_TRUE(Handle(h, c.packet).empty()) << c.name;
        // The expected count grows by one for each case, so a packet must be counted exactly once,
        // however it fails.
        EXPECT_EQ(h.GetDroppedCount(), ++dropped) << c.name;
    }
    EXPECT_EQ(Handle(h, Answer(0x0201)).size(), 3u) << "the handler keeps working";
}

TEST(ReceivedPacketHandler, NestedEnvelopesAreBounded)
{
    std::vector<uint8_t> packet = Answer(0x0201, 24);
    // Each pass wraps the whole previous result, header included, so a valid packet ends up under
    // eight layers. The handler gives up before it reaches the middle and counts one drop, not one
    // for each layer.
    for (int i = 0; i < 8; ++i)
        packet = CompressPacket(packet.data(), static_cast<int>(packet.size()));
    RecordingHandler h;
    h.SetLogDrops(false);
    EXPECT_TRUE(Handle(h, packet).empty());
    EXPECT_EQ(h.GetDroppedCount(), 1);
}
