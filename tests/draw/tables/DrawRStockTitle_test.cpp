/*
 * Tests three small drawing objects: the stock title with its clickable markers, the value window
 * in its column and strip layouts, and the chart preview. The title takes markers from a quote
 * answer, draws them and explains them from an ini file when clicked. The value window is given
 * captions by InitColumns and then texts by SetValues, which either fill its cells or go to a
 * linked program's window. The preview stretches a bitmap into a frame. Pixels are checked on
 * scratch surfaces that start out black.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "draw/tables/DrawChartPreview.h"
#include "draw/tables/DrawRStockTitle.h"
#include "draw/tables/DrawRTableSimple.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

class TitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestDataRoot();
        GetPublicData()->InitDefaults();
        InstallMarket({{0x1101, "600000", "浦发银行", 1000}});
        stock = FindStock(0x1101, "600000");
        ASSERT_NE(stock, nullptr);
        title.InitRows(nullptr);
        title.UpdateCells(stock, 1, nullptr);
    }
    void TearDown() override { FreeAllMarkets(); }
    void Markers(const char four[4])
    {
        std::vector<uint8_t> answer = QuoteAnswer(0x0201, NextRequestSerial(1), {{stock->m_code, {}, std::vector<uint8_t>(112, 0)}});
        // Exactly four bytes are copied, one per marker place, without the terminating zero of the
        // literal. A dot stands for an empty place.
        std::memcpy(answer.data() + 48, four, 4);
        Delivery e = Event(answer);
        title.OnAnswer(e.data, e.length);
    }
    RECT rect{0, 0, 280, 24};
    CDrawRStockTitle title{&rect};
    CStockInfo* stock = nullptr;
};

TEST_F(TitleTest, MarkersShowAfterTheNameAndAClickExplainsThem)
{
    std::string settings = std::string(GetFolderPath(FOLDER_SETTING).GetString());
    // The stream opens the path with forward slashes, which also work where a backslash is not a
    // separator.
    std::replace(settings.begin(), settings.end(), '\\', '/');
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the click needs it. A section stands for a marker place and a key for the letter
    // found there.
    std::ofstream(settings + "sjsxxn.ini") << "[第一位]\nS=特别处理\n[第四位]\nT=停牌\n";
    Markers("S..T");
    EXPECT_STREQ(title.GetMarkers(), "S..T");
    tt::ScratchDC scratch(280, 24, RGB(0, 0, 0));
    title.Draw(CDC::FromHandle(scratch.dc()), &title.m_rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("stock-title.png"));
    // Asked for after Draw, and again after the second Draw below, so the rectangle belongs to the
    // markers now on show.
    RECT markers = title.GetMarkerRect();
    ASSERT_FALSE(::IsRectEmpty(&markers));
    tt::PixelGrid px = scratch.Pixels();
    int blue = 0;
    for (int y = markers.top; y <= markers.bottom; ++y)
        for (int x = markers.left; x < markers.right; ++x)
            blue += px.at(x, y) == RGB(0, 0, 255);
    EXPECT_GT(blue, 10) << "the markers in blue";
    EXPECT_TRUE(title.OnLButtonDown(0, (markers.left + markers.right) / 2, (markers.top + markers.bottom) / 2, nullptr));
    // The two dots in the middle add no lines to the text.
    EXPECT_STREQ(title.GetLastExplanation().GetString(), "[S] 特别处理\r\n[T] 停牌\r\n");

    Markers("....");
    title.Draw(CDC::FromHandle(scratch.dc()), &title.m_rect);
    markers = title.GetMarkerRect();
    EXPECT_TRUE(::IsRectEmpty(&markers)) << "no markers, nothing to click";
    EXPECT_FALSE(title.OnLButtonDown(0, 250, 12, nullptr));
}

// A window of another program, as the value window sees it: what arrives
// must be readable without this program's memory.
class LinkedReceiver : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COPYDATA) {
            auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // The sender's buffer is valid only while the message is handled, so the bytes are
            // copied at once. The length comes from cbData, and the test's exact comparison would
            // fail if a terminating zero were counted in it.
            received.assign(static_cast<const char*>(copy->lpData), copy->cbData);
            kind = copy->dwData;
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::string received;
    ULONG_PTR kind = 0;
};

TEST(ValueWindowTest, TheColumnLayoutWidensToItsValuesAndDrawsOnlyWhenShown)
{
    GetPublicData()->InitDefaults();
    TableHostView view(300, 300);
    RECT rect{0, 0, 40, 200};
    CDrawRTableSimple window(&rect);
    window.SetView(&view);
    window.InitColumns(&view, 1);
    std::vector<std::string> captions;
    for (const CString& c : window.GetCaptions())
        captions.push_back(c.GetString());
    EXPECT_EQ(captions, (std::vector<std::string>{"日期", "指数", "涨跌", "成交"}));
    // The window is still hidden here, but the texts are stored and the width of 40 grows all the
    // same.
    window.SetValues({" 2024/05/06", "+3050.00", "+50.00", " 123456789"}, &view, nullptr);
    EXPECT_GT(window.m_rect.right - window.m_rect.left, 60) << "widened to the longest value";
    // In the column layout value 1 stands in row 3 of column 0, whereas the strip below keeps
    // value 1 in column 1 of row 0.
    EXPECT_EQ(window.CellText(0, 3), "+3050.00");

    tt::ScratchDC hidden(300, 300, RGB(0, 0, 0));
    window.Draw(CDC::FromHandle(hidden.dc()), &window.m_rect);
    EXPECT_EQ(hidden.Pixels().Count(RGB(0, 0, 0)), 300 * 300) << "a hidden window draws nothing";
    window.ShowObject(TRUE, nullptr);
    tt::ScratchDC shown(300, 300, RGB(0, 0, 0));
    window.Draw(CDC::FromHandle(shown.dc()), &window.m_rect);
    tt::SavePng(shown.dc(), testing_support::PicturePath("value-window.png"));
    EXPECT_GT(shown.Pixels().Count(*TableColor(7)), 20) << "values in 代码文本";
}

TEST(ValueWindowTest, ALinkedProgramGetsACopyOfTheTexts)
{
    GetPublicData()->InitDefaults();
    TableHostView view(300, 300);
    LinkedReceiver receiver;
    // A real window is needed, since the texts are sent to a window handle.
    receiver.CreateEx(0, AfxRegisterWndClass(0), "linked", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
    SetLinkedWindowGetter([&] { return receiver.GetSafeHwnd(); });
    RECT rect{0, 0, 40, 200};
    CDrawRTableSimple window(&rect);
    window.SetView(&view);
    window.InitColumns(&view, 1);
    // WM_COPYDATA is sent and not posted, so the receiver has its copy when this call returns. The
    // second value is left empty to see that its caption is skipped.
    window.SetValues({" 2024/05/06", CString()}, &view, nullptr);
    // The getter refers to the local receiver and is shared state, so it is removed before the
    // receiver goes.
    SetLinkedWindowGetter(nullptr);
    EXPECT_EQ(receiver.received, "|日期= 2024/05/06") << "only captions with a value";
    // Registering the same string gives the same number in every program of the session, so a
    // receiver can recognise the sender's data by it.
    EXPECT_EQ(receiver.kind, ::RegisterWindowMessageA("Compile Data"));
    EXPECT_EQ(window.m_rect.right - window.m_rect.left, 40) << "the window keeps its size";
    receiver.DestroyWindow();
}

TEST(ValueWindowTest, TheStripShowsCaptionsBeforeTheValues)
{
    GetPublicData()->InitDefaults();
    TableHostView view(400, 40);
    RECT rect{0, 0, 400, 20};
    CDrawRTableSimple strip(&rect);
    strip.SetView(&view);
    strip.InitColumns(&view, VALUE_WINDOW_STRIP | 0x4);
    // Stops here if there are fewer captions, because the next line reads index 5.
    ASSERT_GE(strip.GetCaptions().size(), 6u);
    EXPECT_STREQ(strip.GetCaptions()[5].GetString(), "成");
    strip.SetValues({}, &view, nullptr);
    EXPECT_EQ(strip.CellText(1, 0), " 开") << "no values: the captions alone";
    // Value 1, \"+10.50\", is split at its marker: the plus stays in front and the caption goes
    // between it and the figure.
    strip.SetValues({" 0506", "+10.50", "+10.80"}, &view, nullptr);
    EXPECT_EQ(strip.CellText(1, 0), "+ 开10.50") << "marker, blank, caption, value";
}

TEST(ChartPreviewTest, TheBitmapIsStretchedIntoAWhiteFrame)
{
    RECT rect{10, 10, 160, 130};
    CDrawChartPreview preview(&rect);
    tt::ScratchDC none(200, 160, RGB(0, 0, 0));
    // The preview is made visible first, so the missing bitmap is the one reason that nothing is
    // drawn.
    preview.ShowObject(TRUE, nullptr);
    preview.Draw(CDC::FromHandle(none.dc()), &rect);
    EXPECT_EQ(none.Pixels().Count(RGB(0, 0, 0)), 200 * 160) << "no bitmap, nothing drawn";
    preview.CreateBitmap(nullptr, 0x10);
    EXPECT_EQ(preview.GetPreviewFlags(), 0x810);
    {
        // The block ends the memory DC before the preview draws. The old bitmap is selected back
        // first, because a bitmap can be in only one DC at a time and the preview needs it for its
        // own.
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap* old = memory.SelectObject(preview.GetBitmap());
        memory.FillSolidRect(0, 0, 150, 120, RGB(0, 128, 0));
        memory.SelectObject(old);
    }
    tt::ScratchDC scratch(200, 160, RGB(0, 0, 0));
    preview.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("chart-preview.png"));
    EXPECT_EQ(scratch.Pixel(80, 70), RGB(0, 128, 0)) << "the picture";
    // The rectangle is 150 x 120 from (10, 10). Four pixels more each way make 154 x 124, so the
    // last picture pixel is 10 + 154 - 1 = 163 across and 10 + 124 - 1 = 133 down.
    EXPECT_EQ(scratch.Pixel(163, 133), RGB(0, 128, 0)) << "stretched to 154 x 124";
    EXPECT_EQ(scratch.Pixel(165, 70), RGB(0, 0, 0));
    EXPECT_EQ(scratch.Pixel(10, 70), RGB(255, 255, 255)) << "the left frame line";
    EXPECT_EQ(scratch.Pixel(80, 10), RGB(255, 255, 255)) << "the top frame line";
    EXPECT_EQ(scratch.Pixel(80, 132), RGB(255, 255, 255)) << "the bottom line 2 pixels below";
}

}  // namespace
