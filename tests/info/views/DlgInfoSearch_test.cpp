// 资讯检索: key words and dates read from the dialog, the worker's search of
// the downloaded lists, the result file under the search folder, its name
// offered again next time, and a thread that cannot start.

#include "info/views/DlgInfoSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "info/InfoPaths.h"
#include "info/InfoRecordFile.h"
#include "info/InfoRequests.h"
#include "platform/controls/ComboBox.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/TempDir.h"
#include "tests/info/TitleRecords.h"

namespace {

using namespace std::chrono_literals;

// A list file is the records' memory laid end to end without a header, so the raw bytes of the
// vector can be written as they are.
std::string Bytes(const std::vector<InfoTitleRecord>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(InfoTitleRecord));
}

// The program's folder paths use backslashes, which std::filesystem and fopen on this platform
// would take as part of a name.
std::string Native(const CString& path)
{
    CString native = path;
    native.Replace('\\', '/');
    return native.GetString();
}

// The folder is made on demand and "wb" empties an existing file, so each test starts with the
// same lists. An assertion here leaves just this helper.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

std::vector<CString> Titles(const CString& path)
{
    std::vector<CString> titles;
    for (const InfoRecord& r : LoadInfoRecordFile(path))
        titles.push_back(r.title.Title());
    return titles;
}

class InfoSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        settings = GetFolderPath(FOLDER_SETTING);
        WriteIniString("P9", "K9", "news.lst;xx", settings + "infopath.ini");
        const std::string lists = Native(GetFolderPath(FOLDER_INFO_DATA) + "P9\\K9\\");
        // Of the four titles two hold both 甲 and 年报. The hit in day2.lst has the words in the
        // other order, so it also proves that order does not matter and that more than one list is
        // read.
        WriteFile(lists + "day1.lst", Bytes({TitleRecord(20240301, 93000, "甲公司年报"), TitleRecord(20240302, 93000, "乙公司年报"),
                                             TitleRecord(20240303, 93000, "甲公司季报")}));
        WriteFile(lists + "day2.lst", Bytes({TitleRecord(20240304, 100000, "年报: 甲公司分红")}));
        result = GetInfoSearchFolder() + "甲+年报.fav";
        // A search adds to an existing result file, so one left by an earlier test would spoil the
        // counts.
        std::filesystem::remove(Native(result));
    }
    void TearDown() override
    {
        // The thread starter is static and the search state global, so both are put back here.
        // Otherwise the starter that refuses would make later searches fail.
        CDlgInfoSearch::SetThreadStarter({});
        if (dialog && ::IsWindow(dialog->m_hWnd))
            dialog->DestroyWindow();
        tidemark::testing::DrainMessages();
        tidemark::testing::ClearPendingHooks();
        InfoSearchState() = 0;
    }
    // Types the words and presses 开始检索; waits for the search's end.
    void SearchFor(const char* words)
    {
        // The dialog stores itself in the fixture's pointer and clears it when it closes, which is
        // why the result of new is not kept.
        new CDlgInfoSearch(nullptr, &dialog);
        ASSERT_NE(dialog, nullptr);
        dialog->SetDlgItemText(IDC_SEARCH_WORDS, words);
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
        const auto until = std::chrono::steady_clock::now() + 30s;
        // The messages must be pumped while the worker runs, since the dialog lives on this
        // thread. The deadline turns a search that hangs into a failed test.
        while (InfoSearchState() != 0 && std::chrono::steady_clock::now() < until)
            tidemark::testing::DrainMessages();
        // The state can be back at 0 while messages are still queued, so they are handled before a
        // test looks at the dialog.
        tidemark::testing::DrainMessages();
        ASSERT_EQ(InfoSearchState(), 0) << "the search did not end";
    }
    CString settings;
    CString result;
    CDlgInfoSearch* dialog = nullptr;
};

}  // namespace

TEST(InfoSearchWordsTest, WordsSplitAtPlusAndNameTheResult)
{
    // Parts are trimmed and blank ones dropped: "A+ +B+" splits into "A", " ", "B" and "", which
    // leaves A and B. The name joins the cleaned words with a plain plus, so different spacing
    // leads to the same result file.
    struct Row {
        const char* text;
        std::vector<const char*> words;
        const char* name;
    } rows[] = {
        {"甲 + 年报", {"甲", "年报"}, "甲+年报"},
        {"  分红  ", {"分红"}, "分红"},
        {"A+ +B+", {"A", "B"}, "A+B"},
    };
    for (const Row& row : rows) {
        CStringArray words;
        SplitSearchWords(row.text, words);
        ASSERT_EQ(words.GetSize(), static_cast<INT_PTR>(row.words.size())) << row.text;
        for (size_t i = 0; i < row.words.size(); ++i)
            EXPECT_EQ(words[static_cast<INT_PTR>(i)], row.words[i]) << row.text;
        EXPECT_EQ(SearchResultName(words, 0, 0), row.name) << row.text;
    }
    // Without words the name is built from the two dates instead.
    EXPECT_EQ(SearchResultName(CStringArray(), 20240301, 20240331), "时间查找：从20240301到20240331");
}

TEST_F(InfoSearchTest, TwoWordsFindTitlesWithBothARerunAddsNoDuplicateAndTheNameIsOfferedAgain)
{
    // An assertion that fails inside SearchFor merely returns from it, so this wrapper is needed
    // to stop the test as well.
    ASSERT_NO_FATAL_FAILURE(SearchFor("甲 + 年报"));
    EXPECT_EQ(dialog, nullptr) << "a search with hits closes its dialog";
    std::vector<CString> found = Titles(result);
    // The hits are sorted because their order in the file is not what is tested.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<CString>{"年报: 甲公司分红", "甲公司年报"}));

    // Written without blanks, the words name the same file as before, so the second run meets its
    // own earlier hits.
    ASSERT_NO_FATAL_FAILURE(SearchFor("甲+年报"));
    EXPECT_EQ(Titles(result).size(), 2u) << "the rerun wrote no duplicates";

    new CDlgInfoSearch(nullptr, &dialog);
    ASSERT_NE(dialog, nullptr);
    auto* words = static_cast<CComboBox*>(dialog->GetDlgItem(IDC_SEARCH_WORDS));
    ASSERT_NE(words, nullptr);
    // -1 searches the list from its start; a negative result means the text is not there.
    EXPECT_GE(words->FindStringExact(-1, "甲+年报"), 0) << "the earlier search is offered";
}

// Words with separators, found in a title the server sent, name the result
// file inside the search folder, never a file above it or at the root.
TEST_F(InfoSearchTest, WordsWithSeparatorsNameAResultFileInsideTheSearchFolder)
{
    const std::string lists = Native(GetFolderPath(FOLDER_INFO_DATA) + "P9\\K9\\");
    // Each title contains one of the search texts below in full, so each search finds exactly one
    // hit and really writes a result file.
    WriteFile(lists + "day3.lst", Bytes({TitleRecord(20240305, 93000, "上/../../逃"), TitleRecord(20240305, 93100, "下\\..\\..\\逃"),
                                         TitleRecord(20240305, 93200, "盘C:\\逃")}));
    const std::filesystem::path folder = Native(GetInfoSearchFolder());
    struct Case {
        const char* words;
        const char* inside;
    } const cases[] = {
        {"/../../", "_.._.._.fav"},
        {"\\..\\..\\", "_.._.._.fav"},
        {"C:\\", "C__.fav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::filesystem::remove(folder / c.inside);
        ASSERT_NO_FATAL_FAILURE(SearchFor(c.words));
        EXPECT_EQ(Titles(GetInfoSearchFolder() + c.inside).size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(folder.parent_path().parent_path() / ".fav"));
        EXPECT_FALSE(std::filesystem::exists("/.fav"));
        std::filesystem::remove(folder / c.inside);
    }
    // The data folder is shared between tests, so the extra list is taken away again.
    std::filesystem::remove(lists + "day3.lst");
}

TEST_F(InfoSearchTest, NoHitsKeepTheDialogOpenWithItsMessage)
{
    ASSERT_NO_FATAL_FAILURE(SearchFor("没有这样的标题"));
    ASSERT_NE(dialog, nullptr);
    CString status;
    dialog->GetDlgItemText(IDC_SEARCH_STATUS, status);
    EXPECT_EQ(status, "没有找到任何数据!");
    CString button;
    dialog->GetDlgItemText(IDOK, button);
    // The button has its first caption back, so the user can start another search from the same
    // dialog.
    EXPECT_EQ(button, "开始检索");
}

TEST_F(InfoSearchTest, ABadInputOrAThreadThatCannotStartStartsNothingAndSaysSo)
{
    new CDlgInfoSearch(nullptr, &dialog);
    ASSERT_NE(dialog, nullptr);
    tidemark::testing::MessageBoxSeen seen;
    // The answer must be arranged before the press, because the message box opens while
    // SendMessage is still running and would wait for a user.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    // This text splits into blank parts, so no key word remains although the field is not empty.
    dialog->SetDlgItemText(IDC_SEARCH_WORDS, " + ");
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(seen.text, "请输入关键字!");

    // This starter reports failure and drops the function it is given, so no worker runs. The word
    // typed next is valid, which leaves the thread as the sole reason for the message.
    CDlgInfoSearch::SetThreadStarter([](std::function<void()>) { return false; });
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    dialog->SetDlgItemText(IDC_SEARCH_WORDS, "甲");
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(seen.text, "创建检索线程失败!");
    EXPECT_EQ(InfoSearchState(), 0) << "the state does not stay at starting";
    CString button;
    dialog->GetDlgItemText(IDOK, button);
    EXPECT_EQ(button, "开始检索");
}
