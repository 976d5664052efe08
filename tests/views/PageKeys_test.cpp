// The page keyboard on a live page: what each key does to the page's block,
// the shortcut codes that Enter runs, and the user's menu items of F9.

#include <gtest/gtest.h>
#include <optional>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/ReportTabRecord.h"
#include "views/StockMenuItems.h"

using namespace views_test;

namespace {

// The fixture puts a recording page into a host window and lets tests set its block, press keys
// and read back the block, opened templates, shown blocks and links. Show sets the starting state
// and HandleKeyDown or a command then changes it, so a test calls Show before the action it
// checks. The records add up until a test clears them. The shortcut text, the hot-key lookup and
// the settings files live outside the page, and the tests that change them have to put them back.
class PageKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        InstallMarket();
        // The shortcut text is shared and outlives the page, so digits left by an earlier test
        // would otherwise be run by the first Enter here.
        ShortcutCodeText().Empty();
        page = MakePage<RecordingPage>(host.get());
        ASSERT_NE(page, nullptr);
    }
    // The block is written straight into the page's context, without opening anything, so the
    // records stay empty until the key under test acts. The default market 0x1101 suits 600000;
    // index codes pass 0x1100.
    void Show(int kind, uint32_t param, const char* code, uint16_t market = 0x1101)
    {
        page->m_context.m_nPageKind = kind;
        page->m_context.m_nParam = static_cast<int32_t>(param);
        page->m_context.m_code.Set(market, code);
    }
    int Press(UINT key) { return static_cast<int>(page->SendMessage(WM_KEYDOWN, key, 1)); }
    // Puts the code into the shared text as if it had been typed, then lets Enter run it. The
    // result is the key handler's: 1 when the code was carried out, 0 when it matched nothing.
    int Type(const char* text)
    {
        ShortcutCodeText() = text;
        return page->HandleKeyDown(VK_RETURN, 1, 0);
    }
    // The period is the low byte of the parameter; the bits above it, such as 0x30000, belong to
    // other settings and must be masked off before comparing.
    int Period() const { return page->m_context.m_nParam & 0xFF; }

    Host host{500, 300};
    RecordingPage* page = nullptr;
};

TEST_F(PageKeysTest, PgDnAndPgUpStepThroughTheIndexPages)
{
    Show(34, 0, "1A0001", 0x1100);
    page->HandleKeyDown(VK_NEXT, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 16);
    // The stock changes along with the kind, since each of these index pages belongs to a fixed
    // index; PgUp has to bring both back.
    EXPECT_EQ(page->m_context.m_code.GetCode(), "1B0007") << "kind 16 shows the 180 index";
    page->HandleKeyDown(VK_PRIOR, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 34);
    EXPECT_EQ(page->m_context.m_code.GetCode(), "1A0001");
}

TEST_F(PageKeysTest, PeriodKeysOnTheKLinePage)
{
    // F8 steps forward and F7 back through periods 1 to 9, wrapping at the ends: 9 goes to 1 and 1
    // to 9. Period 10 lies outside that ring, and both keys lead from it to the daily period 6.
    struct Case {
        UINT key;
        int from;
        int to;
        const char* title;
    } cases[] = {
        {VK_F8, 9, 1, "1分钟"}, {VK_F7, 1, 9, "多日线"}, {VK_F7, 7, 6, "日线"}, {VK_F7, 10, 6, "日线"},
        {VK_F8, 10, 6, "日线"},
    };
    for (const Case& c : cases) {
        Show(105, 0x30000u | static_cast<uint32_t>(c.from), "600000");
        page->HandleKeyDown(c.key, 1, 0);
        EXPECT_EQ(page->m_context.m_nPageKind, 105);
        EXPECT_EQ(Period(), c.to) << "from " << c.from;
        CString title;
        page->GetPageTitle(title);
        // The title is searched for the period and the stock name separately, so neither their
        // order nor the text between them matters.
        EXPECT_NE(title.Find(c.title), -1) << title.GetString();
        EXPECT_NE(title.Find("浦发银行"), -1) << title.GetString();
    }
    Show(96, 0x30, "600000");
    page->HandleKeyDown(VK_F8, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 105) << "F8 on the minute trend does what F5 does";
    EXPECT_EQ(Period(), 6);
}

TEST_F(PageKeysTest, F5SwitchesTheChartAndBack)
{
    Show(105, 0x30006, "600000");
    page->HandleKeyDown(VK_F5, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 96);
    page->HandleKeyDown(VK_F5, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 105);
    EXPECT_EQ(Period(), 6);
}

TEST_F(PageKeysTest, ShortcutCodesActAsTheirKeys)
{
    Show(105, 0x30006, "600000");
    EXPECT_EQ(Type("01"), 1);
    ASSERT_EQ(page->openedTemplates, std::vector<int>{26023}) << "\"01\" is F1: the detail table";
    EXPECT_EQ(page->shownBlocks.back().m_nPageKind, 101) << "on a day chart the detail table lists its bars";
    // Opened templates are appended to one list, so it is emptied between keys to let each
    // comparison see a single key's effect.
    page->openedTemplates.clear();
    page->HandleKeyDown(VK_F1, 1, 0);
    EXPECT_EQ(page->openedTemplates, std::vector<int>{26023}) << "F1 itself";

    page->openedTemplates.clear();
    EXPECT_EQ(Type("0"), 1);
    EXPECT_EQ(page->openedTemplates, std::vector<int>{30331}) << "the main-menu page";
    EXPECT_TRUE(ShortcutCodeText().IsEmpty()) << "the code is used up";

    page->openedTemplates.clear();
    Type("61");
    EXPECT_EQ(page->openedTemplates, (std::vector<int>{0, 26201})) << "the list in the quote board (0), which comes forward";
    // back() on an empty vector is undefined, so the test stops here if no block was shown.
    ASSERT_FALSE(page->shownBlocks.empty());
    EXPECT_EQ(page->shownBlocks.back().m_code.m_wMarket, 0x1101) << "Shanghai A shares";

    page->openedTemplates.clear();
    // A code that is neither a shortcut nor a stock returns 0 and must leave the page on the stock
    // it had.
    EXPECT_EQ(Type("999999"), 0) << "no such stock";
    EXPECT_EQ(page->m_context.m_code.GetCode(), "600000");
}

TEST_F(PageKeysTest, TypedStockKeepsTheChartKind)
{
    // The page starts on another stock, so reaching 600000 proves that the typed code was used.
    Show(105, 0x30006, "600001");
    EXPECT_EQ(Type("600000"), 1);
    EXPECT_EQ(page->m_context.m_nPageKind, 105);
    EXPECT_EQ(page->m_context.m_code.GetCode(), "600000");
    EXPECT_EQ(Period(), 6);
    // The chart stays a K-line, but indexes have their own kind for it: 105 becomes 36.
    EXPECT_EQ(Type("1A0001"), 1);
    EXPECT_EQ(page->m_context.m_nPageKind, 36) << "an index on a K-line page gets the index K-line kind";
}

TEST(StockMenuItemsTest, ItemsOfTheKeysCodeOpenTheirLinks)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "views_stockmenu_test.ini";
    {
        // The inner block closes the stream, so the text is on disk before StockMenuLinks reads
        // the file.
        std::ofstream out(file);
        out << "[新增菜单]\n"
               "a=资料,30128,P\n"
               "b=新闻, 30128xyz,http://n.example/s\n"
               "c=短,30128\n"
               "d=F11,30129,Q\n";
    }
    CString code("600000");
    const std::vector<CString> f9 = views::StockMenuLinks(file.string().c_str(), 30128, code);
    // The second field is read as a leading number, so b's blank and trailing letters still give
    // 30128. Item c has no link field and is left out.
    ASSERT_EQ(f9.size(), 2u) << "both F9 items, the short one skipped";
    // A link is the item's third field, a slash, the stock code and a fixed ending, so P with
    // 600000 gives P/600000.html?;urlnotbar.
    EXPECT_EQ(f9[0], "P/600000.html?;urlnotbar");
    EXPECT_EQ(f9[1], "http://n.example/s/600000.html?;urlnotbar");
    const std::vector<CString> f11 = views::StockMenuLinks(file.string().c_str(), 30129, code);
    ASSERT_EQ(f11.size(), 1u);
    EXPECT_EQ(f11[0], "Q/600000.html?;urlnotbar");
    EXPECT_TRUE(views::StockMenuLinks("/nonexistent/STockMenu.ini", 30128, code).empty());
    std::filesystem::remove(file);
}

TEST_F(PageKeysTest, F9OpensTheUsersItemsForThePagesStock)
{
    const std::string path = ToNativePath(views::StockMenuPath().GetString());
    const bool existed = std::filesystem::exists(path);
    // This path is the one the page itself reads. If a file is already there the test stops before
    // it could overwrite and then delete it.
    ASSERT_FALSE(existed) << "the test writes its own menu file";
    {
        std::ofstream out(path);
        out << "[新增菜单]\nx=资料,30128,P\n";
    }
    Show(105, 0x30006, "600000");
    EXPECT_EQ(page->HandleKeyDown(VK_F9, 1, 0), 1);
    // The file is removed once the key has been handled, before the comparison, so that later
    // tests do not find it.
    std::filesystem::remove(path);
    EXPECT_EQ(page->links, std::vector<std::string>{"P/600000.html?;urlnotbar"});
}

}  // namespace

namespace {

// Every key of the special classifications can be chosen, the first one too.
TEST_F(PageKeysTest, SpecialClassificationCommandsReachEveryKey)
{
    const std::string path = ToNativePath(SpecialClassificationPath().GetString());
    // The test writes its own catalogue over the one a page's start-up made
    // (the user's blocks), and puts that back afterwards.
    const bool existed = std::filesystem::exists(path);
    // The old content is read and written back in binary mode, so line ends and encoding survive
    // unchanged.
    std::string kept;
    if (existed) {
        std::ifstream in(path, std::ios::binary);
        kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    {
        std::ofstream out(path);
        out << "[@股票特别分类@]\n首类=1\n次类=2\n";
    }
    // The offset from the first command picks the key by its order in the section, counting from
    // 0. An offset past the last key still opens the list page, with an empty name.
    struct Case {
        int id;
        const char* name;
    } cases[] = {{kFirstSpecialClassCommand, "首类"}, {kFirstSpecialClassCommand + 1, "次类"},
                 {kFirstSpecialClassCommand + 2, ""}};
    for (const Case& c : cases) {
        Show(105, 0x30006, "600000");
        // The name is emptied first, so the name found on the shown block can come only from the
        // command.
        page->m_context.SetName("");
        page->shownBlocks.clear();
        EXPECT_EQ(page->OnBlockCommand(c.id), 1);
        ASSERT_EQ(page->shownBlocks.size(), 1u);
        EXPECT_EQ(page->shownBlocks[0].GetName(), c.name) << "command " << c.id;
        EXPECT_EQ(page->shownBlocks[0].m_nPageKind, 130);
        EXPECT_EQ(page->shownBlocks[0].m_nParam, 0x8200);
    }
    if (existed)
        std::ofstream(path, std::ios::binary) << kept;
    else
        std::filesystem::remove(path);
}

// A system block takes the market the report-tab settings list it under:
// the third non-empty field of its value, or of its category's.
TEST_F(PageKeysTest, SystemBlockTakesItsReportTabMarket)
{
    const std::vector<std::string> paths = {ToNativePath((GetFolderPath(FOLDER_BLOCK) + "block.def").GetString()),
                                            ToNativePath(ReportTabUsrPath().GetString()),
                                            ToNativePath(ReportTabPath().GetString())};
    // An empty optional stands for a file that did not exist, which the restoring loop must tell
    // apart from one that was merely empty: the first is deleted, the second written back.
    std::vector<std::optional<std::string>> kept;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        kept.push_back(in ? std::optional<std::string>(std::string(std::istreambuf_iterator<char>(in), {}))
                          : std::nullopt);
    }
    std::filesystem::create_directories(std::filesystem::path(paths[0]).parent_path());
    std::ofstream(paths[0], std::ios::binary | std::ios::trunc) << "[行业]\n单值=1\n两值=1\n空段=1\n无值=1\n";
    // Without the user's settings file, the report-tab values come from the third path alone.
    std::filesystem::remove(paths[1]);
    std::ofstream(paths[2], std::ios::binary | std::ios::trunc)
        << "[1000]\n单值=a;b;1102\n两值=a;b;1102,1103\n空段=a;;1102\n行业=a;b;1201\n";
    // A call with all three names null drops the profile cache for that file. The files were
    // written past the profile functions, so cached content could otherwise be read instead.
    for (const std::string& path : paths)
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    // The ids follow the order of the names in block.def: 单值 is 26265 and 无值 26268. 空段=a;;1102 has
    // just two non-empty fields, so there is no third one, and 无值 falls back to the third field of
    // 行业, 1201.
    struct Case {
        int id;
        uint16_t market;
    } const cases[] = {
        {26265, 0x1102},  // one value
        {26266, 0x1101},  // two values: the page's market stays
        {26267, 0x1101},  // an empty field does not count
        {26268, 0x1201},  // no value of its own: its category's
    };
    for (const Case& c : cases) {
        // The page starts on market 0x1101, which is the value the cases without a usable market
        // must keep.
        Show(105, 0x30006, "600000");
        page->shownBlocks.clear();
        EXPECT_EQ(page->OnBlockCommand(c.id), 1);
        ASSERT_EQ(page->shownBlocks.size(), 1u);
        EXPECT_EQ(page->shownBlocks[0].m_code.m_wMarket, c.market) << "command " << c.id;
    }
    // Each file is put back or removed, and its cache is dropped again, so later tests do not read
    // the values written here.
    for (size_t k = 0; k < paths.size(); ++k) {
        if (kept[k])
            std::ofstream(paths[k], std::ios::binary | std::ios::trunc) << *kept[k];
        else
            std::filesystem::remove(paths[k]);
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, paths[k].c_str());
    }
}

TEST_F(PageKeysTest, BlockMenuNumbersRunTheirListCommands)
{
    Show(105, 0x30006, "600000");
    // The message carries a menu number, and its result is the command id that was run: number 2
    // gives 26204.
    EXPECT_EQ(page->SendMessage(WM_USER + 100, 2, 0), 26204);
    ASSERT_EQ(page->shownBlocks.size(), 1u);
    EXPECT_EQ(page->shownBlocks[0].m_nPageKind, 130);
    EXPECT_EQ(page->shownBlocks[0].m_nParam, 0x8100);
    EXPECT_EQ(page->shownBlocks[0].m_code.m_wMarket, 0x1102) << "the second Shanghai list";
    EXPECT_EQ(page->openedTemplates, std::vector<int>{0}) << "in the quote board";
}

}  // namespace

namespace {

// A lookup answers with an action number, here 4 for the F5 action, or -1 for a key it does not
// bind. The page then handles that key by its own table.
int BindXToF5(UINT key, UINT) { return key == 'X' ? 4 : -1; }

TEST_F(PageKeysTest, HotKeysRunTheirPageActions)
{
    SetHotKeyLookup(&BindXToF5);
    Show(105, 0x30006, "600000");
    EXPECT_EQ(page->HandleKeyDown('X', 1, 0), 1);
    EXPECT_EQ(page->m_context.m_nPageKind, 96) << "X is bound to the F5 action";
    page->HandleKeyDown(VK_F8, 1, 0);
    EXPECT_EQ(page->m_context.m_nPageKind, 105) << "unbound keys keep the key table";
    // The lookup is set globally, not on the page, so it has to be cleared or later tests would
    // run with X bound.
    SetHotKeyLookup(nullptr);
    EXPECT_EQ(page->HandleKeyDown('X', 1, 0), 0) << "without the table X does nothing";
    EXPECT_EQ(page->m_context.m_nPageKind, 105);
}

}  // namespace
