// The formula library's block and alarm requests answered by a page frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/AlarmFeed.h"
#include "frames/BlockTree.h"
#include "frames/QKChildFrame.h"
#include "frames/ServerSession.h"
#include "platform/base/PathMap.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"

using namespace frames_test;

namespace {

// The folder table gives a path in the program's own form, which has to be converted before
// std::filesystem can use it.
std::filesystem::path BlockFolder()
{
    return std::filesystem::path(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_MARKET_BLOCK))));
}

// Writes a 4-byte head value followed by count raw stock codes. The codes run from 600000 to
// 600009 and then repeat, so a block of 12 holds 600000 and 600001 twice.
void WriteBlock(const char* name, int count)
{
    std::filesystem::create_directories(BlockFolder());
    std::ofstream out(BlockFolder() / (std::string(name) + ".blk"), std::ios::binary | std::ios::trunc);
    const int32_t magic = 888;
    out.write(reinterpret_cast<const char*>(&magic), 4);
    for (int i = 0; i < count; ++i) {
        StockCode code{};
        code.Set(0x1101, ("60000" + std::to_string(i % 10)).c_str());
        out.write(reinterpret_cast<const char*>(&code), sizeof code);
    }
}

// A library window: records the "Compile Data" call-backs it gets and
// answers them with a set value.
class CLibraryWindow : public CWnd {
public:
    struct Call {
        WPARAM code;
        LPARAM data;
    };
    std::vector<Call> calls;
    std::vector<int> arraySizes;  // the names' array of code 0 and 2, when it is one
    // Returned for each call-back, so a test can play the part of a window that decides something.
    LRESULT answer = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA) {
            calls.push_back({wParam, lParam});
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class FormulaHostCodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        FreeAllMarkets();
        // Lists the ten codes WriteBlock can produce, so the stocks in the block files exist in
        // the market.
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001", "600002", "600003", "600004", "600005", "600006",
                                          "600007", "600008", "600009"}}});
        ASSERT_TRUE(library.CreateEx(0, nullptr, "library", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        std::filesystem::remove_all(BlockFolder());
        WriteBlock("科技", 12);
        WriteBlock("银行", 3);
        // The temporary stream closes at the end of this statement, so the catalogue is on disk
        // before a test asks for it. One section names both blocks, the other is empty.
        std::ofstream(BlockFolder() / "UsrDefblock.def") << "[自定义板块]\n科技=1\n银行=1\n[地区]\n";
    }
    void TearDown() override
    {
        Ask(12, 0);
        library.DestroyWindow();
        FreeAllMarkets();
        // The alarm test installs a handler that refers to one of its locals, so it must not stay
        // set for later tests.
        SetFramePromptHandler(nullptr);
    }
    LRESULT Ask(WPARAM code, LPARAM data) { return frame.OnCompileData(code, data); }
    LPARAM Window() { return reinterpret_cast<LPARAM>(&library); }

    CQKChildFrame frame;
    CLibraryWindow library;
};

TEST_F(FormulaHostCodes, TheBlockTreeHasEveryBlockFileAndLoadsACategoryOnRequest)
{
    // Code 22 names the window that the tree goes to; code 10 then triggers the call-back, so this
    // has to come first.
    Ask(22, Window());
    Ask(10, 0);
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].code, 0u);
    auto* tree = reinterpret_cast<CPtrArray*>(library.calls[0].data);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->GetSize(), 3) << "every block file, then the two categories";
    auto node = [&](int i) { return static_cast<BlockTreeNode*>(tree->GetAt(i)); };
    EXPECT_EQ(node(0)->name, "所有板块");
    auto entry = [](BlockTreeNode* n, int i) { return static_cast<BlockTreeEntry*>(n->entries.GetAt(i)); };
    ASSERT_EQ(node(0)->entries.GetSize(), 3) << "自选板块 and the two block files";
    EXPECT_EQ(entry(node(0), 0)->name, "自选板块");
    EXPECT_EQ(entry(node(0), 1)->name, "科技");
    // All 12 are loaded although two codes occur twice: repeated stocks are kept.
    EXPECT_EQ(entry(node(0), 1)->stocks.GetSize(), 12);
    EXPECT_EQ(entry(node(0), 2)->stocks.GetSize(), 3);
    EXPECT_EQ(node(1)->name, "自定义板块");
    EXPECT_EQ(node(1)->entries.GetSize(), 0) << "a category waits until it is asked for";

    // Fills node 1 of the tree already handed over, then reports the node's index. The pointer
    // from the first call stays in use, which is why the same tree is read again below.
    Ask(10, 1);
    ASSERT_EQ(library.calls.size(), 2u);
    EXPECT_EQ(library.calls[1].code, 2u);
    EXPECT_EQ(library.calls[1].data, 1);
    ASSERT_EQ(node(1)->entries.GetSize(), 2);
    EXPECT_EQ(entry(node(1), 0)->name, "科技");

    Ask(10, 7);
    Ask(10, -1);
    EXPECT_EQ(library.calls.size(), 2u) << "an index that names no node is not answered";
    Ask(15, 0);
    EXPECT_EQ(library.calls.size(), 2u) << "a stock result without running statistics is dropped";
}

// Code 30 compares the caller's array with the block's 12 stocks. At 10 it returns 0 and leaves
// the array alone; at 20 it copies and shrinks the array to 12. Code 31 only gives the number of
// stocks, and code 80 fills even an empty array.
TEST_F(FormulaHostCodes, ABlocksStocksAreCopiedOnlyWhenTheyFit)
{
    CPtrArray stocks;
    HostBlockRecord record{"科技", &stocks};
    struct Case {
        int size;
        LRESULT copied;
        int after;
    } cases[] = {{10, 0, 10}, {12, 1, 12}, {20, 1, 12}};
    for (const Case& c : cases) {
        stocks.SetSize(c.size);
        EXPECT_EQ(Ask(30, reinterpret_cast<LPARAM>(&record)), c.copied) << c.size;
        EXPECT_EQ(stocks.GetSize(), c.after) << c.size;
    }
    EXPECT_EQ(Ask(31, reinterpret_cast<LPARAM>(&record)), 12);
    stocks.SetSize(0);
    EXPECT_EQ(Ask(80, reinterpret_cast<LPARAM>(&record)), 12) << "80 loads without the size test";
    EXPECT_EQ(stocks.GetSize(), 12);
    // A null record gives 0 for both codes.
    EXPECT_EQ(Ask(30, 0), 0);
    EXPECT_EQ(Ask(31, 0), 0);
}

TEST_F(FormulaHostCodes, BlockNamesGoToTheAskingWindowAndTheListener)
{
    Ask(24, Window());
    ASSERT_EQ(library.calls.size(), 1u);
    const auto* names = reinterpret_cast<CStringArray*>(library.calls[0].data);
    EXPECT_EQ(library.calls[0].code, 0u);
    EXPECT_TRUE(names);

    // Code 34 names the listener. Once code 46 has been asked too, there is exactly one further
    // call-back, with code 2 where the asking window got code 0.
    Ask(34, Window());
    EXPECT_EQ(Ask(46, 0), 3) << "自选板块 and the two blocks of the user's catalogue section";
    ASSERT_EQ(library.calls.size(), 2u);
    EXPECT_EQ(library.calls[1].code, 2u);
}

TEST_F(FormulaHostCodes, AFiredAlarmGoesToTheManagerWhoseAnswerDecides)
{
    std::vector<CString> prompts;
    SetFramePromptHandler([&](const CString& text) { prompts.push_back(text); });
    AlarmHit hit;
    // The digits read as month, day, hour and minute: 12311459 appears in the prompt as 12-31
    // 14:59.
    hit.time = 12311459;
    hit.stock.Set(0x1101, "600000");
    hit.description = "突破";
    hit.condition = "C>O";
    // Without a hit the answer is -1, which differs from the 0 of a hit whose alarm is not kept
    // enabled.
    EXPECT_EQ(Ask(27, 0), -1);

    Ask(28, Window());
    // The manager's answer is a set of bits. With 12 one prompt appears and only the 8 is passed
    // back; with 1 neither bit is set, so no prompt appears and the result is 0.
    library.answer = 4 | 8;
    EXPECT_EQ(Ask(27, reinterpret_cast<LPARAM>(&hit)), 8);
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].code, 0u);
    EXPECT_EQ(library.calls[0].data, reinterpret_cast<LPARAM>(&hit));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].Find("预警时间:12-31 14:59"), -1) << prompts[0].GetString();
    EXPECT_NE(prompts[0].Find("预警描述:突破"), -1);

    library.answer = 1;
    EXPECT_EQ(Ask(27, reinterpret_cast<LPARAM>(&hit)), 0) << "only the keep-enabled bit is answered";
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(FormulaHostCodes, TheFeedNeedsTheManagersBlock)
{
    CPtrArray entries;
    EXPECT_EQ(Ask(25, 0), 0);
    // No alarm manager made the shared block in this process's test.
    AlarmWatchEntry entry;
    CPtrArray watched;
    // The stock comes from the market the fixture added. One entry watching one stock makes the
    // single mapped item expected below.
    watched.Add(FindStock("600000", 0, 1, FALSE));
    entry.stocks = &watched;
    entries.Add(&entry);
    Ask(25, reinterpret_cast<LPARAM>(&entries));
    EXPECT_EQ(GetAlarmItemMap().size(), 1u) << "the watched items are mapped";
}

}  // namespace
