/*
 * Checks how program files are compared with the server's version list and what the user is told
 * about it. The first tests call the comparison and the file selection directly, with made-up
 * versions. The fixture tests send the update commands to a real page frame and read the outcome
 * from captured message boxes or from the update plan. They work on the settings files in the real
 * settings folder, so the fixture saves those, removes them for the test and puts them back
 * afterwards.
 */
#include "frames/ClientVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "comm/tools/DlgAutoUpdatePrompt.h"
#include "core/FolderTable.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

TEST(ClientVersion, VersionsCompareNumberByNumber)
{
    const std::vector<std::tuple<const char*, const char*, int>> cases{
        {"4.1.0.0", "4.00.99.99", 1},     // joined digits would call it older
        {"4.01.00.00", "4.00.99.99", 1},
        {"4.00.00.00", "4.0.0.0", 0},
        {"4.00", "4.00.00.01", -1},       // missing parts are 0
        {"E011.00.00.02", "E011.00.00.01", 1},
        {"", "0.0", 0},
    };
    for (const auto& [a, b, sign] : cases) {
        // Only the sign is compared: the expression turns any positive result into 1 and any
        // negative one into -1, so the size of the result does not matter.
        const int result = CompareVersionTexts(a, b);
        EXPECT_EQ((result > 0) - (result < 0), sign) << a << " vs " << b;
    }
}

VersionEntry Entry(const char* name, const char* version)
{
    VersionEntry entry;
    entry.name = name;
    std::strncpy(entry.version, version, sizeof entry.version - 1);
    return entry;
}

TEST(ClientVersion, MissingAndOlderFilesAreFetched)
{
    // The lookup below answers with an empty version for a file that is not here. So tidemark is
    // fetched as older, new.dat as missing, and libformgate.so, equal on both sides, is left
    // alone; the result keeps the order of the list.
    const std::map<std::string, std::string> local{{"tidemark", "4.00.99.99"}, {"libformgate.so", "4.2.0.0"}};
    const std::vector<CString> files = SelectFilesToUpdate(
        {Entry("tidemark", "4.1.0.0"), Entry("libformgate.so", "4.2.0.0"), Entry("new.dat", "1.0")},
        [&](const CString& name) {
            auto it = local.find(static_cast<const char*>(name));
            return it == local.end() ? CString() : CString(it->second.c_str());
        });
    EXPECT_EQ(files, (std::vector<CString>{"tidemark", "new.dat"}));
}

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        ASSERT_TRUE(frame);
        // Boxes are recorded as caption, colon, text and answered with OK, so no dialog waits for
        // a user. The function holds this fixture's pointer and must be taken out again in
        // TearDown.
        SetFrameMessageBox([this](HWND, const CString& text, const char* caption, UINT, const char*) {
            boxes.push_back(std::string(caption) + ":" + static_cast<const char*>(text));
            return IDOK;
        });
        // The folder must be known before Keep is called, since Keep builds its paths from it.
        folder = ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_SETTING)));
        Keep("clientversion.ini");
        Keep("VersionCheckSite.ini");
    }
    void TearDown() override
    {
        SetFrameMessageBox(nullptr);
        // A file with saved content is written back whole; one without content did not exist
        // before the test, so whatever the test left there is deleted.
        for (const auto& [name, content] : kept) {
            if (content)
                std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << *content;
            else
                std::filesystem::remove(folder / name);
        }
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
    }
    // Remembers the file's bytes, or an empty optional if there is no file, and then deletes it,
    // so every test starts without both files.
    void Keep(const std::string& name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        if (in)
            kept[name] = std::string(std::istreambuf_iterator<char>(in), {});
        else
            kept[name] = std::nullopt;
        std::filesystem::remove(folder / name);
    }

    MainFrameScope main;
    CQKChildFrame* frame = nullptr;
    std::filesystem::path folder;
    std::map<std::string, std::optional<std::string>> kept;
    std::vector<std::string> boxes;
};

TEST_F(VersionCheckTest, OnlyTheUsersOwnCheckIsAnswered)
{
    frame->SendMessage(WM_COMMAND, 30226, 0);
    EXPECT_TRUE(boxes.empty()) << "the automatic check is silent";
    frame->SendMessage(WM_COMMAND, 30231, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"自动升级失败:所连接的服务器目前不支持自动升级或网络传输失败！"});

    // A settings file at the server's version: nothing to fetch.
    std::ofstream(folder / "VersionCheckSite.ini") << "[站点公共信息]\n当前版本号=4.1.0.0\n";
    std::ofstream(folder / "clientversion.ini") << "[version]\nVersionCheckSite.ini=4.1.0.0\n";
    boxes.clear();
    frame->SendMessage(WM_COMMAND, 30226, 0);
    EXPECT_TRUE(boxes.empty());
    frame->SendMessage(WM_COMMAND, 30231, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"自动升级提示:您的程序已经是最新版本，无需升级！"});
}

// None of the three files exists here, so all are planned, in list order. They differ only in
// their check entry: a complete one, one without the comma, and none at all.
TEST_F(VersionCheckTest, ThePlanCarriesEachFilesSizeAndChecksumFromTheList)
{
    std::ofstream(folder / "clientversion.ini")
        << "[version]\nnew-a.dat=1.0\nnew-b.dat=1.0\nnew-c.dat=1.0\n"
           "[filecheck]\nnew-a.dat=1234,0x89ABCDEF\nnew-b.dat=12 34\n";
    frame->SendMessage(WM_COMMAND, 30226, 0);
    // The command may leave threads at work, so they are ended before the plan is read.
    EndUpdateThreads();
    const UpdatePlan plan = GetUpdatePlan();
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.files[0].name, CString("new-a.dat"));
    EXPECT_EQ(plan.files[0].size, 1234u);
    // The value, 2309737967, is above the largest signed 32-bit number, so the checksum has to be
    // read as unsigned.
    EXPECT_EQ(plan.files[0].crc32, 0x89ABCDEFu);
    // Unreadable or missing: fetched unchecked, the unreadable one logged.
    EXPECT_EQ(plan.files[1].size, 0u);
    EXPECT_EQ(plan.files[1].crc32, 0u);
    EXPECT_EQ(plan.files[2].crc32, 0u);
}

}  // namespace
