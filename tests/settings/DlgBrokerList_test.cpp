// The broker seat list driven as a user drives it: a seat typed and
// entered, "All" and single seats picked from the broker's list, and the
// server's 0x0805 answers it lists. The request bytes for the seat and for
// every seat, the rows of the selected seat's group only, items without a
// code skipped, counts that run past the packet's end read no further, and
// a hidden window or an answer of another type changing nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/BrokerTable.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/ListCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "platform/window/WinApp.h"
#include "settings/tools/DlgBrokerList.h"

namespace {

namespace tt = tidemark::testing;

// The test program's one application: the dialogs read the profile through it.
CWinApp& App()
{
    // An application that already exists is reused, otherwise one is made and kept for the life of
    // the process.
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp("DlgBrokerListTest");
    return *app;
}

// Builds a code of kind 0x2101, the same kind the stocks of the test market carry, so that a
// listed item can be matched to its name.
StockCode Code(const char* code)
{
    StockCode c;
    c.Set(0x2101, code);
    return c;
}

// The Hong Kong main board with 00914 and 00763.
void AddHongKongMarket()
{
    // Adding is skipped when the market is already registered. TearDown frees the markets, so
    // normally it is built anew for each test.
    if (GetMarketInfo(0x2100))
        return;
    auto* market = new CMarketData(0x2100);
    // The two slots are allocated first and filled in place. The index given to AddStockKeys has
    // to be that of the slot, or the key would lead to the other stock.
    CPtrArray* array = market->AllocMarketStocks(2);
    const char* codes[] = {"00914", "00763"};
    for (int k = 0; k < 2; ++k) {
        auto* stock = static_cast<CStockInfo*>(array->GetAt(k));
        stock->m_code.Set(0x2101, codes[k]);
        stock->SetName(k == 0 ? "海螺水泥" : "中興通訊");
        market->AddStockKeys(codes[k], "", "", k);
    }
    ASSERT_TRUE(AddMarket(market));
}

// One stock of an answer. Answer() writes it as 12 bytes: eight of code, then the buy flag,
// levels, entries and a zero byte.
struct Item {
    const char* code;  // "" for an item without a code
    bool buy;
    int8_t levels, entries;
};
// The items reported for one seat. The seat must have at least four characters, since exactly four
// are copied into the packet, without a terminator.
struct Group {
    const char* seat;
    std::vector<Item> items;
};

// A 0x0805 answer; `countsExtra` is added to the last group's item count
// as the packet states it.
std::vector<uint8_t> Answer(const std::vector<Group>& groups, int32_t countsExtra = 0, uint16_t type = 0x0805)
{
    // The header is 20 bytes, with the type at offset 0 and the 32-bit group count at offset 16.
    // The groups follow directly, each with four bytes of seat and a 32-bit item count before its
    // items.
    std::vector<uint8_t> packet(20, 0);
    std::memcpy(packet.data(), &type, 2);
    const auto g = static_cast<int32_t>(groups.size());
    std::memcpy(packet.data() + 16, &g, 4);
    for (size_t k = 0; k < groups.size(); ++k) {
        packet.insert(packet.end(), groups[k].seat, groups[k].seat + 4);
        // Only the stated count grows, not the data: one item with countsExtra 50 is announced as
        // 51 items while 12 bytes of items follow.
        int32_t m = static_cast<int32_t>(groups[k].items.size()) + (k + 1 == groups.size() ? countsExtra : 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&m);
        packet.insert(packet.end(), bytes, bytes + 4);
        for (const Item& item : groups[k].items) {
            StockCode code;
            // An empty code leaves the StockCode as constructed, which is the case the dialog has
            // to skip.
            if (*item.code)
                code = Code(item.code);
            const auto* c = reinterpret_cast<const uint8_t*>(&code);
            packet.insert(packet.end(), c, c + 8);
            packet.push_back(item.buy ? 1 : 0);
            packet.push_back(static_cast<uint8_t>(item.levels));
            packet.push_back(static_cast<uint8_t>(item.entries));
            packet.push_back(0);
        }
    }
    return packet;
}

// Gives each test a freshly opened dialog over a broker table of two brokers, and the helpers to
// type, pick, deliver answers and read the lists back.
class DlgBrokerListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        AddHongKongMarket();
        // The first broker owns the range 1000 to 1002 and the single seat 2001, four seats in
        // all; the second owns 1500 and 1501. The text is converted to GBK before it is written.
        const std::string ini = Utf8ToGbk("[BROKER]\r\nNUM=2\r\nNC0=中银国际\r\nNE0=BOCI\r\nCS0=1000\r\nCE0=1002\r\n"
                                          "CO0=2001\r\nNC1=汇丰\r\nNE1=HSBC\r\nCS1=1500\r\nCE1=1501\r\n");
        std::ofstream(ToNativePath((GetFolderPath(FOLDER_SETTING) + "broker.ini").GetString()), std::ios::binary)
            << ini;
        // Done after the file is written and before the dialog opens, so that a table held from an
        // earlier test does not hide the new file.
        FreeBrokerTable(TRUE);
        // The window is modeless: the call returns with it open, and the program's own pointer is
        // then used to reach it.
        ShowBrokerList(nullptr);
        m_dialog = GetBrokerListWindow();
        ASSERT_TRUE(m_dialog && ::IsWindow(m_dialog->m_hWnd));
    }
    void TearDown() override
    {
        // SendMessage returns after the close has been handled, so the program's pointer can be
        // checked on the next statement.
        if (m_dialog)
            m_dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(GetBrokerListWindow(), nullptr) << "closing clears the program's pointer";
        FreeBrokerTable(TRUE);
        FreeAllMarkets();  // the next tests make markets of their own
    }
    // Types into the edit through keyboard messages instead of setting its text, so Enter takes
    // the path it takes for a user. The edit needs the focus first, and the old text is cleared so
    // the new seat is not appended to it.
    void EnterSeat(const char* text)
    {
        CWnd* edit = m_dialog->GetDlgItem(CDlgBrokerList::kSeatEdit);
        edit->SetFocus();
        edit->SetWindowText("");
        tt::TypeText(edit->m_hWnd, text);
        tt::Key(edit->m_hWnd, VK_RETURN);
        Pump();
    }
    // The program's own loop: each message first offered to the windows'
    // keyboard handling (the dialog's Enter), as the application pumps.
    static void Pump()
    {
        // Messages are taken until the queue is empty. One that PreTranslateMessage has handled
        // must not be dispatched as well, or the key would be acted on twice.
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (AfxGetApp()->PreTranslateMessage(&msg))
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ASSERT_TRUE(tt::DrainMessages());
    }
    // Picks a row by its index, where 0 is "All". SetCurSel sends no notification of its own, so
    // LBN_SELCHANGE is sent by hand as the list box would on a click.
    void PickSeat(int index)
    {
        auto* list = static_cast<CListBox*>(m_dialog->GetDlgItem(CDlgBrokerList::kSeatList));
        list->SetCurSel(index);
        m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgBrokerList::kSeatList, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(list->m_hWnd));
    }
    // Hands the dialog a finished answer the way the communication layer does. The event points
    // into this function's own copy of the packet, which is valid because SendMessage returns only
    // after the dialog has handled it.
    void Deliver(std::vector<uint8_t> packet)
    {
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        // Received equals total, so the answer counts as complete. Both are the true size of the
        // packet, whatever the counts inside it claim.
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
        event.m_pData = packet.data();
        m_dialog->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    }
    // The rows of a queue list as "code name levels entries".
    std::vector<std::string> Rows(int id)
    {
        // The cast relies on the id being that of a queue list: kBuyList or kSellList.
        auto* list = static_cast<CListCtrl*>(m_dialog->GetDlgItem(id));
        std::vector<std::string> rows;
        for (int r = 0; r < list->GetItemCount(); ++r) {
            std::string row;
            for (int c = 0; c < 4; ++c)
                row += (c ? " " : "") + std::string(list->GetItemText(r, c).GetString());
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> Seats()
    {
        auto* list = static_cast<CListBox*>(m_dialog->GetDlgItem(CDlgBrokerList::kSeatList));
        std::vector<std::string> seats;
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            seats.push_back(text.GetString());
        }
        return seats;
    }
    // Borrowed from the program and not deleted here; closing the window in TearDown ends its
    // life.
    CDlgBrokerList* m_dialog = nullptr;
};

// Seat 1001 lies inside the range 1000 to 1002 and is not written out in the file, so finding it
// shows that the range is searched and expanded.
TEST_F(DlgBrokerListTest, AnEnteredSeatShowsItsBrokerAndAsksForThatSeat)
{
    EnterSeat("1001");
    ASSERT_NE(m_dialog->CurrentBroker(), nullptr);
    CString text;
    m_dialog->GetDlgItemText(CDlgBrokerList::kChineseName, text);
    EXPECT_EQ(text, "中银国际");
    m_dialog->GetDlgItemText(CDlgBrokerList::kEnglishName, text);
    EXPECT_EQ(text, "BOCI");
    EXPECT_EQ(Seats(), (std::vector<std::string>{"All", "1000", "1001", "1002", "2001"}));
    auto* list = static_cast<CListBox*>(m_dialog->GetDlgItem(CDlgBrokerList::kSeatList));
    // "All" is row 0 and 1000 row 1, which puts 1001 at row 2.
    EXPECT_EQ(list->GetCurSel(), 2) << "the entered seat is selected";

    const std::vector<uint8_t> request = m_dialog->BuildBrokerRequest(7);
    // 20 bytes up to the seats plus four for one seat. The argument 7 comes back in byte 2, and
    // the 16-bit seat count stands at offset 16.
    ASSERT_EQ(request.size(), 24u);
    EXPECT_EQ(GetPacketType(request.data(), 24), 0x0805);
    EXPECT_EQ(request[2], 7);
    int16_t count = 0;
    std::memcpy(&count, request.data() + 16, 2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data()) + 20, 4), "1001");
}

TEST_F(DlgBrokerListTest, AnUnknownSeatWarnsAndChangesNothing)
{
    EnterSeat("1001");
    tt::MessageBoxSeen seen;
    // Has to be in place before the seat is entered, as the warning opens while EnterSeat is still
    // pumping messages.
    tt::AnswerNextMessageBox(IDOK, &seen);
    EnterSeat("9999");
    EXPECT_EQ(seen.text, "无此经纪席位号，请校对后重新输入!");
    EXPECT_EQ(seen.caption, "提示");
    EXPECT_EQ(Seats().size(), 5u) << "the broker stays";
    // The request is built from the seat last accepted, so the refused 9999 must not appear in it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_dialog->BuildBrokerRequest(1).data()) + 20, 4), "1001");
}

TEST_F(DlgBrokerListTest, AllAsksForEverySeatOfTheBrokerAndListsEveryGroup)
{
    EnterSeat("1000");
    // Row 0 is "All".
    PickSeat(0);
    EXPECT_TRUE(m_dialog->AllSeats());
    const std::vector<uint8_t> request = m_dialog->BuildBrokerRequest(1);
    // The first broker's four seats at four characters each, after the 20 bytes in front: 36
    // bytes. The seats stand one after another without separators.
    ASSERT_EQ(request.size(), 20u + 4 * 4);
    int16_t count = 0;
    std::memcpy(&count, request.data() + 16, 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data()) + 20, 16), "1000100110022001");

    // Two groups of the same answer feed different lists: the buy item of 1000 goes to one and the
    // sell item of 2001 to the other. The third item has no code and would have been a second buy
    // row.
    Deliver(Answer({{"1000", {{"00914", true, 2, 1}}}, {"2001", {{"00763", false, 3, 4}, {"", true, 1, 1}}}}));
    EXPECT_EQ(Rows(CDlgBrokerList::kBuyList), (std::vector<std::string>{"00914 海螺水泥 2 1"}));
    EXPECT_EQ(Rows(CDlgBrokerList::kSellList), (std::vector<std::string>{"00763 中興通訊 3 4"}))
        << "an item without a code is not listed";

    // A single seat again: only its group of the answer.
    PickSeat(4);
    // Row 4 is seat 2001, after "All", 1000, 1001 and 1002.
    EXPECT_FALSE(m_dialog->AllSeats());
    EXPECT_TRUE(Rows(CDlgBrokerList::kBuyList).empty()) << "picking empties the lists until the answer";
    Deliver(Answer({{"1000", {{"00914", true, 2, 1}}}, {"2001", {{"00763", false, 3, 4}}}}));
    // The buy item belongs to group 1000, which is no longer selected, so it stays out although
    // the answer carries it.
    EXPECT_TRUE(Rows(CDlgBrokerList::kBuyList).empty());
    EXPECT_EQ(Rows(CDlgBrokerList::kSellList), (std::vector<std::string>{"00763 中興通訊 3 4"}));
}

// The stated counts are wrong in both packets. What is complete must still be listed, and reading
// must stop where the bytes do.
TEST_F(DlgBrokerListTest, AnswersAreReadNoFurtherThanTheirBytes)
{
    EnterSeat("1000");
    PickSeat(0);
    // The last group claims 50 more items than the packet holds.
    Deliver(Answer({{"1000", {{"00914", true, 2, 1}}}, {"1001", {{"00763", true, 1, 2}}}}, 50));
    // The second group is announced with 51 items but holds one. The row that is there is shown,
    // and so is the group before it.
    EXPECT_EQ(Rows(CDlgBrokerList::kBuyList), (std::vector<std::string>{"00914 海螺水泥 2 1", "00763 中興通訊 1 2"}));
    // A group count past the end, and a packet cut inside a group header.
    std::vector<uint8_t> cut = Answer({{"1000", {{"00914", false, 2, 1}}}});
    // The packet now claims 1000 groups while it holds one, followed by two bytes of another. That
    // is less than the eight bytes of a group header, so the second group cannot be read.
    const int32_t many = 1000;
    std::memcpy(cut.data() + 16, &many, 4);
    cut.insert(cut.end(), {'1', '0'});
    Deliver(cut);
    // The item is a sell item, and the buy rows of the previous answer are gone: a new answer
    // replaces the lists instead of adding to them.
    EXPECT_TRUE(Rows(CDlgBrokerList::kBuyList).empty());
    EXPECT_EQ(Rows(CDlgBrokerList::kSellList), (std::vector<std::string>{"00914 海螺水泥 2 1"}));
}

// A first answer is accepted to put 00914 in the list. The later ones carry 00763 for the same
// seat, so any that was wrongly accepted would change the row.
TEST_F(DlgBrokerListTest, AHiddenWindowOrAnotherTypeLeavesTheListsAlone)
{
    EnterSeat("1000");
    Deliver(Answer({{"1000", {{"00914", true, 2, 1}}}}));
    ASSERT_EQ(Rows(CDlgBrokerList::kBuyList).size(), 1u);
    // These two packets differ from an accepted one in their type alone; 0x0A05 even shares its
    // low byte with 0x0805.
    Deliver(Answer({{"1000", {{"00763", true, 2, 1}}}}, 0, 0x0A05));
    Deliver(Answer({{"1000", {{"00763", true, 2, 1}}}}, 0, 0x0806));
    EXPECT_EQ(Rows(CDlgBrokerList::kBuyList), (std::vector<std::string>{"00914 海螺水泥 2 1"}));
    // The next answer has the right type and seat, so being hidden is the one thing left that can
    // keep it out.
    m_dialog->ShowWindow(SW_HIDE);
    Deliver(Answer({{"1000", {{"00763", true, 2, 1}}}}));
    EXPECT_EQ(Rows(CDlgBrokerList::kBuyList), (std::vector<std::string>{"00914 海螺水泥 2 1"}));
}

}  // namespace
