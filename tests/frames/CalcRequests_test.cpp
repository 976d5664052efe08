// The formula library's calculation requests as the page frame answers
// them: block statistics, screenings and counts with their progress windows,
// quote updates of a range, and the small records it copies and frees.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/HostAlloc.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SharedRecords.h"
#include "comm/local/MarketIntradayFile.h"
#include "frames/BlockTree.h"
#include "frames/CalcHost.h"
#include "frames/DataJobs.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKChildFrame.h"
#include "frames/ServerSession.h"
#include "platform/base/PathMap.h"
#include "platform/base/Time.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/RecordingSender.h"
#include "tests/frames/TestMarkets.h"

using namespace frames_test;

namespace {

std::filesystem::path BlockFolder()
{
    return std::filesystem::path(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_MARKET_BLOCK))));
}

void WriteBlock(const char* name, std::vector<const char*> codes)
{
    std::filesystem::create_directories(BlockFolder());
    std::ofstream out(BlockFolder() / (std::string(name) + ".blk"), std::ios::binary | std::ios::trunc);
    const int32_t magic = 888;
    out.write(reinterpret_cast<const char*>(&magic), 4);
    for (const char* text : codes) {
        StockCode code{};
        code.Set(0x1101, text);
        out.write(reinterpret_cast<const char*>(&code), sizeof code);
    }
}

// A library window that records the call-backs it gets.
class CLibraryWindow : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> calls;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA) {
            calls.emplace_back(wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The calculation module and the progress windows as a test sees them.
struct CalcRecorder {
    std::vector<CalcJobSlots> runs;
    ScreeningRequest lastRequest;
    int runAnswer = 1;
    int stops = 0;
    int released = 0;
    std::vector<CalcProgress> shown;
    std::vector<CalcProgress> closed;

    void Install()
    {
        CalcHooks hooks;
        hooks.runBatch = [this](const CalcJobSlots& slots) {
            runs.push_back(slots);
            if (slots.request)
                lastRequest = *slots.request;
            return runAnswer;
        };
        hooks.stopBatch = [this] { ++stops; };
        hooks.releaseBuffers = [this] { ++released; };
        hooks.showProgress = [this](const CalcProgress& p) { shown.push_back(p); };
        hooks.closeProgress = [this](const CalcProgress& p) { closed.push_back(p); };
        SetCalcHooks(std::move(hooks));
    }
};

class CalcRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001", "600002", "600003"}}});
        ASSERT_TRUE(library.CreateEx(0, nullptr, "library", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        std::filesystem::remove_all(BlockFolder());
        WriteBlock("科技", {"600000", "600001"});
        WriteBlock("银行", {"600001", "600002"});
        std::ofstream(BlockFolder() / "UsrDefblock.def") << "[自定义板块]\n科技=1\n银行=1\n";
        calc.Install();
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        Ask(12, 0);
        Ask(18, 0);
        Ask(14, 0);
        ScreeningWindow() = nullptr;
        SetCalcHooks({});
        SetFrameMessageBox(nullptr);
        library.DestroyWindow();
        FreeAllMarkets();
    }
    LRESULT Ask(WPARAM code, LPARAM data) { return frame.OnCompileData(code, data); }
    LPARAM Window() { return reinterpret_cast<LPARAM>(&library); }

    CQKChildFrame frame;
    CLibraryWindow library;
    CalcRecorder calc;
    std::vector<CString> boxes;
};

// Node 1 (a category) loaded, then its statistics run: the calculation gets
// the blocks' stocks once each, the indicators and today's date; results
// come back stock by stock with the progress, and the end goes to the
// library.
TEST_F(CalcRequests, BlockStatisticsRunOverTheNodesBlocksAndReportBack)
{
    Ask(22, Window());
    Ask(10, 0);
    Ask(10, 1);
    auto* tree = reinterpret_cast<CPtrArray*>(library.calls.at(0).second);
    auto* node = static_cast<BlockTreeNode*>(tree->GetAt(1));
    CStringArray indicators;
    indicators.Add("MA");
    indicators.Add("KDJ");
    node->indicators = &indicators;

    Ask(11, 1);
    ASSERT_EQ(calc.runs.size(), 1u);
    EXPECT_EQ(calc.runs[0].requester, &frame);
    EXPECT_EQ(calc.lastRequest.flags, SCREENING_BLOCK_STATISTICS);
    ASSERT_TRUE(calc.lastRequest.ranges);
    EXPECT_EQ(calc.lastRequest.ranges->GetSize(), 2) << "one range per block of the node";
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(calc.lastRequest.date, now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay());
    EXPECT_EQ(node->stocks.GetSize(), 3) << "600001 is in both blocks and counted once";
    ASSERT_FALSE(calc.shown.empty());
    EXPECT_EQ(calc.shown.front().text, "准备...");
    EXPECT_EQ(calc.shown.front().state, 4);
    EXPECT_EQ(calc.shown.front().owner, &library) << "the statistics window belongs to the asking window";

    // The value scan gets the indicators as one union's conditions.
    ASSERT_TRUE(calc.lastRequest.unions);
    ASSERT_EQ(calc.lastRequest.unions->unions.size(), 1u);
    const auto& items = calc.lastRequest.unions->unions[0]->items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[1]->formulaName.GetString(), "KDJ");
    EXPECT_EQ(items[1]->type, 1);

    // One stock done, the value scan's row: its values without the last
    // (the tradable capital) become its series.
    ValueRow result;
    result.index = 3;
    result.values.Add(1.5);
    result.values.Add(2.5);
    result.values.Add(9.0);
    Ask(15, reinterpret_cast<LPARAM>(&result));
    ASSERT_EQ(node->values.GetSize(), 1) << "an index equal to the count still records";
    EXPECT_EQ(*static_cast<double*>(node->values[0]), 9.0);
    using Series = CArray<double, double>;
    EXPECT_EQ(static_cast<Series*>(node->series[0])->GetSize(), 2);
    EXPECT_EQ(calc.shown.back().text, "板块统计...") << "the frame moves its own bar: 3 x 100 / 3";
    result.index = 4;
    Ask(15, reinterpret_cast<LPARAM>(&result));
    ASSERT_FALSE(library.calls.empty());
    EXPECT_EQ(library.calls.back(), std::make_pair(WPARAM{1}, LPARAM{1})) << "finished, with the node";
}

TEST_F(CalcRequests, ProgressTextsAndBars)
{
    Ask(22, Window());
    Ask(14, reinterpret_cast<LPARAM>("准备..."));
    struct Case {
        WPARAM code;
        LPARAM value;
        const char* text;
        double position;
    } cases[] = {
        {13, 150, "板块统计...", 0.5}, {13, 99, "单股计算...", 0.99},
        {36, 140, "导入中: 100%...", 1.0}, {36, -5, "导入中: 0%...", 0.0},
    };
    for (const Case& c : cases) {
        Ask(c.code, c.value);
        ASSERT_FALSE(calc.shown.empty());
        EXPECT_EQ(calc.shown.back().text, c.text) << c.code << " " << c.value;
        EXPECT_DOUBLE_EQ(calc.shown.back().position, c.position) << c.code << " " << c.value;
    }

    // The user closed the window: the next report stops the calculation and
    // tells the asking window.
    Ask(14, 0);
    ASSERT_FALSE(calc.closed.empty());
    EXPECT_EQ(calc.closed.back().text, "终止...");
    Ask(13, 40);
    EXPECT_EQ(calc.stops, 1);
    EXPECT_EQ(library.calls.back(), std::make_pair(WPARAM{3}, LPARAM{0}));

    // A count the frame started shows its own progress (state 3).
    ScreeningRequest count;
    EXPECT_EQ(Ask(16, reinterpret_cast<LPARAM>(&count)), 1);
    EXPECT_EQ(GetScreeningProgress().state, 3);
    DownloadProgressRecord progress{0, 8, 2};
    Ask(17, reinterpret_cast<LPARAM>(&progress));
    EXPECT_EQ(calc.shown.back().text, "进行中: 2 / 8");
    EXPECT_DOUBLE_EQ(calc.shown.back().position, 0.25);
}

// Screenings need stocks in their range; the first code answers at once,
// the others with a progress window; a calculation that does not start
// answers 0, and a count that does not start closes its window and frees
// the buffers.
TEST_F(CalcRequests, ScreeningsStartOnlyWithStocksAndShowTheirProgress)
{
    CLibraryWindow screening;
    ASSERT_TRUE(screening.CreateEx(0, nullptr, "screening", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ScreeningWindow() = &screening;
    CPtrArray ranges;
    StockRangeItem empty{"没有的板块", -1};
    ranges.Add(&empty);
    ScreeningRequest request;
    request.ranges = &ranges;

    EXPECT_EQ(Ask(30075, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_EQ(boxes, std::vector<CString>{"股票范围里没有股票列表，不能选股！"});
    request.options = 1;
    EXPECT_EQ(Ask(30075, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_EQ(boxes.size(), 1u) << "the option bit keeps it quiet";
    EXPECT_TRUE(calc.runs.empty());

    StockRangeItem tech{"科技", -1};
    ranges.SetAt(0, &tech);
    EXPECT_EQ(Ask(30074, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_EQ(calc.runs.size(), 1u);
    EXPECT_EQ(calc.runs[0].requester, &screening);
    EXPECT_FALSE(GetScreeningProgress().live) << "30074 shows no progress";
    EXPECT_EQ(Ask(30076, reinterpret_cast<LPARAM>(&request)), 1);
    EXPECT_TRUE(GetScreeningProgress().live);
    EXPECT_EQ(GetScreeningProgress().state, 6);
    EXPECT_EQ(GetScreeningProgress().text, "进行中...");

    // Done: the window goes. The run of 30076 was handed over by a dialog
    // that closed at once: the frame hears it, not the screening window.
    EXPECT_EQ(calc.runs.back().requester, &frame);
    const size_t heard = screening.calls.size();
    Ask(5, 0);
    EXPECT_EQ(screening.calls.size(), heard);
    EXPECT_FALSE(GetScreeningProgress().live);
    EXPECT_EQ(Ask(30075, reinterpret_cast<LPARAM>(&request)), 1);
    EXPECT_EQ(calc.runs.back().requester, &screening);
    Ask(5, 0);
    EXPECT_EQ(screening.calls.back(), std::make_pair(WPARAM{5}, LPARAM{0}));

    calc.runAnswer = 0;
    EXPECT_EQ(Ask(30078, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_FALSE(GetScreeningProgress().live);
    EXPECT_EQ(Ask(16, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_EQ(calc.released, 1) << "a count that did not start frees the buffers";
    EXPECT_EQ(Ask(16, 0), 0);
    EXPECT_EQ(calc.released, 2);

    // Code 72 stops a running screening's window without asking.
    calc.runAnswer = 1;
    Ask(30075, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(Ask(72, 0), 1);
    EXPECT_FALSE(GetScreeningProgress().live);
    EXPECT_TRUE(calc.closed.back().stoppedWithoutAsking);
    EXPECT_EQ(Ask(72, 0), 0) << "no window";
    screening.DestroyWindow();
}

std::vector<std::string> BlockCodes(const char* name)
{
    std::ifstream in(BlockFolder() / (std::string(name) + ".blk"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> codes;
    if (bytes.size() < 4 || bytes.compare(0, 4, std::string("\x78\x03\0\0", 4)) != 0)
        return codes;
    for (size_t at = 4; at + 8 <= bytes.size(); at += 8)
        codes.push_back(bytes.substr(at + 2, 6));
    return codes;
}

// An indicator screening's run (30076) outlives its dialog: the frame keeps
// the stocks the run selects and saves them, in hit order, as the block
// 指标选股 and as the block the user chose; a run without hits, or one
// replaced by a later run, leaves the blocks as they were.
TEST_F(CalcRequests, AHandedOverRunsHitsBecomeTheResultBlockAndTheChosenOne)
{
    CLibraryWindow dialog;
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, "indicator", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ScreeningWindow() = &dialog;
    CPtrArray ranges;
    StockRangeItem tech{"科技", -1};
    ranges.Add(&tech);
    CString target = "银行";
    ScreeningRequest request;
    request.ranges = &ranges;
    request.job = &target;
    CStockInfo first, second;
    first.m_code.Set(0x1101, "600003");
    second.m_code.Set(0x1101, "600000");
    const auto hit = [&](CStockInfo* stock) {
        ScreeningHit entry;
        entry.stock = stock;
        ScreeningProgress progress;
        progress.hit = stock ? &entry : nullptr;
        Ask(4, reinterpret_cast<LPARAM>(&progress));
    };

    ASSERT_EQ(Ask(30076, reinterpret_cast<LPARAM>(&request)), 1);
    target = "changed after the hand-over";
    dialog.DestroyWindow();
    ScreeningWindow() = nullptr;
    hit(&first);
    hit(nullptr);
    hit(&second);
    Ask(5, 0);
    EXPECT_EQ(BlockCodes("指标选股"), (std::vector<std::string>{"600003", "600000"}));
    EXPECT_EQ(BlockCodes("银行"), (std::vector<std::string>{"600003", "600000"}));
    EXPECT_TRUE(dialog.calls.empty());

    // No hits: the blocks stay.
    request.job = nullptr;
    ASSERT_EQ(Ask(30076, reinterpret_cast<LPARAM>(&request)), 1);
    hit(nullptr);
    Ask(5, 0);
    EXPECT_EQ(BlockCodes("指标选股"), (std::vector<std::string>{"600003", "600000"}));

    // A later screening takes over: the first run's late end saves nothing.
    ASSERT_EQ(Ask(30076, reinterpret_cast<LPARAM>(&request)), 1);
    hit(&second);
    ASSERT_EQ(Ask(30074, reinterpret_cast<LPARAM>(&request)), 1);
    Ask(5, 0);
    EXPECT_EQ(BlockCodes("指标选股"), (std::vector<std::string>{"600003", "600000"}));
}

// A sender that keeps the bytes written to the channels.
class PacketSender : public RecordingSender {
public:
    std::vector<std::vector<uint8_t>> packets;

protected:
    int WriteToChannel(const ChannelPick& pick, const uint8_t* packet, int length) override
    {
        packets.emplace_back(packet, packet + length);
        return RecordingSender::WriteToChannel(pick, packet, length);
    }
};

TEST_F(CalcRequests, AQuoteUpdateAsksForTheRangesStocksOnce)
{
    PacketSender sender;
    sender.connected = {1};
    SetProgramRequestSender(&sender);
    CPtrArray ranges;
    StockRangeItem tech{"科技", -1};
    StockRangeItem banks{"银行", -1};
    ranges.Add(&tech);
    ranges.Add(&banks);
    ScreeningRequest request;
    request.ranges = &ranges;
    EXPECT_EQ(Ask(30077, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_EQ(sender.packets.size(), 1u);
    const std::vector<uint8_t>& packet = sender.packets[0];
    uint16_t type = 0;
    int16_t count = 0;
    std::memcpy(&type, packet.data(), 2);
    std::memcpy(&count, packet.data() + 16, 2);
    EXPECT_EQ(type, 0x0201);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(packet.size(), 20u + 3 * 8);

    // A market range (上证Ａ股) names the stocks of its sub-market.
    StockRangeItem market{"上证Ａ股", 0x1101};
    ranges.RemoveAll();
    ranges.Add(&market);
    EXPECT_EQ(Ask(30077, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_EQ(sender.packets.size(), 2u);
    std::memcpy(&count, sender.packets[1].data() + 16, 2);
    EXPECT_EQ(count, 4);

    ranges.RemoveAll();
    EXPECT_EQ(Ask(30077, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_EQ(boxes, std::vector<CString>{"股票范围里没有股票列表，不能更新行情数据！"});
    EXPECT_EQ(Ask(30077, 0), 0);

    // A block list whose every entry is empty names no stock: told the same,
    // nothing sent.
    CPtrArray empties;
    empties.Add(nullptr);
    empties.Add(nullptr);
    CalcHooks hooks = GetCalcHooks();
    const CalcHooks kept = hooks;
    hooks.stocksOfRanges = [&](const CPtrArray*, int) { return &empties; };
    SetCalcHooks(hooks);
    ranges.Add(&market);
    EXPECT_EQ(Ask(30077, reinterpret_cast<LPARAM>(&request)), 0);
    SetCalcHooks(kept);
    EXPECT_EQ(sender.packets.size(), 2u);
    EXPECT_EQ(boxes.size(), 2u);
    SetProgramRequestSender(nullptr);
}

TEST_F(CalcRequests, AnAttachmentIsCopiedDeepAndFreed)
{
    // The program's allocation hooks, as the first page frame installs them.
    SetHostHooks(HostAllocHook, ReleaseTyped);
    CalcExtra source;
    source.kind = 2;
    source.value = 7.5;
    source.SetText("说明");
    auto* copy = reinterpret_cast<CalcExtra*>(Ask(6, reinterpret_cast<LPARAM>(&source)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(double{copy->value}, 7.5);  // a copy: the packed field is misaligned
    // Copies: the packed record's pointers are misaligned.
    CString* const text = copy->text;
    CString* const sourceText = source.text;
    ASSERT_TRUE(text);
    EXPECT_NE(text, sourceText) << "its own text";
    EXPECT_EQ(*text, "说明");
    EXPECT_EQ(Ask(7, reinterpret_cast<LPARAM>(copy)), 0);
    EXPECT_EQ(Ask(6, 0), 0);
    source.Release();
}

}  // namespace

namespace {

// The library's real-time quote of a code: the stock's code after a word,
// then its quote image as the market's intraday file holds it.
TEST_F(CalcRequests, TheRealtimeQuoteOfACodeComesFromTheIntradayFile)
{
    std::filesystem::create_directories(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_FENSHI))));
    ASSERT_TRUE(OpenMarketIntradayFile(GetMarketInfo(0x1100), TRUE));
    StockCode code{};
    code.Set(0x1101, "600001");
    int32_t block[28] = {};
    block[3] = 7430;  // the price
    int32_t common[6] = {42, 0, 0, 0, 0, 0};
    ASSERT_GE(WriteIntradayBlock(&code, block, common, nullptr, 0, nullptr, 0), 0);
    const auto* quote = reinterpret_cast<const uint8_t*>(Ask(0x10007, reinterpret_cast<LPARAM>("600001")));
    ASSERT_TRUE(quote);
    StockCode answered{};
    std::memcpy(&answered, quote + 4, sizeof answered);
    EXPECT_EQ(answered.GetCode(), "600001");
    int32_t price = 0;
    int32_t minute = 0;
    std::memcpy(&minute, quote + 12, 4);
    std::memcpy(&price, quote + 12 + 24 + 12, 4);
    EXPECT_EQ(minute, 42);
    EXPECT_EQ(price, 7430);
    EXPECT_EQ(Ask(0x10007, reinterpret_cast<LPARAM>("699999")), 0) << "a code the tables do not know";
    EXPECT_EQ(Ask(0x10007, 0), 0);
    CloseAllIntradayFiles();
}

}  // namespace

namespace {

// Without a progress window installed, the texts go to the please-wait
// prompt, which goes when the calculation ends.
TEST_F(CalcRequests, WithoutProgressWindowsThePromptShowsTheProgress)
{
    SetCalcHooks({});
    CalcHooks hooks;
    hooks.runBatch = [](const CalcJobSlots&) { return 1; };
    SetCalcHooks(hooks);
    std::vector<CString> prompts;
    SetFramePromptHandler([&](const CString& text) { prompts.push_back(text); });
    ScreeningRequest count;
    EXPECT_EQ(Ask(16, reinterpret_cast<LPARAM>(&count)), 1);
    DownloadProgressRecord progress{0, 4, 1};
    Ask(17, reinterpret_cast<LPARAM>(&progress));
    Ask(18, 0);
    SetFramePromptHandler(nullptr);
    EXPECT_EQ(prompts, (std::vector<CString>{"进行中...", "进行中: 1 / 4", ""})) << "an empty text hides the prompt";
}

}  // namespace

namespace {

// The intelligent batch (code 48) runs with the frame as its receiver: the
// per-stock notices stay with the frame and the batch's end reaches the
// waiting dialog as code 4, which shows it; a batch that cannot start
// answers at once, so the dialog never waits hidden for nothing.
TEST_F(CalcRequests, TheIntelligentBatchAnswersItsDialogWithCode4AtItsEnd)
{
    CLibraryWindow dialog;
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, "intelligent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ScreeningWindow() = &dialog;
    CPtrArray ranges;
    StockRangeItem tech{"科技", -1};
    ranges.Add(&tech);
    ScreeningRequest request;
    request.flags = kScreenIntelligent;
    request.ranges = &ranges;

    EXPECT_EQ(Ask(48, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_EQ(calc.runs.size(), 1u);
    EXPECT_EQ(calc.runs[0].requester, &frame);
    EXPECT_TRUE(GetScreeningProgress().live);
    ScreeningProgress progress;
    Ask(4, reinterpret_cast<LPARAM>(&progress));
    EXPECT_TRUE(dialog.calls.empty()) << "a stock of the batch is no answer yet";
    Ask(5, kScreenIntelligent);
    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(dialog.calls[0], std::make_pair(WPARAM{4}, LPARAM{0}));
    EXPECT_FALSE(GetScreeningProgress().live);

    // Later screenings end as before.
    Ask(5, 0);
    EXPECT_EQ(dialog.calls.back(), std::make_pair(WPARAM{5}, LPARAM{0}));

    // Refused by the calculation, or without stocks: answered at once.
    calc.runAnswer = 0;
    dialog.calls.clear();
    EXPECT_EQ(Ask(48, reinterpret_cast<LPARAM>(&request)), 0);
    StockRangeItem none{"没有的板块", -1};
    ranges.SetAt(0, &none);
    request.options = 1;
    EXPECT_EQ(Ask(48, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_EQ(dialog.calls, (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}, {4, 0}}));
    EXPECT_FALSE(GetScreeningProgress().live);
    dialog.DestroyWindow();
}

}  // namespace
