// The information-mine browser's tool bar in the running program, on the
// list a title search made (资讯检索 from the 资讯 menu, with the
// information tree bar shown by Ctrl+F1): 加入收藏夹 keeps the chosen title
// in 最近收藏.fav and lists that file in the tree bar, or says it failed
// when the file cannot be written; 清空数据 → 删除所有数据 deletes the list's
// file and takes its entry out of the tree bar.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/ResourceFolder.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The band's text read in the 12-pixel face, dark or light ink.
bool ShowsText(const QImage& s, const QRect& area, const char* text)
{
    // The text goes in as the one entry of the glyph list, so the line reader has nothing else to
    // match it against. The caller must have set the glyph display first.
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {text});
    // The row a text stands on isn't known, so the cell-high band slides down one pixel at a time.
    // A null picture has height 0, so the loop doesn't run and the answer is false; OpenSearchList
    // counts on that for its first try.
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight < std::min(area.bottom(), s.height()); ++y) {
        const QRect band(area.left(), y, area.width(), kGlyphCellHeight);
        // Two inks are tried because the same text can stand dark on a light ground or light on a
        // dark one, as a chosen line does. The plus turns the lambdas into plain function
        // pointers, which lets them share one list.
        for (bool (*ink)(QRgb) : {+[](QRgb c) { return Luminance(c) < 90; }, +[](QRgb c) { return Luminance(c) > 230; }})
            if (ReadLine(s, band, ink, glyphs).find(text) != std::string::npos)
                return true;
    }
    return false;
}

// The tool bar's pictures, 16 x 15 each on the mask colour: 0 加入收藏夹,
// 1 另存为, 2 清空数据, 3 查找.
constexpr int kFavouriteImage = 0;
constexpr int kClearImage = 2;
// The 32-bit format gives pixels an alpha of 0xFF, as in the mask constant, so colours can be
// compared as whole values. A file that can't be loaded gives a null image, which OpenSearchList
// checks for.
QImage ToolImages()
{
    return QImage(QString::fromStdString(tidemark::ResourceFolder() + "/bitmaps/10125.bmp"))
        .convertToFormat(QImage::Format_RGB32);
}

// The centre of the button that shows the picture, searched in the window.
std::optional<QPoint> ButtonShowing(const QImage& s, const XSession::Window& window, const QImage& images, int image)
{
    // Pixels of the mask colour are left out of the comparison, since the button's own ground
    // shows there. Picture 2, for example, is read from columns 32 to 47 of the strip.
    constexpr QRgb kMask = 0xFFC0C0C0;
    std::vector<std::pair<QPoint, QRgb>> face;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16; ++x)
            if (const QRgb c = images.pixel(image * 16 + x, y); c != kMask)
                face.emplace_back(QPoint(x, y), c);
    // With no pixels to compare, all_of would be true at the first position tried and a button
    // would be reported at the window's corner.
    if (face.empty())
        return std::nullopt;
    // The range is cut to the part of the window on the screen, less the picture's size, so that
    // pixel() stays inside the screen picture. A window at x -4 and 800 wide gives left 0 and
    // right 780: the last x tried is 779, and its picture ends at 794.
    const int top = std::max(window.y, 0), bottom = std::min(window.y + window.height, s.height()) - 15;
    const int left = std::max(window.x, 0), right = std::min(window.x + window.width, s.width()) - 16;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (std::all_of(face.begin(), face.end(),
                            [&](const auto& p) { return s.pixel(x + p.first.x(), y + p.first.y()) == p.second; }))
                return QPoint(x + 8, y + 7);
    return std::nullopt;
}

// The tree bar at the left of the main window.
const QRect kTreeBar(0, 60, 240, 700);

// OpenSearchList has to succeed before PressTool may be used, as it fills the browser window, the
// tool pictures and the screen picture that PressTool searches. TearDown ends a program that a
// failed assertion left running.
class InfoBrowserToolsTest : public ProgramScreenTest {
protected:
    // The program with the tree bar shown, and the browser on the search's
    // list of two titles (Search\ABC+XYZ.fav, in the tree under 我的检索).
    void OpenSearchList()
    {
        ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
        {
            // The section is appended so that what the generated root already holds stays, and the
            // leading line break closes a last line that may lack one. The inner block closes the
            // stream, which puts the text on disk before the program starts.
            std::ofstream paths(root.str() + "Setting/infopath.ini", std::ios::binary | std::ios::app);
            paths << "\r\n[SEARCHP]\r\nSEARCHK=news.lst;x\r\n";
        }
        // Both titles hold ABC and XYZ, in opposite orders, so the search for ABC+XYZ lists the
        // two whichever word comes first.
        root.write("InfoData/SEARCHP/SEARCHK/day1.lst",
                   TitleRecord(20240301, 93000, "ABC report XYZ") + TitleRecord(20240302, 93000, "XYZ and ABC"));
        window = Start(program, root.str(), +[](const QImage& s) { return MenuTitleCentre(s, 2).has_value(); });
        ASSERT_TRUE(window);
        SetGlyphDisplay(m_xvfb->name());

        QImage shown;
        auto barShown = [](const QImage& s) { return ShowsText(s, kTreeBar, "我的资讯"); };
        // The picture starts out null, so the first try goes ahead. Ctrl+F1 is pressed again only
        // when 20 seconds have passed without the bar.
        for (int attempt = 0; attempt < 3 && !barShown(shown) && !program->Ended(); ++attempt) {
            m_x->PressKeyWith(window->id, XK_Control_L, XK_F1);
            m_x->ReleaseModifier(window->id, XK_Control_L);
            shown = GrabUntil(*program, barShown, 20s);
        }
        ASSERT_TRUE(barShown(shown)) << "Ctrl+F1 showed no tree bar: " << KeepPicture(shown, "browser-tools-no-bar.png");

        std::optional<XSession::Window> menu;
        std::optional<int> line;
        // The menu is opened anew on each try, and the window and the line found in it are kept
        // together, because the click below is worked out from both.
        for (int attempt = 0; attempt < 3 && !line && !program->Ended(); ++attempt) {
            menu = OpenMenu(*program, *window, 2);
            ASSERT_TRUE(menu) << "资讯 did not open";
            const QImage listed =
                GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "资讯检索").has_value(); }, 20s);
            line = LineOf(listed, *menu, "资讯检索");
        }
        ASSERT_TRUE(line) << "资讯 lists no 资讯检索";
        // LineOf gives a row of the screen while Click takes a place within the window: a line at
        // 130 in a menu at 40 is clicked at 90.
        Click(*menu, menu->width / 2, *line - menu->y);
        const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "资讯检索", 30s);
        ASSERT_TRUE(dialog) << KeepPicture(m_x->GrabScreen(), "browser-tools-no-search.png");
        // XTest keys go to whichever window has the focus, not to a named one, so typing before
        // the dialog has it would lose the text or send it elsewhere.
        ASSERT_TRUE(m_x->WaitForFocus(*program, dialog->id, 30s));
        XTestKeyboard keys(m_xvfb->name());
        keys.Type("ABC+XYZ");
        keys.Press(XK_Return);
        browser = m_x->WaitForWindowTitled(*program, "资讯浏览", 60s);
        ASSERT_TRUE(browser) << KeepPicture(m_x->GrabScreen(), "browser-tools-no-browser.png");
        images = ToolImages();
        ASSERT_FALSE(images.isNull());
        listShown = GrabUntil(
            *program,
            [&](const QImage& s) {
                // One picture has to show the browser's chosen line, the tool bar and the tree's
                // entry together, since PressTool later takes its button positions from this
                // picture.
                return BrowserLinesAboveChosen(s, *browser) >= 0 && ButtonShowing(s, *browser, images, kClearImage) &&
                       ShowsText(s, kTreeBar, "ABC+XYZ");
            },
            60s);
        // GrabUntil also returns a picture when its time runs out, so the conditions are checked
        // again, one by one, to tell which part is absent.
        ASSERT_TRUE(ButtonShowing(listShown, *browser, images, kClearImage))
            << "no tool bar: " << KeepPicture(listShown, "browser-tools-no-bar-buttons.png");
        ASSERT_TRUE(ShowsText(listShown, kTreeBar, "ABC+XYZ"))
            << "the tree bar does not list the search: " << KeepPicture(listShown, "browser-tools-no-entry.png");
        Save(listShown, "browser-tools-list.png");
    }

    // Clicks the tool bar's button and returns the window it opens.
    std::optional<XSession::Window> PressTool(int image)
    {
        // The button is looked up in the stored picture, not on the present screen, so the browser
        // must not have moved since OpenSearchList. A button that isn't found gives nullopt, just
        // as a click that opens no window does.
        const std::optional<QPoint> at = ButtonShowing(listShown, *browser, images, image);
        if (!at)
            return std::nullopt;
        // The windows are listed before the click; listed after it, the popup could already be
        // among them and would not count as new.
        const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
        Click(*browser, at->x() - browser->x, at->y() - browser->y);
        return WaitForPopup(*program, before, 30s);
    }

    // A failed assertion leaves the test early with the program still running, or with none if it
    // never started. The process is ended and released before the base class cleans up.
    void TearDown() override
    {
        if (program && !program->Ended()) {
            program->Signal(SIGTERM);
            program->Wait(30s);
        }
        program.reset();
        ProgramScreenTest::TearDown();
    }

    // The folder is declared before the program, and members are destroyed in reverse order, so it
    // outlives the process that works in it.
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    std::optional<XSession::Window> browser;
    QImage images;
    QImage listShown;
};

}  // namespace

TEST_F(InfoBrowserToolsTest, DeletingAllDataTakesTheListsFileAndItsTreeEntry)
{
    OpenSearchList();
    // A fatal assertion inside OpenSearchList returns from that helper alone, so the test has to
    // stop itself here or it would go on with empty windows.
    if (HasFatalFailure())
        return;
    const std::filesystem::path list = root.path() / "InfoData" / "Search" / "ABC+XYZ.fav";
    // Without this check a list that was never written would pass the test for deletion below.
    ASSERT_TRUE(std::filesystem::exists(list));

    const std::optional<XSession::Window> menu = PressTool(kClearImage);
    ASSERT_TRUE(menu) << "清空数据 showed no menu: " << KeepPicture(m_x->GrabScreen(), "browser-tools-no-clear-menu.png");
    Save(m_x->GrabScreen(), "browser-tools-clear-menu.png");
    // This list is taken while the menu is open, so the menu counts as old and the question as the
    // new window.
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Return);
    const std::optional<XSession::Window> question = WaitForPopup(*program, before, 30s);
    ASSERT_TRUE(question) << "删除所有数据 asked nothing: " << KeepPicture(m_x->GrabScreen(), "browser-tools-no-question.png");
    Save(m_x->GrabScreen(), "browser-tools-question.png");
    m_x->PressKeyWith(question->id, XK_Alt_L, XK_y);
    m_x->ReleaseModifier(question->id, XK_Alt_L);

    // The file and the tree entry can go at different moments, so the wait ends when both are
    // gone; the checks below then name the one that stayed.
    const QImage cleared = GrabUntil(
        *program, [&](const QImage& s) { return !std::filesystem::exists(list) && !ShowsText(s, kTreeBar, "ABC+XYZ"); },
        30s);
    Save(cleared, "browser-tools-cleared.png");
    EXPECT_FALSE(std::filesystem::exists(list)) << "the list's file is still there";
    EXPECT_FALSE(ShowsText(cleared, kTreeBar, "ABC+XYZ")) << "the tree bar still lists the deleted list";
    // A hidden or blank bar would also show no ABC+XYZ, so this makes sure the bar itself is still
    // there.
    EXPECT_TRUE(ShowsText(cleared, kTreeBar, "我的资讯")) << "the tree bar lost more than the entry";
}

struct FavouriteCase {
    // The name becomes part of the test's name, where GoogleTest allows letters, digits and
    // underscores, and of the saved picture's file name.
    const char* name;
    bool blocked;  // a folder stands where the favourites file goes
    const char* told;
};

class InfoBrowserFavouriteTest : public InfoBrowserToolsTest, public testing::WithParamInterface<FavouriteCase> {};

TEST_P(InfoBrowserFavouriteTest, AddingToFavouritesSaysWhetherTheFileTookTheTitle)
{
    const FavouriteCase& c = GetParam();
    const std::filesystem::path favourites = root.path() / "InfoData" / "Favorites" / "最近收藏.fav";
    OpenSearchList();
    if (HasFatalFailure())
        return;
    // A folder can't be opened as a file for writing even by root, whom permission bits would not
    // stop. The folder inside it keeps it from being removed as an empty one.
    if (c.blocked)
        std::filesystem::create_directories(favourites / "in-the-way");

    const std::optional<XSession::Window> told = PressTool(kFavouriteImage);
    ASSERT_TRUE(told) << "加入收藏夹 said nothing: " << KeepPicture(m_x->GrabScreen(), "browser-tools-not-told.png");
    const QImage shown =
        GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *told, c.told).has_value(); }, 30s);
    Save(shown, std::string("browser-tools-favourite-") + c.name + ".png");
    EXPECT_TRUE(LineOf(shown, *told, c.told)) << "the message is not " << c.told;
    m_x->PressKey(told->id, XK_Return);
    if (c.blocked) {
        EXPECT_TRUE(std::filesystem::is_directory(favourites)) << "the folder in the way was touched";
        return;
    }
    // This has to be a fatal check, as file_size throws when the file is absent.
    ASSERT_TRUE(std::filesystem::is_regular_file(favourites));
    // Storing both titles of the list instead of the chosen one would give 1040 bytes.
    EXPECT_EQ(std::filesystem::file_size(favourites), 520u) << "one record is kept";
    const QImage tree = GrabUntil(*program, [](const QImage& s) { return ShowsText(s, kTreeBar, "最近收藏"); }, 30s);
    Save(tree, "browser-tools-favourite-tree.png");
    EXPECT_TRUE(ShowsText(tree, kTreeBar, "最近收藏")) << "the tree bar does not list the favourites";
}

INSTANTIATE_TEST_SUITE_P(Files, InfoBrowserFavouriteTest,
                         testing::Values(FavouriteCase{"written", false, "成功加入资讯收藏夹!"},
                                         FavouriteCase{"refused", true, "加入资讯收藏夹失败!"}),
                         [](const testing::TestParamInfo<FavouriteCase>& info) { return std::string(info.param.name); });

// A page of the information service (an item of kind 127 whose content is
// HTML) is shown from a file of its own in the program's html folder, which
// goes when the program ends; its appointment link (QUENLORRESERVATION&7)
// opens the appointment dialog.
TEST_F(InfoBrowserToolsTest, AServicePagesAppointmentLinkOpensTheAppointmentDialog)
{
    // This test starts the program itself instead of calling OpenSearchList, because its record
    // and its infopath.ini line have to be in place before the start.
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    {
        std::ofstream paths(root.str() + "Setting/infopath.ini", std::ios::binary | std::ios::app);
        paths << "\r\n[SEARCHP]\r\nSEARCHK=news.lst;SEARCHK\\%s;htm\r\n";
    }
    const std::string page =
        "<html><body style='margin:0;background:#000'><a href='QUENLORRESERVATION&7' "
        "style='display:block;width:300px;height:150px;background:#00ff00'>appointment</a></body></html>";
    root.write("InfoData/SEARCHP/SEARCHK/page.htm", page);
    // The title holds both words of the search, so ABC+XYZ finds this record too.
    std::string record = TitleRecord(20240301, 93000, "ABC service XYZ");
    record[0] = static_cast<char>(127);  // an item of the information service, HTML content
    std::memcpy(record.data() + 75, "page.htm", 8);
    // The length is taken from the page's text, so a change to the HTML above keeps the record and
    // the file in step.
    const int32_t length = static_cast<int32_t>(page.size());
    std::memcpy(record.data() + 159, &length, 4);
    root.write("InfoData/SEARCHP/SEARCHK/day1.lst", record);
    const std::filesystem::path html = root.path() / "html";
    // The folder is read afresh at each call. If it doesn't exist, the error code is set instead
    // of an exception being thrown, and the result is empty.
    auto pages = [&] {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(html, error); !error && it != std::filesystem::directory_iterator();
             it.increment(error))
            if (it->path().extension() == ".htm")
                found.push_back(it->path());
        return found;
    };
    // The later counts are compared with this one, so pages already in the folder do no harm: from
    // 0, say, the count must go to 1 while the page is shown and back to 0 after the end.
    const size_t before = pages().size();

    window = Start(program, root.str(), +[](const QImage& s) { return MenuTitleCentre(s, 2).has_value(); });
    ASSERT_TRUE(window);
    SetGlyphDisplay(m_xvfb->name());
    std::optional<XSession::Window> menu;
    std::optional<int> line;
    for (int attempt = 0; attempt < 3 && !line && !program->Ended(); ++attempt) {
        menu = OpenMenu(*program, *window, 2);
        ASSERT_TRUE(menu) << "资讯 did not open";
        const QImage listed =
            GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "资讯检索").has_value(); }, 20s);
        line = LineOf(listed, *menu, "资讯检索");
    }
    ASSERT_TRUE(line) << "资讯 lists no 资讯检索";
    Click(*menu, menu->width / 2, *line - menu->y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "资讯检索", 30s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(m_x->WaitForFocus(*program, dialog->id, 30s));
    XTestKeyboard keys(m_xvfb->name());
    keys.Type("ABC+XYZ");
    keys.Press(XK_Return);
    browser = m_x->WaitForWindowTitled(*program, "资讯浏览", 60s);
    ASSERT_TRUE(browser) << KeepPicture(m_x->GrabScreen(), "service-page-no-browser.png");

    // The page shows in the browser's content: its green link block.
    auto green = [](QRgb c) { return qRed(c) < 40 && qGreen(c) > 220 && qBlue(c) < 40; };
    const QRect area(browser->x, browser->y, browser->width, browser->height);
    // The link block is 300 by 150, or 45000 pixels, so 5000 is passed even when much of it is cut
    // off by the browser's edge.
    const QImage shown = GrabUntil(*program, [&](const QImage& s) { return CountIn(s, area, green) > 5000; }, 60s);
    Save(shown, "service-page-shown.png");
    ASSERT_GT(CountIn(shown, area, green), 5000) << "the service page is not shown";
    EXPECT_EQ(pages().size(), before + 1) << "the page is not a new file of the html folder";
    // The click goes to the mean place of the green pixels, sampled at every second column and
    // row. A block over columns 400 to 699, sampled from 400, gives 549, well inside it.
    long sx = 0, sy = 0, n = 0;
    for (int y = area.top(); y < area.bottom() && y < shown.height(); y += 2)
        for (int x = area.left(); x < area.right() && x < shown.width(); x += 2)
            if (green(shown.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    // This guards the divisions below against a count of zero.
    ASSERT_GT(n, 0);
    Click(*browser, static_cast<int>(sx / n) - browser->x, static_cast<int>(sy / n) - browser->y);
    const std::optional<XSession::Window> appointment = m_x->WaitForWindowTitled(*program, "预约功能申请", 30s);
    ASSERT_TRUE(appointment) << "the link opened no appointment dialog: "
                             << KeepPicture(m_x->GrabScreen(), "service-page-no-appointment.png");
    // It stands painted with its face over the browser and the board.
    const QRect box(appointment->x, appointment->y, appointment->width, appointment->height);
    // A window can exist before it is painted, so more than half of its area has to be light. The
    // page behind can't pass for it: black has a grey value of 0 and the pure green link 127, both
    // under 180.
    auto painted = [&](const QImage& s) {
        return CountIn(s, box, [](QRgb c) { return qGray(c) > 180; }) > box.width() * box.height() / 2;
    };
    const QImage asked = GrabUntil(*program, painted, 30s);
    Save(asked, "service-page-appointment.png");
    EXPECT_TRUE(painted(asked)) << "the appointment dialog is not shown";
    m_x->PressKey(appointment->id, XK_Escape);

    // The program is ended here and not left to TearDown, so that its exit code can be checked; a
    // wait that times out gives -1 and fails. The pages are counted after the wait because the
    // file goes when the program ends.
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
    EXPECT_EQ(pages().size(), before) << "the service page outlives the program";
}
