/*
 * Checks the writing of the program version list and the lookup of one stock's entry in a binary
 * block. The list tests share a fixture that replaces the file scan and the message box, so the
 * contents are known beforehand and each report to the user can be counted. They cover a good
 * write, the frame command, a blocked path and a write cut short. The lookup test needs no fixture
 * and builds its block byte by byte.
 */
#include "frames/VersionListFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "platform/base/PathMap.h"
#include "tests/draw/panes/FileSizeLimit.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// Each test starts and ends without anything at the list's path. The message box callback holds
// this fixture, so TearDown has to remove it before the object goes.
class VersionListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The pattern decides the answer: "*.exe" yields one program and any other pattern one
        // library, whatever is on the disk.
        SetFileVersionScan([](const CString&, const char* pattern, std::vector<ProgramFileVersion>& list) {
            if (std::string(pattern) == "*.exe")
                list.push_back({"A.exe", "6.1.0.2"});
            else
                list.push_back({"B.dll", "1.0.0.1"});
        });
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(text.GetString());
            return IDOK;
        });
        path = ToNativePath(GetVersionListPath().GetString());
        // remove_all rather than remove, because one test puts a folder at this path.
        std::filesystem::remove_all(path);
    }
    void TearDown() override
    {
        SetFileVersionScan(nullptr);
        SetFrameMessageBox(nullptr);
        std::filesystem::remove_all(path);
    }
    // Binary reading keeps the \r\n that the header check looks for. A file that can't be opened
    // gives an empty string.
    std::string Text()
    {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> boxes;
    std::filesystem::path path;
};

TEST_F(VersionListTest, TheFileListsEveryProgramFileInTheThreeSections)
{
    std::vector<ProgramFileVersion> list;
    ASSERT_TRUE(WriteVersionListFile(list, TRUE));
    EXPECT_TRUE(list.empty());
    const std::string text = Text();
    EXPECT_EQ(text.rfind(";说明\r\n", 0), 0u) << "the header first";
    const size_t version = text.find("[version]");
    const size_t http = text.find("[HTTP]");
    const size_t tcp = text.find("[TCP]");
    // npos is the largest size_t, so a missing [HTTP] fails the second comparison below. A missing
    // [TCP] passes both, but then the B.dll=B.dll search starts at npos and fails.
    ASSERT_NE(version, std::string::npos);
    ASSERT_LT(version, http);
    ASSERT_LT(http, tcp);
    EXPECT_NE(text.find("A.exe=6.1.0.2"), std::string::npos);
    EXPECT_LT(text.find("A.exe=6.1.0.2"), text.find("B.dll=1.0.0.1")) << "the programs, then the libraries";
    EXPECT_NE(text.find("B.dll=B.dll", tcp), std::string::npos);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("文件产生成功: ", 0), 0u);

    std::vector<ProgramFileVersion> again;
    // A second write has to replace the text, not add to it.
    ASSERT_TRUE(WriteVersionListFile(again, FALSE));
    EXPECT_EQ(Text(), text) << "made anew: the same file";
}

TEST_F(VersionListTest, ThePageFramesMaintenanceCommandWritesIt)
{
    MainFrameScope main;
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    CPageFrameBase* frame = GetActivePageFrame();
    ASSERT_TRUE(frame);
    frame->SendMessage(WM_COMMAND, VERSION_LIST_COMMAND, 0);
    EXPECT_NE(Text().find("A.exe=6.1.0.2"), std::string::npos);
    EXPECT_EQ(boxes.size(), 1u) << "the user is told";
}

TEST_F(VersionListTest, AFileThatCannotBeWrittenIsReportedAsAFailure)
{
    std::filesystem::create_directories(path);  // a folder where the file should be
    std::vector<ProgramFileVersion> list;
    EXPECT_FALSE(WriteVersionListFile(list, TRUE));
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("文件产生失败: ", 0), 0u) << boxes[0];
}

TEST_F(VersionListTest, AWriteCutShortLeavesTheOldListWhole)
{
    std::vector<ProgramFileVersion> list;
    // FALSE writes without a message box, so the one box counted below belongs to the failed
    // write.
    ASSERT_TRUE(WriteVersionListFile(list, FALSE));
    const std::string before = Text();
    {
        // The limit lives only in this inner block, so it no longer applies when the file is read
        // back.
        pane_fixtures::FileSizeLimit full(16);
        EXPECT_FALSE(WriteVersionListFile(list, TRUE));
    }
    EXPECT_EQ(Text(), before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("文件产生失败: ", 0), 0u) << boxes[0];
    // The searched name ends in a dot, so a plain HqVersion.dat doesn't match, while a leftover
    // with a further suffix does.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("HqVersion.dat."), std::string::npos)
            << "no new file is left beside it: " << entry.path();
}

TEST(IndexEntries, AStocksEntryIsFoundByItsTrimmedCode)
{
    // A 20-byte header with the count at offset 16, then two 32-byte entries at 20 and 52. They
    // end at 84, and the 5 bytes after them are too few for another entry.
    std::vector<uint8_t> block(20 + 2 * 32 + 5, 0);
    const int16_t count = 2;
    std::memcpy(block.data() + 16, &count, 2);
    StockCode first{};
    first.Set(0x1100, "000001");
    StockCode second{};
    second.Set(0x1200, "399001");
    std::memcpy(block.data() + 20, &first, 8);
    std::memcpy(block.data() + 52, &second, 8);
    const int32_t value1 = 123456;
    const int16_t value9 = -7;
    // Values at offsets 8 and 30 of the entry must come out at 12 and 58 of the result, so the
    // fields are spread out rather than copied as one piece. memcpy avoids unaligned access.
    std::memcpy(block.data() + 52 + 8, &value1, 4);
    std::memcpy(block.data() + 52 + 30, &value9, 2);

    uint8_t out[72] = {};
    StockCode key{};
    key.Set(0x1200, "399001");
    ASSERT_TRUE(FindCodeEntry(&key, out, block.data(), static_cast<int>(block.size())));
    int32_t read1 = 0;
    int16_t read9 = 0;
    std::memcpy(&read1, out + 12, 4);
    std::memcpy(&read9, out + 58, 2);
    EXPECT_EQ(read1, value1);
    EXPECT_EQ(read9, value9);

    StockCode missing{};
    // It shares 0x1100 with the first entry, so only the code text tells them apart.
    missing.Set(0x1100, "000300");
    uint8_t untouched[72] = {};
    EXPECT_FALSE(FindCodeEntry(&missing, untouched, block.data(), static_cast<int>(block.size())));
    // 900 entries would need 20 + 900 * 32 = 28820 bytes, but the block has 89, room for two whole
    // entries.
    const int16_t boasts = 900;
    std::memcpy(block.data() + 16, &boasts, 2);
    EXPECT_TRUE(FindCodeEntry(&key, out, block.data(), static_cast<int>(block.size())))
        << "a count beyond the block is read only as far as the block goes";
    EXPECT_FALSE(FindCodeEntry(&key, out, block.data(), 40)) << "the second entry lies past these bytes";
}

}  // namespace
