/*
 * Runs InstallData and OpenDataSource on real files in a scratch folder and checks both the stored
 * day files and the messages sent to the user. A hidden window takes the caller's place: it keeps
 * copies of the progress and report messages, and the tests compare them once InstallData has
 * returned. At the start message the window hands back the address of its own flag, which lets a
 * test cancel from inside a progress callback. The fixture rebuilds the markets and empties the
 * scratch folder before each test, so stored sizes can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "comm/local/DataInstaller.h"
#include "comm/local/HistoryFiles.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/FileSystem.h"
#include "tests/comm/local/LocalTestSupport.h"
#include "tests/comm/local/ZipBuilder.h"

using local_test::Code;

namespace {

// A window that records the installation's messages and owns its continue flag.
class InstallWindow {
public:
    InstallWindow()
    {
        AfxWinInit();
        // A window class name can be registered once per process, while each test builds its own
        // window. The static initializer therefore runs one time and later windows reuse its
        // result.
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &InstallWindow::Proc;
            wc.lpszClassName = "Data2InstallWindow";
            return ::RegisterClassA(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        hwnd = ::CreateWindowExA(0, "Data2InstallWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        // Set after creation, so messages sent while the window is being created find no current
        // window and go to the default procedure.
        current = this;
    }
    ~InstallWindow()
    {
        ::DestroyWindow(hwnd);
        current = nullptr;
    }
    std::vector<InstallProgress> progress;
    std::string report;
    // INSTALL_START is answered with the address of this field, so it must stay in place for as
    // long as the installation may read it.
    int32_t flag = 0;
    std::function<void(const InstallProgress&, int32_t&)> onProgress;
    HWND hwnd = nullptr;

    // Searches from the back, so the latest end message counts. If none arrived, a made-up record
    // is returned instead.
    InstallProgress End() const
    {
        for (auto it = progress.rbegin(); it != progress.rend(); ++it)
            if (it->m_nCode == INSTALL_END)
                return *it;
        return {-1, 0, 0};
    }

private:
    static inline InstallWindow* current = nullptr;
    static LRESULT CALLBACK Proc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == RWM_PYM_DOWNLOADDATA_MSG && current) {
            if (wParam == INSTALL_MSG_PROGRESS) {
                // Copied, because the pointer in lParam belongs to the sender and the tests look
                // at the records after the message is over.
                InstallProgress p = *reinterpret_cast<const InstallProgress*>(lParam);
                current->progress.push_back(p);
                if (current->onProgress)
                    current->onProgress(p, current->flag);
                // The start message is the one case answered with a pointer; the other registered
                // messages get 0.
                if (p.m_nCode == INSTALL_START)
                    return reinterpret_cast<LRESULT>(&current->flag);
            } else if (wParam == INSTALL_MSG_REPORT) {
                const char* record = reinterpret_cast<const char*>(lParam);
                // A report record starts with a zero byte and its text follows from the second
                // byte, hence the + 1 below.
                EXPECT_EQ(record[0], 0);
                current->report = record + 1;
            }
            return 0;
        }
        return ::DefWindowProcA(h, message, wParam, lParam);
    }
};

class DataInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        local_test::ResetDataRoot();
        local_test::MakeMarket(0x1100, {{0x1101, "600000"}, {0x1101, "600036"}});
        local_test::MakeMarket(0x1200, {{0x1201, "000001"}});
        SetInstallationWindow(nullptr);
        work = GetFolderPath(FOLDER_SETTING) + "install\\";
        DeleteFolderTree(work);
        CreateFolderPath(work, TRUE);
    }
    void TearDown() override
    {
        SetInstallationWindow(nullptr);
        FreeAllMarkets();
    }
    // Returns with the messages already collected: the tests read window.report and
    // window.progress straight after this call.
    void Install(const CString& path, uint16_t flags = INSTALL_HISTORY_DATA)
    {
        InstallRequest request;
        request.m_wFlags = flags;
        request.m_hWnd = window.hwnd;
        request.m_strPath = path;
        InstallData(&request);
    }
    // A stored bar takes 40 bytes, so two bars give 80. The tests expect 0 for a stock that
    // received no data.
    static int64_t DayFileSize(const StockCode& code)
    {
        int16_t one = 1;
        return GetFileSizeOf(GetHistoryFilePath(&code, HISTORY_KIND_DAY, 0, nullptr, &one));
    }
    InstallWindow window;
    CString work;
};

// QKDATA is never created here, so the expansion goes by the folder name. With a list the call
// fills in the paths and returns no reader; with a null list it returns a reader, which the caller
// must destroy, and the flags gain 0x2000 (0x10 becomes 0x2010).
TEST_F(DataInstallerTest, FolderNamedDataExpandsIntoItsTwoDayFolders)
{
    CStringArray list;
    int flags = 0;
    EXPECT_EQ(OpenDataSource(work + "QKDATA", &flags, &list), nullptr);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], work + "QKDATA\\shase\\DAY\\");
    EXPECT_EQ(list[1], work + "QKDATA\\sznse\\DAY\\");
    EXPECT_EQ(flags, 0x10);
    CQKDiskBase* reader = OpenDataSource(work + "QKDATA", &flags, nullptr);
    EXPECT_NE(reader, nullptr);
    EXPECT_EQ(flags, 0x2010);
    DestroyDataSource(reader);
}

TEST_F(DataInstallerTest, InstallsAFolderOfDayFilesStockByStock)
{
    CreateFolderPath(work + "day\\", TRUE);
    local_test::WriteBars(work + "day\\600036", {local_test::Bar(20240102, 0), local_test::Bar(20240103, 1)});
    local_test::WriteBars(work + "day\\000001", {local_test::Bar(20240103, 2)});
    Install(work + "day");
    EXPECT_EQ(DayFileSize(Code(0x1101, "600036")), 80);
    EXPECT_EQ(DayFileSize(Code(0x1201, "000001")), 40);
    EXPECT_EQ(DayFileSize(Code(0x1101, "600000")), 0);
    EXPECT_EQ(window.report.find("提示信息开始\r\n\r\n):安装文件 "), 0u);
    // 600000 has no file and takes no number, so 600036 is listed as 0000 and 000001 as 0001.
    EXPECT_NE(window.report.find(" 0000.股票 600036-"), std::string::npos) << window.report;
    EXPECT_NE(window.report.find(" 0001.股票 000001-"), std::string::npos);
    EXPECT_NE(window.report.find("提示信息终止\r\n\r\n"), std::string::npos);
    EXPECT_EQ(window.End().m_nA, 1);
    // The import folder is a setting outside the request, so it must be empty again once the
    // installation ends.
    EXPECT_TRUE(GetHistoryImportFolder().IsEmpty());
}

TEST_F(DataInstallerTest, TextFileIsListedButGivesNoSource)
{
    ReplaceFileContent(work + "notes.txt", "x", 1);
    Install(work + "notes.txt");
    EXPECT_NE(window.report.find("打开文件 " + (work + "notes.txt").str() + " 错误!!!"), std::string::npos);
    // A file that gives no source shows up in the report text, yet the end message still carries
    // 1. The archive without files in the next test ends with -1.
    EXPECT_EQ(window.End().m_nA, 1);
}

TEST_F(DataInstallerTest, ArchiveWithoutFilesIsAnUnknownFormat)
{
    ASSERT_TRUE(ReplaceFileContent(work + "empty.zip", zip_test::BuildZip({{"folder/", ""}})));
    Install(work + "empty.zip");
    EXPECT_NE(window.report.find("无法识别的数据格式!!!"), std::string::npos);
    EXPECT_EQ(window.End().m_nA, -1);
}

TEST_F(DataInstallerTest, ForeignFileFromAnArchiveIsInstalled)
{
    std::string vbq;
    auto add = [&vbq](const void* p, size_t n) { vbq.append(static_cast<const char*>(p), n); };
    // The file is built by hand: a 16-byte header whose third word is the block count, then for
    // the block a marker of -1, the 8-byte code, 12 unused bytes and the byte length of its
    // records.
    int32_t header[4] = {12344321, 0, 1, 4000};
    add(header, sizeof(header));
    int32_t marker = -1;
    StockCode code = Code(0x1101, "600000");
    uint32_t zeros[3] = {};
    // Two records of 30 bytes: the first 28 bytes of a KLineRecord plus 2 more. Once installed
    // they become two 40-byte bars, the 80 checked below.
    uint32_t length = 2 * 30;
    add(&marker, 4);
    add(&code, 8);
    add(zeros, 12);
    add(&length, 4);
    for (int i = 0; i < 2; ++i) {
        KLineRecord r = local_test::Bar(20240102 + i, i);
        add(&r, 28);
        add(zeros, 2);
    }
    ASSERT_TRUE(ReplaceFileContent(work + "pack.zip", zip_test::BuildZip({{"day.vbq", vbq}})));
    Install(work + "pack.zip");
    EXPECT_EQ(DayFileSize(code), 80) << window.report;
    EXPECT_EQ(window.End().m_nA, 1);
}

TEST_F(DataInstallerTest, CancelInTheStockLoopEndsWithFailure)
{
    CreateFolderPath(work + "day\\", TRUE);
    local_test::WriteBars(work + "day\\600000", {local_test::Bar(20240102, 0)});
    local_test::WriteBars(work + "day\\600036", {local_test::Bar(20240102, 0)});
    window.onProgress = [](const InstallProgress& p, int32_t& flag) {
        // This runs inside the window procedure and writes to the same flag whose address was
        // returned at INSTALL_START, so the installation sees the change when it next looks.
        if (p.m_nCode == INSTALL_STEP && p.m_nB == 1)
            flag = 0;  // the user cancels after the first stock
    };
    Install(work + "day");
    EXPECT_NE(window.report.find("\r\n被用户强制终止!!!\r\n\r\n"), std::string::npos);
    EXPECT_EQ(window.End().m_nA, -1);
    EXPECT_EQ(DayFileSize(Code(0x1101, "600000")), 40) << "what was stored stays";
    EXPECT_EQ(DayFileSize(Code(0x1101, "600036")), 0);
}

TEST_F(DataInstallerTest, NoOperationAndGenerationRequests)
{
    // INSTALL_NO_OPERATION wins over the history flag next to it: not even a start message is
    // sent.
    Install(work, INSTALL_NO_OPERATION | INSTALL_HISTORY_DATA);
    EXPECT_TRUE(window.progress.empty());
    InstallRequest request;
    // The request names no output path. The user is asked for one in the report, and the end
    // message still carries 1.
    request.m_wFlags = INSTALL_GENERATE_FILE;
    request.m_hWnd = window.hwnd;
    InstallData(&request);
    EXPECT_NE(window.report.find("请您告诉我您要将结果输出到何处"), std::string::npos);
    EXPECT_EQ(window.End().m_nA, 1);
}

}  // namespace
