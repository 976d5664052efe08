#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/panes/OutsideData.h"
#include "frames/ProgramData.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/draw/panes/PageFrameSupport.h"
#include "tests/draw/panes/PaneFixtures.h"

namespace {

namespace tt = tidemark::testing;
using namespace pane_fixtures;

constexpr RECT kPaneRect{0, 0, 900, 600};
constexpr uint8_t kOutsideSerial = 0x77;

// A packet of the outside data library: type, serial and the stock.
std::vector<uint8_t> OutsidePacket(uint16_t type, uint8_t serial, const StockCode& code)
{
    std::vector<uint8_t> packet(24);
    std::memcpy(packet.data(), &type, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 8, &code, 8);
    return packet;
}

class OutsideDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code = Code600000();
        stock.SetName("浦发银行");
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override
    {
        SetOutsideDataReaders({});
        SetRequestPacketSender(nullptr);
    }
    std::unique_ptr<CCutTechAnalysis> PaneWithBars(const std::vector<KLineRecord>& bars)
    {
        auto pane = std::make_unique<CCutTechAnalysis>(&kPaneRect, nullptr, &stock, 3, bar_time::kDay);
        const uint8_t serial = NextRequestSerial(1);
        const std::vector<uint8_t> answer = HistoryAnswer(stock.m_code, serial, pane->GetOwnerKey(), bars);
        pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
        return pane;
    }
    CStockInfo stock;
};

// Rows of the outside data library mark the bars of their dates, for the
// packets it answers only.
TEST_F(OutsideDataTest, TheLibrarysRowsMarkTheBarsOfTheirDates)
{
    const std::vector<KLineRecord> bars = DayBars(30);
    const int32_t marked = bars[20].m_nDate;
    OutsideDataReaders readers;
    readers.serial = kOutsideSerial;
    readers.barRows = [&](const uint8_t*, int, std::vector<BarInfoRow>* rows) {
        rows->push_back({marked, "业绩预告"});
        rows->push_back({19991231, "no bar of this date"});
        return true;
    };
    SetOutsideDataReaders(readers);

    struct Case {
        const char* name;
        uint16_t type;
        uint8_t serial;
        bool taken;
    };
    const Case cases[] = {
        {"the library's answer", 0x0102, kOutsideSerial, true},
        {"another type of the family", 0x2132, kOutsideSerial, true},
        {"another serial", 0x0102, kOutsideSerial + 1, false},
        {"minute items", 0x0103, kOutsideSerial, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = PaneWithBars(bars);
        std::vector<uint8_t> packet = OutsidePacket(c.type, c.serial, stock.m_code);
        pane->OnOutsideData(packet.data(), nullptr);
        const KLineDataHolder* main = pane->MainData();
        ASSERT_EQ(main->BarCount(), 30);
        EXPECT_EQ((main->Bars()[20].m_wFlags & 0x2001) == 0x2001, c.taken);
        EXPECT_EQ(main->Bars()[19].m_wFlags & 0x0001, 0);
        EXPECT_EQ(pane->HasInfoList(20), c.taken);
        if (c.taken) {
            ASSERT_EQ(pane->InformationTitles(20).size(), 1u);
            EXPECT_STREQ(pane->InformationTitles(20)[0].GetString(), "业绩预告");
            EXPECT_EQ(pane->GetCursorBar(), 29) << "the chart goes to the newest bar";
        }
    }
}

// The after-close information list of the pane's stock marks its bars and
// the marks survive the next history answer; another stock's list is not
// the pane's, and a stock change drops the rows.
TEST_F(OutsideDataTest, TheAfterCloseListOfTheStockMarksItsBars)
{
    const std::vector<KLineRecord> bars = DayBars(30);
    OutsideDataReaders readers;
    readers.afterCloseRows = [&](const uint8_t* answer, int, std::vector<BarInfoRow>* rows) {
        uint16_t type = 0;
        std::memcpy(&type, answer, 2);
        if (type != 0x0501)
            return false;
        rows->push_back({bars[5].m_nDate, "年报"});
        return true;
    };
    SetOutsideDataReaders(readers);
    auto pane = PaneWithBars(bars);

    StockCode other{};
    other.Set(0x1101, "600004");
    std::vector<uint8_t> foreign = OutsidePacket(0x0501, static_cast<uint8_t>(NextRequestSerial(0)), other);
    pane->OnAnswer(foreign.data(), static_cast<int>(foreign.size()));
    EXPECT_FALSE(pane->HasInfoList(5));

    std::vector<uint8_t> own = OutsidePacket(0x0501, static_cast<uint8_t>(NextRequestSerial(0)), stock.m_code);
    pane->OnAnswer(own.data(), static_cast<int>(own.size()));
    EXPECT_TRUE(pane->HasInfoList(5));
    EXPECT_EQ(pane->MainData()->Bars()[5].m_wFlags & 0x2001, 0x2001);

    // The bars come again: the marks are made again from the rows.
    const uint8_t serial = NextRequestSerial(1);
    const std::vector<uint8_t> again = HistoryAnswer(stock.m_code, serial, pane->GetOwnerKey(), bars);
    pane->OnAnswer(again.data(), static_cast<int>(again.size()));
    EXPECT_EQ(pane->MainData()->Bars()[5].m_wFlags & 0x2001, 0x2001);

    CStockInfo next;
    next.m_code = other;
    pane->OnStockChanged(&next);
    EXPECT_TRUE(pane->BarInfoRows().empty());
}

// In a running page: the library's minute information of 600000 marks the
// minutes of its items by the market's sessions; the compact chart takes none.
TEST(OutsideMinuteItems, TheLibrarysItemsMarkTheirMinutes)
{
    using namespace pane_page;
    EnsureDataRoot();
    GetPublicData()->InitDefaults();
    MainWindow main;
    ASSERT_TRUE(main.get());
    CPanePageView::s_paneClass = PaneClass::Trend;
    CPanePageView::s_param = 0;
    CQKChildFrame* frame = OpenPanePage();
    CPanePageView::s_paneClass = PaneClass::TechAnalysis;
    CPanePageView::s_param = 6;
    ASSERT_NE(frame, nullptr);
    if (IsProgramDataInitialised())
        OpenLocalDataServer(main.get()->m_hWnd);
    if (CRequestSender* sender = GetProgramRequestSender())
        sender->Install();
    auto* view = DYNAMIC_DOWNCAST(CPanePageView, frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    auto* pane = dynamic_cast<CCutStockTrend*>(view->Pane());
    ASSERT_NE(pane, nullptr);
    frame->RequestAllCells();
    tt::DrainMessages();
    ASSERT_GT(pane->Series().Count(), 200) << "the day's minutes from the local data server";

    OutsideDataReaders readers;
    readers.minuteItems = [](const uint8_t*, int, std::vector<InfoMineGroup>* groups) {
        groups->push_back({{{93000, "开盘公告"}, {103000, "盘中提示"}}});
        groups->push_back({{{130500, "午后消息"}}});
        return true;
    };
    SetOutsideDataReaders(readers);
    const uint16_t type = pane->GetCurCode()->m_code.m_wMarket;
    std::vector<uint8_t> packet = OutsidePacket(0x0103, static_cast<uint8_t>(NextRequestSerial(0)),
                                                pane->GetCurCode()->m_code);
    pane->OnOutsideData(packet.data(), view);
    ASSERT_EQ(pane->InfoMines().size(), 2u);
    const int open = TimeToMinuteIndex(type, 930);
    const int morning = TimeToMinuteIndex(type, 1030);
    const int afternoon = TimeToMinuteIndex(type, 1305);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(morning, 60);
    EXPECT_EQ(pane->InfoMineGroupAt(open), 0);
    EXPECT_EQ(pane->InfoMineGroupAt(morning), 0);
    EXPECT_EQ(pane->InfoMineGroupAt(afternoon), 1);
    EXPECT_EQ(pane->InfoMineGroupAt(morning + 1), -1);

    // A stale serial is not the pane's, nor is a packet of the compact chart.
    pane->SetInfoMines({});
    packet[2] = static_cast<uint8_t>(NextRequestSerial(0) + 1);
    pane->OnOutsideData(packet.data(), view);
    EXPECT_TRUE(pane->InfoMines().empty());
    packet[2] = static_cast<uint8_t>(NextRequestSerial(0));
    pane->AddStyle(CCutStockTrend::kCompactStyle);
    pane->OnOutsideData(packet.data(), view);
    EXPECT_TRUE(pane->InfoMines().empty());
    SetOutsideDataReaders({});
    frame->DestroyWindow();
}

}  // namespace
