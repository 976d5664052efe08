/*
 * Feeds hand-built packets to the answer receiver and checks what reaches the views, what goes
 * back to the sender for storage, and what lands in shared memory or on disk. The builders lay out
 * raw bytes, Receiving wraps them in a complete data event, and HandleDataEvent must have finished
 * with them when it returns. Level-2 tests also need a Level2Block, which creates the shared block
 * before the receiver writes to it through a second object. The last test covers block files,
 * which are accepted by owner and name.
 */
#include "frames/AnswerReceiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/BatchPacket.h"
#include "comm/PacketTypes.h"
#include "comm/PacketUnpack.h"
#include "core/FolderTable.h"
#include "formula/engine/SharedResultFile.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "tests/frames/RecordingSender.h"

namespace {

// The fixture registers 7 as the sender's local connection, so the same bytes count as local under
// kLocal and as arriving from outside under kNetwork.
constexpr uint32_t kNetwork = 11;
constexpr uint32_t kLocal = 7;

// Records the types handed to the views.
class RecordingReceiver : public CAnswerReceiver {
public:
    using CAnswerReceiver::CAnswerReceiver;
    std::vector<uint16_t> distributed;

protected:
    // Does not call the base, so delivery ends here and no view windows are needed; the type is
    // read while the event still points at the packet.
    void SendToViews(CommEvent* event, WPARAM) override
    {
        distributed.push_back(GetPacketType(event->m_pData, event->m_nTotal));
    }
};

std::vector<uint8_t> Answer(uint16_t type, int length = 40)
{
    std::vector<uint8_t> packet(static_cast<size_t>(length), 0);
    std::memcpy(packet.data(), &type, 2);
    return packet;
}

std::vector<uint8_t> Batch(const std::vector<std::vector<uint8_t>>& parts)
{
    // Members point into parts rather than copying them, so parts must stay alive until
    // BuildBatchPacket has filled out.
    std::vector<BatchMember> members;
    for (const auto& part : parts)
        members.push_back({part.data(), static_cast<int>(part.size())});
    std::vector<uint8_t> out;
    EXPECT_TRUE(BuildBatchPacket(members, false, false, 0, out));
    return out;
}

struct Receiving {
    RecordingSender sender;
    RecordingReceiver receiver{&sender};
    Receiving()
    {
        sender.SetLocalConnection(kLocal);
        receiver.SetLogDrops(false);
    }
    void Receive(std::vector<uint8_t>& packet, uint32_t connection = kNetwork)
    {
        CommEvent event;
        event.m_hConnection = connection;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_pData = packet.data();
        event.m_nTotal = event.m_nReceived = static_cast<int>(packet.size());
        receiver.HandleDataEvent(&event);
    }
};

TEST(AnswerReceiver, CompressedBatchDistributesItsPartsNotTheBatch)
{
    Receiving r;
    auto batch = Batch({Answer(0x0201), Answer(0x0304, 60)});
    auto packed = CompressPacket(batch.data(), static_cast<int>(batch.size()));
    ASSERT_FALSE(packed.empty());
    r.Receive(packed);
    EXPECT_EQ(r.receiver.distributed, (std::vector<uint16_t>{0x0201, 0x0304}));
    EXPECT_EQ(r.sender.local.size(), 2u) << "each part is stored, the envelope is not";

    Receiving empty;
    auto none = Batch({});
    empty.Receive(none);
    EXPECT_TRUE(empty.receiver.distributed.empty());
    EXPECT_TRUE(empty.sender.local.empty());
}

TEST(AnswerReceiver, StorageDependsOnTypeAndConnection)
{
    // Three combinations: 0x0A03 from the network is shown but not stored, 0x0201 from the local
    // connection likewise, and the same 0x0201 from the network is stored once.
    Receiving r;
    auto push = Answer(0x0A03);
    r.Receive(push);
    auto quotes = Answer(0x0201);
    r.Receive(quotes, kLocal);
    EXPECT_EQ(r.receiver.distributed, (std::vector<uint16_t>{0x0A03, 0x0201}));
    EXPECT_TRUE(r.sender.local.empty()) << "push answers and local answers are not stored again";

    r.Receive(quotes);
    ASSERT_EQ(r.sender.local.size(), 1u);
    EXPECT_EQ(r.sender.local[0].m_wKind, LOCAL_SAVE_ANSWER);
}

// ---- level-2 items ----

std::vector<uint8_t> Level2Item(int32_t count, const char* code, int records = -1)
{
    // count is what the item claims, records what it carries. Left at -1, the two agree, except
    // that a negative count carries none.
    if (records < 0)
        records = count < 0 ? 0 : count;
    // One zeroed record follows the real ones and belongs to the item: with a 12-byte head and
    // 40-byte records, count 0 gives 52 bytes and count 3 gives 172.
    std::vector<uint8_t> item(static_cast<size_t>(L2_ITEM_HEAD + L2_RECORD_SIZE * (records + 1)), 0);
    std::memcpy(item.data(), &count, 4);
    item[4] = 0x01;
    item[5] = 0x11;
    std::memcpy(item.data() + 6, code, 6);
    // Record i starts with i + 1, so a test can tell which record ended up first in a slot.
    for (int i = 0; i < records; ++i)
        item[static_cast<size_t>(L2_ITEM_HEAD + i * L2_RECORD_SIZE)] = static_cast<uint8_t>(i + 1);
    return item;
}

std::vector<uint8_t> Level2Batch(const std::vector<std::vector<uint8_t>>& items, int32_t claimed = -1)
{
    auto packet = Answer(PKT_L2_BATCH, L2_FIRST_ITEM_OFFSET);
    int32_t n = claimed < 0 ? static_cast<int32_t>(items.size()) : claimed;
    std::memcpy(packet.data() + L2_ITEM_COUNT_OFFSET, &n, 4);
    for (const auto& item : items)
        packet.insert(packet.end(), item.begin(), item.end());
    return packet;
}

int g_compileDataCodes = 0;
WPARAM g_lastCompileData = 0;

LRESULT CALLBACK ConsumerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ::RegisterWindowMessageA("Compile Data")) {
        ++g_compileDataCodes;
        g_lastCompileData = wParam;
        return 0;
    }
    // The rest needs default handling: it accepts WM_NCCREATE, without which CreateWindowExA
    // returns null.
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// The formula library's side of the block: it creates it and reads it.
struct Level2Block {
    // Creates the block and must outlive the receiver's writes; host is passed to the receiver
    // without Create having been called on it.
    SharedResultFile consumer;
    SharedResultFile host;
    Level2Block()
    {
        EXPECT_EQ(consumer.Create(), 1);
        consumer.Clear();
    }
    int32_t SlotCount(int slot) const
    {
        int32_t n;
        std::memcpy(&n, consumer.Data() + static_cast<size_t>(slot) * kSharedResultSlotSize, 4);
        return n;
    }
    const uint8_t* SlotRecords(int slot) const
    {
        return consumer.Data() + static_cast<size_t>(slot) * kSharedResultSlotSize + 4;
    }
};

TEST(AnswerReceiver, Level2ItemGoesToItsSlotAndWakesTheConsumer)
{
    AfxWinInit();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ConsumerProc;
    wc.lpszClassName = "FramesLevel2Consumer";
    ::RegisterClassA(&wc);
    HWND window = ::CreateWindowExA(0, "FramesLevel2Consumer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    Level2Block block;
    block.consumer.SetReaderWindow(window);  // header offset 8
    // Two items are expected and one is sent, so the pending count must fall to 1 and the consumer
    // must be told 50.
    block.consumer.BeginBatch(2);
    Receiving r;
    r.receiver.SetLevel2Memory(&block.host);
    r.receiver.SetLevel2Slots({{"600000", 5}});
    g_compileDataCodes = 0;

    auto item = Level2Item(3, "600000");
    auto packet = Level2Batch({item});
    // No message loop runs in this test, so the wake-up must have reached ConsumerProc by the time
    // this returns.
    r.Receive(packet);

    const uint8_t* base = reinterpret_cast<const uint8_t*>(block.consumer.Header());
    // Slot 5 lies behind the header and five slots of 4044 bytes, a count and 101 records: 4 + 101
    // * 40. The size is written out, so a changed constant fails here.
    const size_t at = kSharedResultHeaderSize + 5 * 4044;
    int32_t count;
    std::memcpy(&count, base + at, 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(base + at + 4, item.data() + L2_ITEM_HEAD, 120), 0);
    EXPECT_EQ(block.consumer.GetPendingCount(), 1);
    EXPECT_EQ(std::memcmp(block.consumer.Header()->currentCode, item.data() + 6, 8), 0);
    EXPECT_EQ(g_compileDataCodes, 1);
    EXPECT_EQ(g_lastCompileData, 50u);
    EXPECT_EQ(r.receiver.GetLastLevel2Code(), "600000");
    EXPECT_EQ(r.receiver.distributed, std::vector<uint16_t>{PKT_L2_BATCH});
    ::DestroyWindow(window);
}

TEST(AnswerReceiver, Level2WalkSkipsEmptyAndUnknownItems)
{
    Level2Block block;
    Receiving r;
    r.receiver.SetLevel2Memory(&block.host);
    r.receiver.SetLevel2Slots({{"600000", 1}, {"600036", 2}, {"000001", 3001}});
    // An empty item (52 bytes), an unknown code, a slot beyond the block,
    // then a known one: only the last is written.
    auto packet = Level2Batch({Level2Item(0, "600000"), Level2Item(2, "999999"), Level2Item(2, "000001"),
                               Level2Item(2, "600036")});
    // Skipped items must still be stepped over by their full length, or the walk would miss
    // 600036. The packet then goes to the views once.
    r.Receive(packet);
    EXPECT_EQ(block.SlotCount(1), 0);
    EXPECT_EQ(block.SlotCount(2), 2);
    EXPECT_EQ(r.receiver.GetLevel2Written(), 1);
    EXPECT_EQ(r.receiver.distributed.size(), 1u);
}

TEST(AnswerReceiver, Level2LongItemKeepsToItsSlot)
{
    Level2Block block;
    Receiving r;
    r.receiver.SetLevel2Memory(&block.host);
    r.receiver.SetLevel2Slots({{"600000", 1}, {"600036", 2}});
    // 200 records claimed and sent: capped at 151, of which the slot keeps
    // the latest 101; the next slot is untouched until its own item.
    auto long_item = Level2Item(200, "600000", 151);
    // The first item holds 151 records plus the trailing one, so the walk must advance by the
    // capped count; going by the claimed 200, it would overshoot the second item.
    auto packet = Level2Batch({long_item, Level2Item(1, "600036")});
    r.Receive(packet);
    EXPECT_EQ(block.SlotCount(1), 101);
    // 151 - 101 = 50 records are passed over, and the next one carries the marker 51.
    EXPECT_EQ(block.SlotRecords(1)[0], 51) << "the latest records are kept";
    EXPECT_EQ(block.SlotCount(2), 1);
    EXPECT_EQ(block.SlotRecords(2)[0], 1);
    EXPECT_EQ(r.receiver.distributed.size(), 1u);
}

struct MalformedCase {
    const char* name;
    std::vector<uint8_t> packet;
    int written;  // items written before the walk stopped
};

class MalformedLevel2 : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedLevel2, IsDroppedWithoutReadingPastIt)
{
    Level2Block block;
    Receiving r;
    r.receiver.SetLevel2Memory(&block.host);
    r.receiver.SetLevel2Slots({{"600000", 1}, {"600036", 2}});
    // Copied into a buffer of exactly its length so a sanitizer sees any overread.
    std::vector<uint8_t> packet = GetParam().packet;
    r.Receive(packet);
    // Items ahead of the broken one stay written, yet the packet as a whole is neither shown nor
    // stored.
    EXPECT_EQ(r.receiver.GetLevel2Written(), GetParam().written);
    EXPECT_TRUE(r.receiver.distributed.empty());
    EXPECT_TRUE(r.sender.local.empty());
}

std::vector<uint8_t> Cut(std::vector<uint8_t> packet, size_t drop)
{
    // drop must not exceed the packet's size, because the subtraction is unsigned.
    packet.resize(packet.size() - drop);
    return packet;
}

// RecordsCut loses one byte of the trailing zeroed record, which is enough to reject the item.
// CountBeyondPacket claims 100 records and carries 1. Where 1 is written, a valid first item lands
// before the walk meets a missing item or a negative count.
INSTANTIATE_TEST_SUITE_P(
    Answers, MalformedLevel2,
    ::testing::Values(
        MalformedCase{"HeaderCut", Answer(PKT_L2_BATCH, 20), 0},
        MalformedCase{"NegativeCount", Level2Batch({Level2Item(-3, "600000")}), 0},
        MalformedCase{"RecordsCut", Cut(Level2Batch({Level2Item(3, "600000")}), 1), 0},
        MalformedCase{"MoreItemsClaimed", Level2Batch({Level2Item(1, "600000")}, 1000), 1},
        MalformedCase{"CountBeyondPacket", Level2Batch({Level2Item(100, "600000", 1)}), 0},
        MalformedCase{"SecondItemNegative", Level2Batch({Level2Item(1, "600036"), Level2Item(-1, "600000")}), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerReceiver, Level2WithoutBlockDropsThePacket)
{
    Receiving r;
    SharedResultFile unopened;  // no block of the name exists in this test
    r.receiver.SetLevel2Memory(&unopened);
    r.receiver.SetLevel2Slots({{"600000", 1}});
    auto packet = Level2Batch({Level2Item(2, "600000")});
    r.Receive(packet);
    // The packet is well formed; the missing block alone keeps it from the views.
    EXPECT_EQ(r.receiver.GetLevel2Written(), 0);
    EXPECT_TRUE(r.receiver.distributed.empty());
}

} // namespace

namespace {

class BlockFileReceiver : public CAnswerReceiver {
public:
    using CAnswerReceiver::CAnswerReceiver;
    std::vector<CString> saved;

protected:
    void OnBlockFileSaved(const CString& name) override { saved.push_back(name); }
};

std::vector<uint8_t> BlockFileAnswerOf(uint32_t owner, const char* name)
{
    // Owner at 4, name at 16, length at 48, data at 52, so 4 data bytes fill the 56. Read as a
    // little-endian integer they are 0x0378 = 888, the number a block file starts with.
    auto answer = Answer(0x0408, 56);
    std::memcpy(answer.data() + 4, &owner, 4);
    std::memcpy(answer.data() + 16, name, std::strlen(name));
    const int32_t size = 4;
    std::memcpy(answer.data() + 48, &size, 4);
    std::memcpy(answer.data() + 52, "\x78\x03\0\0", 4);
    return answer;
}

TEST(AnswerReceiver, OnlyTheFramesBlockRequestSavesABlockFile)
{
    CreateFolderPath(GetFolderPath(FOLDER_MARKET_BLOCK), TRUE);
    RecordingSender sender;
    BlockFileReceiver receiver(&sender);
    receiver.SetLogDrops(false);
    // Owner 1 is not the frame's request, and the first answer for 27190 names a path above the
    // folder, so just the third is saved. Copying the elements gives the event writable bytes,
    // since a braced list holds constants.
    for (auto answer : {BlockFileAnswerOf(1, "other"), BlockFileAnswerOf(27190, "..\\up"),
                        BlockFileAnswerOf(27190, "mine")}) {
        CommEvent event;
        event.m_hConnection = kNetwork;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_pData = answer.data();
        event.m_nTotal = event.m_nReceived = static_cast<int>(answer.size());
        receiver.HandleDataEvent(&event);
    }
    EXPECT_EQ(receiver.saved, std::vector<CString>{CString("mine")});
}

} // namespace
