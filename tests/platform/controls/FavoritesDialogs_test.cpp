// The favourites organiser and the add-favourite dialog, driven as a person
// would, over a favourites folder of the test's own.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Library.h"
#include "platform/base/Profile.h"
#include "platform/controls/FavoritesDialogs.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/ListBoxTexts.h"
#include "tests/support/TempDir.h"

using namespace controls_test;
using namespace tidemark::controls;
using tidemark::testing::DialogDriver;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> ListTexts(HWND list) { return testing_support::ListBoxTexts(list); }

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the row of an exact text, or -1 when it is not listed. Folders are listed in square
// brackets, which belong to the text.
int IndexOf(DialogDriver& d, int id, const std::string& text)
{
    const auto texts = ListTexts(d.Item(id));
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

// Sends the notification a list box gives its parent on a double click. It carries no row, so the
// wanted row must be selected first.
void DoubleClick(DialogDriver& d, int id)
{
    ::SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(d.Item(id)));
}

// Every test gets its own folder on disk with two shortcuts, a subfolder holding a third, and one
// file that is no shortcut. Unlike ControlsTest there is no watchdog timer here, so each script
// must close its dialog or the test hangs.
class FavoritesDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // Hooks and message boxes left over from an earlier test would otherwise be taken for this
        // test's own.
        tidemark::testing::ClearPendingHooks();
        tidemark::testing::TakeShownMessageBoxes();
        m_folder.write("新浪.url", "[InternetShortcut]\r\nURL=http://sina/\r\n");
        m_folder.write("行情.url", "[InternetShortcut]\r\nURL=http://quote/\r\n");
        m_folder.write("财经/东方.url", "[InternetShortcut]\r\nURL=http://east/\r\n");
        m_folder.write("说明.txt", "not a shortcut");
    }
    void TearDown() override { EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0) << "a hook the dialog never used"; }

    std::string Root() const { return m_folder.path().string(); }
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // for the whole modal call.
    BOOL Organise() { return ::DoOrganizeFavDlg(nullptr, Root().data()); }

    testing_support::TempDir m_folder;
};

TEST_F(FavoritesDialogs, OrganiserRenamesMovesCreatesOpensAndDeletes)
{
    // The expectations sit inside the script, so without this flag a dialog that never opened
    // would pass them unnoticed.
    bool ran = false;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        ran = true;
        EXPECT_EQ(d.Caption(), "整理收藏夹");
        EXPECT_EQ(ListTexts(d.Item(kFavoritesList)), (std::vector<std::string>{"[财经]", "新浪", "行情"}))
            << "folders first, then shortcuts without their extension; other files are not listed";
        EXPECT_EQ(d.Text(kFavoritesPlace), "收藏夹");

        d.Select(kFavoritesList, 1);
        EXPECT_EQ(d.Text(kFavoritesName), "新浪");
        d.SetText(kFavoritesName, "新浪财经");
        d.Click(kFavoritesRename);
        EXPECT_EQ(ListTexts(d.Item(kFavoritesList)), (std::vector<std::string>{"[财经]", "新浪财经", "行情"}));

        // Row 2 is 行情, as the renamed shortcut kept row 1.
        d.Select(kFavoritesList, 2);
        // The folder picker opens within the click, so its answer must be queued beforehand.
        tidemark::testing::AnswerNextFolderBrowse(Root() + "/财经");
        d.Click(kFavoritesMove);
        EXPECT_EQ(ListTexts(d.Item(kFavoritesList)), (std::vector<std::string>{"[财经]", "新浪财经"}));

        d.Click(kFavoritesCreate);
        EXPECT_EQ(d.Text(kFavoritesName), "新建文件夹") << "the new folder is selected for naming";
        EXPECT_EQ(d.FocusId(), kFavoritesName);
        EXPECT_EQ(ListTexts(d.Item(kFavoritesList)), (std::vector<std::string>{"[新建文件夹]", "[财经]", "新浪财经"}));

        // Looked up by text because the new folder has pushed 财经 from row 0 to row 1.
        d.Select(kFavoritesList, IndexOf(d, kFavoritesList, "[财经]"));
        DoubleClick(d, kFavoritesList);
        EXPECT_EQ(d.Text(kFavoritesPlace), "收藏夹\\财经");
        // 行情 is here because of the earlier move. Inside a subfolder row 0 is the way up, so the
        // shortcuts start at row 1.
        EXPECT_EQ(ListTexts(d.Item(kFavoritesList)), (std::vector<std::string>{"[..]", "东方", "行情"}));

        d.Select(kFavoritesList, 1);
        tidemark::testing::MessageBoxSeen asked;
        tidemark::testing::AnswerNextMessageBox(IDYES, &asked);
        d.Click(kFavoritesDelete);
        EXPECT_EQ(asked.text, "确实要删除“东方”吗？");
        EXPECT_EQ(ListTexts(d.Item(kFavoritesList)), (std::vector<std::string>{"[..]", "行情"}));

        // Row 0 is "[..]", so the double click leads back to the top folder.
        d.Select(kFavoritesList, 0);
        DoubleClick(d, kFavoritesList);
        EXPECT_EQ(d.Text(kFavoritesPlace), "收藏夹");
        EXPECT_EQ(d.Text(kFavoritesName), "财经") << "back up, the folder left is selected";
        d.GrabPng(testing_support::PicturePath("organiser.png"));
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(Organise());
    EXPECT_TRUE(ran);
    // The disk is checked after the dialog has closed. A rename must keep the file's content byte
    // for byte, not write a new shortcut.
    EXPECT_EQ(ReadAll(m_folder / "新浪财经.url"), "[InternetShortcut]\r\nURL=http://sina/\r\n");
    EXPECT_FALSE(fs::exists(m_folder / "新浪.url"));
    EXPECT_TRUE(fs::exists(m_folder / "财经/行情.url"));
    EXPECT_FALSE(fs::exists(m_folder / "行情.url"));
    EXPECT_FALSE(fs::exists(m_folder / "财经/东方.url"));
    EXPECT_TRUE(fs::is_directory(m_folder / "新建文件夹"));
    EXPECT_TRUE(fs::exists(m_folder / "说明.txt"));
}

// Every refusal says why and leaves the files as they were.
TEST_F(FavoritesDialogs, OrganiserRefusesBadNamesCollisionsAndMovesOutOfTheFolder)
{
    testing_support::TempDir elsewhere;
    struct Case {
        const char* name;
        const char* said;
    };
    const Case cases[] = {
        {"a/b", "名称不能为空"},  {"x:y", "名称不能为空"}, {"问\"号", "名称不能为空"},
        {"   ", "名称不能为空"}, {"行情", "已有名为“行情”的项目。"},
    };
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        // A refused rename leaves the list as it was, so row 1 is 新浪 in every round. The name is
        // set anew each time.
        for (const Case& c : cases) {
            d.Select(kFavoritesList, 1);  // 新浪
            d.SetText(kFavoritesName, c.name);
            tidemark::testing::MessageBoxSeen said;
            tidemark::testing::AnswerNextMessageBox(IDOK, &said);
            d.Click(kFavoritesRename);
            // Finding the text at position 0 is a prefix test, as the message may go on after the
            // expected words.
            EXPECT_EQ(said.text.rfind(c.said, 0), 0u) << c.name << ": " << said.text;
        }
        tidemark::testing::MessageBoxSeen said;
        tidemark::testing::AnswerNextMessageBox(IDOK, &said);
        // The picker is answered first and the refusal follows, although they are queued the other
        // way round: folder answers and message box answers are separate kinds of hook. 新浪 is
        // still selected from the last round.
        tidemark::testing::AnswerNextFolderBrowse(elsewhere.path().string());
        d.Click(kFavoritesMove);
        EXPECT_EQ(said.text, "只能移到收藏夹中的其他文件夹。");

        d.Select(kFavoritesList, 0);  // 财经 into itself
        tidemark::testing::AnswerNextMessageBox(IDOK, &said);
        tidemark::testing::AnswerNextFolderBrowse(Root() + "/财经");
        d.Click(kFavoritesMove);
        EXPECT_EQ(said.text, "只能移到收藏夹中的其他文件夹。");

        d.Select(kFavoritesList, 2);  // 行情, deletion declined
        // Answering No must leave 行情 in place, which the check of the kept files confirms.
        tidemark::testing::AnswerNextMessageBox(IDNO);
        d.Click(kFavoritesDelete);
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(Organise());
    for (const char* kept : {"新浪.url", "行情.url", "财经/东方.url"})
        EXPECT_TRUE(fs::exists(m_folder / kept)) << kept;
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(FavoritesDialogs, AddWritesAShortcutIntoTheChosenFolder)
{
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "添加到收藏夹");
        // The title passed in is "行情: 上证/深证". The colon turns into a space next to the one already
        // there, hence two spaces, and the slash turns into one.
        EXPECT_EQ(d.Text(kAddFavoriteName), "行情  上证 深证") << "what a file name cannot hold became spaces";
        // The root is the first entry, and a subfolder is indented by four spaces below it.
        EXPECT_EQ(ListTexts(d.Item(kAddFavoriteFolder)), (std::vector<std::string>{"收藏夹", "    财经"}));
        d.Select(kAddFavoriteFolder, 1);
        d.SetText(kAddFavoriteName, "沪深行情");
        d.GrabPng(testing_support::PicturePath("add.png"));
        d.Click(IDOK);
    });
    // A line break in the address must not add keys of its own to the file.
    EXPECT_TRUE(AddFavoriteDialog(nullptr, "http://quote/hs\r\nIconFile=C:\\x.ico", "行情: 上证/深证", Root()));
    const fs::path file = m_folder / "财经/沪深行情.url";
    // The line break is dropped and its two sides are joined, so "IconFile=" ends up inside the
    // URL value instead of starting a line.
    EXPECT_EQ(ReadAll(file), "[InternetShortcut]\r\nURL=http://quote/hsIconFile=C:\\x.ico\r\n");
    // Reads the file as the profile functions see it: the default "none" comes back only if there
    // is no IconFile key.
    char value[64] = {};
    ::GetPrivateProfileStringA("InternetShortcut", "IconFile", "none", value, sizeof value, file.string().c_str());
    EXPECT_STREQ(value, "none");
}

TEST_F(FavoritesDialogs, AddingOverAShortcutOfTheSameNameAsksFirst)
{
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        d.SetText(kAddFavoriteName, "新浪");
        tidemark::testing::MessageBoxSeen asked;
        // The first OK is declined and the second accepted, both in one dialog. The file is read
        // in between, while the dialog is still open, to show that declining wrote nothing.
        tidemark::testing::AnswerNextMessageBox(IDNO, &asked);
        d.Click(IDOK);
        EXPECT_EQ(asked.text, "“新浪”已经存在。要替换它吗？");
        EXPECT_TRUE(::IsWindow(d.hwnd())) << "declined: the dialog stays for another name";
        EXPECT_EQ(ReadAll(m_folder / "新浪.url"), "[InternetShortcut]\r\nURL=http://sina/\r\n");
        tidemark::testing::AnswerNextMessageBox(IDYES);
        d.Click(IDOK);
    });
    EXPECT_TRUE(AddFavoriteDialog(nullptr, "http://finance.sina/", "新浪", Root()));
    EXPECT_EQ(ReadAll(m_folder / "新浪.url"), "[InternetShortcut]\r\nURL=http://finance.sina/\r\n");

    // A second dialog needs its own script. Cancel must return FALSE and write no file.
    tidemark::testing::OnNextDialog([](DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_FALSE(AddFavoriteDialog(nullptr, "http://other/", "其他", Root()));
    EXPECT_FALSE(fs::exists(m_folder / "其他.url"));
}

TEST_F(FavoritesDialogs, TheShellLibraryGivesTheOrganiserAndAMissingFolderRunsNothing)
{
    HMODULE shell = ::LoadLibraryA("shdocvw.dll");
    ASSERT_NE(shell, nullptr);
    using Organiser = BOOL (*)(HWND, LPSTR);
    // The function is fetched by name from the library, as a program loading it at run time would
    // do. The pointer is valid only until FreeLibrary, so the library is released last.
    auto organise = reinterpret_cast<Organiser>(::GetProcAddress(shell, "DoOrganizeFavDlg"));
    ASSERT_NE(organise, nullptr);
    // Not const, because the organiser takes a writable LPSTR. No script is queued: both calls
    // must return FALSE without opening a dialog.
    std::string missing = Root() + "/没有这个文件夹";
    EXPECT_FALSE(organise(nullptr, missing.data()));
    EXPECT_FALSE(AddFavoriteDialog(nullptr, "http://x/", "x", missing));
    ::FreeLibrary(shell);
}

}  // namespace
