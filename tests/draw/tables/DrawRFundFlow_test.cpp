/*
 * Checks two table panels by the values they keep and the pixels they paint. The fund-flow test
 * makes a request, feeds hand-built answers to OnAnswer and then draws what was accepted. The
 * gauge tests write a settings file instead, which the gauge reads on construction and again in
 * OnUpdate. Tests that draw need a live GdiplusSession first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "draw/tables/DrawRFundFlow.h"
#include "draw/tables/DrawRPositionGauge.h"
#include "draw/tables/TableShared.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

// A fund-flow answer: inflow and outflow amounts in yuan per class.
std::vector<uint8_t> FlowAnswer(BYTE serial, const StockCode& code, std::vector<float> in, std::vector<float> out)
{
    std::vector<uint8_t> p = Answer(PKT_FUND_FLOW, serial, code, 30 + 30 * 4 + 20);
    Put32(p, 16, 1);
    PutCode(p, 20, code);
    // Class k starts at 30 + 30 * k with two integers, then the inflow and outflow floats. The
    // integers differ so that a test can tell which was read. Both vectors need at least four
    // entries, as the indexing is unchecked.
    for (int k = 0; k < 4; ++k) {
        PutI32(p, 30 + 30 * k, 10 * k);
        PutI32(p, 34 + 30 * k, 20 * k);
        PutF(p, 38 + 30 * k, in[static_cast<size_t>(k)]);
        PutF(p, 42 + 30 * k, out[static_cast<size_t>(k)]);
    }
    return p;
}

int CountColour(const tt::PixelGrid& px, COLORREF colour) { return px.Count(colour); }

// The program starts GDI+ at start-up; the pie and the gauge's texts need it.
class GdiplusSession {
public:
    // Declare the session before anything that draws: locals are destroyed in reverse order, so
    // GDI+ then shuts down last.
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(m_token); }
    // A copy would hold the same token and shut GDI+ down twice.
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR m_token = 0;
};

TEST(FundFlowTest, AmountsShowIn万AndOnlyTheCurrentAnswerCounts)
{
    EXPECT_STREQ(CDrawRFundFlow::ClassText(1234567 * 0.0001f, 100).GetString(), "123.46万 100.00%");
    GdiplusSession gdiplus;
    GetPublicData()->InitDefaults();
    RECT rect{0, 0, 240, 400};
    CDrawRFundFlow flow(&rect);
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    flow.SetStockInfo(&stock);
    CStockInfo* asked = &stock;
    short length = 0;
    auto* request = static_cast<uint8_t*>(flow.MakeRequest(&asked, 8, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(ReadU16(request), PKT_FUND_FLOW);
    FreeRequestPacket(request);

    BYTE serial = NextRequestSerial(1);
    // The cast wraps 0 - 1 to 255. The inflow of 9e6 would show up in the total if this answer
    // were taken.
    std::vector<uint8_t> stale = FlowAnswer(static_cast<BYTE>(serial - 1), stock.m_code, {9e6f, 0, 0, 0}, {0, 0, 0, 0});
    Delivery s = Event(stale);
    flow.OnAnswer(s.data, s.length);
    EXPECT_EQ(flow.InflowTotal(), 0.0f) << "an answer to an older request is not taken";

    std::vector<uint8_t> current =
        FlowAnswer(serial, stock.m_code, {1234567, 0, 0, 0}, {100000, 200000, 300000, 400000});
    Delivery c = Event(current);
    flow.OnAnswer(c.data, c.length);
    EXPECT_NEAR(flow.Inflow()[0].amount, 123.4567f, 1e-3);
    EXPECT_FLOAT_EQ(flow.InflowShare()[0], 100.0f);
    // Class 1 carries 10 and 20, so the volume comes from the second integer.
    EXPECT_EQ(flow.Inflow()[1].volume, 20);

    tt::ScratchDC scratch(240, 400, RGB(0, 0, 0));
    flow.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("fund-flow.png"));
    tt::PixelGrid px = scratch.Pixels();
    EXPECT_GT(CountColour(px, CDrawRFundFlow::kInflowColours[0]), 2000) << "the whole right half in the first class";
    EXPECT_LT(CountColour(px, CDrawRFundFlow::kInflowColours[1]), 14 * 40) << "only its panel box";
    // The outflows are 10, 20, 30 and 40 % of their total, so each class has a visible share.
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(CountColour(px, CDrawRFundFlow::kOutflowColours[k]), 100) << "outflow class " << k;
}

class GaugeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestDataRoot();
        GetPublicData()->InitDefaults();
        path = std::string(GetFolderPath(FOLDER_SETTING).GetString()) + "stockclock.ini";
        // Forward slashes also work where a backslash is not a path separator.
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    void TearDown() override { std::remove(path.c_str()); }
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // text is written before a gauge reads it.
    void Write(const std::string& text) { std::ofstream(path) << text; }
    std::string path;
};

TEST_F(GaugeTest, SettingsAreReadAndTheValueIsClamped)
{
    struct Case {
        const char* position;
        int type;
        float value;
        float angle;
    };
    // The angle follows (value - 50) * 1.8: 150 is clamped to 100 and gives 90, -5 is clamped to 0
    // and gives -90. The type is not clamped, so 7 is kept.
    const Case cases[] = {{"150", 0, 100.0f, 90.0f}, {"-5", 2, 0.0f, -90.0f}, {"50", 7, 50.0f, 0.0f}, {"50", 0, 50.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Write(std::string("[仓位马力表]\n画图类型=") + std::to_string(c.type) + "\n仓位=" + c.position + "\n");
        RECT rect{0, 0, 300, 400};
        CDrawRPositionGauge gauge(&rect, 0);
        EXPECT_EQ(gauge.GetDrawType(), c.type);
        EXPECT_FLOAT_EQ(gauge.GetValue(), c.value);
        EXPECT_FLOAT_EQ(gauge.NeedleAngle(), c.angle);
    }
}

TEST_F(GaugeTest, TheDialShowsTheNeedleAndTheTip)
{
    GdiplusSession gdiplus;
    Write("[仓位马力表]\n画图类型=1\n仓位=75\n[提示内容]\n轻仓观望\n");
    RECT rect{0, 0, 300, 420};
    CDrawRPositionGauge gauge(&rect, 0);
    CString tipText = gauge.GetTip();
    tipText.TrimRight();
    EXPECT_STREQ(tipText.GetString(), "轻仓观望");
    tt::ScratchDC scratch(300, 420, RGB(0, 0, 0));
    gauge.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("position-gauge.png"));
    POINT tip = gauge.DialPoint(gauge.NeedleAngle(), 40);
    EXPECT_EQ(scratch.Pixel(tip.x, tip.y), RGB(255, 0, 0)) << "the red needle towards 75 %";
    // At 75 the needle stands at 45 degrees, and the mirrored point at -45 exposes a flipped sign.
    // At 50 both points would coincide.
    POINT other = gauge.DialPoint(-gauge.NeedleAngle(), 40);
    EXPECT_NE(scratch.Pixel(other.x, other.y), RGB(255, 0, 0));

    Write("[仓位马力表]\n画图类型=0\n仓位=20\n");
    CommEvent any;
    // The event is default-built and its data pointer null, so the new values can only come from
    // the rewritten file.
    gauge.OnUpdate(&any, nullptr, 0);
    EXPECT_FLOAT_EQ(gauge.GetValue(), 20.0f) << "every answer event rereads the file";
    EXPECT_EQ(gauge.GetDrawType(), 0);
}

}  // namespace
