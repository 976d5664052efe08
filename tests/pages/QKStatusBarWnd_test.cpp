/*
 * Drives a status bar with clock ticks, mouse messages and direct data calls, then checks its
 * pixels, texts, ticker entries and what it sends to the active page. The fixtures build on one
 * another: a bar on a bare frame, then a two-stock market in the tables, then a main frame with a
 * chart template. Profile settings and the ticker file outlive a test, so they are prepared before
 * Make creates the bar and put back afterwards. Tests that need time to pass set up a manual clock
 * before Make, and those that open a dialog or menu arrange the answer before the click.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/IndexTickerSet.h"
#include "pages/QKStatusBarWnd.h"
#include "platform/testing/Dialogs.h"
#include "pages/PageFrameBase.h"
#include "pages/PageViewBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/PageTemplates.h"
#include "pages/PopupListBox.h"
#include "formula/engine/SharedRecords.h"

using namespace pages_test;
namespace tt = tidemark::testing;
using namespace std::chrono_literals;

namespace {

// The status bar on a frame of its own, 900 x 24.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        // Without a file from an earlier test the bar starts with an empty ticker; a test that
        // wants a file saves one before calling Make.
        DeleteFileA(GetIndexTickerPath());
        WriteIniString("状态条设置", "Status_RedGreen", "1", GetAdvanceFilePath());
    }
    void TearDown() override
    {
        // The bar is a child of the host frame, so it goes first. The ticker file is deleted last,
        // after the pump, so nothing written while the bar closes is left behind.
        bar.reset();
        if (host && ::IsWindow(host->m_hWnd))
            host->DestroyWindow();
        PumpPending();
        WriteIniString("状态条设置", "Status_RedGreen", "0", GetAdvanceFilePath());
        DeleteFileA(GetIndexTickerPath());
    }
    // Bar can be a derived class that replaces the dialog and the tips. A second call in one test
    // needs the old bar and frame destroyed first, since both pointers are simply overwritten.
    template <class Bar = CQKStatusBarWnd>
    void Make()
    {
        host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 900, 24)));
        bar = std::make_unique<Bar>();
        ASSERT_TRUE(bar->Create(host, CRect(0, 0, 900, 24), 100));
        host->ShowWindow(SW_SHOW);
        // Laying out and pumping here means the rectangles and field boundaries the tests ask for
        // have been worked out when Make returns.
        bar->RecalcLayout(TRUE);
        PumpPending();
    }
    // Not owned by a smart pointer: the frame deletes itself when its window is destroyed, and the
    // pointer is stale from then on.
    CFrameWnd* host = nullptr;
    std::unique_ptr<CQKStatusBarWnd> bar;
};

TEST_F(StatusBarTest, ClockAndBreadthBarsAreDrawn)
{
    // Created before Make, so the timers the bar starts run on this clock and a second passes
    // without waiting.
    tt::ManualTimerClock clock;
    Make();
    clock.Advance(1000ms);
    PumpPending();
    EXPECT_TRUE(std::regex_match(bar->ClockText().GetString(), std::regex("\\d\\d:\\d\\d:\\d\\d")))
        << bar->ClockText().GetString();

    // The first two numbers are the stocks up and down, the last is the total; the unchanged ones
    // are what is left, 1000 - 500 - 300 = 200 here and 1000 - 100 - 800 = 100 for the second
    // market.
    BreadthRecord shanghai{500, 300, 1, 2, 3, 1000};
    BreadthRecord shenzhen{100, 800, 1, 2, 3, 1000};
    bar->UpdateMarketBreadth(&shanghai, &shenzhen);
    bar->UpdateWindow();
    tt::PixelGrid picture = tt::GrabWindow(bar->m_hWnd, true);
    tt::SaveWindowPng(bar->m_hWnd, testing_support::PicturePath("status_bar.png"), true);

    // The clock box is grey while no transfer runs, with the time in black.
    const CRect box = bar->ClockRect();
    // A third of the box is a loose lower bound, as the border and the digits take their share of
    // its pixels.
    EXPECT_GT(picture.Count(RGB(0x81, 0x81, 0x81)), box.Width() * box.Height() / 3);
    int dark = 0;
    // The outermost pixel on every side is left out, so a dark border cannot pass for text.
    for (int y = box.top + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 1; x < box.right - 1; ++x)
            dark += picture.at(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 20) << "the clock text";

    // Bars 5 pixels high, 129 pixels left of the icons: up in red, unchanged
    // in white, down in green.
    const int left = bar->IconRect().left - 129 + 4;
    const int y = bar->BreadthRect().top + 2;
    EXPECT_EQ(picture.at(left + 5, y), RGB(255, 0, 0));          // 54 * 500 / 1000 = 27 red
    EXPECT_EQ(picture.at(left + 27 + 5, y), RGB(255, 255, 255)); // 54 * 200 / 1000 = 10 white
    // Green fills what red and white leave: 27 + 10 = 37 pixels are taken, so offset 50 of 54 lies
    // in the green part.
    EXPECT_EQ(picture.at(left + 50, y), RGB(0, 255, 0));
    EXPECT_EQ(picture.at(left - 1, y), RGB(0, 0, 0)) << "on a black rectangle";
    // The second bar begins 6 pixels after the 54 of the first and is 56 wide itself, which is why
    // its sums use another factor.
    const int second = left + 54 + 6;
    EXPECT_EQ(picture.at(second + 2, y), RGB(255, 0, 0));         // 56 * 100 / 1000 = 5 red
    // Offset 10 is the first green pixel after 5 red and 5 white; rounding either part up would
    // make this check fail.
    EXPECT_EQ(picture.at(second + 10, y), RGB(0, 255, 0));        // 56 * 100 / 1000 = 5 white, then green
}

TEST_F(StatusBarTest, BreadthTrendCodes)
{
    Make();
    // The third, fourth and fifth numbers are w42, w44 and w46. While w42 is below w44 the code
    // follows w46: 5 rose, 4 fell, 6 the same. Otherwise it follows w44: 1 rose, 2 fell, 3 the
    // same. Each step compares with the one before it, so their order matters, and each changes at
    // least one word, since an identical record is ignored.
    struct Step {
        BreadthRecord record;
        uint16_t code;
    } steps[] = {
        {{1, 1, 5, 10, 20, 2}, 5},  // w42 < w44, w46 rose from 0
        {{1, 1, 5, 10, 15, 2}, 4},  // w46 fell
        {{1, 1, 5, 11, 15, 2}, 6},  // w46 the same
        {{1, 1, 20, 12, 15, 2}, 1}, // w44 rose
        {{1, 1, 21, 12, 15, 2}, 3}, // w44 the same
        {{1, 1, 22, 11, 15, 2}, 2}, // w44 fell
    };
    for (const Step& s : steps) {
        bar->UpdateMarketBreadth(&s.record, &s.record);
        EXPECT_EQ(bar->Summary(0).trend.back(), s.code);
    }
    // Both markets got the same six records. The newest code sits at the back, so the first one,
    // 5, has moved five places towards the front, to index 2.
    EXPECT_EQ(bar->Summary(1).trend[2], 5) << "the history moves to the older end";
    const auto before = bar->Summary(0).trend;
    bar->UpdateMarketBreadth(&steps[5].record, &steps[5].record);
    EXPECT_EQ(bar->Summary(0).trend, before) << "unchanged words change nothing";
}

TEST_F(StatusBarTest, AlarmBlinkKeepsTheOtherTimers)
{
    tt::ManualTimerClock clock;
    Make();
    // A wParam of 0 starts the blinking and 1 stops it. The clock tick in between shows that the
    // blink timer has not taken the clock timer's place.
    bar->SendMessage(CompileDataMessage(), 0, 0);
    EXPECT_TRUE(bar->IsBlinking());
    clock.Advance(1000ms);
    PumpPending();
    EXPECT_FALSE(bar->ClockText().IsEmpty()) << "the clock still runs";
    bar->SendMessage(CompileDataMessage(), 1, 0);
    EXPECT_FALSE(bar->IsBlinking());
}

// Ticker entries of a small market.
class TickerTest : public StatusBarTest {
protected:
    void SetUp() override
    {
        StatusBarTest::SetUp();
        auto* market = new CMarketData(0x1100);
        market->m_wType = 0x1100;
        CPtrArray* stocks = market->AllocMarketStocks(2);
        const struct {
            uint16_t type;
            const char* code;
            const char* name;
            int32_t close;
        } rows[] = {{0x1100, "1A0001", "上证指数", 3000000}, {0x1101, "600000", "浦发银行", 10000}};
        for (int i = 0; i < 2; ++i) {
            auto* s = static_cast<CStockInfo*>(stocks->GetAt(i));
            s->m_code.Set(rows[i].type, rows[i].code);
            s->SetName(rows[i].name);
            s->m_nRefPrice = rows[i].close;
            // The last argument is the stock's position in the array filled above, so the loop
            // index has to serve for both.
            market->AddStockKeys(s->GetCode(), s->GetName(), "", i);
        }
        ASSERT_TRUE(AddMarket(market));
    }
    void TearDown() override
    {
        // The bar is torn down before the markets are freed, because it looks up names and closing
        // prices in them.
        StatusBarTest::TearDown();
        FreeAllMarkets();
    }
};

TEST_F(TickerTest, QuotesBecomeTheFieldTexts)
{
    Make();
    StockCode index;
    index.Set(0x1100, "1A0001");
    StockCode bank;
    bank.Set(0x1101, "600000");
    // At takes the page, then the field on it: the index goes to the first field of page 0 and the
    // bank to the second.
    bar->Ticker().At(0, 0).stock.m_code = index;
    bar->Ticker().At(0, 1).stock.m_code = bank;

    struct Case {
        const StockCode* stock;
        int price;
        float amount;
        int field;
        char direction;
        // The two kinds of stock scale differently: the index's 2.5e9 is divided by 1,000,000 to
        // show 2500.00, the bank's 123456 by 10,000, which gives 12.3456 and rounds to 12.35.
        const char* amountText;
    } cases[] = {
        {&index, 3100000, 2.5e9f, 0, '+', " 2500.00亿"},
        {&index, 3000000, 0.0f, 0, '=', " 0.00亿"},
        {&bank, 9000, 123456.0f, 1, '-', " 12.35万"},
    };
    for (const Case& c : cases) {
        TickerQuote quote;
        quote.price = c.price;
        quote.amount = c.amount;
        bar->UpdateIndexTicker(c.stock, &quote);
        // Each field owns five texts in a row: the name, three that start with the direction sign,
        // and the amount. The bank in field 1 therefore has items 5 to 9, and its change is item
        // 7.
        const int base = c.field * 5;
        for (int offset : {1, 2, 3})
            EXPECT_EQ(bar->TickerText(base + offset)[0], c.direction) << c.price << " item " << offset;
        EXPECT_EQ(bar->TickerText(base + 4), c.amountText);
    }
    EXPECT_EQ(bar->TickerText(0), "上证指数");
    // The bank closed at 10000 and now stands at 9000, a distance of 1000. With the fallback unit
    // of 1000 the text would be -1.00.
    double unit = GetStockPriceUnit(&bank) < 1 ? 1000 : GetStockPriceUnit(&bank);
    CString change;
    change.Format("-%.2lf", 1000 / unit);
    EXPECT_EQ(bar->TickerText(7), change) << "the change is the distance to the previous close";

    StockCode unknown;
    // This code has the right market but is not among the two stocks added in SetUp.
    unknown.Set(0x1101, "600999");
    const CString before = bar->TickerText(6);
    TickerQuote quote;
    quote.price = 1;
    bar->UpdateIndexTicker(&unknown, &quote);
    EXPECT_EQ(bar->TickerText(6), before) << "a stock the tables do not know changes nothing";
}

// The request list asks for every ticker stock; an empty ticker starts
// with the default indices the stock tables have (here key 18's 1A0001;
// the Shenzhen index of key 27 and key 16's are not in this table).
TEST_F(TickerTest, RequestsFillAnEmptyFirstPageWithTheDefaultIndices)
{
    Make();
    // The call does more than list: it also writes the default index into page 0, as the next
    // checks on the ticker show.
    std::vector<StockCode> codes = bar->TickerRequestCodes();
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].GetCode(), "1A0001");
    EXPECT_EQ(bar->Ticker().At(0, 0).stock.GetCode(), "1A0001");
    EXPECT_NE(std::string(bar->TickerText(0).GetString()).find("上证指数"), std::string::npos)
        << "the name shows at once";

    bar->Ticker().Clear();
    bar->Ticker().At(0, 0).stock.m_code.Set(0x1101, "600000");
    // The same stock in two places is asked for twice; the list is not freed of duplicates.
    bar->Ticker().At(4, 2).stock.m_code.Set(0x1101, "600000");
    codes = bar->TickerRequestCodes();
    ASSERT_EQ(codes.size(), 2u) << "a first entry of the user's own: no defaults";
    EXPECT_EQ(codes[1].GetCode(), "600000");
    EXPECT_TRUE(bar->Ticker().At(0, 1).IsEmpty());
}

TEST(IndexTickerSet, FileRoundTripAndDamagedFiles)
{
    EnsureGui();
    const std::string path = GetIndexTickerPath().GetString();
    IndexTickerSet set;
    set.m_nIntervalMs = 7000;
    set.At(0, 0).stock.m_code.Set(0x1100, "1A0001");
    set.At(5, 3).stock.m_code.Set(0x1201, "000001");
    ASSERT_TRUE(set.Save(path.c_str()));
    const std::string bytes = ReadFile(path);
    // The explicit length is needed because the literal is full of zero bytes and would otherwise
    // end at the first. The bytes 58 1b are 0x1b58 = 7000, low byte first, after four 32-bit
    // header numbers.
    const std::string head("\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x58\x1b\x00\x00", 20);
    EXPECT_EQ(bytes.substr(0, 20), head) << "header {0, 1, 0, 0}, then the interval";

    IndexTickerSet read;
    ASSERT_TRUE(read.Load(path.c_str()));
    EXPECT_EQ(read.m_nIntervalMs, 7000);
    EXPECT_EQ(read.At(0, 0).stock.GetCode(), "1A0001");
    EXPECT_EQ(read.At(5, 3).stock.m_code.m_wMarket, 0x1201);
    EXPECT_TRUE(read.At(3, 2).IsEmpty());

    // A damaged file loads nothing and stays as it was.
    const std::string damaged = bytes.substr(0, bytes.size() / 2);
    WriteFile(path, damaged);
    // A new object, so that anything picked up from the broken file would show against the default
    // interval and the empty entries.
    IndexTickerSet fresh;
    EXPECT_FALSE(fresh.Load(path.c_str()));
    EXPECT_EQ(fresh.m_nIntervalMs, IndexTickerSet::kDefaultIntervalMs);
    EXPECT_TRUE(fresh.At(0, 0).IsEmpty());
    EXPECT_EQ(ReadFile(path), damaged);
    EXPECT_NE(RunLogText().find("UserDefineIndex.dat"), std::string::npos);
    // This test has no fixture to clean up, and a bar created later would read the file left here.
    DeleteFileA(path.c_str());
}

// A page frame that records the commands it is sent.
class CCommandFrame : public CPageFrameBase {
    // The document template creates its frame from the runtime class, which needs this macro and a
    // default constructor.
    DECLARE_DYNCREATE(CCommandFrame)
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Recorded first and then passed on, so the frame still acts on the command as an ordinary
        // page frame would.
        commands.push_back(LOWORD(wParam));
        return CPageFrameBase::OnCommand(wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CCommandFrame, CPageFrameBase)

TEST_F(StatusBarTest, IconsOpenTheAlarmListAndTheConnectionMenu)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    auto* tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CCommandFrame),
                                         RUNTIME_CLASS(CPageViewBase));
    tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = DYNAMIC_DOWNCAST(CCommandFrame, GetActivePageFrame());
    ASSERT_TRUE(frame);
    Make();
    const CRect icons = bar->IconRect();
    const int y = (icons.top + icons.bottom) / 2;
    // The icons start 2 pixels in and follow every 19; 8 more lands near the middle of one. This
    // click hits the second icon, the alarm, so 30024 comes first in the list below.
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(icons.left + 2 + 19 + 8, y));
    // Armed before the click, because the menu opens and waits for a choice inside the SendMessage
    // that follows.
    tt::PickNextPopupMenuItem(110);  // 通讯设置...
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(icons.left + 2 + 8, y));
    EXPECT_EQ(frame->commands, (std::vector<UINT>{30024, 30232}));

    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    delete tmpl;
}

TEST_F(StatusBarTest, ADamagedTickerFileOutlivesTheBar)
{
    IndexTickerSet set;
    set.At(0, 0).stock.m_code.Set(0x1100, "1A0001");
    ASSERT_TRUE(set.Save(GetIndexTickerPath()));
    const std::string whole = ReadFile(GetIndexTickerPath().GetString());
    const std::string damaged = whole.substr(0, whole.size() / 3);
    WriteFile(GetIndexTickerPath().GetString(), damaged);
    Make();
    EXPECT_TRUE(bar->Ticker().At(0, 0).IsEmpty()) << "the bar starts with an empty set";
    host->DestroyWindow();
    // The frame object has deleted itself with its window, and TearDown would otherwise read
    // through the stale pointer.
    host = nullptr;
    bar.reset();
    EXPECT_EQ(ReadFile(GetIndexTickerPath().GetString()), damaged) << "closing does not write over it";
}

TEST_F(StatusBarTest, ShortRotationIntervalsAreRaised)
{
    IndexTickerSet set;
    // Saved as 500 ms in the file and raised to 2000 when the bar reads it. The index dialog can
    // still set 0, as a later test shows.
    set.m_nIntervalMs = 500;
    ASSERT_TRUE(set.Save(GetIndexTickerPath()));
    Make();
    EXPECT_EQ(bar->Ticker().m_nIntervalMs, 2000);
}

// A status bar whose dialog answers as told and whose tips are recorded.
class CScriptedBar : public CQKStatusBarWnd {
public:
    INT_PTR answer = IDCANCEL;
    IndexDialogValues chosen;
    int dialogs = 0;
    IndexDialogValues shown;
    struct Tip {
        CPoint at;
        std::string caption;
        std::string text;
    };
    std::vector<Tip> tips;

protected:
    INT_PTR RunIndexDialog(IndexDialogValues& values) override
    {
        ++dialogs;
        // Keeps what the bar offered before an answer replaces it. On any answer but IDOK the
        // values go back untouched, as from a cancelled dialog.
        shown = values;
        if (answer == IDOK)
            values = chosen;
        return answer;
    }
    void ShowIconTip(CPoint screen, const CString& caption, const CString& text) override
    {
        tips.push_back({screen, caption.GetString(), text.GetString()});
    }
};

// A chart page frame that keeps the stock records it is sent.
class CChartFrame : public CPageFrameBase {
    DECLARE_DYNCREATE(CChartFrame)
public:
    std::vector<std::pair<WPARAM, StockCode>> shown;
    int marketRequests = 0;
    void RequestMarketQuotes(int) override { ++marketRequests; }
    int marketClass = 0;
    int menusApplied = 0;
    int CurrentMarketClass() override { return marketClass; }
    void ApplyFrameMenus(int) override { ++menusApplied; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CompileDragDataMessage() && lParam) {
            // The stock is copied out of the record, which belongs to the sender and need not
            // outlast the message. Returning 1 without calling the base class marks it as handled.
            shown.emplace_back(wParam, reinterpret_cast<const DragDataRecord*>(lParam)->stock);
            return 1;
        }
        return CPageFrameBase::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CChartFrame, CPageFrameBase)

// A main frame with the technical-analysis page's template.
class StatusBarPageTest : public TickerTest {
protected:
    void SetUp() override
    {
        TickerTest::SetUp();
        ASSERT_TRUE(main.get());
        chart = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChartFrame),
                                        RUNTIME_CLASS(CPageViewBase));
        // OpenChart finds the template under this same id, -1; nothing is opened until a test
        // calls it.
        RegisterTemplateId(-1, chart);
    }
    void TearDown() override
    {
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        PumpPending();
        // The id table still points to the template, so it is emptied before the template is
        // deleted, and the template goes after the frames made from it.
        ClearTemplateIds();
        delete chart;
        // The show flags live in the program profile: back to hidden.
        IndexTickerSet().Save(GetIndexTickerPath());
        TickerTest::TearDown();
    }
    CChartFrame* OpenChart() { return DYNAMIC_DOWNCAST(CChartFrame, OpenPageByTemplateId(-1, TRUE)); }
    CPoint InField(int field) const
    {
        // FieldBoundary gives a field's right edge, so its left edge is the boundary before it, or
        // the ticker's own edge for field 0. The bar must have been drawn for these to mean
        // anything.
        const int left = field == 0 ? bar->TickerRect().left : bar->FieldBoundary(field - 1);
        return CPoint((left + bar->FieldBoundary(field)) / 2, bar->TickerRect().CenterPoint().y);
    }
    MainFrameScope main;
    CQKMultiDocTemplate* chart = nullptr;
};

TEST_F(StatusBarPageTest, DoubleClickOnAnIndexOpensItsChart)
{
    CChartFrame* frame = OpenChart();
    ASSERT_TRUE(frame);
    Make();
    IndexTickerSet& ticker = bar->Ticker();
    ticker.At(0, 0).stock.m_code.Set(0x1100, "1A0001");
    // This code is not in the stock tables, yet its chart opens below: a double click passes on
    // the stored entry without looking it up.
    ticker.At(0, 1).stock.m_code.Set(0x1101, "600036");
    ticker.At(2, 0).stock.m_code.Set(0x1101, "600000");
    ticker.m_nCurrentPage = 2;
    ASSERT_GT(bar->FieldBoundary(1), bar->FieldBoundary(0)) << "the fields have been drawn";

    auto dblclk = [&](CPoint point) { bar->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y)); };
    dblclk(InField(0));  // page 2's own entry
    dblclk(InField(1));  // empty on pages 2 and 1: page 0's
    dblclk(InField(2));  // empty on every page
    dblclk(CPoint(bar->IconRect().left + 4, bar->IconRect().CenterPoint().y));
    // Four double clicks, two messages: the empty field and the click on the icons send nothing.
    ASSERT_EQ(frame->shown.size(), 2u);
    EXPECT_EQ(frame->shown[0].first, 4096u);
    // The length of 6 is given, so the comparison does not depend on a terminating zero in the
    // code array.
    EXPECT_EQ(std::string(frame->shown[0].second.m_szCode, 6), "600000");
    EXPECT_EQ(std::string(frame->shown[1].second.m_szCode, 6), "600036");
    // Page 1 has no entry in field 0, so the click falls back to page 0 and its index of market
    // 0x1100.
    ticker.m_nCurrentPage = 1;
    dblclk(InField(0));
    ASSERT_EQ(frame->shown.size(), 3u);
    EXPECT_EQ(frame->shown[2].second.m_wMarket, 0x1100);
}

TEST_F(StatusBarPageTest, IndexDialogChangesTheRotationOnlyOnOk)
{
    CChartFrame* frame = OpenChart();
    ASSERT_TRUE(frame);
    tt::ManualTimerClock clock;
    Make<CScriptedBar>();
    auto* scripted = static_cast<CScriptedBar*>(bar.get());
    IndexTickerSet& ticker = bar->Ticker();
    ticker.At(0, 0).stock.m_code.Set(0x1100, "1A0001");
    ticker.At(1, 0).stock.m_code.Set(0x1101, "600000");
    ticker.m_nCurrentPage = 1;
    const CPoint inTicker = InField(0);
    auto rclick = [&](CPoint point) { bar->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y)); };

    // Outside the ticker no dialog; a cancelled one changes nothing.
    rclick(CPoint(bar->ClockRect().CenterPoint()));
    EXPECT_EQ(scripted->dialogs, 0);
    rclick(inTicker);
    EXPECT_EQ(scripted->dialogs, 1);
    EXPECT_EQ(scripted->shown.seconds, IndexTickerSet::kDefaultIntervalMs / 1000);
    EXPECT_EQ(ticker.m_nCurrentPage, 1);
    EXPECT_EQ(frame->marketRequests, 0);
    // SetUp removed the file, so finding none proves that the cancelled dialog saved nothing.
    EXPECT_FALSE(FileExists(GetIndexTickerPath().GetString()));

    struct Case {
        int seconds;
        int pageAfterOk;
        int pageAfterTick;
    } cases[] = {{10, -1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Put back to 1 each time, so the page checked after OK was set by this dialog and not by
        // the case before.
        ticker.m_nCurrentPage = 1;
        scripted->answer = IDOK;
        scripted->chosen = {c.seconds, 1, 0};
        rclick(inTicker);
        EXPECT_EQ(ticker.m_nIntervalMs, c.seconds * 1000);
        EXPECT_EQ(ticker.m_nCurrentPage, c.pageAfterOk);
        EXPECT_EQ(ticker.m_bShowThird, 1);
        EXPECT_EQ(bar->TickerText(1), "     —") << "the texts wait for the new quotes";
        clock.Advance(10s);
        PumpPending();
        EXPECT_EQ(ticker.m_nCurrentPage, c.pageAfterTick);
        IndexTickerSet saved;
        ASSERT_TRUE(saved.Load(GetIndexTickerPath()));
        EXPECT_EQ(saved.m_nIntervalMs, c.seconds * 1000);
    }
    EXPECT_EQ(frame->marketRequests, 2) << "each OK asks for the quotes of all ticker indices";
}

TEST_F(StatusBarPageTest, IconTipsShowAboveTheIcons)
{
    WriteIniString("状态条设置", "Status_DispInfo", "1", GetAdvanceFilePath());
    WriteIniString("状态条设置", "Status_DispAlarm", "1", GetAdvanceFilePath());
    Make<CScriptedBar>();
    // The bar has read both settings while it was created. Putting them back here, before the
    // first ASSERT, keeps a failing test from leaving them switched on.
    WriteIniString("状态条设置", "Status_DispInfo", "0", GetAdvanceFilePath());
    WriteIniString("状态条设置", "Status_DispAlarm", "0", GetAdvanceFilePath());
    auto* scripted = static_cast<CScriptedBar*>(bar.get());
    const CRect icons = bar->IconRect();
    const int y = icons.CenterPoint().y;
    auto move = [&](CPoint point) { bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y)); };
    move(InField(0));
    EXPECT_TRUE(scripted->tips.empty()) << "no tip over the ticker";
    // One move into each of the three icons: x offsets 10, 29 and 48 from the left edge of the
    // icon area.
    for (int icon = 0; icon < 3; ++icon)
        move(CPoint(icons.left + 2 + 19 * icon + 8, y));
    ASSERT_EQ(scripted->tips.size(), 3u);
    EXPECT_EQ(scripted->tips[0].caption, "连接/断开");
    EXPECT_EQ(scripted->tips[1].caption, "预警");
    EXPECT_EQ(scripted->tips[1].text, "鼠标单击图标，打开当前预警信息。");
    EXPECT_EQ(scripted->tips[2].caption, "信息提示");
    EXPECT_EQ(scripted->tips[2].text, "鼠标单击图标，打开信息提示列表。");
    CRect screenIcons = icons;
    bar->ClientToScreen(&screenIcons);
    for (int icon = 0; icon < 3; ++icon) {
        // The position handed over is in screen coordinates: the left edge of the icon, not the
        // mouse, with y above the icon row.
        EXPECT_EQ(scripted->tips[icon].at.x, screenIcons.left + 2 + 19 * icon);
        EXPECT_LT(scripted->tips[icon].at.y, screenIcons.top);
    }
}

}  // namespace

// The right click runs the settings dialog itself: a stock dropped on the
// first row and a new interval reach the ticker and its file.
TEST_F(StatusBarPageTest, TheIndexDialogWritesTheTickerAndItsFile)
{
    ASSERT_TRUE(OpenChart());
    Make();
    IndexTickerSet& ticker = bar->Ticker();
    ticker.At(0, 0).stock.m_code.Set(0x1100, "1A0001");
    LRESULT dropped = 0;
    // Registered before the right click, since the dialog runs inside that SendMessage and returns
    // when the driver clicks OK. The captured dropped is therefore set by the time it is checked.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        ::SetFocus(d.Item(10158));
        DragDataRecord record;
        record.Reset();
        StockCode bank;
        bank.Set(0x1101, "600000");
        record.SetStock(&bank);
        dropped = ::SendMessageA(d.hwnd(), CompileDragDataMessage(), 0, reinterpret_cast<LPARAM>(&record));
        d.SetText(10036, "3");
        d.Click(IDOK);
    });
    const CPoint inTicker = InField(0);
    bar->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(inTicker.x, inTicker.y));

    EXPECT_GT(dropped, 1) << "the stock was taken with a page open";
    EXPECT_EQ(ticker.m_nIntervalMs, 3000);
    EXPECT_EQ(ticker.At(0, 0).stock.GetCode(), "1A0001");
    // A row in the dialog stands for one field over all its pages: the first row already held the
    // index on page 0, so the new stock lands in the same field on page 1.
    EXPECT_EQ(ticker.At(1, 0).stock.GetCode(), "600000") << "the dropped stock follows the index on the next page";
    const std::string bytes = ReadFile(GetIndexTickerPath().GetString());
    ASSERT_GE(bytes.size(), 20u);
    // The 3 typed as seconds is stored as 3000 = 0x0bb8, low byte first.
    EXPECT_EQ(bytes.substr(0, 20), std::string("\0\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0\xb8\x0b\0\0", 20))
        << "the header, then the interval in milliseconds";
}

// The show flags the index dialog sets: a hidden third index leaves two
// fields drawn, a hidden fourth three; any shown index takes the breadth
// bars' place.
TEST_F(StatusBarTest, ShownIndexFieldsAndTheBreadthBars)
{
    // The last case shows the fields depend on each other: with the third hidden, a shown fourth
    // is not drawn and two fields remain, yet its flag alone is enough to remove the bars.
    struct Case {
        uint8_t third, fourth;
        int fieldsDrawn;
        bool bars;
    } cases[] = {{0, 0, 2, true}, {1, 0, 3, false}, {1, 1, 4, false}, {0, 1, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "third " << int(c.third) << " fourth " << int(c.fourth));
        // Each case gets a new bar, so boundaries drawn in the previous one cannot carry over. The
        // old bar and frame go before Make replaces the pointers.
        bar.reset();
        if (host && ::IsWindow(host->m_hWnd))
            host->DestroyWindow();
        Make();
        bar->Ticker().m_bShowThird = c.third;
        bar->Ticker().m_bShowFourth = c.fourth;
        BreadthRecord market{500, 300, 1, 2, 3, 1000};
        bar->UpdateMarketBreadth(&market, &market);
        bar->Invalidate();
        bar->UpdateWindow();
        // A field that is drawn pushes its boundary past the one before it; for a field left out
        // the boundary does not advance. With two fields drawn this holds for field 1 and fails
        // for 2 and 3.
        for (int field = 1; field < 4; ++field)
            EXPECT_EQ(bar->FieldBoundary(field) > bar->FieldBoundary(field - 1), field < c.fieldsDrawn)
                << "field " << field;
        const tt::PixelGrid picture = tt::GrabWindow(bar->m_hWnd, true);
        // Five pixels into the first bar, whose red part is 54 * 500 / 1000 = 27 wide, so the
        // pixel is red exactly when the bars are painted.
        const int x = bar->IconRect().left - 129 + 4 + 5;
        EXPECT_EQ(picture.at(x, bar->BreadthRect().top + 2) == RGB(255, 0, 0), c.bars);
    }
}

// Each clock tick compares the active page's market class with the last
// one seen: a new class (never "none") puts up that class's menus.
TEST_F(StatusBarPageTest, TheClockPutsUpTheMenusOfANewMarketClass)
{
    CChartFrame* frame = OpenChart();
    ASSERT_TRUE(frame);
    tt::ManualTimerClock clock;
    Make();
    struct Step {
        int marketClass;
        int applied;
    } steps[] = {{0x1000, 1}, {0x1000, 1}, {0, 1}, {0x4000, 2}, {0x1000, 3}};
    // The counts add up over the steps. A repeated class and the 0 leave them alone, while 0x1000
    // counts again at the end because 0x4000 came in between: the bar remembers the last class,
    // not every one it has seen.
    for (const Step& s : steps) {
        frame->marketClass = s.marketClass;
        clock.Advance(1000ms);
        PumpPending();
        EXPECT_EQ(frame->menusApplied, s.applied) << "class " << s.marketClass;
    }
}
