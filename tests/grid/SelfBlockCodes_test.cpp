// The self-block code set: codes of the user's own block, by text.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/BlockFiles.h"
#include "core/StockCode.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"

namespace {

// A block file of the new form under a name of this test's own.
void WriteBlock(const char* name, std::initializer_list<std::pair<uint16_t, const char*>> codes)
{
    // The magic below fills these four bytes and each code adds the first 8 bytes of its
    // StockCode, so the three codes of the test make a file of 4 + 3 * 8 = 28 bytes.
    std::vector<uint8_t> bytes(4);
    const int32_t magic = 888;
    std::memcpy(bytes.data(), &magic, 4);
    for (auto [type, text] : codes) {
        StockCode code{};
        code.Set(type, text);
        const auto* p = reinterpret_cast<const uint8_t*>(&code);
        bytes.insert(bytes.end(), p, p + 8);
    }
    // modeCreate empties a file that is already there, so a second write under the same name
    // replaces the codes instead of adding to them.
    CFile file(GetBlockFilePath(name), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

TEST(SelfBlockCodes, AreTheCodesOfTheBlockByText)
{
    const char* block = "网格测试自选";
    WriteBlock(block, {{0x1101, "600000"}, {0x1201, "000001"}, {0x1101, "000001"}});
    RefreshSelfBlockCodeSet(block);
    EXPECT_TRUE(IsSelfBlockCode("600000"));
    EXPECT_TRUE(IsSelfBlockCode("000001")) << "a code of two markets once";
    EXPECT_FALSE(IsSelfBlockCode("600001"));

    // From here the file and the set differ: the file holds 600001 alone, while the set still
    // answers from the refresh before this write.
    WriteBlock(block, {{0x1101, "600001"}});
    EXPECT_FALSE(IsSelfBlockCode("600001")) << "a change shows after the next refresh, not before";
    RefreshSelfBlockCodeSet(block);
    EXPECT_TRUE(IsSelfBlockCode("600001"));
    EXPECT_FALSE(IsSelfBlockCode("600000"));

    ::DeleteFileA(GetBlockFilePath(block));
    RefreshSelfBlockCodeSet(block);
    EXPECT_FALSE(IsSelfBlockCode("600001")) << "a missing block file leaves the set empty";
}

}  // namespace
