// The technical-analysis page and the quote board page in page frames of
// their templates: typing a code shows its chart, F5 switches the chart and
// back, the strip below follows the kind; "61" opens the board with its
// rows, whose "03" acts as F3 on the grid and "07" does nothing. Each state
// is grabbed for a person to look at.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "formula/engine/SharedRecords.h"
#include "grid/table/QKGridTable.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PymCoolTab.h"
#include "pages/QKDoc.h"
#include "pages/QKDocManager.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewQuote.h"
#include "views/ViewReport.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

// Drives the technical-analysis page and the quote board in a live main window, with the real
// chart panes replaced by flat-coloured ones, so that one grabbed pixel tells which kind of pane
// is on screen. A test usually opens a page by template id, puts a code in the shared shortcut
// text, sends Enter, pumps messages, and then checks the page record, the strip, the grid or the
// pixels. The market table, the pane creators, the pane log and the shortcut text are shared by
// the whole process, so the fixture sets them up afresh before each test.
constexpr COLORREF kKLineColour = RGB(200, 30, 30);
constexpr COLORREF kTrendColour = RGB(30, 30, 200);

// Stands in for a chart pane: fills its rectangle in its colour and keeps
// the stock it was made for.
class StandInPane : public CQKDrawObj {
public:
    StandInPane(CQKView* view, COLORREF colour, CStockInfo* stock) : m_colour(colour)
    {
        // Without a stock the code stays an empty string.
        if (stock)
            code = stock->m_code.GetCode();
        SetView(view);
    }
    void Draw(CDC* dc, const RECT* rect) override
    {
        // A solid fill of the whole rectangle lets the tests compare pixels for exact equality,
        // without any tolerance.
        CBrush brush(m_colour);
        dc->FillRect(rect, &brush);
    }
    // The pane acts on no key, so what a test sees change after F5 is the page's doing.
    int OnKeyDown(UINT, UINT, UINT) override { return 0; }
    CString code;

private:
    COLORREF m_colour;
};

// The kinds of stand-in pane made, in order.
std::vector<COLORREF>& MadePanes()
{
    // The list outlives a single test, which is why SetUp clears it. The pane creators reach it
    // through this function and so need no captures.
    static std::vector<COLORREF> made;
    return made;
}

// Each creator logs its colour before it makes the pane, so the log counts panes created, not
// panes shown. A pane that is brought back without being made again leaves no second entry.
void RegisterStandInPanes()
{
    RegisterPaneCreator(PaneClass::TechAnalysis, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        MadePanes().push_back(kKLineColour);
        return new StandInPane(args.view, kKLineColour, args.stock);
    });
    RegisterPaneCreator(PaneClass::Trend, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        MadePanes().push_back(kTrendColour);
        return new StandInPane(args.view, kTrendColour, args.stock);
    });
}

// The Shanghai A shares of the board: 6,000 codes from 600000.
void InstallBoardMarket(int count)
{
    // Removes what an earlier test installed; otherwise the same codes could be in the table
    // twice.
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    market->m_nTradeDate = 20240506;
    CPtrArray* array = market->AllocMarketStocks(count);
    for (int i = 0; i < count; ++i) {
        // The array already holds its stock objects; the loop fills them in place and creates
        // none.
        auto* stock = static_cast<CStockInfo*>(array->GetAt(i));
        CString code;
        // Index 0 gives "600000" and index 5999 gives "605999", so 6,000 stocks keep to six
        // digits.
        code.Format("%06d", 600000 + i);
        // Only the first stock has a name that the title checks look for; the others are numbered,
        // index 1 being 股票0001.
        CString name = i == 0 ? CString("浦发银行") : CString();
        if (i != 0)
            name.Format("股票%04d", i);
        stock->m_code.Set(0x1101, code);
        stock->SetName(name);
        // The last argument is the stock's place in the array, which ties the code and name keys
        // to the slot just filled.
        market->AddStockKeys(code, name, "", i);
    }
    // Slot 0 is left as it was made and slot 1 takes all the stocks, so the count is 2. The type
    // of slot 1 must equal the market given to each code above, 0x1101.
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x1101;
    market->m_subMarkets[1].m_nStockCount = count;
    // The market joins the table only once its stocks, keys and sub-market are complete.
    AddMarket(market);
}

int CountColour(const tt::PixelGrid& grab, COLORREF colour)
{
    return grab.Count(colour);
}

class PagesInFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallBoardMarket(6000);
        RegisterStandInPanes();
        MadePanes().clear();
        ShortcutCodeText().Empty();
        main = new CMDIFrameWnd;
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // then with both templates null.
        ASSERT_TRUE(ShowMainWindow(main, 900, 640));
        chart = PageTemplate(RUNTIME_CLASS(CViewQuote));
        board = PageTemplate(RUNTIME_CLASS(CViewReport));
        // Tests open -1 themselves. None of them opens 26201 directly, so a board that appears
        // after "61" was brought up by the program's own code.
        RegisterTemplateId(-1, chart);
        RegisterTemplateId(26201, board);
    }
    void TearDown() override
    {
        TakeDownPages(main, {chart, board});
        RegisterPaneCreator(PaneClass::TechAnalysis, nullptr);
        RegisterPaneCreator(PaneClass::Trend, nullptr);
    }
    // Gives null both when no frame opens and when the active view is of another class, so one
    // null check in the test covers both. The frame is maximised before the messages are pumped,
    // so the page has its final size when it is measured.
    template <typename Page>
    Page* Open(int templateId)
    {
        CPageFrameBase* frame = OpenPageByTemplateId(templateId, TRUE);
        if (!frame)
            return nullptr;
        frame->MDIMaximize();
        tt::DrainMessages();
        return dynamic_cast<Page*>(frame->GetActiveView());
    }
    // Typing takes two steps: the code goes into the shared text, then Enter makes the page read
    // it. The pump afterwards lets posted work finish before the test looks at the result.
    void Enter(CViewCutPage* page, const char* typed)
    {
        ShortcutCodeText() = typed;
        page->HandleKeyDown(VK_RETURN, 1, 0);
        tt::DrainMessages();
    }
    tt::PixelGrid Grab(CWnd* window, const char* name) { return GrabPageWindow(main, window, name); }

    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* chart = nullptr;
    CQKMultiDocTemplate* board = nullptr;
};

// 模板 on a day chart's strip lists the templates and "另存模板..."; that
// tab asks for the template's name in the program's name input.
TEST_F(PagesInFramesTest, SavingATemplateAsksForItsNameInTheNameInput)
{
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr);
    Enter(page, "600000");
    CPymCoolTab* strip = page->GetTabCtrl();
    ASSERT_NE(strip, nullptr);
    tt::DrainMessages();
    // Stays null if no fixed item has this text, which the assertion below reports before the
    // pointer is used.
    const CoolTabItem* templates = nullptr;
    for (int i = 0; i < strip->GetFixedItemCount(); ++i)
        if (strip->GetFixedItem(i)->text == "模板")
            templates = strip->GetFixedItem(i);
    ASSERT_NE(templates, nullptr) << "no 模板 item";
    tt::Click(strip->m_hWnd, POINT{templates->rect.CenterPoint().x, templates->rect.CenterPoint().y});
    tt::DrainMessages();
    const int saveAs = strip->FindItem("另存模板...");
    ASSERT_GE(saveAs, 0) << "模板 did not list the templates";
    strip->UpdateWindow();
    // The rectangle is copied after the repaint and before the click, so it does not depend on the
    // item record surviving the click.
    const CRect tab = strip->GetItemRecord(saveAs)->rect;

    std::string caption;
    // The answer must be in place before the click, since a modal dialog would hold the test until
    // something closed it. If no dialog comes, the caption stays empty and the comparison below
    // fails.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        d.Click(IDCANCEL);
    });
    tt::Click(strip->m_hWnd, POINT{tab.CenterPoint().x, tab.CenterPoint().y});
    tt::DrainMessages();
    EXPECT_EQ(caption, "请输入") << "the name is asked for in the name input";
    // A saved template listed before this tab would move its index, so an equal index shows that
    // none was added there.
    EXPECT_EQ(strip->FindItem("另存模板..."), saveAs) << "a cancelled name saves nothing";
}

TEST_F(PagesInFramesTest, TypedCodeShowsItsDailyChartAndF5SwitchesIt)
{
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr) << "the technical-analysis template makes a CViewQuote";
    Enter(page, "600000");
    EXPECT_EQ(page->m_context.m_nPageKind, 105);
    EXPECT_EQ(page->m_context.m_code.GetCode(), "600000");
    // The period is in the low byte of the parameter; the mask keeps the other bits out of the
    // comparison.
    EXPECT_EQ(page->m_context.m_nParam & 0xFF, 6) << "daily K-lines";
    ASSERT_EQ(MadePanes(), std::vector<COLORREF>{kKLineColour});
    CString title;
    page->GetPageTitle(title);
    EXPECT_NE(title.Find("浦发银行"), -1) << title.GetString();
    EXPECT_NE(title.Find("日线"), -1) << title.GetString();

    tt::PixelGrid grab = Grab(page, "chart-daily.png");
    // Measured once and used for the grabs after F5 too, as the page keeps its size throughout the
    // test.
    CRect client;
    page->GetClientRect(&client);
    CPymCoolTab* strip = page->GetTabCtrl();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->FindItem("MACD"), 0) << "the daily strip shows indicator tabs";
    ASSERT_NE(strip->GetLinkedStrip(), nullptr) << "the daily strip has its companion";
    EXPECT_FALSE(strip->GetLinkedStrip()->GetStyle() & WS_VISIBLE) << "an empty companion takes no room";
    const int stripHeight = strip->GetIdealHeight();
    EXPECT_EQ(grab.at(client.Width() / 2, client.Height() / 2), kKLineColour) << "the chart fills the page";
    EXPECT_NE(grab.at(client.Width() / 2, client.bottom - stripHeight / 2), kKLineColour)
        << "the strip below the chart";
    // Two pixels above the strip must still be chart, so no gap lies between them. With a client
    // height of 500 and a strip of 20, the chart is checked at 478 and the strip at 490.
    EXPECT_EQ(grab.at(client.Width() / 2, client.bottom - stripHeight - 2), kKLineColour);

    page->HandleKeyDown(VK_F5, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 96);
    grab = Grab(page, "chart-minute.png");
    EXPECT_EQ(grab.at(client.Width() / 2, client.Height() / 2), kTrendColour) << "the minute trend";
    // Asks for more than nine tenths of the area above the strip, leaving room for other drawing.
    // A client of 800 by 500 with a strip of 20 needs over 800 * 480 * 9 / 10 = 345,600 pixels.
    EXPECT_GT(CountColour(grab, kTrendColour), client.Width() * (client.Height() - stripHeight) * 9 / 10);
    ASSERT_NE(page->GetTabCtrl(), nullptr);
    EXPECT_EQ(page->GetTabCtrl()->FindItem("量比指标"), 1) << "the minute strip";
    EXPECT_EQ(page->GetTabCtrl()->GetLinkedStrip(), nullptr) << "only day charts have a companion";
    // The pointer still names the daily strip although the page now returns another one: strips
    // are hidden on a switch, not destroyed.
    EXPECT_FALSE(strip->GetStyle() & WS_VISIBLE) << "the daily strip hides";

    page->HandleKeyDown(VK_F5, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 105);
    grab = Grab(page, "chart-daily-again.png");
    EXPECT_EQ(grab.at(client.Width() / 2, client.Height() / 2), kKLineColour);
    // One K-line pane and one trend pane; a third entry would mean that the second F5 had built
    // the K-line pane anew.
    EXPECT_EQ(MadePanes().size(), 2u) << "the K-line pane is kept for reuse";
}

TEST_F(PagesInFramesTest, SixtyOneOpensTheBoardWithItsRows)
{
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr);
    Enter(page, "61");
    // The frame is asked for again because "61" leaves the chart page and activates a different
    // one.
    CPageFrameBase* frame = GetActivePageFrame();
    ASSERT_NE(frame, nullptr);
    auto* quotes = dynamic_cast<CViewReport*>(frame->GetActiveView());
    ASSERT_NE(quotes, nullptr) << "the quote board came forward";
    CQKGridTable* grid = quotes->GetReportGrid();
    ASSERT_NE(grid, nullptr);
    std::vector<const CStockInfo*> listed;
    // Counts every stock behind the board, whereas the row count below covers only the rows the
    // grid holds at the moment.
    EXPECT_EQ(grid->CollectRecords(&listed), 6000) << "the board lists the 6,000 stocks";
    EXPECT_GT(grid->GetRowCount(), 1) << "a header row and the first page";
    CString title;
    quotes->GetPageTitle(title);
    // The board's title is a single space, not an empty string.
    EXPECT_EQ(title, " ");
    tt::PixelGrid grab = Grab(quotes, "board.png");
    EXPECT_GT(grab.width, 0);
    CRect cell;
    // Row 0 is the header, so row 1 is the first stock.
    ASSERT_TRUE(grid->GetCellRect(1, 1, &cell));
    EXPECT_GT(cell.Height(), 0);
}

// The board hosts a report window and no chart pane: its export is the
// grid's, as tab-separated text for the text and Excel choices and as the
// grid's picture.
TEST_F(PagesInFramesTest, TheBoardExportsItsGrid)
{
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr);
    Enter(page, "61");
    auto* quotes = dynamic_cast<CViewReport*>(GetActivePageFrame()->GetActiveView());
    ASSERT_NE(quotes, nullptr);
    ASSERT_TRUE(quotes->HostsReportWindow());
    CQKGridTable* grid = quotes->GetReportGrid();
    ASSERT_NE(grid, nullptr);
    testing_support::TempDir dir;
    // Binary mode returns the bytes as written, without newline translation. A file that cannot be
    // opened reads as an empty string, which fails the checks below instead of throwing.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Formats 0 and 1 must both give the tab-separated text; format 2, further down, gives the
    // picture.
    for (int format : {0, 1}) {
        const std::string path = (dir.path() / ("board" + std::to_string(format) + ".txt")).string();
        ASSERT_EQ(quotes->ExportTo(path.c_str(), format, nullptr), 1) << "format " << format;
        const std::string text = read(path);
        const std::string firstRow = std::string(grid->GetItemText(1, 1).GetString());
        EXPECT_NE(text.find(std::string(grid->GetItemText(0, 1).GetString()) + "\t"), std::string::npos)
            << "the header line, tab-separated";
        EXPECT_NE(text.find(firstRow), std::string::npos) << "the first row's " << firstRow;
    }
    const std::string picture = (dir.path() / "board.bmp").string();
    ASSERT_EQ(quotes->ExportTo(picture.c_str(), 2, nullptr), 1);
    // A bitmap file begins with the two letters BM.
    EXPECT_EQ(read(picture).substr(0, 2), "BM");
}

TEST_F(PagesInFramesTest, TheWizardsCommandLineRunsAsItsTypedCode)
{
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr);
    // The wizard reports its "61 上Ａ涨幅" line as the code's text without a stock.
    DragDataRecord chosen{};
    chosen.Reset();
    // With 4096 here the record is taken by its text; the test that chooses a stock sets 0 and
    // fills the stock instead.
    chosen.code = 4096;
    chosen.SetText("61");
    // Registering the same string again yields the same message number, so sender and page agree
    // on it. SendMessage returns only after the page has handled it, so passing the address of a
    // local record is sound.
    page->SendMessage(RegisterWindowMessageA("Compile Drag Data"), 4096, reinterpret_cast<LPARAM>(&chosen));
    tt::DrainMessages();
    CPageFrameBase* frame = GetActivePageFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(dynamic_cast<CViewReport*>(frame->GetActiveView()), nullptr) << "the quote board came forward";
    EXPECT_TRUE(ShortcutCodeText().IsEmpty()) << "the code was used up";
}

// A board that keeps what it sends its grid.
class RecordingBoard : public CViewReport {
public:
    // Records the message without forwarding it, so the grid never acts on it and the test sees
    // exactly what the board would have sent.
    LRESULT SendToWindow(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        sent.push_back({message, wParam, lParam});
        return 1;
    }
    struct Sent {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Never cleared, so an unchanged size after a later key proves that nothing more was sent.
    std::vector<Sent> sent;
};

TEST_F(PagesInFramesTest, BoardShortcutCodesGoToItsGrid)
{
    Host host(600, 400);
    // The recording class belongs to no registered template, so the page is made directly in a
    // plain host window instead of a page frame.
    auto* boardPage = MakePage<RecordingBoard>(host.get());
    ASSERT_NE(boardPage, nullptr);
    ASSERT_NE(boardPage->GetReportGrid(), nullptr);
    ShortcutCodeText() = "03";
    // The wizard's marker travels in the repeat-count argument and comes out as the lParam of the
    // forwarded key message, as checked below.
    EXPECT_EQ(boardPage->HandleKeyDown(VK_RETURN, kWizardKeyEvent, 0), 1);
    ASSERT_EQ(boardPage->sent.size(), 1u);
    EXPECT_EQ(boardPage->sent[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(boardPage->sent[0].wParam, static_cast<WPARAM>(VK_F3)) << "\"03\" is F3 on the grid";
    EXPECT_EQ(boardPage->sent[0].lParam, static_cast<LPARAM>(kWizardKeyEvent));

    ShortcutCodeText() = "07";
    // The code still counts as handled, with a result of 1, and is used up although the grid
    // receives nothing.
    EXPECT_EQ(boardPage->HandleKeyDown(VK_RETURN, kWizardKeyEvent, 0), 1);
    EXPECT_EQ(boardPage->sent.size(), 1u) << "\"07\" does nothing";
    EXPECT_TRUE(ShortcutCodeText().IsEmpty());

    // A list chosen on the board shows in the board itself.
    EXPECT_EQ(boardPage->OnBlockCommand(26211), 1);
    EXPECT_EQ(boardPage->m_context.m_code.m_wMarket, 0x1200);
    // The unary plus makes a temporary, because EXPECT_EQ takes its arguments by reference and a
    // packed field cannot be bound that way.
    EXPECT_EQ(+boardPage->GetReportGrid()->GetRequestParam().stock.m_wMarket, 0x1200);  // packed: read by value
}

}  // namespace

namespace {

// A stock chosen in the keyboard wizard reaches the page as "Compile Drag
// Data" 4096: the chart page opens it, unless it lies in another market class.
TEST_F(PagesInFramesTest, WizardChoiceOpensTheStock)
{
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr);
    // The page needs a current stock first, since the choice is judged against the market class on
    // show.
    Enter(page, "600000");
    const UINT drag = RegisterWindowMessageA("Compile Drag Data");
    DragDataRecord record{};
    record.code = 0;
    record.stock.Set(0x1101, "600003");
    // A result of 4096 means that the page declined the choice, as the second half of the test
    // shows; anything else means that it took it.
    EXPECT_NE(page->SendMessage(drag, 4096, reinterpret_cast<LPARAM>(&record)), 4096);
    tt::DrainMessages();
    EXPECT_EQ(page->m_context.m_code.GetCode(), "600003");
    EXPECT_EQ(page->m_context.m_nPageKind, 105);

    record.stock.Set(0x2001, "00005");
    EXPECT_EQ(page->SendMessage(drag, 4096, reinterpret_cast<LPARAM>(&record)), 4096) << "another market class";
    EXPECT_EQ(page->m_context.m_code.GetCode(), "600003");
}

}  // namespace

namespace {

// Adds a second market beside the Shanghai one without freeing anything, so it must run after
// SetUp. The next test's SetUp removes it along with the rest.
void AddHongKongStock()
{
    auto* market = new CMarketData(0x2000);
    CPtrArray* array = market->AllocMarketStocks(1);
    auto* stock = static_cast<CStockInfo*>(array->GetAt(0));
    stock->m_code.Set(0x2001, "00005");
    stock->SetName("汇丰控股");
    market->AddStockKeys("00005", "汇丰控股", "", 0);
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x2001;
    market->m_subMarkets[1].m_nStockCount = 1;
    AddMarket(market);
}

// The strip below the chart is filled again only when the market class or
// the strip changes; a kind without a strip hides them all.
TEST_F(PagesInFramesTest, StripFollowsKindAndMarketClass)
{
    AddHongKongStock();
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr);
    Enter(page, "600000");
    CPymCoolTab* strip = page->GetTabCtrl();
    ASSERT_NE(strip, nullptr);
    // A selection is made on purpose, so that its clearing by the next code can be seen.
    strip->SetCurSel(2);
    strip->SetItemText(0, "留下");  // a mark that a refill would lose

    Enter(page, "600001");
    EXPECT_EQ(page->GetTabCtrl(), strip);
    EXPECT_EQ(strip->GetItemText(0), "留下") << "same market class: the tabs stay";
    EXPECT_EQ(strip->GetCurSel(), -1) << "only the selection is cleared";

    Enter(page, "00005");
    EXPECT_EQ(page->m_context.m_code.m_wMarket, 0x2001);
    EXPECT_EQ(strip->GetItemText(0), "MACD") << "another market class: the strip is filled again";

    // Only the kind is altered, and in a copy, so the page's own record still holds the old kind
    // when the change is asked for.
    PageStockRecord list = page->m_context;
    list.m_nPageKind = 130;
    page->ChangeStock(&list, 1, 1, 0, 0);
    EXPECT_FALSE(strip->GetStyle() & WS_VISIBLE) << "a list kind hides every strip";
}

}  // namespace

namespace {

// The minute trend of a Shanghai or Shenzhen stock opens on the level-2 page
// (template 30112) and the stock shows there; the page asked stays as it was.
TEST_F(PagesInFramesTest, MinuteTrendOfALevel2MarketOpensOnTheLevel2Page)
{
    // The level-2 page style (style id 1).
    const std::string style = GetWindowStylePath().GetString();
    ::WritePrivateProfileStringA(STYLE_SECTION, STYLE_KEY_CURRENT, "L2", style.c_str());
    ::WritePrivateProfileStringA("L2", STYLE_KEY_ID, "1", style.c_str());
    // The style is read from the file, so both entries must be written before this call; the flag
    // test below confirms that the level-2 style took effect.
    ASSERT_TRUE(GetPublicData()->LoadWindowStyle());
    ASSERT_EQ(GetPublicData()->TestSystemFlag(0x7), 1u);
    // This template is not among those the fixture takes down, so the test closes its pages and
    // deletes it itself.
    auto* level2 = PageTemplate(RUNTIME_CLASS(CViewQuote));
    RegisterTemplateId(30112, level2);
    auto* page = Open<CViewQuote>(-1);
    ASSERT_NE(page, nullptr);
    Enter(page, "600000");
    ASSERT_EQ(page->m_context.m_nPageKind, 105);

    page->ShowMinuteTrend();
    tt::DrainMessages();
    CPageFrameBase* active = GetActivePageFrame();
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active, page->GetParentFrame()) << "another page is brought up";
    // A first document in template 30112 shows that the new page was made there and not from the
    // chart template.
    EXPECT_EQ(FindTemplateById(30112)->GetFirstDocPosition() != nullptr, true);
    auto* shown = dynamic_cast<CViewCutPage*>(active->GetActiveView());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_context.m_code.GetCode(), "600000");
    EXPECT_EQ(shown->m_context.m_nPageKind, 96) << "the minute trend";
    EXPECT_EQ(page->m_context.m_nPageKind, 105) << "the chart page keeps its K-lines";

    // Pages of the level-2 template must be closed before it is deleted, since their documents
    // belong to it.
    CloseAllPages();
    delete level2;
    // Back to no page style for the tests after this one.
    ::WritePrivateProfileStringA(STYLE_SECTION, STYLE_KEY_CURRENT, "plain", style.c_str());
    ::WritePrivateProfileStringA("plain", STYLE_KEY_ID, "0", style.c_str());
    // Loaded while the file still names the plain style; deleting the file first would leave
    // nothing to read the reset from.
    EXPECT_TRUE(GetPublicData()->LoadWindowStyle());
    ::DeleteFileA(style.c_str());
}

}  // namespace
