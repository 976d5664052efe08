// The sector data refresh against the real loopback quote server: the block
// list refresh reads the root's block files on its own thread into the
// sector table, the sector quote request goes out over the page frame's
// channel, and the server's answer fills the table's quote snapshot with
// the quotes the root holds, and the quote log.
//
// Runs in a child process of its own: the program data (markets, channels)
// is made once per process.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "comm/local/QuoteAnswers.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RecordHelpers.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/SectorQuotes.h"
#include "reports/calc/SectorRefresh.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/LoopbackLogin.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageLoop.h"

using namespace std::chrono_literals;
using testing_support::PumpUntil;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_SECTOR_REFRESH_CHILD";

CSectorRefresh* g_refresh = nullptr;

// The report page stands in for the sector report: its answers go to the
// refresh, as the report's own answer handler hands them on.
class CSectorPageView : public CQKBaseView {
    DECLARE_DYNCREATE(CSectorPageView)
public:
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override
    {
        if (g_refresh)
            g_refresh->OnCommDataAlt(reinterpret_cast<const CommEvent*>(lParam));
        return CQKBaseView::OnCommData(wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CSectorPageView, CQKBaseView)

// The report window: keeps the "Compile Data" codes the refresh sends it.
class CReportWindow : public CWnd {
public:
    std::vector<WPARAM> codes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA) {
            codes.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

void WriteBlock(const std::filesystem::path& folder, const std::string& name, const std::vector<StockCode>& codes)
{
    std::ofstream out(folder / (name + ".blk"), std::ios::binary);
    const int32_t magic = 888;
    out.write(reinterpret_cast<const char*>(&magic), 4);
    for (const StockCode& code : codes)
        out.write(reinterpret_cast<const char*>(&code), sizeof code);
}

StockCode Code(uint16_t market, const char* text)
{
    StockCode code{};
    code.Set(market, text);
    return code;
}

class SectorRefreshLoopbackTest : public ::testing::Test {
protected:
    // In the parent: runs the test in a child; true when the caller is the child.
    bool InChild() { return testing_support::InOwnChild(kChildVariable, 120s); }

    void StartLoggedIn()
    {
        ASSERT_NO_FATAL_FAILURE(frames_test::StartLoopbackQuoteServer(server));
        main = std::make_unique<frames_test::MainFrameScope>();
        ASSERT_TRUE(main->get());
        (*main)->ShowWindow(SW_SHOW);
        frame = frames_test::OpenLoopbackPage(RUNTIME_CLASS(CSectorPageView));
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(frames_test::ConnectAndLogIn(*frame, server));
        ASSERT_TRUE(PumpUntil([&] { return server.WaitLine("MARKET-INIT ", 5ms).has_value(); }, 20s))
            << "the initial transfer asked for the market tables";
        frame->SendMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + 6, 0);
    }
    void TearDown() override
    {
        g_refresh = nullptr;
        if (testing_support::IsChildProcess(kChildVariable))
            GetCommDataManager()->CloseAll();
    }

    comm_test::LoopbackProcess server;
    std::unique_ptr<frames_test::MainFrameScope> main;
    CQKChildFrame* frame = nullptr;
};

}  // namespace

TEST_F(SectorRefreshLoopbackTest, TheRefreshFillsTheSectorTableFromTheServersQuotes)
{
    if (!InChild())
        return;
    StartLoggedIn();
    const StockCode pf = Code(0x1101, "600000");
    const StockCode pa = Code(0x1201, "000001");
    const StockCode mt = Code(0x1101, "600519");
    const std::filesystem::path blocks = ToNativePath(GetFolderPath(FOLDER_MARKET_BLOCK).GetString());
    std::filesystem::create_directories(blocks);
    WriteBlock(blocks, "银行板块", {pf, pa});
    WriteBlock(blocks, "白酒板块", {mt, pf});
    std::ofstream(blocks / "UsrDefHot.def") << "[热门板块定义]\n银行板块=\n白酒板块=\n";
    std::ofstream(blocks / "block.def") << "[行业板块]\n银行板块=\n白酒板块=\n";

    CReportWindow report;
    ASSERT_TRUE(report.CreateEx(0, "STATIC", "sector", WS_CHILD, CRect(0, 0, 10, 10), frame, 1001));
    CBlockStatTable& table = GetBlockStatTable();
    CSectorRefresh refresh(report.GetSafeHwnd(), table);
    g_refresh = &refresh;

    ASSERT_TRUE(refresh.StartSectorRefresh());
    ASSERT_TRUE(PumpUntil([&] { return !report.codes.empty(); }, 20s));
    EXPECT_EQ(report.codes.back(), kSectorRefreshDone);
    const CBlockStatTable::View blocksRead = table.TakeView();
    std::vector<std::string> names;
    for (const auto& block : blocksRead.blocks)
        names.emplace_back(block.name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"自选板块", "银行板块", "白酒板块"}));
    ASSERT_EQ(blocksRead.blocks.size(), 3u);
    EXPECT_EQ(blocksRead.blocks[1].members.size(), 2u);
    const std::vector<CString> categories = refresh.Categories();
    std::vector<std::string> categoryNames;
    for (const CString& category : categories)
        categoryNames.emplace_back(category.GetString());
    // The user's section of UsrDefblock.def, then the system's of block.def.
    ASSERT_EQ(categoryNames, (std::vector<std::string>{"热门板块", "自定义板块", "行业板块"}));

    // No saved run: 30106 online asks the server for every block stock.
    std::filesystem::remove(SectorReportFilePath());
    ASSERT_EQ(refresh.RefreshSectorData(30106, frame, true), CSectorRefresh::Next::Requested);
    ASSERT_TRUE(PumpUntil([&] { return !refresh.Waiting(); }, 20s)) << "no sector quotes came";
    const CBlockStatTable::View filled = table.TakeView();
    std::string got;
    for (const auto& [code, quote] : filled.quotes)
        got += std::string(code.GetString()) + " ";
    ASSERT_EQ(filled.quotes.size(), 3u) << "one quote for each of the three block stocks: " << got;
    for (const StockCode& code : {pf, pa, mt}) {
        const SnapshotQuote& quote = filled.quotes.at(GetCodeString(&code));
        const StockSnapshot* root = GetStockSnapshot(&code);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(quote.basePrice, root->m_market[0]) << GetCodeString(&code).GetString();
        EXPECT_EQ(quote.lastPrice, root->m_market[3]) << GetCodeString(&code).GetString();
        EXPECT_GT(quote.lastPrice, 0);
        EXPECT_EQ(static_cast<int32_t>(quote.volume), root->m_market[4]);
    }
    std::ifstream log(ToNativePath(SectorQuoteLogPath()), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find(std::string("代码:") + GetCodeString(&mt).GetString()), std::string::npos) << text;
}
