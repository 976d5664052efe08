/*
 * Toggles stocks in market block files and reads the files back to see what changed. A block file
 * is a four-byte number, 888, followed by StockCode records as they lie in memory; the helpers
 * here write and read that layout themselves, so the tested code is not used to check itself. The
 * first test calls ToggleOwnBlockStock directly, while the second sends the menu command to a real
 * page and puts the favourites file back afterwards.
 */
#include "frames/OwnBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "apps/datagen/DataGenerator.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "frames/ProgramData.h"
#include "core/StockCode.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "tests/support/GeneratedRoot.h"

using namespace frames_test;

namespace {

StockCode Code(uint16_t market, const char* text)
{
    // Zeroed first because WriteBlock stores the whole record, including bytes that Set may leave
    // alone.
    StockCode code{};
    code.Set(market, text);
    return code;
}

std::filesystem::path BlockPath(const char* name)
{
    return std::filesystem::path(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_MARKET_BLOCK)))) /
           (std::string(name) + ".blk");
}

void WriteBlock(const char* name, const std::vector<StockCode>& codes)
{
    // A stream does not create missing folders, so the block's folder has to exist before the file
    // is opened.
    std::filesystem::create_directories(BlockPath(name).parent_path());
    std::ofstream out(BlockPath(name), std::ios::binary | std::ios::trunc);
    const int32_t magic = 888;
    out.write(reinterpret_cast<const char*>(&magic), 4);
    for (const StockCode& code : codes)
        out.write(reinterpret_cast<const char*>(&code), sizeof code);
}

std::vector<std::string> ReadBlock(const char* name)
{
    std::ifstream in(BlockPath(name), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> codes;
    // Reading starts after the four-byte number and stops before an incomplete last record. A
    // missing file and one without records both give an empty list.
    for (size_t at = 4; at + sizeof(StockCode) <= bytes.size(); at += sizeof(StockCode)) {
        StockCode code;
        std::memcpy(&code, bytes.data() + at, sizeof code);
        // The market is printed in decimal, so 0x1101 reads 4353 and 0x1201 reads 4609. The length
        // of 6 is given, so the code needs no terminator.
        codes.push_back(std::to_string(code.m_wMarket) + ":" + std::string(code.m_szCode, 6));
    }
    return codes;
}

TEST(OwnBlock, AStockInTheBlockLeavesItOnceAndOtherEntriesStay)
{
    const char* name = "OwnBlockTest";
    // 999999 is in no market table today: it stays all the same.
    WriteBlock(name, {Code(0x1101, "600000"), Code(0x1201, "000001"), Code(0x1101, "600000"),
                      Code(0x1101, "999999")});
    // 600000 is in the block twice and only its first entry goes; the second and the unknown
    // 999999 keep their order.
    EXPECT_EQ(ToggleOwnBlockStock(name, Code(0x1101, "600000")), OwnBlockChange::Removed);
    EXPECT_EQ(ReadBlock(name), (std::vector<std::string>{"4609:000001", "4353:600000", "4353:999999"}));

    // A stock not in the block is added at the end, which makes four records of the remaining
    // three.
    EXPECT_EQ(ToggleOwnBlockStock(name, Code(0x1201, "000002")), OwnBlockChange::Added);
    EXPECT_EQ(ReadBlock(name).back(), "4609:000002");
    EXPECT_EQ(ReadBlock(name).size(), 4u);
    std::filesystem::remove(BlockPath(name));
}

// The program's data for the frames: a generated root, once per process.
void EnsureDataRoot() { testing_support::EnsureGeneratedRoot(8, 1); }

TEST(OwnBlock, TheCommandTogglesThePagesStockInTheFavourites)
{
    EnsureDataRoot();
    const std::filesystem::path path = BlockPath(static_cast<const char*>(OwnBlockName()));
    const bool existed = std::filesystem::exists(path);
    std::string saved;
    // The favourites may already exist in the data root, so their bytes are kept for restoring.
    if (existed) {
        std::ifstream in(path, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    WriteBlock(OwnBlockName(), {Code(0x1101, "600000")});

    MainFrameScope main;
    ASSERT_TRUE(main.get());
    // Data initialised earlier is loaded again, so that 600000 can be found whatever other tests
    // did to the market tables.
    if (IsProgramDataInitialised()) {
        ReadStockByFile("");
        ReloadMarketCaches();
    }
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    CQKBaseView* view = frame->GetActiveBaseView();
    ASSERT_TRUE(view);
    // The new page has no stock yet, so this first command must leave the file alone.
    frame->SendMessage(WM_COMMAND, 30207, 0);
    const std::vector<std::string> withoutStock = ReadBlock(OwnBlockName());
    // The view's own record is copied and only its stock code changed, so the page's other
    // settings stay as they were.
    PageStockRecord record = *view->GetContextBlock();
    record.m_code = Code(0x1101, "600000");
    view->SetContextBlock(&record);
    // Asked while the page still exists: it tells whether the code was found in the market tables,
    // without which the next command would prove nothing.
    const bool hasStock = view->GetCurStockInfo(0) != nullptr;
    frame->SendMessage(WM_COMMAND, 30207, 0);
    const std::vector<std::string> after = ReadBlock(OwnBlockName());
    frame->DestroyWindow();

    // The file is put back before the results are judged, because a failed ASSERT_TRUE leaves the
    // test at once.
    if (existed)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << saved;
    else
        std::filesystem::remove(path);
    EXPECT_EQ(withoutStock, std::vector<std::string>{"4353:600000"}) << "no stock on the page: nothing changes";
    ASSERT_TRUE(hasStock);
    EXPECT_TRUE(after.empty()) << "the page's stock left the block";
}

}  // namespace
