/*
 * Checks how chart panes take rows and items from the outside data library and the information
 * service. Each test installs reader functions with SetOutsideDataReaders, builds a packet with
 * OutsidePacket and hands it to the pane through OnOutsideData, OnAnswer or OnUpdate. Most readers
 * here give the same rows whatever the packet holds, so a refused packet shows the filtering by
 * type, serial, stock or length that happens before rows are taken. The bar tests use a pane
 * without a page, while the minute tests run a page in a frame on generated data. Readers and the
 * request sender outlive a test unless reset, so the fixture and PanePage clear what they set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutMajorIndexTrend.h"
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
    // The vector starts zeroed, so bytes 3 to 7 and 16 to 23 stay zero. The type lies at 0, the
    // serial at 2 and the eight bytes of the code at 8, all in the machine's byte order.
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
        // The sender drops what it is given: a request the pane makes goes nowhere, and the tests
        // hand in the answers themselves.
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override
    {
        // The readers of these tests capture locals of the test body by reference. Those are gone
        // by now, so the readers must not stay installed for the next test.
        SetOutsideDataReaders({});
        SetRequestPacketSender(nullptr);
    }
    // Gives a day chart that already holds the bars. The serial is taken after the pane is made
    // and goes into the answer with the pane's owner key, so that the answer matches the pane's
    // latest request. The pane gets the addresses of the fixture's stock and of kPaneRect, and
    // both outlive it.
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
    // The row's date is read from bar 20 itself, which ties the checks on index 20 below to the
    // row.
    const int32_t marked = bars[20].m_nDate;
    OutsideDataReaders readers;
    readers.serial = kOutsideSerial;
    readers.barRows = [&](const uint8_t*, int, std::vector<BarInfoRow>* rows) {
        rows->push_back({marked, "业绩预告"});
        // A row whose date matches no bar must be dropped. The check for exactly one title on bar
        // 20 would fail if it were put there as well.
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
    // The refused cases each change one thing against the first: the serial becomes 0x78 in place
    // of 0x77, or the type becomes 0x0103.
    const Case cases[] = {
        {"the library's answer", 0x0102, kOutsideSerial, true},
        {"another type of the family", 0x2132, kOutsideSerial, true},
        {"another serial", 0x0102, kOutsideSerial + 1, false},
        {"minute items", 0x0103, kOutsideSerial, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane for each case, as marks left by an accepted packet would spoil a later case
        // that expects none.
        auto pane = PaneWithBars(bars);
        std::vector<uint8_t> packet = OutsidePacket(c.type, c.serial, stock.m_code);
        pane->OnOutsideData(packet.data(), nullptr, static_cast<int>(packet.size()));
        const KLineDataHolder* main = pane->MainData();
        ASSERT_EQ(main->BarCount(), 30);
        // Both bits of 0x2001 have to be set: a bar with only 0x0001 gives 0x0001 under the mask
        // and counts as unmarked. The neighbour, bar 19, must stay clear in every case.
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
    // History answers and lists reach the pane through the same OnAnswer, so this reader looks at
    // the type and gives rows for 0x0501 only.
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
    // Type and serial are those of the accepted packet further down, which leaves the stock code
    // as the only reason to refuse this one.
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
    // Marks are made again from the stored rows at each history answer. Rows kept over a stock
    // change would therefore mark the new stock's bars of the same dates.
    pane->OnStockChanged(&next);
    EXPECT_TRUE(pane->BarInfoRows().empty());
}

// A page of the pane class in a running page frame on the generated data
// root (the market tables loaded), its data asked for and answered.
class PanePage {
public:
    // The main window is a member and exists before this body runs. The data root has to be there
    // before the page opens, and draining the messages lets the answers to RequestAllCells arrive
    // before a test looks at the pane. When no page opens, Pane() gives nullptr, which the tests
    // assert on.
    explicit PanePage(PaneClass cls)
    {
        using namespace pane_page;
        EnsureDataRoot();
        GetPublicData()->InitDefaults();
        m_view = OpenConnectedPanePage(m_main.get()->m_hWnd, cls, 0, &m_frame);
        if (m_frame == nullptr)
            return;
        m_frame->RequestAllCells();
        tt::DrainMessages();
    }
    // The page frame is destroyed in the body, before the member m_main takes down the main window
    // around it. The view is only borrowed and is not deleted here.
    ~PanePage()
    {
        SetOutsideDataReaders({});
        if (m_frame != nullptr)
            m_frame->DestroyWindow();
    }
    CQKDrawObj* Pane() const { return m_view != nullptr ? m_view->Pane() : nullptr; }
    CQKView* View() const { return m_view; }

private:
    pane_page::MainWindow m_main;
    CQKChildFrame* m_frame = nullptr;
    pane_page::CPanePageView* m_view = nullptr;
};

// Items at 09:30, 10:30 and 13:05 in two groups.
bool ThreeItems(const uint8_t*, int, std::vector<InfoMineGroup>* groups)
{
    // Times are written as HHMMSS, so 93000 is 09:30:00. The order of the groups gives the numbers
    // the panes report: 0 for the first two items, 1 for the afternoon one.
    groups->push_back({{{93000, "开盘公告"}, {103000, "盘中提示"}}});
    groups->push_back({{{130500, "午后消息"}}});
    return true;
}

// In a running page: the library's minute information of 600000 marks the
// minutes of its items by the market's sessions; the compact chart takes none.
TEST(OutsideMinuteItems, TheLibrarysItemsMarkTheirMinutes)
{
    PanePage page(PaneClass::Trend);
    auto* pane = dynamic_cast<CCutStockTrend*>(page.Pane());
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->Series().Count(), 200) << "the day's minutes from the local data server";

    OutsideDataReaders readers;
    // No library serial is set here: the stock chart compares the packet with the current request
    // serial, which the packet takes from NextRequestSerial(0).
    readers.minuteItems = &ThreeItems;
    SetOutsideDataReaders(readers);
    const uint16_t type = pane->GetCurCode()->m_code.m_wMarket;
    std::vector<uint8_t> packet = OutsidePacket(0x0103, static_cast<uint8_t>(NextRequestSerial(0)),
                                                pane->GetCurCode()->m_code);
    pane->OnOutsideData(packet.data(), page.View(), static_cast<int>(packet.size()));
    ASSERT_EQ(pane->InfoMines().size(), 2u);
    // TimeToMinuteIndex takes HHMM, unlike the items: 930 gives minute 0 and 1030 gives 60. Minute
    // 61 holds no item and has to report -1.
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
    pane->OnOutsideData(packet.data(), page.View(), static_cast<int>(packet.size()));
    EXPECT_TRUE(pane->InfoMines().empty());
    // The right serial is put back, which leaves the compact style as the only reason to refuse
    // the packet.
    packet[2] = static_cast<uint8_t>(NextRequestSerial(0));
    pane->AddStyle(CCutStockTrend::kCompactStyle);
    pane->OnOutsideData(packet.data(), page.View(), static_cast<int>(packet.size()));
    EXPECT_TRUE(pane->InfoMines().empty());

    // The information service's list, read only once its header has arrived.
    readers.minuteInformation = &ThreeItems;
    SetOutsideDataReaders(readers);
    std::vector<uint8_t> list = OutsidePacket(0x0501, static_cast<uint8_t>(NextRequestSerial(0)),
                                              pane->GetCurCode()->m_code);
    // Nine bytes hold the type, the serial and just the first byte of the code at offset 8.
    // ThreeItems would accept them, so the length has to be checked before the reader's items are
    // used.
    std::vector<uint8_t> cut(list.begin(), list.begin() + 9);
    pane->OnUpdate(cut.data(), page.View(), static_cast<int>(cut.size()));
    EXPECT_TRUE(pane->InfoMines().empty()) << "an answer that ends inside its header";
    pane->OnUpdate(list.data(), page.View(), static_cast<int>(list.size()));
    EXPECT_EQ(pane->InfoMines().size(), 2u);
}

// The index chart takes the outside feed's packets of its serial and the
// information service's list of the index or of its leading code; a stock
// change forgets them.
TEST(OutsideMinuteItems, TheIndexChartsInformationMarksItsMinutes)
{
    PanePage page(PaneClass::IndexTrend);
    auto* pane = dynamic_cast<CCutMajorIndexTrend*>(page.Pane());
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->Count(), 200);
    const StockCode index = pane->GetCurCode()->m_code;
    const uint16_t type = index.m_wMarket;

    OutsideDataReaders readers;
    // Unlike the stock chart, the index chart matches outside packets against the library's own
    // serial, and the service's list against the request serial.
    readers.serial = kOutsideSerial;
    readers.minuteItems = &ThreeItems;
    readers.minuteInformation = [](const uint8_t* answer, int length, std::vector<InfoMineGroup>* groups) {
        uint16_t t = 0;
        std::memcpy(&t, answer, 2);
        return t == 0x0501 && ThreeItems(answer, length, groups);
    };
    SetOutsideDataReaders(readers);
    std::vector<uint8_t> other = OutsidePacket(0x0103, kOutsideSerial + 1, index);
    pane->OnOutsideData(other.data(), page.View(), static_cast<int>(other.size()));
    EXPECT_FALSE(pane->HasInformation()) << "another serial";
    std::vector<uint8_t> feed = OutsidePacket(0x1113, kOutsideSerial, index);
    pane->OnOutsideData(feed.data(), page.View(), static_cast<int>(feed.size()));
    ASSERT_TRUE(pane->HasInformation());
    EXPECT_EQ(pane->InformationGroupAt(TimeToMinuteIndex(type, 1030)), 0);
    EXPECT_EQ(pane->InformationGroupAt(TimeToMinuteIndex(type, 1305)), 1);

    // The service's list of the leading code stands for the index.
    pane->SetStockInfo(pane->GetCurCode());
    EXPECT_FALSE(pane->HasInformation()) << "a stock change forgets the list";
    std::vector<uint8_t> answer =
        OutsidePacket(0x0501, static_cast<uint8_t>(NextRequestSerial(0)), pane->LeadingCode());
    std::vector<uint8_t> cut(answer.begin(), answer.begin() + 9);
    pane->OnUpdate(cut.data(), page.View(), static_cast<int>(cut.size()));
    EXPECT_FALSE(pane->HasInformation()) << "an answer that ends inside its header";
    answer[2] = static_cast<uint8_t>(NextRequestSerial(0) + 1);
    pane->OnUpdate(answer.data(), page.View(), static_cast<int>(answer.size()));
    EXPECT_FALSE(pane->HasInformation()) << "an answer to an older request";
    answer[2] = static_cast<uint8_t>(NextRequestSerial(0));
    pane->OnUpdate(answer.data(), page.View(), static_cast<int>(answer.size()));
    EXPECT_TRUE(pane->HasInformation());
    // Minute 0 is 09:30, the first item of group 0.
    EXPECT_EQ(pane->InformationGroupAt(0), 0);
}

}  // namespace
