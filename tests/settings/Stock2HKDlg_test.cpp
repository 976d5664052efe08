// The A/H comparison on a pair file of the test's own over an A market and
// a Hong Kong market: which lines make pairs, the prices of its own quote
// answer and of pushes, the differences only once both prices are there,
// and an answer whose count runs past its bytes read no further.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "platform/base/PathMap.h"
#include "platform/controls/ListCtrl.h"
#include "platform/window/WinApp.h"
#include "settings/tools/Stock2HKDlg.h"
#include "tests/grid/GridTestSupport.h"

namespace {

CWinApp& App()
{
    static CWinApp app("Stock2HKDlgTest");
    return app;
}

StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

// The Hong Kong main board with 00914 and 00763, price unit 1000.
void AddHongKongMarket()
{
    auto* market = new CMarketData(0x2100);
    CPtrArray* array = market->AllocMarketStocks(2);
    const char* codes[] = {"00914", "00763"};
    for (int k = 0; k < 2; ++k) {
        auto* stock = static_cast<CStockInfo*>(array->GetAt(k));
        stock->m_code.Set(0x2101, codes[k]);
        stock->SetName(k == 0 ? "海螺水泥" : "中興通訊");
        stock->m_nRefPrice = 18000;
        market->AddStockKeys(codes[k], "", "", k);
    }
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x2101;
    market->m_subMarkets[1].m_nStockCount = 2;
    market->m_subMarkets[1].m_nPriceUnit = 1000;
    market->m_subMarkets[1].m_nDecimals = 2;
    ASSERT_TRUE(AddMarket(market));
}

class Stock2HKDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        grid_test::InstallMarketStocks(4, 20000);  // 600000 ... in 0x1101
        AddHongKongMarket();
        // One good pair, one whose H share is unknown, one line of one field,
        // and a pair with an extra field.
        std::ofstream(ToNativePath(CStock2HKDlg::PairFilePath().GetString()), std::ios::binary)
            << "600000,00914\r\n600001,09999\r\nbad\r\n600002,00763,extra\r\n";
        m_dialog = new CStock2HKDlg(nullptr, &m_dialog);
        ASSERT_TRUE(m_dialog && ::IsWindow(m_dialog->m_hWnd));
    }
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->DestroyWindow();
        EXPECT_EQ(m_dialog, nullptr) << "the window gone clears the caller's pointer";
    }
    std::string Cell(int row, int column)
    {
        auto* list = static_cast<CListCtrl*>(m_dialog->GetDlgItem(CStock2HKDlg::kList));
        return list->GetItemText(row, column).GetString();
    }
    void Deliver(std::vector<uint8_t> packet)
    {
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
        event.m_pData = packet.data();
        m_dialog->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    }
    // The window's own 0x0201 answer with the codes' last prices.
    std::vector<uint8_t> Quotes(const std::vector<std::pair<StockCode, int32_t>>& quotes, int16_t count = -1)
    {
        std::vector<uint8_t> packet(QUOTE_LIST_ITEMS_AT, 0);
        const uint16_t type = 0x0201;
        const uint32_t owner = m_dialog->OwnerKey();
        std::memcpy(packet.data(), &type, 2);
        std::memcpy(packet.data() + 4, &owner, 4);
        const int16_t n = count >= 0 ? count : static_cast<int16_t>(quotes.size());
        std::memcpy(packet.data() + 16, &n, 2);
        for (const auto& [code, last] : quotes) {
            const size_t at = packet.size();
            packet.resize(at + QUOTE_ITEM_COMMON_SIZE + QuoteMarketPartSize(code), 0);
            std::memcpy(packet.data() + at, &code, sizeof(code));
            std::memcpy(packet.data() + at + QUOTE_ITEM_COMMON_SIZE + 12, &last, 4);
        }
        return packet;
    }
    CStock2HKDlg* m_dialog = nullptr;
};

TEST_F(Stock2HKDlgTest, OnlyLinesWithTwoKnownCodesMakePairs)
{
    ASSERT_EQ(m_dialog->PairCount(), 2);
    EXPECT_EQ(Cell(0, 0), "600000");
    EXPECT_EQ(Cell(0, 1), "00914");
    EXPECT_EQ(Cell(0, 2), "股票0");
    EXPECT_EQ(Cell(1, 1), "00763");
    const std::vector<uint8_t> request = m_dialog->BuildHAQuoteRequest(0, 7);
    ASSERT_EQ(request.size(), 28u + 8 * 2);
    StockCode first;
    std::memcpy(&first, request.data() + 20, 8);
    EXPECT_TRUE(first == Code(0x2101, "00914")) << "side 0 asks for the H shares";
    EXPECT_EQ(request[2], 7);
}

TEST_F(Stock2HKDlgTest, DifferencesShowOnceBothPricesAreThere)
{
    Deliver(Quotes({{Code(0x2101, "00914"), 22000}}));
    EXPECT_EQ(Cell(0, 3), "22.00") << "the price, without the mark of its direction";
    EXPECT_EQ(Cell(0, 5), "") << "no A price yet";
    Deliver(Quotes({{Code(0x1101, "600000"), 20000}}));
    EXPECT_EQ(Cell(0, 4), "20.00") << "a price equal to its reference is a price";
    EXPECT_EQ(Cell(0, 5), "2.00");
    EXPECT_EQ(Cell(0, 6), "10.00");

    // A push: 32-byte items, the price at 8.
    std::vector<uint8_t> push(20 + 32, 0);
    const uint16_t type = 0x0A02;
    std::memcpy(push.data(), &type, 2);
    const int16_t count = 1;
    std::memcpy(push.data() + 16, &count, 2);
    const StockCode a = Code(0x1101, "600000");
    const int32_t price = 25000;
    std::memcpy(push.data() + 20, &a, 8);
    std::memcpy(push.data() + 28, &price, 4);
    Deliver(push);
    EXPECT_EQ(Cell(0, 5), "-3.00");
    EXPECT_EQ(Cell(0, 6), "-12.00");

    // The H share falls below its previous close (18.00), by less than its
    // shown decimals reach: the price as shown, and the differences from it.
    const StockCode h = Code(0x2101, "00914");
    const int32_t fallen = 17004;
    std::memcpy(push.data() + 20, &h, 8);
    std::memcpy(push.data() + 28, &fallen, 4);
    Deliver(push);
    EXPECT_EQ(Cell(0, 3), "17.00") << "a price, not a fall";
    EXPECT_EQ(Cell(0, 5), "-8.00");
    EXPECT_EQ(Cell(0, 6), "-32.00") << "from 17.00, not 17.004";
}

TEST_F(Stock2HKDlgTest, ACountPastTheBytesReadsNothing)
{
    Deliver(Quotes({{Code(0x2101, "00914"), 22000}}, 5));
    EXPECT_EQ(Cell(0, 3), "");
    std::vector<uint8_t> push(20 + 32, 0);
    const uint16_t type = 0x0A02;
    std::memcpy(push.data(), &type, 2);
    const int16_t count = 4;  // one item there
    std::memcpy(push.data() + 16, &count, 2);
    const StockCode h = Code(0x2101, "00914");
    const int32_t price = 21000;
    std::memcpy(push.data() + 20, &h, 8);
    std::memcpy(push.data() + 28, &price, 4);
    Deliver(push);
    EXPECT_EQ(Cell(0, 3), "21.00") << "the item inside the packet is read, none past it";
}

}  // namespace
