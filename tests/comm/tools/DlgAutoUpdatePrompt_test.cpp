// The auto-update dialog on its own thread fetching files from the loopback
// quote server.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "comm/CommSiteConfig.h"
#include "comm/tools/DlgAutoUpdatePrompt.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace comm_test;
using namespace std::chrono_literals;

namespace {

// Runs the update dialog on its own thread against a loopback server that serves a temporary
// folder. The fixture writes the server's files, starts it, records it as the current site and
// sets a plan; the thread is started only after that. From then on the test talks to the dialog
// through window messages and polls its status text and list, because downloads proceed while the
// test thread pumps. A row leaves the list when its file is saved, so the remaining rows are the
// files still pending. A separate test covers the parser for size and checksum text.
std::string TextOf(HWND control)
{
    char buffer[1024] = {};
    ::SendMessageA(control, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

VersionEntry Version(const char* name, const char* version)
{
    VersionEntry e;
    e.name = name;
    // Copies at most 15 characters; strncpy fills the rest of those 15 with zeros when the text is
    // shorter, as with the 8 characters of "fv:1.0.0".
    std::strncpy(e.version, version, 15);
    return e;
}

std::string Slurp(const CString& path)
{
    // Opened in binary so the comparison is byte for byte. A file that cannot be opened yields an
    // empty string, which then fails the comparison with the expected content.
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AutoUpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        CCommChannel::SetTransportFactory(nullptr);
        DeleteFileA(GetCommunicationIniPath());
        // Files saved by an earlier test would defeat the checks that nothing was written, so the
        // folder starts out absent.
        DeleteFolderTree(GetFolderPath(FOLDER_SELF_TEMP));
        serverRoot.write("update/Formgate.dll", "formula library v2");
        serverRoot.write("update/Tidemark.exe", "program v2");
        ASSERT_TRUE(server.Start({"--root", serverRoot.str(), "--quiet"}));
        SiteRecord site{};
        site.SetSiteName("行情升级");
        site.SetAddress("127.0.0.1");
        // The port is known only once the server runs, so Start has to come before the site
        // record.
        site.m_wPort = server.Port();
        ASSERT_TRUE(WriteSiteRecord("行情升级", &site, nullptr));
        ASSERT_TRUE(WriteCurrentSite("行情升级", 1, nullptr));

        UpdatePlan plan;
        const std::string content = "program v2";
        // Size and checksum are computed from the same ten characters the server's file holds, so
        // this entry passes the check. The second entry has zeros for both although its file has
        // 18 bytes, and it is still expected to be saved: zeros there do not cause a refusal.
        plan.files = {{"Tidemark.exe", static_cast<uint32_t>(content.size()),
                       UpdateCrc32(reinterpret_cast<const uint8_t*>(content.data()), content.size())},
                      {"Formgate.dll", 0, 0}};
        plan.current = {Version("Tidemark.exe", "fv:1.0.0"), Version("Formgate.dll", "fv:")};
        plan.fresh = {Version("Tidemark.exe", "2.0.0"), Version("Formgate.dll", "2.1")};
        // Spelled in other capitals on purpose: the row for Tidemark.exe must still show 1.5, so
        // names are matched without regard to case. Formgate.dll has no entry here and its cell
        // stays blank.
        plan.lowest = {Version("tidemark.EXE", "1.5")};
        SetUpdatePlan(plan);
    }
    void TearDown() override
    {
        // A test may have closed the window already, so the cancel is sent only if one is left.
        if (HWND window = LastUpdateWindow())
            ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        // The order matters: the window goes first, then the threads are ended, and the plan is
        // replaced only when no update thread is left to use it.
        EXPECT_TRUE(PumpUntil([] { return LastUpdateWindow() == nullptr; }));
        EndUpdateThreads();
        SetUpdatePlan({});
        testing_support::DrainQueue();
    }

    HWND Open()
    {
        // EXPECT is used because gtest's ASSERT macros need a function returning void. Open can
        // therefore return null, and each caller asserts on the result before using it.
        EXPECT_NE(StartUpdateThread(), nullptr);
        HWND window = nullptr;
        // The window is created on the other thread some time after the start, so it has to be
        // polled for.
        EXPECT_TRUE(PumpUntil([&] { return (window = LastUpdateWindow()) != nullptr; }));
        return window;
    }

    // The message takes the row in wParam and the column in iSubItem. The zeroed buffer makes a
    // cell without text read as an empty string.
    std::string Cell(HWND list, int row, int column)
    {
        char buffer[256] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    // Declared before the server so that it is destroyed after it: members go in reverse order,
    // and the folder must outlast the process serving it.
    testing_support::TempDir serverRoot;
    LoopbackProcess server;
};

TEST_F(AutoUpdateDialogTest, ListsThePlanAndFetchesTheFilesIntoTheUpdateFolder)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    HWND list = ::GetDlgItem(window, IDC_UPDATE_LIST);
    ASSERT_EQ(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(Cell(list, 0, 0), "1");
    EXPECT_EQ(Cell(list, 0, 1), "Tidemark.exe");
    EXPECT_EQ(Cell(list, 0, 2), "1.0.0") << "the stamp's prefix is not shown";
    EXPECT_EQ(Cell(list, 0, 3), "2.0.0");
    EXPECT_EQ(Cell(list, 0, 4), "1.5");
    EXPECT_EQ(Cell(list, 1, 2), "") << "a stamp of three characters shows nothing";
    EXPECT_EQ(Cell(list, 1, 4), "");

    RECT windowRect, listRect;
    ::GetWindowRect(window, &windowRect);
    ::GetWindowRect(list, &listRect);
    // A point 8 pixels inside the list's lower right corner, below its two rows, converted from
    // screen to window coordinates.
    const int x = listRect.right - windowRect.left - 8, y = listRect.bottom - windowRect.top - 8;
    // The dialog belongs to the update thread: its pixels reach the screen
    // between this thread's messages, so the list may not be painted yet.
    EXPECT_TRUE(PumpUntil([&] { return tidemark::testing::GrabWindow(window).at(x, y) == RGB(255, 255, 255); }))
        << "the list's empty rows are white";
    ASSERT_TRUE(tidemark::testing::SaveWindowPng(window, testing_support::PicturePath("update.png")));

    ::SendMessageA(window, WM_COMMAND, IDOK, 0);  // "立刻升级程序" is selected
    HWND status = ::GetDlgItem(window, IDC_UPDATE_STATUS);
    // The closing text is awaited before the list and the files are checked, since both change
    // while the download runs.
    ASSERT_TRUE(PumpUntil([&] { return TextOf(status).find("升级文件已全部下载") != std::string::npos; }, 15s))
        << TextOf(status);
    EXPECT_EQ(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0) << "each saved file's row goes";
    const CString folder = GetFolderPath(FOLDER_SELF_TEMP);
    EXPECT_EQ(Slurp(folder + "Tidemark.exe"), "program v2");
    EXPECT_EQ(Slurp(folder + "Formgate.dll"), "formula library v2");
    EXPECT_NE(TextOf(status).find(folder.GetString()), std::string::npos) << "the user is told where the files are";
    // The default of -5 differs from the 0 expected here and from the -1 of a declined update, so
    // a key that was never written cannot pass for either.
    EXPECT_EQ(GetPrivateProfileIntA("更新设置", "下次更新提示时间", -5, GetUpdateIniPath()), 0u);
    EXPECT_TRUE(::IsWindow(window)) << "the dialog stays open: nothing is started";
}

TEST_F(AutoUpdateDialogTest, AFileTheServerLacksStaysPending)
{
    UpdatePlan plan = GetUpdatePlan();
    plan.files.push_back({"Missing.dll", 0, 0});
    // Has to happen before Open, so that the dialog starts with the extra file in its plan.
    SetUpdatePlan(plan);
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ::SendMessageA(window, WM_COMMAND, IDOK, 0);
    HWND status = ::GetDlgItem(window, IDC_UPDATE_STATUS);
    HWND list = ::GetDlgItem(window, IDC_UPDATE_LIST);
    // Three files are planned and two of them exist on the server; their rows go and the missing
    // one's row remains.
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, 15s)) << TextOf(status);
    ASSERT_TRUE(PumpUntil([&] { return TextOf(status).find("服务器传过来数据为空!") != std::string::npos; }, 15s))
        << TextOf(status);
    EXPECT_EQ(TextOf(status).find("升级文件已全部下载"), std::string::npos) << "the set is not complete";
}

// The server's file differs from what the list says of it (an older build,
// a damaged transfer): of the right size, but its checksum is another's.
TEST_F(AutoUpdateDialogTest, AFileWhoseChecksumDiffersFromThePlansIsRefused)
{
    UpdatePlan plan = GetUpdatePlan();
    // Ten characters, just like the served "program v2", so the size agrees and only the checksum
    // can cause the refusal.
    const std::string listed = "program v3";
    plan.files[0].crc32 = UpdateCrc32(reinterpret_cast<const uint8_t*>(listed.data()), listed.size());
    SetUpdatePlan(plan);
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ::SendMessageA(window, WM_COMMAND, IDOK, 0);
    HWND status = ::GetDlgItem(window, IDC_UPDATE_STATUS);
    HWND list = ::GetDlgItem(window, IDC_UPDATE_LIST);
    ASSERT_TRUE(PumpUntil([&] { return TextOf(status).find("文件校验不对：Tidemark.exe") != std::string::npos; }, 15s))
        << TextOf(status);
    // Waiting for one row also shows that a refusal does not stop the set: Formgate.dll is still
    // fetched and its row goes.
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, 15s)) << TextOf(status);
    EXPECT_EQ(Cell(list, 0, 1), "Tidemark.exe") << "the refused file stays pending";
    EXPECT_EQ(TextOf(status).find("升级文件已全部下载"), std::string::npos) << "the set is not complete";
    EXPECT_FALSE(std::filesystem::exists(ToNativePath(GetFolderPath(FOLDER_SELF_TEMP).GetString() + std::string("Tidemark.exe"))))
        << "nothing of it is written";
}

TEST_F(AutoUpdateDialogTest, OtherChoicesCloseWithoutConnecting)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog can learn of this choice only by reading
    // the combo box when OK arrives.
    HWND choice = ::GetDlgItem(window, IDC_UPDATE_CHOICE);
    ::SendMessageA(choice, CB_SETCURSEL, UPDATE_CHOICE_NOT_NOW, 0);
    ::SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([] { return LastUpdateWindow() == nullptr; }));
    // The function returns an unsigned value, so the stored -1 needs the cast to compare equal.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("更新设置", "下次更新提示时间", -5, GetUpdateIniPath())), -1);
    EXPECT_FALSE(std::filesystem::exists(ToNativePath(GetFolderPath(FOLDER_SELF_TEMP).GetString() + std::string("Tidemark.exe"))));
}

TEST(UpdateFileCheck, ReadsSizeAndHexChecksumAndNothingElse)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t size;
        uint32_t crc;
    };
    // The size is decimal and the checksum hexadecimal, with or without 0x in either case. The
    // limits are tried on both sides: 4294967295 still fits 32 bits and 4294967296 does not, and
    // nine hex digits are one too many. A sign, a space, a trailing letter or a missing half
    // refuses the whole text.
    const Case cases[] = {
        {"1234,89abcdef", true, 1234, 0x89ABCDEF},
        {"0,0x0", true, 0, 0},
        {"4294967295,0XFFFFFFFF", true, 0xFFFFFFFF, 0xFFFFFFFF},
        {"4294967296,1", false, 0, 0},  // size past 32 bits
        {"1,123456789", false, 0, 0},   // checksum past 32 bits
        {"1,", false, 0, 0},
        {",1", false, 0, 0},
        {"1,0x", false, 0, 0},
        {"-1,1", false, 0, 0},
        {"1 ,1", false, 0, 0},
        {"1,1g", false, 0, 0},
        {"1234", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<UpdateFileCheck> check = ParseUpdateFileCheck(c.text);
        // ASSERT rather than EXPECT, because the lines below dereference check and must not run
        // when it is empty.
        ASSERT_EQ(check.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(check->size, c.size) << c.text;
            EXPECT_EQ(check->crc32, c.crc) << c.text;
        }
    }
    EXPECT_FALSE(ParseUpdateFileCheck(nullptr));
}

}  // namespace
