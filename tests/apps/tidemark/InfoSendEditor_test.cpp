// 资讯录入 in the running program: chosen from the 资讯 menu, the publishing
// dialog shows the formatting tool bar over the HTML editor. The user types
// a line, selects it and makes it bold with the bar's button, inserts a
// table with Control+T, switches to the source view and back with the
// bar's source button and saves with Control+S; the saved document holds
// what the user made.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"
#include "platform/base/ResourceFolder.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The formatting bar's button pictures, 16 x 15 each, side by side on the
// mask colour.
QImage BarImages() { return QImage(QString::fromStdString(tidemark::ResourceFolder() + "/bitmaps/468.bmp")).convertToFormat(QImage::Format_RGB32); }

// Pictures of the bar: 2 paragraph, 3 bold, 22 source view, 30 paste.
constexpr int kParagraphImage = 2;
constexpr int kBoldImage = 3;
constexpr int kSourceImage = 22;
constexpr int kDesignImage = 21;
constexpr int kPasteImage = 30;

// The centre of the button that shows the picture as it is (an enabled
// button; a disabled one is drawn greyed), searched in the upper part of the
// dialog, where the bar lies.
std::optional<QPoint> ButtonShowing(const QImage& s, const XSession::Window& dialog, const QImage& images, int image)
{
    constexpr QRgb kMask = 0xFFC0C0C0;
    std::vector<std::pair<QPoint, QRgb>> face, ground;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb c = images.pixel(image * 16 + x, y);
            (c != kMask ? face : ground).emplace_back(QPoint(x, y), c);
        }
    if (face.empty())
        return std::nullopt;
    auto at = [&](int x, int y, const QPoint& p) { return s.pixel(x + p.x(), y + p.y()); };
    const int top = std::max(dialog.y, 0), bottom = std::min(dialog.y + dialog.height / 3, s.height()) - 15;
    const int left = std::max(dialog.x, 0), right = std::min(dialog.x + dialog.width, s.width()) - 16;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const bool same = std::all_of(face.begin(), face.end(), [&](const auto& p) { return at(x, y, p.first) == p.second; });
            // The picture stands on the button's face, not on ground of its own colour.
            const bool onFace = same && std::any_of(ground.begin(), ground.end(), [&](const auto& p) {
                return at(x, y, p.first) != face.front().second;
            });
            if (onFace)
                return QPoint(x + 8, y + 7);
        }
    return std::nullopt;
}

bool IsInk(QRgb c) { return Luminance(c) < 80; }

// Longer than any stroke of a 16-pixel letter, shorter than a border of a
// table of two empty columns.
constexpr int kTableLine = 30;

// The longest run of dark pixels along a row of the area: a table's border.
int LongestDarkRun(const QImage& s, const QRect& area)
{
    int longest = 0;
    for (int y = std::max(area.top(), 0); y <= area.bottom() && y < s.height(); ++y) {
        int run = 0;
        for (int x = std::max(area.left(), 0); x <= area.right() && x < s.width(); ++x) {
            run = IsInk(s.pixel(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The lowest row of the area holding ink (the area's top when none does).
int LowestInkRow(const QImage& s, const QRect& area)
{
    int lowest = area.top();
    for (int y = std::max(area.top(), 0); y <= area.bottom() && y < s.height(); ++y)
        for (int x = std::max(area.left(), 0); x <= area.right() && x < s.width(); ++x)
            if (IsInk(s.pixel(x, y)))
                lowest = y;
    return lowest;
}

// The columns of the area holding ink: a letter spans several, the caret one.
int InkColumns(const QImage& s, const QRect& area)
{
    int columns = 0;
    for (int x = std::max(area.left(), 0); x <= area.right() && x < s.width(); ++x)
        for (int y = std::max(area.top(), 0); y <= area.bottom() && y < s.height(); ++y)
            if (IsInk(s.pixel(x, y))) {
                ++columns;
                break;
            }
    return columns;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The publishing dialog: its caption is 资讯录入 followed by the account.
std::optional<XSession::Window> WaitForDialog(XSession& x, Process& program, std::chrono::milliseconds limit)
{
    const auto deadline = testing_support::DeadlineAfter(limit);
    do {
        for (const XSession::Window& w : x.WindowsOf(program.pid()))
            if (w.title.rfind("资讯录入", 0) == 0)
                return w;
        x.GrabScreen();  // a round trip to the server between looks
    } while (std::chrono::steady_clock::now() < deadline && !program.Ended());
    return std::nullopt;
}

class InfoSendEditorTest : public ProgramScreenTest {
protected:
    // The program on a data root of its own, 资讯录入 chosen from the 资讯
    // menu, and the publishing dialog's editor ready for the user.
    void OpenEditor()
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
        const std::optional<XSession::Window> window =
            Start(program, m_root.str(), +[](const QImage& s) { return MenuTitleCentre(s, 2).has_value(); });
        ASSERT_TRUE(window);
        SetGlyphDisplay(m_xvfb->name());
        std::optional<XSession::Window> menu;
        std::optional<int> line;
        for (int attempt = 0; attempt < 3 && !line && !program->Ended(); ++attempt) {
            menu = OpenMenu(*program, *window, 2);
            ASSERT_TRUE(menu) << "资讯 did not open";
            const QImage shown = GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "资讯录入").has_value(); }, 20s);
            line = LineOf(shown, *menu, "资讯录入");
            if (!line)
                KeepPicture(shown, "infosend-menu.png");
        }
        ASSERT_TRUE(line) << "资讯 lists no 资讯录入";
        Click(*menu, menu->width / 2, *line - menu->y);
        dialog = WaitForDialog(*m_x, *program, 60s);
        ASSERT_TRUE(dialog) << KeepPicture(m_x->GrabScreen(), "infosend-no-dialog.png");

        // The editor is ready for typing once the bar has followed its design
        // mode: the bold button enabled, the paragraph button (never enabled
        // once the bar follows the editor) greyed.
        images = BarImages();
        ASSERT_FALSE(images.isNull()) << "no bar pictures";
        auto ready = [&](const QImage& s) {
            return ButtonShowing(s, *dialog, images, kBoldImage) && !ButtonShowing(s, *dialog, images, kParagraphImage);
        };
        barShown = GrabUntil(*program, ready, 90s);
        ASSERT_TRUE(ready(barShown)) << "the editor is not ready (bold shown " << ButtonShowing(barShown, *dialog, images, kBoldImage).has_value()
                                     << ", paragraph shown " << ButtonShowing(barShown, *dialog, images, kParagraphImage).has_value()
                                     << "): " << KeepPicture(barShown, "infosend-not-ready.png");
        KeepPicture(barShown, "infosend-ready.png");
    }

    void TearDown() override
    {
        program.reset();  // the program goes before its screen
        ProgramScreenTest::TearDown();
    }

    testing_support::TempDir m_root;
    std::optional<Process> program;
    std::optional<XSession::Window> dialog;
    QImage images;
    QImage barShown;
};

}  // namespace

TEST_F(InfoSendEditorTest, TheUserWritesBoldTextAndATableSeesTheSourceAndSavesIt)
{
    OpenEditor();
    ASSERT_FALSE(HasFatalFailure());
    const QPoint bold = *ButtonShowing(barShown, *dialog, images, kBoldImage);
    const std::optional<QPoint> sourceFound = ButtonShowing(barShown, *dialog, images, kSourceImage);
    const std::optional<QPoint> paste = ButtonShowing(barShown, *dialog, images, kPasteImage);
    ASSERT_TRUE(sourceFound && paste) << "the bar lacks buttons: " << KeepPicture(barShown, "infosend-bar.png");
    const QPoint source = *sourceFound;
    // Every button fits in the dialog: the last one, paste, lies inside it.
    EXPECT_LT(paste->x(), dialog->x + dialog->width);
    auto press = [&](const QPoint& button) { Click(*dialog, button.x() - dialog->x, button.y() - dialog->y); };

    // The editor fills the placeholder's place below the bar, whose last row
    // ends with the paste button.
    const QRect editor(dialog->x + 16, paste->y() + 24, 460, 200);
    const QPoint inEditor(editor.left() + 40, editor.top() + 40);
    auto ink = [&](const QImage& s) { return CountIn(s, editor, &IsInk); };
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(m_x->WaitForFocus(*program, dialog->id, 30s)) << "the editor does not get the keyboard";
    const int before = ink(barShown);
    // Typed once: keys the program takes late still come in their order.
    Click(*dialog, inEditor.x() - dialog->x, inEditor.y() - dialog->y);
    keys.Type("Hello World");
    std::optional<QImage> typed = GrabUntil(*program, [&](const QImage& s) { return ink(s) > before + 30; }, 60s);
    if (ink(*typed) <= before + 30)
        typed.reset();
    ASSERT_TRUE(typed) << KeepPicture(m_x->GrabScreen(), "infosend-no-text.png");
    KeepPicture(*typed, "infosend-typed.png");
    EXPECT_FALSE(m_x->WaitForWindowTitled(*program, "Error", 1s)) << "no error box: " << KeepPicture(m_x->GrabScreen(), "infosend-error.png");

    // Everything selected, the bold button makes the line heavier.
    const int plain = ink(*typed);
    // Control+A comes after the typed keys, in their order: once the
    // selection shows, every letter is in the document and selected. (The
    // bar's command may reach the page before keys still on their way.)
    keys.Chord(XK_Control_L, XK_a);
    auto isSelection = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 130 && qBlue(c) > qGreen(c); };
    const QImage selected = GrabUntil(*program, [&](const QImage& s) { return CountIn(s, editor, isSelection) > 100; }, 20s);
    ASSERT_GT(CountIn(selected, editor, isSelection), 100) << "no selection: " << KeepPicture(selected, "infosend-no-selection.png");
    press(bold);
    const QImage bolded = GrabUntil(*program, [&](const QImage& s) { return ink(s) > plain * 5 / 4; }, 20s);
    ASSERT_GT(ink(bolded), plain * 5 / 4) << "the text is not bold: " << KeepPicture(bolded, "infosend-no-bold.png");

    // Control+T puts a table of two rows and two columns at the caret: its
    // borders are dark lines longer than any stroke of the text.
    // The bar's commands and the editor's shortcuts may reach the page
    // before keys and clicks still on their way, so each step waits for the
    // one before it to show: the click ends the selection, the new line
    // holds an "x", and the table goes after it.
    Click(*dialog, inEditor.x() + 200 - dialog->x, inEditor.y() - dialog->y);
    const QImage deselected = GrabUntil(*program, [&](const QImage& s) { return CountIn(s, editor, isSelection) == 0; }, 20s);
    ASSERT_EQ(CountIn(deselected, editor, isSelection), 0) << "still selected: " << KeepPicture(deselected, "infosend-selected.png");
    // The "x" is looked for below the first line by the columns it spans:
    // the caret blinking alone on the new line spans one and must not count,
    // or the table could be put in before the "x" arrives.
    const QRect belowFirstLine(editor.left(), LowestInkRow(deselected, editor) + 2, editor.width(),
                               editor.bottom() - LowestInkRow(deselected, editor) - 2);
    keys.Press(XK_End);
    keys.Press(XK_Return);
    keys.Type("x");
    const auto hasX = [&](const QImage& s) { return InkColumns(s, belowFirstLine) >= 4; };
    const QImage secondLine = GrabUntil(*program, hasX, 20s);
    ASSERT_TRUE(hasX(secondLine)) << "no second line: " << KeepPicture(secondLine, "infosend-no-line.png");
    keys.Chord(XK_Control_L, XK_t);
    const QImage table = GrabUntil(*program, [&](const QImage& s) { return LongestDarkRun(s, editor) > kTableLine; }, 20s);
    ASSERT_GT(LongestDarkRun(table, editor), kTableLine) << "no table: " << KeepPicture(table, "infosend-no-table.png");
    KeepPicture(table, "infosend-bold-table.png");

    // The source button shows the document's markup as text in the source
    // pane: one long line of tags across the pane where the design view had
    // a short bold line, and no table drawn.
    const QRect farOnFirstLine(editor.left() + 250, editor.top() - 4, 200, 16);
    auto showsSource = [&](const QImage& s) {
        return LongestDarkRun(s, editor) <= kTableLine && CountIn(s, farOnFirstLine, &IsInk) > 40;
    };
    ASSERT_EQ(CountIn(table, farOnFirstLine, &IsInk), 0) << "the design view's line is short";
    press(source);
    const QImage sourceShown = GrabUntil(*program, showsSource, 20s);
    ASSERT_TRUE(showsSource(sourceShown)) << "no source view: " << KeepPicture(sourceShown, "infosend-no-source.png");
    KeepPicture(sourceShown, "infosend-source.png");

    // Back in the design view the table is drawn again.
    press(source);
    const QImage back = GrabUntil(*program, [&](const QImage& s) { return LongestDarkRun(s, editor) > kTableLine; }, 20s);
    ASSERT_GT(LongestDarkRun(back, editor), kTableLine) << "the design view did not come back: " << KeepPicture(back, "infosend-no-design.png");

    // Control+S saves the document into the HTML folder.
    const std::filesystem::path saved = std::filesystem::path(m_root.str()) / "html" / "DhtmlEdit.htm";
    std::string html;
    for (int attempt = 0; attempt < 3 && html.empty() && !program->Ended(); ++attempt) {
        Click(*dialog, inEditor.x() - dialog->x, inEditor.y() - dialog->y);
        keys.Chord(XK_Control_L, XK_s);
        const auto deadline = testing_support::DeadlineAfter(20s);
        while (html.empty() && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
            m_x->GrabScreen();  // a round trip to the server between looks
            html = Lower(ReadFile(saved));
        }
    }
    ASSERT_FALSE(html.empty()) << "nothing saved to " << saved;
    // Enter made a new line (it is the editor's, not the dialog's default command).
    EXPECT_TRUE(std::regex_search(html, std::regex("<b>hello world\\s*</b>"))) << html;
    EXPECT_TRUE(std::regex_search(html, std::regex("</b>.*x.*<table"))) << html;
    EXPECT_EQ(Occurrences(html, "<table"), 1u) << html;
    EXPECT_EQ(Occurrences(html, "<tr"), 2u) << html;
    EXPECT_EQ(Occurrences(html, "<td"), 4u) << html;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_FALSE(m_x->WaitForWindowTitled(*program, "Error", 1s)) << KeepPicture(m_x->GrabScreen(), "infosend-error.png");
    ASSERT_FALSE(program->Ended());
}

TEST_F(InfoSendEditorTest, InBrowseModeARightClickShowsTheBrowsersMenu)
{
    OpenEditor();
    ASSERT_FALSE(HasFatalFailure());
    // The design-mode button switches to browse mode, where the bar leaves
    // the formats alone: the bold button greys.
    const std::optional<QPoint> design = ButtonShowing(barShown, *dialog, images, kDesignImage);
    ASSERT_TRUE(design) << KeepPicture(barShown, "infosend-no-design-button.png");
    const std::optional<QPoint> paste = ButtonShowing(barShown, *dialog, images, kPasteImage);
    ASSERT_TRUE(paste);
    Click(*dialog, design->x() - dialog->x, design->y() - dialog->y);
    const QImage browsing = GrabUntil(*program, [&](const QImage& s) { return !ButtonShowing(s, *dialog, images, kBoldImage); }, 20s);
    ASSERT_FALSE(ButtonShowing(browsing, *dialog, images, kBoldImage)) << KeepPicture(browsing, "infosend-not-browsing.png");

    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    m_x->RightClick(dialog->id, 100, paste->y() + 80 - dialog->y);
    const std::optional<XSession::Window> menu = WaitForPopup(*program, before, 20s);
    ASSERT_TRUE(menu) << "no menu: " << KeepPicture(m_x->GrabScreen(), "infosend-no-menu.png");
    const QImage shown = GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "全选").has_value(); }, 20s);
    KeepPicture(shown, "infosend-browse-menu.png");
    EXPECT_TRUE(LineOf(shown, *menu, "全选")) << "not the browser's menu";
    m_x->PressKey(menu->id, XK_Escape);
    ASSERT_FALSE(program->Ended());
}

namespace {

// The first row, from the top of the area down, that is white from one side
// to the other: the top of the editor's page.
std::optional<int> WhiteTop(const QImage& s, int left, int right, int top, int bottom)
{
    for (int y = std::max(top, 0); y < std::min(bottom, s.height()); ++y) {
        bool white = true;
        for (int x = left; x <= right && white; ++x)
            white = (s.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
        if (white)
            return y;
    }
    return std::nullopt;
}

// The centre of the dialog's n-th menu bar title: the bar is the band of
// light rows right below the caption, its titles runs of dark text.
std::optional<QPoint> DialogMenuTitle(const QImage& s, const XSession::Window& dialog, int n)
{
    const int middle = dialog.x + dialog.width / 3;
    auto face = [&](int y) { return Luminance(s.pixel(middle, y)) > 180; };
    int y = dialog.y;
    while (y < dialog.y + 60 && face(y))
        ++y;  // the frame
    while (y < dialog.y + 60 && !face(y))
        ++y;  // the caption
    const int top = y, bottom = y + 16;
    int runs = 0, start = -1, gap = 0;
    for (int x = dialog.x + 2; x < dialog.x + dialog.width / 2; ++x) {
        bool dark = false;
        for (int row = top; row < bottom && !dark; ++row)
            dark = Luminance(s.pixel(x, row)) < 90;
        if (dark) {
            if (start < 0)
                start = x;
            gap = 0;
        } else if (start >= 0 && ++gap > 8) {
            if (runs++ == n)
                return QPoint((start + x - gap) / 2, (top + bottom) / 2);
            start = -1;
        }
    }
    return std::nullopt;
}

}  // namespace

TEST_F(InfoSendEditorTest, TheViewMenuHidesTheToolBarAndTheEditorTakesItsPlace)
{
    OpenEditor();
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<QPoint> paste = ButtonShowing(barShown, *dialog, images, kPasteImage);
    ASSERT_TRUE(paste);
    const QPoint bold = *ButtonShowing(barShown, *dialog, images, kBoldImage);
    const int left = dialog->x + 20, right = dialog->x + 400;
    // From the bar's first row down: where the page begins.
    auto editorTop = [&](const QImage& s) { return WhiteTop(s, left, right, bold.y() - 9, paste->y() + 80); };
    const std::optional<int> withBar = editorTop(barShown);
    ASSERT_TRUE(withBar) << KeepPicture(barShown, "infosend-no-page.png");
    ASSERT_GT(*withBar, paste->y()) << "the page lies below the bar, not at " << *withBar << ": " << KeepPicture(barShown, "infosend-page.png");

    // 查看 → 隐藏/显示工具条, chosen in the dialog's own menu bar.
    auto toggle = [&] {
        const QImage s = m_x->GrabScreen();
        const std::optional<QPoint> title = DialogMenuTitle(s, *dialog, 2);
        if (!title)
            return false;
        const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
        Click(*dialog, title->x() - dialog->x, title->y() - dialog->y);
        const std::optional<XSession::Window> menu = WaitForPopup(*program, before, 20s);
        if (!menu)
            return false;
        const QImage shown = GrabUntil(*program, [&](const QImage& g) { return LineOf(g, *menu, "隐藏").has_value(); }, 20s);
        const std::optional<int> line = LineOf(shown, *menu, "隐藏");
        if (!line) {
            KeepPicture(shown, "infosend-view-menu.png");
            return false;
        }
        Click(*menu, menu->width / 2, *line - menu->y);
        return true;
    };
    ASSERT_TRUE(toggle()) << "no 查看 menu: " << KeepPicture(m_x->GrabScreen(), "infosend-no-view-menu.png");
    auto hidden = [&](const QImage& s) {
        const std::optional<int> top = editorTop(s);
        return top && *top < *withBar - 20 && !ButtonShowing(s, *dialog, images, kBoldImage);
    };
    const QImage without = GrabUntil(*program, hidden, 20s);
    ASSERT_TRUE(hidden(without)) << "the bar stays: " << KeepPicture(without, "infosend-bar-stays.png");
    KeepPicture(without, "infosend-bar-hidden.png");

    // Chosen again, the bar comes back and the page returns below it.
    ASSERT_TRUE(toggle()) << KeepPicture(m_x->GrabScreen(), "infosend-no-view-menu.png");
    auto shownAgain = [&](const QImage& s) {
        const std::optional<int> top = editorTop(s);
        return top && *top == *withBar && ButtonShowing(s, *dialog, images, kBoldImage);
    };
    const QImage with = GrabUntil(*program, shownAgain, 20s);
    ASSERT_TRUE(shownAgain(with)) << "the bar is not back: " << KeepPicture(with, "infosend-bar-not-back.png");
    ASSERT_FALSE(program->Ended());
}
