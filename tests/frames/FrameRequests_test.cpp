#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/SharedRecords.h"
#include "draw/base/PublicData.h"
#include "formula/engine/HostLink.h"
#include "frames/FormulaHost.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "tests/frames/FramesTestSupport.h"

using namespace frames_test;

namespace {

// A view that asks for one quote packet of its own stock and records the
// page commands it is given.
class CQuoteView : public CQKBaseView {
public:
    explicit CQuoteView(uint8_t tag) : m_tag(tag) {}
    // Adds one packet and one length together, because the two arrays are matched by index. The
    // serial goes to byte 2 and the view's tag to byte 4.
    int GatherRequests(CStockInfo**, BYTE serial, short* count, int, CPtrArray*, CPtrArray* requests,
                       CWordArray* lengths) override
    {
        uint8_t* packet = AllocRequestPacket(28);
        const uint16_t type = 0x0201;
        std::memcpy(packet, &type, 2);
        packet[2] = serial;
        packet[4] = m_tag;
        requests->Add(packet);
        lengths->Add(28);
        *count = 1;
        return 1;
    }
    // Returns 1 for any command, and RunFormulaCommand passes that result on to its caller.
    int ExecutePageCommand(UINT command, WPARAM, LPARAM) override
    {
        commands.push_back(command);
        return 1;
    }
    std::vector<UINT> commands;

private:
    uint8_t m_tag;
};

// Frees the packets while reading them. The array keeps the old pointers afterwards, so a caller
// that gathers into it again has to empty it first.
std::vector<uint8_t> Tags(CPtrArray& requests)
{
    std::vector<uint8_t> tags;
    for (INT_PTR i = 0; i < requests.GetSize(); ++i) {
        tags.push_back(static_cast<uint8_t*>(requests[i])[4]);
        FreeRequestPacket(requests[i]);
    }
    return tags;
}

TEST(FrameRequests, ASplitPageGathersEveryViewInListOrderAnotherPageItsActiveOne)
{
    EnsureGui();
    // Declared outside the loop, so the views outlive the frames that refer to them.
    CQuoteView first(1), second(2);
    struct Case {
        int templateId;
        std::vector<uint8_t> tags;
    } cases[] = {{TEMPLATE_SPLIT_PAGE, {2, 1}}, {30066, {2}}};
    // The main view carries tag 2 and is added first, so the split page yields 2, 1. With template
    // 30066 only the main view is asked, which leaves 2.
    for (const Case& c : cases) {
        CQKChildFrame frame;
        frame.SetTemplateId(c.templateId);
        frame.AddViewToDocument(&second, FALSE);  // the page's main view
        frame.AddViewToList(&first);
        CPtrArray requests;
        CWordArray lengths;
        CPtrArray extra;
        EXPECT_EQ(frame.GatherRequests(&requests, 7, &lengths, &extra), static_cast<int>(c.tags.size()));
        EXPECT_EQ(lengths.GetSize(), requests.GetSize());
        EXPECT_EQ(Tags(requests), c.tags) << c.templateId;
    }
    // A frame without a view returns 0 before it needs the last argument, which is null here.
    CQKChildFrame empty;
    CPtrArray requests;
    CWordArray lengths;
    EXPECT_EQ(empty.GatherRequests(&requests, 7, &lengths, nullptr), 0) << "no page, no requests";
}

TEST(FrameRequests, TheOrderEntryBarsRequestsComeWithThePagesButNotWithTheSecondGathering)
{
    EnsureGui();
    std::vector<BYTE> serials;
    // The source is shared by the frames and captures a local by reference, so it is cleared
    // before the test ends.
    CQKChildFrame::SetOrderEntryRequestSource([&](BYTE serial, CPtrArray* requests, CWordArray* lengths) {
        serials.push_back(serial);
        uint8_t* packet = AllocRequestPacket(28);
        packet[4] = 9;
        requests->Add(packet);
        lengths->Add(28);
        return 1;
    });
    CQuoteView page(1);
    CQKChildFrame frame;
    frame.SetTemplateId(30066);
    frame.AddViewToDocument(&page, FALSE);
    CPtrArray requests;
    CWordArray lengths;
    // One packet from the page plus one from the source makes 2. Tag 9 tells the source's packet
    // apart.
    EXPECT_EQ(frame.GatherRequests(&requests, 7, &lengths, nullptr), 2);
    EXPECT_EQ(Tags(requests), (std::vector<uint8_t>{1, 9})) << "the bar's requests follow the page's";
    EXPECT_EQ(serials, (std::vector<BYTE>{7}));
    // Tags has freed these packets, so the stale pointers are dropped before the next gathering
    // appends to the array.
    requests.RemoveAll();
    lengths.RemoveAll();
    EXPECT_EQ(frame.GatherRequests2(&requests, 8, &lengths, nullptr), 1);
    EXPECT_EQ(Tags(requests), (std::vector<uint8_t>{1})) << "the second gathering leaves the bar out";
    requests.RemoveAll();
    CQKChildFrame empty;
    EXPECT_EQ(empty.GatherRequests(&requests, 9, &lengths, nullptr), 0) << "no page: nothing, the bar neither";
    EXPECT_EQ(serials.size(), 1u);
    CQKChildFrame::SetOrderEntryRequestSource({});
}

TEST(FrameRequests, WithNoWatchedStockEveryChannelGetsAnEmptyRegistrationAndNoQuoteRequest)
{
    EnsureGui();
    CQKChildFrame frame;
    CPtrArray requests;
    CWordArray lengths;
    frame.GatherAlarmStockRequests(&requests, &lengths);
    ASSERT_EQ(requests.GetSize(), 6);
    // Checking the type of all six also rules out a quote request among them, which would carry
    // another type.
    for (INT_PTR i = 0; i < requests.GetSize(); ++i) {
        EXPECT_EQ(GetPacketType(requests[i], lengths[i]), 0x0A03) << i;
        FreeRequestPacket(requests[i]);
    }
}

TEST(FrameRequests, FormulaCommandsRunOnThePageWithTheRecordsStock)
{
    EnsureGui();
    CQKChildFrame frame;
    int command = 30100;
    // A null command is refused first; the next call has a command but still no page to run it on.
    EXPECT_EQ(frame.RunFormulaCommand(nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(frame.RunFormulaCommand(&command, 0, 0, nullptr), 0) << "no page";

    CQuoteView page(1);
    frame.AddViewToDocument(&page, FALSE);
    DragDataRecord record;
    // Reset before use, since the frame reads the record's stock.
    record.Reset();
    StockCode code{};
    code.Set(0x1101, "600000");
    record.SetStock(&code);
    EXPECT_EQ(frame.RunFormulaCommand(&command, 0, 0, &record), 1);
    EXPECT_EQ(page.commands, std::vector<UINT>{30100});
    // The market was 0x1101 before the call, so 0 shows that the frame emptied the record. A
    // second command needs the stock set again.
    EXPECT_EQ(record.stock.m_wMarket, 0) << "the record is cleared once read";
}

TEST(FrameFormulaHost, FixedAnswersTheFeedPeriodAndTheCodeList)
{
    EnsureGui();
    CQKChildFrame frame;
    struct Case {
        WPARAM code;
        LPARAM data;
        LRESULT result;
    } cases[] = {{3, 0, 0}, {20, 0, 0}, {39, 0, 1}, {69, 0, 2}, {9999, 0, 0}, {COMPILE_DATA_FINANCE, 0, 0},
                 {COMPILE_DATA_BARS, 0, 0}, {COMPILE_DATA_STOCK_BY_CODE, 0, 0}, {100, 250, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(frame.OnCompileData(c.code, c.data), c.result) << c.code;
    EXPECT_EQ(frame.GetHostCode(), 250) << "code 100 sets the alarm feed period";
    // The answer is the address of the program's own list, not a copy.
    EXPECT_EQ(frame.OnCompileData(0, 0), reinterpret_cast<LRESULT>(&GetPublicData()->GetHostLinks()));

    // The level-2 code list: 11-byte records, a partial one at the end left out.
    std::vector<uint8_t> list(11 * 2 + 5, 0);
    // A record is a 4-byte number, 6 code characters and one more byte. The second one starts at
    // 11 with its code at 15; 27 bytes hold two records, and the last 5 are ignored.
    const int32_t slots[2] = {5, 3000};
    std::memcpy(list.data(), &slots[0], 4);
    std::memcpy(list.data() + 4, "600000", 6);
    std::memcpy(list.data() + 11, &slots[1], 4);
    std::memcpy(list.data() + 15, "000001", 6);
    EXPECT_EQ(ParseLevel2CodeList(list.data(), list.size()), 2);
    const std::map<std::string, int32_t> expected{{"600000", 5}, {"000001", 3000}};
    EXPECT_EQ(GetLevel2CodeIndex(), expected);
    // Empty input returns 0 and also clears the index left by the previous list.
    EXPECT_EQ(ParseLevel2CodeList(nullptr, 0), 0);
    EXPECT_TRUE(GetLevel2CodeIndex().empty());
}

}  // namespace

#include <zlib.h>

#include "comm/local/LocalCommHandler.h"
#include "frames/RequestSender.h"

namespace {

// Lays out a 12-byte head with the packed size at 4 and the announced size at 8, then the zlib
// stream. The announced size is a separate argument so that it can disagree with the data.
std::vector<uint8_t> PackedBlock(const std::vector<uint8_t>& bytes, int32_t announced)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> stream(size);
    // On entry size is the room available; compress changes it to the bytes written, and the block
    // is sized from that second value.
    compress(stream.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> block(12 + size, 0);
    const int32_t packed = static_cast<int32_t>(size);
    std::memcpy(block.data() + 4, &packed, 4);
    std::memcpy(block.data() + 8, &announced, 4);
    std::memcpy(block.data() + 12, stream.data(), size);
    return block;
}

TEST(FrameDownloadMessages, ABlockUnpacksOnlyToItsAnnouncedLength)
{
    EnsureGui();
    CQKChildFrame frame;
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    auto good = PackedBlock(bytes, 100);
    // The result is a pointer to the unpacked bytes, passed as a number, with 0 for failure.
    const auto* unpacked = reinterpret_cast<const uint8_t*>(frame.OnDownloadMessage(1000, reinterpret_cast<LPARAM>(good.data())));
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(std::vector<uint8_t>(unpacked, unpacked + 100), bytes);

    std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + 99);
    // 99 bytes announced as 100: the stream itself is intact, and only the difference in length
    // makes the call fail.
    auto lying = PackedBlock(shorter, 100);
    EXPECT_EQ(frame.OnDownloadMessage(1000, reinterpret_cast<LPARAM>(lying.data())), 0);
    EXPECT_EQ(std::vector<uint8_t>(unpacked, unpacked + 100), bytes) << "the previous block stays";
    auto negative = PackedBlock(bytes, -1);
    EXPECT_EQ(frame.OnDownloadMessage(1000, reinterpret_cast<LPARAM>(negative.data())), 0);
    EXPECT_EQ(frame.OnDownloadMessage(1000, 0), 0);

    // Code 5 looks up the connection object of the sender's local connection and takes no data.
    EXPECT_EQ(frame.OnDownloadMessage(5, 0),
              reinterpret_cast<LRESULT>(CLocalCommHandler::FindConnection(GetProgramRequestSender()->GetLocalConnection())));
    EXPECT_EQ(frame.OnDownloadMessage(77, 0), 0);
}

}  // namespace
