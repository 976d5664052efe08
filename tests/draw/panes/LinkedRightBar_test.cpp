#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutGannAnalysis.h"
#include "draw/panes/CutMajorIndexTrend.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/draw/panes/LinkedRightBar.h"

namespace {

using namespace pane_fixtures;
namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 720, 420};
// A type none of the panes asks for itself, so the right bar's request is
// told apart from the pane's own.
constexpr uint16_t kRightBarType = 0x0603;

class LinkedRightBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code = Code600000();
        stock.SetName("浦发银行");
        stock.m_nRefPrice = 10000;
        index.m_code.Set(0x1100, "000001");
        index.SetName("上证指数");
        index.m_nRefPrice = 3000000;
        // A request set an earlier test left waiting is sent now, to no one,
        // rather than amid this test's requests under an older serial.
        if (HasPendingRequestSet()) {
            clock.Advance(std::chrono::milliseconds(REQUEST_DEFER_MS + 10));
            tt::DrainMessages();
        }
        SetRequestPacketSender([this](const uint8_t* p, int n, UINT, int) { batches.emplace_back(p, p + n); });
    }
    void TearDown() override { SetRequestPacketSender(nullptr); }

    CStockInfo stock;
    CStockInfo index;
    // Sends what the pane asked for, deferred requests included.
    void RequestAndSend(CCutBase* pane)
    {
        pane->RequestData();
        clock.Advance(std::chrono::milliseconds(REQUEST_DEFER_MS + 10));
        tt::DrainMessages();
    }

    tt::ManualTimerClock clock;
    std::vector<std::vector<uint8_t>> batches;
};

// Every pane a page with a right bar can show sends the bar's request with
// its own, under the serial its answers will be checked against.
TEST_F(LinkedRightBarTest, TheRightBarsRequestGoesUnderThePanesSerial)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CCutBase>(CQKView*)> make;
        bool withRightBar;
    };
    const Case cases[] = {
        {"minute trend", [&](CQKView* v) { return std::make_unique<CCutStockTrend>(&kRect, v, &stock); }, true},
        {"compact minute trend",
         [&](CQKView* v) {
             auto pane = std::make_unique<CCutStockTrend>(&kRect, v, &stock);
             pane->AddStyle(CCutStockTrend::kCompactStyle);
             return pane;
         },
         false},
        {"index minute trend", [&](CQKView* v) { return std::make_unique<CCutMajorIndexTrend>(&kRect, v, &index); },
         true},
        {"Gann", [&](CQKView* v) { return std::make_unique<CCutGannAnalysis>(&kRect, v, &stock); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RightBarView rightBar(kRightBarType);
        LinkedPageView page;
        page.linked = &rightBar;
        std::unique_ptr<CCutBase> pane = c.make(&page);
        batches.clear();
        // The right bar asked on its own before; the page's serial outruns it.
        NextRequestSerial(1);
        RequestAndSend(pane.get());
        const auto current = static_cast<uint8_t>(NextRequestSerial(0));
        const auto members = AllMembers(batches);
        ASSERT_FALSE(members.empty());
        const auto right = std::find_if(members.begin(), members.end(),
                                        [](const auto& m) { return m.first == kRightBarType; });
        if (!c.withRightBar) {
            EXPECT_EQ(right, members.end());
            continue;
        }
        ASSERT_NE(right, members.end()) << "the right bar's request went without the page's";
        // Push registrations carry no serial; every request does.
        for (const auto& [type, serial] : members) {
            if (type != PKT_PUSH_REGISTER && type != PKT_PUSH_REGISTER_FUTURES) {
                EXPECT_EQ(serial, current) << "request type " << std::hex << type;
            }
        }

        page.linked = nullptr;
        batches.clear();
        RequestAndSend(pane.get());
        const auto alone = AllMembers(batches);
        EXPECT_TRUE(std::none_of(alone.begin(), alone.end(), [](const auto& m) { return m.first == kRightBarType; }));
    }
}

}  // namespace
