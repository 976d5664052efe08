// The sector statistics report as the report page drives it: the page's
// command (30106, -1) starts the block list refresh, whose end rebuilds the
// grid with the hot blocks; the frame's "Compile Data" 30106 runs the
// statistics over the quote snapshot, each block's row fills, the run is
// saved to "BlockReport.dat" and a new report shows it again without a run.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"

#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/ShortcutKeys.h"
#include "reports/analysis/AnalysisReportsInstall.h"
#include "reports/analysis/GridBlockReport.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/SectorRefresh.h"
#include "reports/calc/SectorReportTable.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/reports/calc/ScreeningTestSupport.h"
#include "pages/QKMultiDocTemplate.h"

using namespace screening_test;

namespace {

// A member's quote: code, previous close and last price.
struct Quote {
    std::string code;
    double base;
    double last;
};

class BlockReportTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        InstallAnalysisReports();
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 400, nullptr, nullptr));
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(text.GetString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetFrameMessageBox({});
        for (auto& grid : grids)
            if (::IsWindow(grid->m_hWnd))
                grid->DestroyWindow();
        grids.clear();
        host.DestroyWindow();
        GetBlockStatTable().ClearBlocks();
        GetBlockStatTable().ClearQuotes();
        ScreeningFixture::TearDown();
    }

    // The member stocks (named 股票<code>) with their quotes in the sector
    // table, a block file per block and the hot list naming the blocks.
    void MakeSectors(const std::vector<std::pair<std::string, std::vector<std::string>>>& blocks,
                     const std::vector<Quote>& quotes, const std::vector<std::string>& unquoted = {})
    {
        std::vector<StockBars> stocks;
        for (const Quote& q : quotes)
            stocks.push_back({q.code, {q.last}});
        for (const std::string& code : unquoted)
            stocks.push_back({code, {10}});
        AddStocks(stocks);
        for (const Quote& q : quotes) {
            StockCode code{};
            code.Set(kMarketType, q.code.c_str());
            CStockInfo* stock = FindStockByCode(&code, FALSE);
            ASSERT_NE(stock, nullptr);
            stock->SetName(("股票" + q.code).c_str());
            stock->m_nRefPrice = static_cast<int32_t>(std::lround(q.base * 1000));
            SnapshotQuote quote{};
            quote.stock = code;
            quote.basePrice = stock->m_nRefPrice;
            quote.lastPrice = static_cast<int32_t>(std::lround(q.last * 1000));
            quote.volume = 100;
            quote.amount = 1.0e6f;
            GetBlockStatTable().StoreQuote(quote);
        }
        const std::filesystem::path folder(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_MARKET_BLOCK))));
        std::filesystem::create_directories(folder);
        std::ofstream hot(folder / "UsrDefHot.def");
        hot << "[热门板块定义]\n";
        for (const auto& [name, members] : blocks) {
            hot << name << "=\n";
            std::ofstream file(folder / (name + ".blk"), std::ios::binary | std::ios::trunc);
            const int32_t magic = 888;
            file.write(reinterpret_cast<const char*>(&magic), 4);
            for (const std::string& member : members) {
                StockCode code{};
                code.Set(kMarketType, member.c_str());
                file.write(reinterpret_cast<const char*>(&code), sizeof code);
            }
        }
        hot.close();
        CreateSpecialMarkets();
        ASSERT_TRUE(GetPublicData()->InitBlockIndexMarket(TRUE));
    }

    // A report on the page, opened with the page's command: the refresh
    // loads the blocks and the grid shows the hot ones.
    CGridBlockReport& OpenReport()
    {
        auto grid = std::make_unique<CGridBlockReport>();
        EXPECT_TRUE(grid->Create(CRect(0, 0, 1000, 400), &host, 101, WS_CHILD | WS_VISIBLE));
        CGridBlockReport& report = *grid;
        grids.push_back(std::move(grid));
        CalcHooks hooks = GetCalcHooks();
        hooks.reportGrid = [&report](CQKChildFrame&) -> CWnd* { return &report; };
        SetCalcHooks(std::move(hooks));
        EXPECT_EQ(report.SendMessage(RWM_COMPILE_DATA, 30106, -1), 1);
        EXPECT_TRUE(testing_support::PumpUntil(
            [&report] { return !report.Refresh()->Running() && report.GetRowCount() > report.GetFixedRowCount(); }))
            << "the refresh ended with the hot blocks' rows";
        return report;
    }

    // The frame's run once the quotes are in.
    void Calculate(CGridBlockReport& report)
    {
        ASSERT_EQ(frame.OnCompileData(30106, 0), 1);
        ASSERT_TRUE(testing_support::PumpUntil([&report] { return !report.IsRunning(); }, std::chrono::seconds(60)));
        ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    }

    static int ColumnOf(CQKGridTable& grid, const char* caption)
    {
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            if (grid.GetItemText(0, c).Trim() == caption)
                return c;
        return -1;
    }
    static std::vector<std::string> Column(CQKGridTable& grid, const char* caption)
    {
        std::vector<std::string> texts;
        const int column = ColumnOf(grid, caption);
        for (int row = grid.GetFixedRowCount(); column >= 0 && row < grid.GetRowCount(); ++row)
            texts.push_back(grid.GetItemText(row, column).Trim().GetString());
        return texts;
    }
    static std::vector<std::string> Blocks(CQKGridTable& grid)
    {
        std::vector<std::string> names;
        for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
            if (const CStockInfo* stock = grid.GetRowRecord(row))
                names.push_back(stock->GetName().Trim().GetString());
        return names;
    }

    CWnd host;
    std::vector<std::unique_ptr<CGridBlockReport>> grids;
    std::vector<std::string> boxes;
};

// Members 10.00 to 11.00 and 20.00 to 19.00 make 两只 rise 2.50 %; 缺行情
// has only the first quoted and rises 10 %.
TEST_F(BlockReportTest, EachHotBlocksRowFillsFromTheRunIsSavedAndANewReportShowsItAgain)
{
    std::filesystem::remove(SectorReportFilePath());
    MakeSectors({{"两只", {"600001", "600002"}}, {"缺行情", {"600001", "600004"}}},
                {{"600001", 10.00, 11.00}, {"600002", 20.00, 19.00}}, {"600004"});
    // The refresh's steps in the frame's progress window, closed at its end.
    std::vector<std::string> progress;
    CalcHooks hooks = GetCalcHooks();
    hooks.showProgress = [&progress](const CalcProgress& p) { progress.push_back(p.text.GetString()); };
    hooks.closeProgress = [&progress](const CalcProgress&) { progress.push_back("closed"); };
    SetCalcHooks(std::move(hooks));
    CGridBlockReport& report = OpenReport();
    EXPECT_EQ(progress, (std::vector<std::string>{"正在刷新板块数据...", "正在初始化表格...", "closed"}));
    EXPECT_FALSE(GetScreeningProgress().live);
    // The hot list: the user's own block first, then the listed ones.
    EXPECT_EQ(Blocks(report), (std::vector<std::string>{"自选板块", "两只", "缺行情"})) << "no figures yet";
    EXPECT_EQ(std::string(report.GetBarText(kBarRangeText)), "股票:热门板块");
    EXPECT_EQ(ColumnOf(report, "代码"), -1) << "the report shows no code column";
    const std::vector<std::string> captions{"涨幅(%)", "权涨幅(%)", "成交量", "成交金额", "成交比率(%)",
                                            "换手率(%)", "市盈率(%)", "领涨股票", "领跌股票", "股票数"};
    for (const std::string& caption : captions)
        EXPECT_GE(ColumnOf(report, caption.c_str()), 0) << caption;

    Calculate(report);
    // Ranked by the change, highest first; the empty own block has no figures.
    EXPECT_EQ(Blocks(report), (std::vector<std::string>{"缺行情", "两只", "自选板块"}));
    EXPECT_EQ(Column(report, "涨幅(%)"), (std::vector<std::string>{"+10.00", "+2.50", ""}));
    EXPECT_EQ(Column(report, "领涨股票"), (std::vector<std::string>{"股票600001", "股票600001", ""}));
    EXPECT_EQ(Column(report, "领跌股票"), (std::vector<std::string>{"", "股票600002", ""}));
    EXPECT_EQ(Column(report, "股票数"), (std::vector<std::string>{"+1", "+2", ""}));

    SectorReportTable saved;
    ASSERT_EQ(saved.OpenFrom(nullptr), 1) << "the run is saved";
    EXPECT_EQ(saved.Count(), 2);
    EXPECT_TRUE(saved.IsValid());

    // A new report within the hour shows the saved run; nothing is computed.
    const size_t before = grids.size();
    CGridBlockReport& again = OpenReport();
    ASSERT_EQ(grids.size(), before + 1);
    EXPECT_FALSE(again.IsRunning());
    EXPECT_EQ(Blocks(again), (std::vector<std::string>{"缺行情", "两只", "自选板块"}));
    EXPECT_EQ(Column(again, "涨幅(%)"), (std::vector<std::string>{"+10.00", "+2.50", ""}));
    EXPECT_EQ(Column(again, "领跌股票"), (std::vector<std::string>{"", "股票600002", ""}));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Every block shown ranks, those without figures (the user's empty block,
// one without quotes) as 0: between the falling and the rising block, not at
// the end; a text column ranks by its text; 序 does not rank.
TEST_F(BlockReportTest, AHeaderClickRanksEveryBlockShownThoseWithoutFiguresAsZero)
{
    std::filesystem::remove(SectorReportFilePath());
    MakeSectors({{"涨", {"600001"}}, {"跌", {"600002"}}, {"无行情", {"600004"}}},
                {{"600001", 10.00, 11.00}, {"600002", 20.00, 19.00}}, {"600004"});
    CGridBlockReport& report = OpenReport();
    Calculate(report);
    const int change = ColumnOf(report, "涨幅(%)");
    ASSERT_GE(change, 0);
    struct Click {
        const char* column;
        std::vector<std::string> order;
    };
    // The first click on a column ranks it ascending, the next reverses.
    const Click clicks[] = {
        {"涨幅(%)", {"跌", "自选板块", "无行情", "涨"}},
        {"涨幅(%)", {"涨", "自选板块", "无行情", "跌"}},
        // Only the rising block has a leader; the empty texts come first.
        {"领涨股票", {"自选板块", "无行情", "跌", "涨"}},
        {"序", {"自选板块", "无行情", "跌", "涨"}},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.column);
        report.OnHeaderClick(GridCellID{0, ColumnOf(report, click.column)}, -1);
        EXPECT_EQ(Blocks(report), click.order);
    }
}

// No answer within 30 s: the user is told (offline here, so the broken
// connection is named); quotes that come after that are still taken once
// their last chunk is in, and only when they answer this report.
TEST_F(BlockReportTest, QuotesAfterTheTimeOutAreStillTakenAndTheUserWasTold)
{
    std::filesystem::remove(SectorReportFilePath());
    MakeSectors({{"两只", {"600001", "600002"}}}, {{"600001", 10.00, 11.00}, {"600002", 20.00, 19.00}});
    CGridBlockReport& report = OpenReport();
    CSectorRefresh& refresh = *report.Refresh();
    ASSERT_TRUE(refresh.SendSectorRequest(frame));
    report.SendMessage(WM_TIMER, refresh.TimerId(), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"对不起，与服务器的连接断开。请连接成功后再使用本功能！"}));

    // The server's answer: one quote, 600001 now at 12.00.
    std::vector<uint8_t> answer(28 + 24, 0);
    const uint16_t type = 0x0202;
    const uint32_t owner = refresh.OwnerKey();
    const uint32_t bytes = 24;
    StockCode code{};
    code.Set(kMarketType, "600001");
    const int32_t last = 12000;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 4, &owner, 4);
    std::memcpy(answer.data() + 24, &bytes, 4);
    std::memcpy(answer.data() + 28, &code, 8);
    std::memcpy(answer.data() + 28 + 12, &last, 4);
    CommEvent event;
    event.m_pData = answer.data();
    event.m_nTotal = static_cast<int32_t>(answer.size());
    event.m_nReceived = 20;
    event.m_nState = 1;
    EXPECT_EQ(report.SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event)), 0) << "a chunk waits";
    event.m_nReceived = event.m_nTotal;
    event.m_nState = COMM_DATA_COMPLETE;
    EXPECT_EQ(report.SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event)), 1);
    const CBlockStatTable::View view = GetBlockStatTable().TakeView();
    ASSERT_EQ(view.quotes.size(), 1u) << "the snapshot is the answer's";
    EXPECT_EQ(view.quotes.begin()->second.lastPrice, 12000);
    // Another report's answer is not this one's.
    event.m_pData[4] ^= 0xFF;
    EXPECT_EQ(report.SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event)), 0);
}

// 打开领涨股票 of the report's menu shows the focus row's leader on the
// report page; a saved run whose leader is a name no market knows (the file
// edited) opens nothing, not a placeholder stock.
TEST_F(BlockReportTest, TheLeaderCommandShowsTheLeaderAndAnUnknownNameNothing)
{
    std::filesystem::remove(SectorReportFilePath());
    MakeSectors({{"两只", {"600001", "600002"}}}, {{"600001", 10.00, 11.00}, {"600002", 20.00, 19.00}});
    // The market finds its stocks by the names given them, as a loaded one does.
    CMarketData* market = GetMarketInfoByType(kMarketType);
    ASSERT_TRUE(market);
    // Same count: the stocks stay, their keys start anew.
    ASSERT_TRUE(market->AllocMarketStocks(market->GetMarketStockCount()));
    for (int i = 0; i < market->GetMarketStockCount(); ++i) {
        const CStockInfo* stock = market->GetMarketStock(i);
        market->AddStockKeys(stock->GetCode().TrimRight().GetString(), stock->GetName().GetString(), "", i);
    }
    ASSERT_TRUE(FindStock("股票600001", 0, FIND_BY_NAME, FALSE));
    frames_test::MainFrameScope main;
    ASSERT_TRUE(main.get());
    RegisterTemplateId(TEMPLATE_REPORT_ANALYSIS,
                       frames_test::ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView)));
    ASSERT_TRUE(OpenPageByTemplateId(TEMPLATE_REPORT_ANALYSIS, TRUE));
    // The stock of the active page's view.
    const auto view = [] {
        auto* page = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        return page ? page->GetActiveBaseView() : nullptr;
    };
    ASSERT_TRUE(view());
    const auto shown = [&view] { return std::string(view()->GetContextBlock()->m_code.GetCode()); };
    // The row of 两只 in focus, its leader 股票600001, the command as the
    // report's menu sends it to the page.
    const auto lead = [&](CGridBlockReport& report) {
        const std::vector<std::string> blocks = Blocks(report);
        const auto row = std::find(blocks.begin(), blocks.end(), "两只") - blocks.begin();
        report.SetFocusCell(report.GetFixedRowCount() + static_cast<int>(row), ColumnOf(report, "领涨股票"));
        GetActivePageFrame()->SendMessage(WM_COMMAND, 30145, 0);
    };

    CGridBlockReport& report = OpenReport();
    Calculate(report);
    ASSERT_EQ(Column(report, "领涨股票"), (std::vector<std::string>{"股票600001", ""}));
    lead(report);
    EXPECT_EQ(shown(), "600001");

    // The saved run, its leader renamed to a name of no stock.
    SectorReportTable saved;
    ASSERT_EQ(saved.OpenFrom(nullptr), 1);
    int renamed = 0;
    for (const auto& [code, sector] : saved.Sectors()) {
        SectorEntry entry = sector;
        for (SectorCell& cell : entry.cells)
            if (cell.isText && cell.number == "股票600001") {
                cell.number = "无此股票";
                ++renamed;
            }
        saved.AddSector(entry);
    }
    ASSERT_GT(renamed, 0);
    ASSERT_EQ(saved.SaveAs(nullptr), 1);
    CGridBlockReport& again = OpenReport();
    ASSERT_EQ(Column(again, "领涨股票"), (std::vector<std::string>{"无此股票", ""}));
    view()->GetContextBlock()->m_code.Set(kMarketType, "600002");
    lead(again);
    EXPECT_EQ(shown(), "600002") << "an unknown leader switched the page";
    EXPECT_EQ(FindStock("无此股票", 0, FIND_BY_NAME, FALSE), nullptr) << "no stock was made of the name";
}

}  // namespace
