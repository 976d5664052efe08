/*
 * Feeds hand-built server answers to SaveExpressFile, SaveDataFileAnswer and SaveSystemBlocks,
 * then checks the returned path, the size on disk and the stored version or date stamp. The
 * builders lay out a zeroed head and append the payload behind it, so a test can bend one field,
 * such as the name, length or folder, and expect an empty path as the refusal. The tests write
 * into the folders that GetFolderPath names and into the application profile. The system block
 * test also changes a shared market entry and undoes that at its end.
 */
#include "frames/ReceivedFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/window/WinApp.h"
#include "tests/comm/local/ZipBuilder.h"
#include "tests/frames/FramesTestSupport.h"

namespace {

// The type goes into bytes 0 and 1 and the version into bytes 20 to 23, in the machine's own byte
// order because memcpy copies them. At most EXPRESS_NAME_SIZE - 1 characters of the name are
// copied into the zeroed buffer, so a terminating NUL remains.
std::vector<uint8_t> ExpressAnswer(const char* name, const std::string& data, uint32_t version)
{
    std::vector<uint8_t> answer(EXPRESS_DATA + data.size(), 0);
    const uint16_t type = 0x0708;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 20, &version, 4);
    std::strncpy(reinterpret_cast<char*>(answer.data() + EXPRESS_NAME), name, EXPRESS_NAME_SIZE - 1);
    const int32_t length = static_cast<int32_t>(data.size());
    std::memcpy(answer.data() + EXPRESS_LENGTH, &length, 4);
    std::memcpy(answer.data() + EXPRESS_DATA, data.data(), data.size());
    return answer;
}

// Follows the same pattern as ExpressAnswer, but the head carries a folder number where that one
// has a version. The length field matches the payload, so a test that wants a mismatch must change
// the size it passes.
std::vector<uint8_t> DataFileAnswer(const char* name, int32_t folder, const std::string& data)
{
    std::vector<uint8_t> answer(DATA_FILE_DATA + data.size(), 0);
    const uint16_t type = 0x0808;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + DATA_FILE_FOLDER, &folder, 4);
    std::strncpy(reinterpret_cast<char*>(answer.data() + DATA_FILE_NAME), name, DATA_FILE_NAME_SIZE - 1);
    const int32_t length = static_cast<int32_t>(data.size());
    std::memcpy(answer.data() + DATA_FILE_LENGTH, &length, 4);
    std::memcpy(answer.data() + DATA_FILE_DATA, data.data(), data.size());
    return answer;
}

// Answers -1 when the file cannot be opened, which keeps a missing file apart from an empty one of
// size 0.
long long FileSize(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return -1;
    return static_cast<long long>(file.GetLength());
}

TEST(ReceivedFiles, ALibraryIsStoredInHalvesWithItsDescriptorAndKnowsItsVersion)
{
    auto answer = ExpressAnswer("quotes.dll", "0123456789", 0x01020304);
    const CString path = SaveExpressFile(answer.data(), static_cast<int>(answer.size()));
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(path, GetFolderPath(FOLDER_EXTERN_DLL) + "quotes.dll");
    // The ten payload bytes are split 5 and 5, and each half comes with 4 and 285 further bytes:
    // twice 294 makes 588.
    EXPECT_EQ(FileSize(path), 4 + 5 + 285 + 4 + 5 + 285);
    EXPECT_EQ(GetLibraryVersion("quotes.dll"), 0x01020304u);
    EXPECT_EQ(GetLibraryVersion("QUOTES.DLL"), 0x01020304u) << "the extension in any case";
    EXPECT_EQ(GetLibraryVersion("missing.dll"), 0u);
    EXPECT_EQ(GetLibraryVersion("quotes.fun"), 0u);

    // The upper-case extension must be recognised as a formula too. "X:=1;" is five bytes long and
    // five are on disk, so nothing was added for version 9.
    auto formula = ExpressAnswer("mine.FUN", "X:=1;", 9);
    const CString fun = SaveExpressFile(formula.data(), static_cast<int>(formula.size()));
    EXPECT_EQ(FileSize(fun), 5) << "a formula file is stored as it came";
}

TEST(ReceivedFiles, NamesAndLengthsFromTheServerAreConfined)
{
    const CString folder = GetFolderPath(FOLDER_EXTERN_DLL);
    // These names step up a folder with either slash, name a subfolder, start at the root or a
    // drive, or are empty. An empty path must come back for each.
    for (const char* hostile : {"..\\evil.dll", "../evil.dll", "sub\\evil.dll", "/tmp/evil.dll", "C:evil.dll", ""}) {
        auto answer = ExpressAnswer(hostile, "payload", 1);
        EXPECT_TRUE(SaveExpressFile(answer.data(), static_cast<int>(answer.size())).IsEmpty()) << hostile;
    }
    // The empty return value alone would not prove that nothing was written, so the place one
    // folder up is looked at as well.
    EXPECT_EQ(FileSize(folder + "..\\evil.dll"), -1);
    // The payload holds 3 bytes: a claim of 4 reads one byte past the end, 1 << 30 far past it,
    // and -1 is no length at all.
    auto lying = ExpressAnswer("long.dll", "abc", 1);
    for (int32_t claimed : {-1, 4, 1 << 30}) {
        std::memcpy(lying.data() + EXPRESS_LENGTH, &claimed, 4);
        EXPECT_TRUE(SaveExpressFile(lying.data(), static_cast<int>(lying.size())).IsEmpty()) << claimed;
    }
    EXPECT_TRUE(SaveExpressFile(lying.data(), EXPRESS_DATA - 1).IsEmpty()) << "shorter than its head";

    // Refusal is expected for a name that steps up, for FOLDER_INIT_DAT, and for the folder
    // numbers -1 and 9999.
    struct Case {
        const char* name;
        int32_t folder;
        bool saved;
    } cases[] = {
        {"_selfSetting.zip", FOLDER_SETTING, true},   {"selfBlock.zip", FOLDER_MARKET_BLOCK2, true},
        {"..\\up.zip", FOLDER_SETTING, false},         {"x.zip", FOLDER_INIT_DAT, false},
        {"x.zip", -1, false},                          {"x.zip", 9999, false},
    };
    for (const Case& c : cases) {
        auto answer = DataFileAnswer(c.name, c.folder, "PK-bytes");
        const CString saved = SaveDataFileAnswer(answer.data(), static_cast<int>(answer.size()));
        EXPECT_EQ(!saved.IsEmpty(), c.saved) << c.name << " " << c.folder;
        // Both accepted cases expect FOLDER_SETTING, so a file sent for FOLDER_MARKET_BLOCK2 is
        // stored there too and not in the folder it asks for.
        if (c.saved)
            EXPECT_EQ(saved, GetFolderPath(FOLDER_SETTING) + c.name);
    }
    // The head claims 2 bytes, but the size passed leaves only one of them, so the answer must be
    // refused as incomplete.
    auto truncated = DataFileAnswer("_selfFace.zip", FOLDER_FACE, "PK");
    EXPECT_TRUE(SaveDataFileAnswer(truncated.data(), static_cast<int>(truncated.size()) - 1).IsEmpty());
}

// Name and folder stay zero here, as only the type, length and archive are filled in. An empty
// archive gives the bare head with length 0, and the check before the copy avoids handing memcpy a
// null pointer.
std::vector<uint8_t> SystemBlocksAnswer(const std::vector<uint8_t>& archive)
{
    std::vector<uint8_t> answer(DATA_FILE_DATA + archive.size(), 0);
    const uint16_t type = 0x0806;
    std::memcpy(answer.data(), &type, 2);
    const int32_t length = static_cast<int32_t>(archive.size());
    std::memcpy(answer.data() + DATA_FILE_LENGTH, &length, 4);
    if (!archive.empty())
        std::memcpy(answer.data() + DATA_FILE_DATA, archive.data(), archive.size());
    return answer;
}

TEST(ReceivedFiles, SystemBlocksUnpackIntoTheBlockFolderAndAreStampedWithTheMarketDate)
{
    frames_test::EnsureGui();
    CWinApp* app = AfxGetApp();
    ASSERT_TRUE(app);
    CMarketData* shanghai = GetMarketInfo(0x1100);
    const bool own = shanghai == nullptr;  // another test's market stays as it was
    if (own) {
        shanghai = new CMarketData(0x1100);
        ASSERT_TRUE(AddMarket(shanghai));
    }
    // The trade date is what SaveSystemBlocks writes as the stamp, so the test sets a known one
    // and keeps the old value for the end.
    const int32_t date = shanghai->m_nTradeDate;
    shanghai->m_nTradeDate = 20240315;
    app->WriteProfileInt("LastUpdated", "sysblock", 0);

    // Nothing new (the server's empty file): nothing saved, the stamp stays.
    const auto current = SystemBlocksAnswer({});
    EXPECT_TRUE(SaveSystemBlocks(current.data(), static_cast<int>(current.size())).IsEmpty());
    // The default of -1 differs from the expected 0, so a lost entry would not pass for an
    // unchanged one.
    EXPECT_EQ(app->GetProfileInt("LastUpdated", "sysblock", -1), 0u);

    const auto answer = SystemBlocksAnswer(zip_test::BuildZip({{"系统板块.blk", "600000\r\n", true}}));
    const CString saved = SaveSystemBlocks(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(saved, GetFolderPath(FOLDER_SETTING) + "sysblock");
    // The block file's text is six digits plus carriage return and line feed, 8 bytes.
    EXPECT_EQ(FileSize(GetFolderPath(FOLDER_MARKET_BLOCK) + "系统板块.blk"), 8) << "unpacked into the block folder";
    EXPECT_EQ(app->GetProfileInt("LastUpdated", "sysblock", 0), 20240315u)
        << "the next login tells the server the blocks are here";

    // An archive that does not unpack leaves the stamp as it was.
    app->WriteProfileInt("LastUpdated", "sysblock", 7);
    const auto broken = SystemBlocksAnswer({'P', 'K', 0, 0});
    SaveSystemBlocks(broken.data(), static_cast<int>(broken.size()));
    EXPECT_EQ(app->GetProfileInt("LastUpdated", "sysblock", 0), 7u);
    if (own)
        RemoveMarket(0x1100);
    else
        shanghai->m_nTradeDate = date;
}

}  // namespace
