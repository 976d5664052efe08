/*
 * Checks that a block file answer is written to the block folder under its trimmed name, and that
 * malformed answers leave no file behind. BlockAnswer builds the packet, SaveBlockFileAnswer is
 * called on it directly, and ReadFile fetches the result from disk for comparison.
 */
#include "frames/BlockFileAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "platform/base/File.h"

namespace {

std::vector<uint8_t> BlockAnswer(const char* name, const std::string& bytes, std::optional<int32_t> stated = {})
{
    std::vector<uint8_t> answer(BLOCK_ANSWER_DATA_OFFSET + bytes.size(), 0);
    const uint16_t type = 0x0408;
    std::memcpy(answer.data(), &type, 2);
    // At most 32 bytes are copied, without a terminator; a shorter name ends at the zeros the
    // buffer was filled with.
    std::memcpy(answer.data() + BLOCK_ANSWER_NAME_OFFSET, name, std::min<size_t>(std::strlen(name), 32));
    const int32_t size = stated.value_or(static_cast<int32_t>(bytes.size()));
    std::memcpy(answer.data() + BLOCK_ANSWER_LENGTH_OFFSET, &size, 4);
    std::memcpy(answer.data() + BLOCK_ANSWER_DATA_OFFSET, bytes.data(), bytes.size());
    return answer;
}

bool ReadFile(const CString& path, std::string& out)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    out.resize(static_cast<size_t>(file.GetLength()));
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return true;
}

class BlockFileAnswer : public ::testing::Test {
protected:
    // With the folder in place, a refusal in the tests below cannot be put down to a missing
    // target.
    void SetUp() override { CreateFolderPath(GetFolderPath(FOLDER_MARKET_BLOCK), TRUE); }
    static CString InBlockFolder(const char* file) { return GetFolderPath(FOLDER_MARKET_BLOCK) + file; }
};

TEST_F(BlockFileAnswer, WritesTheBlockFile)
{
    // The explicit length 12 keeps the zero bytes in the string. The literal is split because a
    // hex escape would otherwise swallow the letters a to f that follow it.
    auto answer = BlockAnswer(" 自选股 ", std::string("\x78\x03\x00\x00" "abcdefgh", 12));
    CString name;
    ASSERT_TRUE(SaveBlockFileAnswer(answer.data(), static_cast<int>(answer.size()), &name));
    EXPECT_EQ(name, CString("自选股"));
    std::string written;
    ASSERT_TRUE(ReadFile(InBlockFolder("自选股.BLK"), written));
    EXPECT_EQ(written, std::string("\x78\x03\x00\x00" "abcdefgh", 12));

    // A shorter file replaces the longer one entirely.
    auto shorter = BlockAnswer("自选股", "xy");
    // The name output is optional, so null is passed here.
    ASSERT_TRUE(SaveBlockFileAnswer(shorter.data(), static_cast<int>(shorter.size()), nullptr));
    ASSERT_TRUE(ReadFile(InBlockFolder("自选股.BLK"), written));
    EXPECT_EQ(written, "xy");
}

struct HostileCase {
    const char* label;
    std::vector<uint8_t> answer;
};

// The fixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class HostileBlockAnswer : public BlockFileAnswer, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileBlockAnswer, IsRefusedAndWritesNothing)
{
    const auto& answer = GetParam().answer;
    CString name = "unchanged";
    EXPECT_FALSE(SaveBlockFileAnswer(answer.data(), static_cast<int>(answer.size()), &name));
    EXPECT_EQ(name, CString("unchanged"));
    std::string ignored;
    EXPECT_FALSE(ReadFile(GetFolderPath(FOLDER_MARKET_BLOCK) + "..\\escape.BLK", ignored));
    EXPECT_FALSE(ReadFile(InBlockFolder("sub\\x.BLK"), ignored));
}

std::vector<uint8_t> Cut(std::vector<uint8_t> answer, size_t keep)
{
    // Takes the number of bytes to keep, not the number to drop.
    answer.resize(keep);
    return answer;
}

// The blank name is empty once trimmed. LengthBeyondPacket states 5 bytes and carries 4. Truncated
// keeps 51 bytes, one short of the offset where the data would start.
INSTANTIATE_TEST_SUITE_P(
    Answers, HostileBlockAnswer,
    ::testing::Values(HostileCase{"ParentFolder", BlockAnswer("..\\escape", "data")},
                      HostileCase{"ParentFolderSlash", BlockAnswer("../escape", "data")},
                      HostileCase{"SubFolder", BlockAnswer("sub\\x", "data")},
                      HostileCase{"DriveLetter", BlockAnswer("C:x", "data")},
                      HostileCase{"EmptyName", BlockAnswer("   ", "data")},
                      HostileCase{"LengthBeyondPacket", BlockAnswer("ok", "data", 5)},
                      HostileCase{"NegativeLength", BlockAnswer("ok", "data", -4)},
                      HostileCase{"Truncated", Cut(BlockAnswer("ok", ""), 51)}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
