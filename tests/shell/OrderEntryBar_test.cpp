// The order-entry bar: reached by its command in the main frame, it embeds
// the business container's window (the stand-in library) and exchanges
// "TRAMSIG" blocks with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/RequestGrouping.h"
#include "platform/base/Library.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/DlgToolBarInfoXiaDan.h"
#include "shell/FrameBars.h"
#include "shell/ProgramHooks.h"

namespace {

using tidemark::testing::DrainMessages;

// Replaces the loaded markets with a single one of type 0x1100 that knows just 600000 and 000001.
// The tests rely on this: a code such as 999999 is unknown and must drop out of the bar's lists.
// It returns void because ASSERT_TRUE can only be used in such a function.
void InstallStocks()
{
    struct Row {
        const char* code;
        const char* name;
    };
    const Row rows[] = {{"600000", "浦发银行"}, {"000001", "平安银行"}};
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    market->m_nTradeDate = 20240506;
    CPtrArray* array = market->AllocMarketStocks(static_cast<int>(std::size(rows)));
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        auto* info = static_cast<CStockInfo*>(array->GetAt(i));
        info->m_code.Set(0x1101, rows[i].code);
        info->SetName(rows[i].name);
        // The key maps the code to its place in the stock array, so i must be the same index the
        // info was read from above.
        market->AddStockKeys(rows[i].code, "", "", i);
    }
    // The stocks belong to the sub-market at index 1, whose type 0x1101 matches the market in
    // their codes.
    SubMarketInfo& sub = market->m_subMarkets[1];
    std::snprintf(sub.m_szName, sizeof sub.m_szName, "A");
    sub.m_wType = 0x1101;
    sub.m_nStockCount = static_cast<int16_t>(std::size(rows));
    sub.m_nPriceUnit = 100;
    sub.m_nDecimals = 2;
    // Two, because the filled sub-market sits at index 1; index 0 is left as the market made it.
    market->m_nSubMarkets = 2;
    ASSERT_TRUE(AddMarket(market));
}

// The stand-in's record of the blocks it took.
std::string BlockLog()
{
    HMODULE library = ::LoadLibraryA("Dealbox.dll");
    // When the export is not found the text says so, and the comparison in the test then fails
    // with a readable reason.
    auto log = reinterpret_cast<int (*)(char*, int)>(::GetProcAddress(library, "DealboxBlockLog"));
    if (!log)
        return "(no stand-in)";
    // Zero-filled, so a log shorter than the buffer ends in a null byte.
    char text[512] = {};
    log(text, sizeof text);
    return text;
}

// Empties the record, so that the next BlockLog shows only the blocks sent since. Blocks taken
// while the bar was being set up would otherwise show in the result.
void ClearBlockLog()
{
    HMODULE library = ::LoadLibraryA("Dealbox.dll");
    if (auto clear = reinterpret_cast<void (*)()>(::GetProcAddress(library, "DealboxClearLog")))
        clear();
}

// A container request: function code, then the count and 8-byte codes.
std::vector<uint8_t> ListRequest(int32_t code, const std::vector<const char*>& codes)
{
    // Eight bytes of head (code at 0, count at 4), then eight bytes for each stock. Three codes
    // make 8 + 24 = 32 bytes.
    std::vector<uint8_t> record(8 + 8 * codes.size(), 0);
    const auto count = static_cast<int32_t>(codes.size());
    std::memcpy(record.data(), &code, 4);
    std::memcpy(record.data() + 4, &count, 4);
    // A code's six characters start two bytes into its item, and those two bytes stay zero: the
    // second code lands at 8 + 8 + 2 = 18. Each string must hold at least six characters.
    for (size_t i = 0; i < codes.size(); ++i)
        std::memcpy(record.data() + 8 + 8 * i + 2, codes[i], 6);
    return record;
}

// A complete answer of the type with `count` items of `itemSize` bytes.
std::vector<uint8_t> Answer(uint16_t type, uint32_t owner, BYTE serial, int32_t count, int itemSize)
{
    // The items stay zero; the tests look only at how many of them arrive. The size matches the
    // count here, so a test that wants a false count has to overwrite it afterwards.
    std::vector<uint8_t> packet(ANSWER_HEADER_SIZE + 4 + static_cast<size_t>(count * itemSize), 0);
    AnswerHeader header{};
    header.m_wType = type;
    header.m_bySerial = serial;
    header.m_dwOwner = owner;
    std::memcpy(packet.data(), &header, sizeof header);
    // The count stands directly behind the header, and the items follow it.
    std::memcpy(packet.data() + ANSWER_HEADER_SIZE, &count, 4);
    return packet;
}

// Hands the bar a packet as a finished transfer. SendMessage returns only after the bar has
// handled it, so the event can live on the stack and the packet need only outlive this call.
LRESULT Deliver(CWnd* bar, std::vector<uint8_t>& packet)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = static_cast<int32_t>(packet.size());
    // Received equals total, in keeping with the complete state set above.
    event.m_nReceived = event.m_nTotal;
    return bar->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
}

// The program's list of windows that receive every distributed answer.
std::vector<CWnd*>& DataWindows()
{
    // A function-local static, so that the lambdas in SetUp, which capture nothing, reach the same
    // list as the tests.
    static std::vector<CWnd*> windows;
    return windows;
}

// Each test starts with a main frame, an active page and the bar already shown by its command. The
// order in SetUp matters: the window list and the stocks must be in place before the command makes
// the bar, which joins the list and is asked for its watch list at once.
class OrderEntryBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        DataWindows().clear();
        // The second function returns how many entries it removed, which is 0 for a window that
        // was not in the list.
        CExtControlBarPym::SetDataWindowList([](CWnd* w) { DataWindows().push_back(w); },
                                                 [](CWnd* w) { return static_cast<int>(std::erase(DataWindows(), w)); });
        InstallStocks();
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        auto* page = new CMDIChildWnd;
        ASSERT_TRUE(page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                 CFrameWnd::rectDefault, m_frame));
        m_frame->MDIActivate(page);
        // The command both makes and shows the bar. Sending it again in a test hides the bar, and
        // once more shows it.
        m_frame->SendMessage(WM_COMMAND, ID_VIEW_ORDER_ENTRY, 0);
        m_bar = dynamic_cast<CDlgToolBarInfoXiaDan*>(FindFrameBar(&m_frame->BarMap(), BAR_ORDER_ENTRY));
        ASSERT_NE(m_bar, nullptr);
        ASSERT_TRUE(DrainMessages());
    }
    void TearDown() override
    {
        // The frame goes first, while the list functions are still set, so that the bar can take
        // itself out of the list. A test that has already destroyed the frame leaves a null
        // pointer here.
        shell_test::DestroyMainFrame(m_frame);
        CExtControlBarPym::SetDataWindowList(nullptr, nullptr);
        FreeAllMarkets();
        ClearBlockLog();
        tidemark::testing::ClearPendingHooks();
    }

    // A test that destroys the frame itself must set this to null, or TearDown would destroy it a
    // second time.
    CMainFrame* m_frame = nullptr;
    // Found in the frame's bar map and not owned by the fixture; it must not be used once the
    // frame is destroyed.
    CDlgToolBarInfoXiaDan* m_bar = nullptr;
};

// Checks the docking, the fit of the container, the blocks exchanged at creation and the painted
// result, then the toggling of the command.
TEST_F(OrderEntryBarTest, ItsCommandShowsTheBarWithTheContainerAtTheBottom)
{
    ASSERT_TRUE(m_bar->IsVisible());
    HWND container = GetDealboxWindow();
    ASSERT_TRUE(::IsWindow(container)) << "the stand-in made no window";
    EXPECT_EQ(::GetParent(container), m_bar->m_hWnd);
    CRect bar;
    m_bar->GetWindowRect(&bar);
    // Window rectangles are in screen coordinates; the bar and the status bar are both brought
    // into the frame's client area before they are compared.
    m_frame->ScreenToClient(&bar);
    CRect client;
    m_frame->GetClientRect(&client);
    EXPECT_GT(bar.top, client.Height() / 2) << "docked along the bottom";
    CRect status;
    FindFrameBar(&m_frame->BarMap(), BAR_STATUS)->GetWindowRect(&status);
    m_frame->ScreenToClient(&status);
    EXPECT_EQ(bar.bottom, status.top) << "the status bar stays below it";
    EXPECT_GT(bar.Height(), 50);
    CRect inside;
    ::GetClientRect(container, &inside);
    CRect barClient;
    m_bar->GetClientRect(&barClient);
    EXPECT_EQ(inside.Size(), barClient.Size()) << "the container fills the bar";

    // The stand-in asked for its watch list when made: both known stocks came back.
    EXPECT_NE(BlockLog().find("5:2"), std::string::npos) << BlockLog();

    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_frame->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("order-entry.png"), true);
    // Holds the container's whole rectangle, not only its title band. In the frame's client
    // coordinates it gives the positions to sample in the picture: the top rows for the band, the
    // bottom rows for the face.
    CRect title;
    ::GetWindowRect(container, &title);
    m_frame->ScreenToClient(&title);
    // The stand-in's title band, then its light face below it.
    EXPECT_EQ(grab.at(title.right - 5, title.top + 2), RGB(40, 80, 150));
    EXPECT_EQ(grab.at(title.right - 5, title.bottom - 4), RGB(236, 240, 248));

    // SetUp has already sent the command once, so this one hides the bar and the next shows it.
    // The map must still hold the same object afterwards.
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_ORDER_ENTRY, 0);
    EXPECT_FALSE(m_bar->IsVisible());
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_ORDER_ENTRY, 0);
    EXPECT_TRUE(m_bar->IsVisible());
    EXPECT_EQ(FindFrameBar(&m_frame->BarMap(), BAR_ORDER_ENTRY), m_bar) << "one bar only";
}

// The bar stays in the list from its creation to its destruction, whether it shows or not.
TEST_F(OrderEntryBarTest, TheBarReceivesDistributedAnswersWhileItLives)
{
    ASSERT_EQ(DataWindows().size(), 1u);
    EXPECT_EQ(DataWindows()[0], m_bar);
    // Hidden, it still takes its answers; gone with the frame, it leaves the list.
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_ORDER_ENTRY, 0);
    EXPECT_EQ(DataWindows().size(), 1u);
    shell_test::DestroyMainFrame(m_frame);
    // TearDown would otherwise destroy the same frame again.
    m_frame = nullptr;
    EXPECT_TRUE(DataWindows().empty()) << "a destroyed bar is still in the list";
}

// Follows one request through the bar: the codes it sends become the bar's list, and later answers
// go to the container as blocks. The log reads "kind:count", so "5:2" is one block of kind 5 with
// two stocks.
TEST_F(OrderEntryBarTest, ListRequestsSendTheKnownStocksAndTheirAnswersGoBackUnderTheCode)
{
    ClearBlockLog();
    // The middle code is not in the installed market, so two of the three stocks remain.
    std::vector<uint8_t> request = ListRequest(2, {"600000", "999999", "000001"});
    EXPECT_EQ(m_bar->SendMessage(DealboxMessage(), request.size(), reinterpret_cast<LPARAM>(request.data())), 0);
    EXPECT_EQ(m_bar->FirstList().size(), 2u);
    EXPECT_EQ(BlockLog(), "5:2");

    struct Row {
        const char* name;
        uint16_t type;
        bool ownAnswer;
        const char* expected;
    };
    // Read after the request, since the answers built below carry the serial the bar reports at
    // that point.
    const BYTE serial = m_bar->RequestSerial();
    // The quote type counts only under the bar's own owner key, while the two push types are taken
    // under a foreign one. An empty expected text means that no block reached the container.
    const Row rows[] = {
        {"own quote answer", PKT_0201, true, "2:3"},
        {"quote answer of another owner", PKT_0201, false, ""},
        {"own list answer", PKT_0207, true, "8:3"},
        {"push answer of anyone", PKT_PUSH_REGISTER, false, "2:3"},
        {"futures push of anyone", PKT_PUSH_REGISTER_FUTURES, false, "3:3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearBlockLog();
        // The item size must fit the type, because the bar passes on only items the packet really
        // holds. Three quotes take 3 * 304 = 912 bytes behind the count.
        const int size = row.type == PKT_0207 ? 16 : row.type == PKT_PUSH_REGISTER_FUTURES ? 88 : 304;
        std::vector<uint8_t> answer = Answer(row.type, row.ownAnswer ? m_bar->OwnerKey() : 0x1234, serial, 3, size);
        Deliver(m_bar, answer);
        EXPECT_EQ(BlockLog(), row.expected);
    }

    // After a code-4 request the same answer comes back as kind 4.
    request = ListRequest(4, {"600000"});
    // Code 4 fills the second list, where code 2 filled the first. It also changes the kind under
    // which a quote answer is passed on, from 2 to 4.
    m_bar->SendMessage(DealboxMessage(), request.size(), reinterpret_cast<LPARAM>(request.data()));
    EXPECT_EQ(m_bar->SecondList().size(), 1u);
    ClearBlockLog();
    std::vector<uint8_t> answer = Answer(PKT_0201, m_bar->OwnerKey(), m_bar->RequestSerial(), 1, 304);
    Deliver(m_bar, answer);
    EXPECT_EQ(BlockLog(), "4:1");

    // An answer that claims more items than it holds passes on only those it holds.
    ClearBlockLog();
    // Built with two items of 16 bytes, then given a count of 500. The 32 bytes present hold two
    // items, so the block must say 2.
    answer = Answer(PKT_0207, m_bar->OwnerKey(), m_bar->RequestSerial(), 2, 16);
    const int32_t claimed = 500;
    std::memcpy(answer.data() + ANSWER_HEADER_SIZE, &claimed, 4);
    Deliver(m_bar, answer);
    EXPECT_EQ(BlockLog(), "8:2");
}

// Calls the builders directly and reads the packets byte by byte. The lengths follow from a
// 20-byte header and 8 bytes for each stock.
TEST_F(OrderEntryBarTest, RequestBuildersNameEveryStockOfTheList)
{
    std::vector<uint8_t> request = ListRequest(2, {"600000", "000001"});
    m_bar->SendMessage(DealboxMessage(), request.size(), reinterpret_cast<LPARAM>(request.data()));
    ASSERT_EQ(m_bar->FirstList().size(), 2u);
    int length = 0;
    uint8_t* packet = m_bar->BuildListRequest(m_bar->FirstList(), 9, &length);
    ASSERT_NE(packet, nullptr);
    // 20 + 2 * 8 = 36.
    EXPECT_EQ(length, 36);
    RequestHeader header{};
    std::memcpy(&header, packet, sizeof header);
    EXPECT_EQ(header.m_wType, PKT_0207);
    EXPECT_EQ(header.m_bySerial, 9);
    EXPECT_EQ(header.m_dwOwner, m_bar->OwnerKey());
    EXPECT_EQ(header.m_nCount, 2);
    // The second item starts at 20 + 8 = 28, and its code two bytes later, behind the market.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet) + 20 + 8 + 2, 6), "000001");
    // A built packet belongs to the caller, who gives it back with FreeRequestPacket.
    FreeRequestPacket(packet);

    // Even without a stock the packet has room for one item, 20 + 8 = 28 bytes, whereas an empty
    // list below gives no packet at all.
    packet = m_bar->BuildSingleQuoteRequest(nullptr, 9, &length);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(length, 28);
    FreeRequestPacket(packet);
    EXPECT_EQ(m_bar->BuildListRequest({}, 9, &length), nullptr);

    // The futures request only for a market type 0x4501.
    CPtrArray requests;
    // Runs parallel to the requests: the length at an index belongs to the packet at the same
    // index.
    CWordArray lengths;
    // The first list holds shares of market 0x1101, so nothing is added to either array.
    m_bar->AddExtraRequest(m_bar->FirstList(), 9, &requests, &lengths);
    EXPECT_EQ(requests.GetSize(), 0);
    CStockInfo futures;
    futures.m_code.Set(0x4501, "IF2406");
    m_bar->AddExtraRequest({&futures}, 9, &requests, &lengths);
    ASSERT_EQ(requests.GetSize(), 1);
    EXPECT_EQ(lengths[0], 28);
    FreeRequestPacket(requests[0]);
}

// The record must come with its own wParam to be passed on; the bar answers 1 when it took it and
// 0 otherwise.
TEST_F(OrderEntryBarTest, AFormulaRecordGoesToTheContainerAsOneBlock)
{
    ClearBlockLog();
    std::vector<uint8_t> record(DEALBOX_DRAG_RECORD, 0x41);
    EXPECT_EQ(m_bar->SendMessage(RWM_COMPILE_DRAG_DATA, DEALBOX_DRAG_RECORD_WPARAM,
                                 reinterpret_cast<LPARAM>(record.data())),
              1);
    EXPECT_EQ(BlockLog(), "16:1") << "the stand-in takes a block of 69 bytes only";
    // Another wParam without a record is turned down.
    EXPECT_EQ(m_bar->SendMessage(RWM_COMPILE_DRAG_DATA, 5, 0), 0);
}

}  // namespace

namespace {

// The requests a page frame sends with its own for the bar, as
// "type:serial:owner:count:length".
std::vector<std::string> GatheredRequests(BYTE serial)
{
    // Collects the packets as a page frame would, turns each into text and frees it, so a test can
    // compare the whole list in one step. The text "0207:7:bar:2:36" is a list request with serial
    // 7 for two stocks in 36 bytes.
    CPtrArray requests;
    CWordArray lengths;
    const int added = GatherOrderEntryRequests(serial, &requests, &lengths);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < requests.GetSize(); ++i) {
        RequestHeader header{};
        std::memcpy(&header, requests[i], sizeof header);
        char text[64];
        // The owner key is reduced to a word, so the expected texts need not know its value.
        std::snprintf(text, sizeof text, "%04X:%u:%s:%d:%u", header.m_wType, header.m_bySerial,
                      header.m_dwOwner != 0 ? "bar" : "none", header.m_nCount, lengths[i]);
        out.emplace_back(text);
        // The packet is freed only after its header has been copied out above.
        FreeRequestPacket(requests[i]);
    }
    // The returned number must agree with what was put into the array.
    EXPECT_EQ(added, static_cast<int>(out.size()));
    return out;
}

}  // namespace

// The bar's requests travel with the serial of the page frame that asks, and their number follows
// the bar's lists and its visibility.
TEST_F(OrderEntryBarTest, PageFramesSendTheBarsQuoteRequestsWithTheirsOnlyWhileItShows)
{
    // The stand-in's watch list of both stocks is the bar's first list.
    ASSERT_EQ(m_bar->FirstList().size(), 2u);
    // One single quote of 20 + 8 bytes, then the first list with 20 + 2 * 8.
    EXPECT_EQ(GatheredRequests(7), (std::vector<std::string>{"0201:7:bar:1:28", "0207:7:bar:2:36"}));

    // The second list adds its own code list.
    std::vector<uint8_t> second = ListRequest(4, {"000001"});
    m_bar->SendMessage(DealboxMessage(), second.size(), reinterpret_cast<LPARAM>(second.data()));
    ASSERT_EQ(m_bar->SecondList().size(), 1u);
    EXPECT_EQ(GatheredRequests(9),
              (std::vector<std::string>{"0201:9:bar:1:28", "0207:9:bar:2:36", "0207:9:bar:1:28"}));

    m_frame->SendMessage(WM_COMMAND, ID_VIEW_ORDER_ENTRY, 0);
    ASSERT_FALSE(m_bar->IsVisible());
    EXPECT_TRUE(GatheredRequests(10).empty()) << "a hidden bar asks nothing";
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_ORDER_ENTRY, 0);
    // Both lists outlive the hiding, so all three requests are back.
    EXPECT_EQ(GatheredRequests(11).size(), 3u);
    shell_test::DestroyMainFrame(m_frame);
    m_frame = nullptr;
    EXPECT_TRUE(GatheredRequests(12).empty()) << "nor does a bar that is gone";
}
