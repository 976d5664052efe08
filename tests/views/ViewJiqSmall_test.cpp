// The small daily-data cell: its history request with the day count from
// its start date, and an answer merged into its file with the host told
// the file's name.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "comm/Packet.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/RequestGrouping.h"
#include "core/SubMarket.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/ViewJiqSmall.h"

using namespace views_test;

namespace {

// Builds an answer packet by hand: the header at the start, a 32-bit record count at byte 16 and
// the records packed from byte 20. The count is copied after the header, so it stands whatever the
// header holds at those bytes. The owner and type are parameters so that a test can also build
// answers the cell must refuse.
std::vector<uint8_t> Answer(uint32_t owner, uint16_t type, const StockCode& code, const std::vector<KLineItem>& items)
{
    std::vector<uint8_t> packet(20 + items.size() * sizeof(KLineItem));
    AnswerHeader header{};
    header.m_wType = type;
    header.m_dwOwner = owner;
    header.m_stock = code;
    std::memcpy(packet.data(), &header, sizeof(header));
    const int32_t n = static_cast<int32_t>(items.size());
    std::memcpy(packet.data() + 16, &n, sizeof(n));
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!items.empty())
        std::memcpy(packet.data() + 20, items.data(), items.size() * sizeof(KLineItem));
    return packet;
}

// One price fills all four price fields, so a test can tell which answer a stored day came from by
// its close alone. The amount of 50 is expected back from the file as 5.0, a tenth of the packet's
// number.
KLineItem Item(int32_t date, int32_t close)
{
    KLineItem item{};
    item.m_nDate = date;
    item.m_nOpen = item.m_nHigh = item.m_nLow = item.m_nClose = close;
    item.m_nVolume = -1;  // read as unsigned
    item.m_nAmount = 50;
    return item;
}

}  // namespace

TEST(ViewJiqSmall, AnswerIsMergedIntoTheFile)
{
    CViewJiqSmall cell;
    // The process id keeps parallel runs out of each other's files. The closing slash matters,
    // because file names are appended directly to the folder.
    const std::string folder = ::testing::TempDir() + "views30-jiq-" + std::to_string(::getpid()) + "/";
    cell.SetDataFolder(folder.c_str());
    char name[25] = {};
    // The cell writes the file name into this buffer, so it has to outlive the calls that process
    // answers.
    cell.SetNotifyTarget(nullptr, 7, name);
    StockCode code;
    code.Set(0x1201, "000001");

    const auto first = Answer(cell.GetOwnerKey(), 0x0402, code, {Item(20240102, 10000), Item(20240103, 11000)});
    EXPECT_EQ(cell.ProcessDailyAnswer(first.data(), first.size()), 2);
    EXPECT_STREQ(name, "0-000001.dat") << "the host learns the file";
    // Two stored days plus two arriving ones share 20240103, so the file ends with three. The
    // returned number is the size of the merged file, not the one day that was new. The type also
    // differs from the first answer's: 0x0402 and 0x0400 are both accepted.
    const auto second = Answer(cell.GetOwnerKey(), 0x0400, code, {Item(20240103, 12000), Item(20240104, 13000)});
    EXPECT_EQ(cell.ProcessDailyAnswer(second.data(), second.size()), 3) << "the shared date once";

    const std::vector<DailyDataRecord> stored = ReadDailyDataFile((folder + "0-000001.dat").c_str());
    ASSERT_EQ(stored.size(), 3u);
    // The file is kept newest first, although the packets list their days oldest first.
    EXPECT_EQ(stored[0].date, 20240104);
    EXPECT_EQ(stored[1].date, 20240103);
    // The expected close is the raw price divided by the stock's price unit, with 1000 when the
    // table gives none: 12000 / 1000 is 12.0.
    const int unit = GetStockPriceUnit(&code) > 0 ? GetStockPriceUnit(&code) : 1000;
    EXPECT_FLOAT_EQ(stored[1].close, 12000.0f / static_cast<float>(unit)) << "the answer replaced the stored day";
    // Index 2 is 20240102, which only the first answer carried, so these two checks also show that
    // the second merge left it alone.
    EXPECT_FLOAT_EQ(stored[2].volume, 4294967295.0f);
    EXPECT_FLOAT_EQ(stored[2].amount, 5.0f);

    // Another owner, another type or a short packet change nothing.
    const auto other = Answer(cell.GetOwnerKey() + 1, 0x0402, code, {Item(20240105, 1)});
    EXPECT_EQ(cell.ProcessDailyAnswer(other.data(), other.size()), 0);
    const auto wrongType = Answer(cell.GetOwnerKey(), 0x0201, code, {Item(20240105, 1)});
    EXPECT_EQ(cell.ProcessDailyAnswer(wrongType.data(), wrongType.size()), 0);
    auto cut = Answer(cell.GetOwnerKey(), 0x0402, code, {Item(20240105, 1), Item(20240106, 1)});
    // The count still says two, but the second record has lost its last 8 bytes. The parser must
    // drop the whole answer, including the first record, which is still complete.
    cut.resize(cut.size() - 8);
    EXPECT_TRUE(DailyRecordsFromAnswer(cut.data(), cut.size(), 1000).empty()) << "a count beyond the packet";
    std::remove((folder + "0-000001.dat").c_str());
}

TEST(ViewJiqSmall, RequestAsksForTheDaysSinceTheStart)
{
    CViewJiqSmall cell;
    StockCode code;
    code.Set(0x1101, "600000");
    DailyHistoryRequest request;
    // Without a stock code no request can be built, and the result is false.
    EXPECT_FALSE(cell.BuildDailyRequest(nullptr, 1, 0, &request));
    ASSERT_TRUE(cell.BuildDailyRequest(&code, 9, std::time(nullptr), &request));
    EXPECT_EQ(request.type, 0x0402);
    EXPECT_EQ(request.serial, 9);
    EXPECT_EQ(request.owner, cell.GetOwnerKey());
    EXPECT_EQ(request.days, 32000) << "no start date";
    EXPECT_TRUE(request.stockAgain == code);
    cell.SetStartDate(20240110);
    std::tm start{};
    start.tm_year = 124;
    start.tm_mon = 0;
    start.tm_mday = 10;
    // A negative value lets mktime decide whether summer time applies on that date.
    start.tm_isdst = -1;
    // The time given lies 400 full days and one hour after local midnight of the start date; the
    // odd hour must not count as another day.
    ASSERT_TRUE(cell.BuildDailyRequest(&code, 9, std::mktime(&start) + 400 * 86400 + 3600, &request));
    EXPECT_EQ(request.days, 400) << "the start date set by the host counts";
}

namespace {

// Adds nothing to the shared page fixture; it only gives the page tests their own suite name.
class ViewJiqSmallPage : public PagesTest {};

}  // namespace

// In a page the cell asks for its stock's days through the frame's
// gathering, takes the answer from the data message and shows the name of
// the file it wrote; the next request asks only from the newest stored day.
TEST_F(ViewJiqSmallPage, AsksForItsStockAndShowsTheFileItWrote)
{
    Host host;
    auto* cell = new CViewJiqSmall;
    const std::string folder = ::testing::TempDir() + "views30-jiq-page-" + std::to_string(::getpid()) + "/";
    // Set before the stock is chosen, so that the cell looks for stored days in the test's folder
    // from the start.
    cell->SetDataFolder(folder.c_str());
    ASSERT_TRUE(cell->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 40), host.get(), 1, nullptr));
    cell->OnInitialUpdate();
    CStockInfo* stock = FindStock("600000", 0x1101, 1, FALSE);
    ASSERT_NE(stock, nullptr);
    PageStockRecord block{};
    block.m_nPageKind = 105;
    block.m_code = stock->m_code;
    cell->ChangeStock(&block, 1, 1, 0, 0);

    // Plays the frame's part: it collects the cell's packets, copies the request out and then
    // frees every packet, since the caller owns them. Unless there is exactly one packet of
    // exactly the request's size, the zeroed request comes back and the type check below fails.
    auto gather = [&] {
        CPtrArray requests;
        CWordArray lengths;
        short count = 0;
        cell->GatherRequests(nullptr, 3, &count, 0, nullptr, &requests, &lengths);
        DailyHistoryRequest request{};
        if (requests.GetSize() == 1 && lengths[0] == sizeof request)
            std::memcpy(&request, requests[0], sizeof request);
        for (INT_PTR i = 0; i < requests.GetSize(); ++i)
            FreeRequestPacket(requests[i]);
        return request;
    };
    const DailyHistoryRequest first = gather();
    EXPECT_EQ(first.type, 0x0402);
    EXPECT_TRUE(first.stock == stock->m_code) << "the cell asks for its stock";
    EXPECT_EQ(first.days, 32000) << "without a file every day";

    // Yesterday's and today's bars arrive as a whole answer.
    const std::time_t now = std::time(nullptr);
    // Packs a local calendar date into one number: 2 January 2024 gives 2024 * 10000 + 1 * 100 + 2
    // = 20240102.
    auto dateOf = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    };
    std::vector<uint8_t> answer =
        Answer(cell->GetOwnerKey(), 0x0402, stock->m_code, {Item(dateOf(now - 86400), 7000), Item(dateOf(now), 7100)});
    // The event only points at the answer's bytes, so the vector must stay alive until SendMessage
    // returns. Received equals total, as for a finished transfer.
    CommEvent event;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_nTotal = static_cast<int32_t>(answer.size());
    event.m_nReceived = event.m_nTotal;
    event.m_pData = answer.data();
    // Registering the same string again yields the same message number, so the test reaches the
    // cell's handler by the name alone.
    cell->SendMessage(::RegisterWindowMessageA("PYM Comm Data"), 0, reinterpret_cast<LPARAM>(&event));
    Pump();
    EXPECT_STREQ(cell->GetNameField(), "1-600000.dat") << "the cell shows the file it wrote";
    EXPECT_EQ(ReadDailyDataFile((folder + "1-600000.dat").c_str()).size(), 2u);

    // The newest stored day is now today, so the gap is about zero days and the lower limit of ten
    // decides the count.
    cell->ChangeStock(&block, 1, 1, 0, 0);
    EXPECT_EQ(gather().days, 10) << "from the newest stored day (at least ten days)";
    cell->DestroyWindow();
    std::remove((folder + "1-600000.dat").c_str());
}
