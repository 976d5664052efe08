#include "info/views/DynNewsWnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/BlockTree.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"

namespace {

using tidemark::testing::DrainMessages;

// The main window as the ticker's host: it answers the block's stocks
// (code 80), the price unit and the decimals, and notes every code.
class CTickerHost : public CFrameWnd {
public:
    CTickerHost()
    {
        stock.m_code.m_wMarket = 0x1101;
        std::memcpy(stock.m_code.m_szCode, "600000", 6);
        stock.SetName("浦发银行");
        stock.m_nRefPrice = 10000;
    }

    LRESULT OnCompileData(WPARAM code, LPARAM data)
    {
        codes.push_back(code);
        if (code == 80) {
            const auto* record = reinterpret_cast<const HostBlockRecord*>(data);
            blocks.push_back(record->name);
            record->stocks->Add(&stock);
            return 1;
        }
        if (code == 0x10002)
            return 1000;
        if (code == 0x10003)
            return 2;
        return 0;
    }

    CStockInfo stock;
    std::vector<WPARAM> codes;
    std::vector<CString> blocks;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTickerHost, CFrameWnd)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

// A quote answer (0x0A03) with one record of the stock.
std::vector<uint8_t> QuoteAnswer(const StockCode& code, int32_t last)
{
    std::vector<uint8_t> packet(20 + 192 + 112, 0);
    const uint16_t type = 0x0A03;
    const int16_t count = 1;
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 16, &count, 2);
    std::memcpy(packet.data() + 20, &code, sizeof code);
    std::memcpy(packet.data() + 20 + 204, &last, 4);
    return packet;
}

class DynNewsWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        saved = DynNewsWnd::Settings();
        DynNewsWnd::Settings().flags = DYNNEWS_SINGLE_LINE | DYNNEWS_QUOTES;
    }
    void TearDown() override
    {
        DestroyDynNewsWnds(nullptr);
        DynNewsWnd::Settings() = saved;
    }
    DynNewsSettings saved{};
};

TEST_F(DynNewsWndTest, QuoteLinesAskTheHostForTheBlockAndTakeTheirAnswers)
{
    auto* host = new CTickerHost;  // a frame deletes itself when its window goes
    ASSERT_TRUE(host->Create(nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 60)));
    DynNewsWnd* ticker = CreateDynNewsWnd(host, host, nullptr);
    ASSERT_NE(ticker, nullptr);
    ticker->MoveWindow(0, 0, 780, 24);
    DrainMessages();

    ASSERT_EQ(host->blocks.size(), 1u);
    EXPECT_EQ(host->blocks[0], "自选板块");
    ASSERT_EQ(ticker->Items().size(), 1u);
    EXPECT_EQ(ticker->Items()[0]->text, "浦发银行");
    EXPECT_GT(ticker->Total(), 0);
    EXPECT_TRUE(ticker->IsTimerRunning());

    // The host gathers the watched stocks with code 7.
    std::vector<StockCode> watched;
    EXPECT_EQ(ticker->SendMessage(RWM_COMPILE_DATA, 7, reinterpret_cast<LPARAM>(&watched)), 1);
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(std::memcmp(watched[0].m_szCode, "600000", 6), 0);

    // A quote answer fills the line's columns; another stock's is not taken.
    std::vector<uint8_t> answer = QuoteAnswer(host->stock.m_code, 10500);
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = answer.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(answer.size());
    ticker->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    EXPECT_EQ(ticker->Items()[0]->values.at(10049), "+10.50");
    EXPECT_EQ(ticker->Items()[0]->values.at(10057), "+5.00%");
    StockCode other = host->stock.m_code;
    std::memcpy(other.m_szCode, "600001", 6);
    answer = QuoteAnswer(other, 9000);
    event.m_pData = answer.data();
    ticker->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    EXPECT_EQ(ticker->Items()[0]->values.at(10049), "+10.50");

    // The block dialog's choice (code 2) renames the block and asks again.
    CString chosen = "我的板块";
    ticker->SendMessage(RWM_COMPILE_DATA, 2, reinterpret_cast<LPARAM>(&chosen));
    ASSERT_EQ(host->blocks.size(), 2u);
    EXPECT_EQ(host->blocks[1], "我的板块");
    EXPECT_EQ(DynNewsWnd::Settings().BlockName(), "我的板块");
    EXPECT_NE(std::find(host->codes.begin(), host->codes.end(), WPARAM{43}), host->codes.end())
        << "the host was not told that the quotes changed";
    host->DestroyWindow();
}

TEST_F(DynNewsWndTest, MenuCommandsSwitchTheContentAndTheColumns)
{
    auto* host = new CTickerHost;
    ASSERT_TRUE(host->Create(nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 60)));
    DynNewsWnd* ticker = CreateDynNewsWnd(host, host, nullptr);
    ASSERT_NE(ticker, nullptr);
    ticker->MoveWindow(0, 0, 780, 24);
    ASSERT_EQ(ticker->Items().size(), 1u);

    // 板块/自选股 off: the quote lines go.
    ticker->RunCommand(DynNewsWnd::kCmdQuotes);
    EXPECT_TRUE(ticker->Items().empty());
    EXPECT_EQ(ticker->Total(), 0);
    // On again: the host is asked to let the user choose a block.
    ticker->RunCommand(DynNewsWnd::kCmdQuotes);
    EXPECT_NE(std::find(host->codes.begin(), host->codes.end(), WPARAM{1}), host->codes.end());

    // A column chosen twice from the menu is removed again.
    const std::vector<int> columns = DynNewsWnd::Columns();
    ticker->RunCommand(DynNewsWnd::kCmdFirstColumn + 53);
    EXPECT_EQ(DynNewsWnd::Columns().back(), 10053);
    ticker->RunCommand(DynNewsWnd::kCmdFirstColumn + 53);
    EXPECT_EQ(DynNewsWnd::Columns(), columns);

    // 浮动显示 makes the same ticker a floating tool window and back.
    ticker->RunCommand(DynNewsWnd::kCmdFloating);
    ASSERT_TRUE(::IsWindow(ticker->m_hWnd));
    EXPECT_EQ(ticker->GetStyle() & WS_CHILD, 0u) << "still a child of the host";
    EXPECT_TRUE(DynNewsWnd::Settings().Has(DYNNEWS_FLOATING));
    CRect floating;
    ticker->GetWindowRect(&floating);
    EXPECT_EQ(floating.Width(), 400);
    ticker->RunCommand(DynNewsWnd::kCmdFloating);
    ASSERT_TRUE(::IsWindow(ticker->m_hWnd));
    EXPECT_NE(ticker->GetStyle() & WS_CHILD, 0u);
    EXPECT_EQ(::GetParent(ticker->m_hWnd), host->m_hWnd);
    EXPECT_FALSE(DynNewsWnd::Settings().Has(DYNNEWS_FLOATING));
    EXPECT_EQ(DynNewsWnd::Windows().size(), 1u);
    host->DestroyWindow();
}

// Once every ticker went and its host window with it, a ticker made in
// another host docks back into that host, not into the one that is gone.
TEST_F(DynNewsWndTest, AfterEveryTickerWentTheNextDocksInItsOwnHost)
{
    auto* first = new CTickerHost;
    ASSERT_TRUE(first->Create(nullptr, "first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 60)));
    ASSERT_NE(CreateDynNewsWnd(first, first, nullptr), nullptr);
    DestroyDynNewsWnds(nullptr);
    first->DestroyWindow();

    auto* second = new CTickerHost;
    ASSERT_TRUE(second->Create(nullptr, "second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 60)));
    DynNewsWnd* ticker = CreateDynNewsWnd(second, second, nullptr);
    ASSERT_NE(ticker, nullptr);
    ticker->RunCommand(DynNewsWnd::kCmdFloating);
    ticker->RunCommand(DynNewsWnd::kCmdFloating);
    ASSERT_TRUE(::IsWindow(ticker->m_hWnd));
    EXPECT_NE(ticker->GetStyle() & WS_CHILD, 0u);
    EXPECT_EQ(::GetParent(ticker->m_hWnd), second->m_hWnd);
    second->DestroyWindow();
}

}  // namespace
