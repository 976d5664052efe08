// The formula manager's trees in the running program: opened with Ctrl+F,
// its last tab reached with Ctrl+Left, a formula deleted with the 删除 button
// stands in the recycle bin; a protected formula asks for its password,
// refuses a wrong one and stays where it was when the box is cancelled; a
// formula goes out to a package with 输出, is deleted for good and comes
// back with 引入.
// What the trees hold is read back from the package file the program
// writes when the manager is closed.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

namespace {

using namespace e2e;

constexpr const char* kTree = "五彩Ｋ线";

FormulaPackageRecord Root(const char* name, uint8_t type)
{
    FormulaPackageRecord record;
    record.level = kPackageRoot;
    record.type = type;
    record.name = name;
    return record;
}

FormulaPackageRecord Formula(const char* name, const char* description, const char* password)
{
    FormulaPackageRecord record;
    auto* formula = new CExpression;
    formula->SetName(CString(name));
    formula->SetType(8);
    formula->SetFullName(CString(description));
    formula->SetPassword(CString(password));
    formula->SetSource(CString("CLOSE > OPEN;"));
    record.owned = std::make_unique<CExpValue>();
    record.owned->SetData(formula);
    record.entry = record.owned.get();
    record.type = 8;
    record.name = name;
    return record;
}

// The colour K-line tree of the root: AAA, and PWF under the password "ppq77"
// when asked for.
bool WriteColourTree(const std::string& root, bool withProtected)
{
    std::vector<FormulaPackageRecord> records;
    records.push_back(Root(kTree, 8));
    records.push_back(Formula("AAA", "甲", ""));
    if (withProtected)
        records.push_back(Formula("PWF", "乙", "ppq77"));
    records.push_back(Root("回收站", 16));
    return formula_package::WriteFile(CString((root + "/Setting/" + kTree + ".exp").c_str()), kTree, records);
}

// The tree as the file holds it: "root{formula,...},root{...}".
std::string TreeInFile(const std::string& root)
{
    auto records = formula_package::ReadFile(CString((root + "/Setting/" + kTree + ".exp").c_str()), false);
    if (!records)
        return "(unreadable)";
    std::string text;
    bool open = false;
    for (const FormulaPackageRecord& record : *records) {
        if (record.level == kPackageRoot) {
            if (open)
                text += "},";
            text += std::string(record.name.GetString()) + "{";
            open = true;
            continue;
        }
        if (text.back() != '{')
            text += ",";
        text += record.name.GetString();
    }
    return open ? text + "}" : text;
}

// The selected row of a tree: the band of the selection colour in the
// window; its centre, or nullopt.
bool IsSelection(QRgb c) { return qBlue(c) > 100 && qRed(c) < 90 && qGreen(c) < 150 && qBlue(c) > qGreen(c) + 40; }

// The middle of the selected row's band (on the item's text), or nullopt.
std::optional<QPoint> SelectedText(const QImage& s, const XSession::Window& w, int y)
{
    int left = -1, right = -1;
    for (int x = 0; x < w.width / 2; ++x)
        if (IsSelection(s.pixel(w.x + x, w.y + y))) {
            left = left < 0 ? x : left;
            right = x;
        }
    if (left < 0)
        return std::nullopt;
    return QPoint((left + right) / 2, y);
}

std::optional<QPoint> SelectedRow(const QImage& s, const XSession::Window& w)
{
    int top = -1, bottom = -1, left = w.width, right = -1;
    // Below the caption, whose blue would read as a selection.
    for (int y = 30; y < w.height; ++y) {
        int n = 0;
        for (int x = 0; x < w.width / 2; ++x) {
            if (IsSelection(s.pixel(w.x + x, w.y + y))) {
                ++n;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (n >= 15) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return std::nullopt;
    return QPoint(std::min(left + 12, (left + right) / 2), (top + bottom) / 2);
}

// A user's drag with the real pointer (the XTEST extension): the left
// button pressed at one screen point, the pointer moved in steps to the
// other with it held, released there. False without the extension.
bool RealDrag(const std::string& displayName, QPoint from, QPoint to)
{
    void* library = dlopen("libXtst.so.6", RTLD_NOW);
    if (!library)
        return false;
    auto motion = reinterpret_cast<int (*)(Display*, int, int, int, unsigned long)>(dlsym(library, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<int (*)(Display*, unsigned int, int, unsigned long)>(dlsym(library, "XTestFakeButtonEvent"));
    Display* display = XOpenDisplay(displayName.c_str());
    const bool ok = motion && button && display;
    if (ok) {
        motion(display, -1, from.x(), from.y(), 0);
        button(display, Button1, True, 0);
        XSync(display, False);
        constexpr int kSteps = 10;
        for (int i = 1; i <= kSteps; ++i) {
            const QPoint at = from + (to - from) * i / kSteps;
            motion(display, -1, at.x(), at.y(), 0);
            XSync(display, False);
        }
        button(display, Button1, False, 0);
        XSync(display, False);
    }
    if (display)
        XCloseDisplay(display);
    dlclose(library);
    return ok;
}

class FormulaManagerTreesTest : public VirtualScreenTest {
protected:
    // The manager's 删除 button: the fourth of the column right of the tabs.
    void ClickDelete() { m_x->Click(m_manager->id, m_manager->width - 50, m_manager->height - 114); }

    // The keys pressed in the window of the title (sent to it, so none is
    // lost while the new window takes the focus); false when it is not shown.
    bool KeysTo(const std::string& title, const std::vector<unsigned long>& keys)
    {
        const std::optional<XSession::Window> w = m_x->WaitForWindowTitled(*m_program, title, 30s);
        if (!w)
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(w->id, key);
        return true;
    }
    // Waits until the window of the title has the input focus; its id, or 0.
    unsigned long Focused(const std::string& title)
    {
        const std::optional<XSession::Window> w = m_x->WaitForWindowTitled(*m_program, title, 30s);
        if (!w)
            return 0;
        return m_x->WaitForFocus(*m_program, w->id, 30s) ? w->id : 0;
    }
    // Real keys typed into the window of the title once it has the focus,
    // as a user types what the box shows it waits for.
    bool TypeInto(XTestKeyboard& keyboard, const std::string& title, const std::vector<unsigned long>& keys)
    {
        const unsigned long id = Focused(title);
        if (!id)
            return false;
        const std::optional<XSession::Window> w = m_x->WaitForWindowTitled(*m_program, title, 30s);
        if (!w)
            return false;
        const QRect area(w->x, w->y, w->width, w->height);
        for (unsigned long key : keys) {
            // Each key once the box shows the one before it.
            const QImage before = m_x->GrabScreen();
            keyboard.Press(key);
            if (key != XK_Return && key != XK_Escape)
                GrabUntil(*m_program, [&](const QImage& s) { return Differing(s, before, area) > 0; }, 30s);
        }
        return true;
    }
    // Waits for the window of the title; false when it does not come.
    bool Shows(const std::string& title) { return m_x->WaitForWindowTitled(*m_program, title, 30s).has_value(); }
    bool Gone(const std::string& title)
    {
        bool shown = true;
        GrabUntil(
            *m_program,
            [&](const QImage&) {
                shown = false;
                for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                    shown = shown || w.title == title;
                return !shown;
            },
            30s);
        return !shown;
    }
    // Waits until the selected row is the n-th below the root's (the root's
    // own when root is not given yet); the row, or nullopt.
    std::optional<QPoint> WaitForRow(const std::optional<QPoint>& root, int n)
    {
        std::optional<QPoint> found;
        GrabUntil(
            *m_program,
            [&](const QImage& s) {
                found = SelectedRow(s, *m_manager);
                if (!found || !root)
                    return found.has_value();
                if (n > 0 && m_row == 0)
                    return found->y() > root->y() + 4;  // the first row below: its height is not known yet
                return std::abs(found->y() - (root->y() + n * m_row)) <= 3;
            },
            30s);
        if (!found || !root || (n > 0 && m_row == 0))
            return found;
        return std::abs(found->y() - (root->y() + n * m_row)) <= 3 ? found : std::nullopt;
    }
    // The window of the title once it stands painted (its white edit shows).
    bool ShowsPainted(const std::string& title)
    {
        const std::optional<XSession::Window> w = m_x->WaitForWindowTitled(*m_program, title, 30s);
        if (!w)
            return false;
        // Grown to its size (it opens from its centre) and standing still:
        // a key typed before that is lost.
        const QRect area(w->x, w->y, w->width, w->height);
        const auto white = [](QRgb c) { return c == qRgb(255, 255, 255); };
        std::optional<QImage> last;
        const QImage s = GrabUntil(
            *m_program,
            [&](const QImage& g) {
                const bool still = last && Differing(g, *last, area) == 0;
                last = g;
                return still && CountIn(g, area, white) > 3000;
            },
            30s);
        return CountIn(s, area, white) > 3000;
    }

    // The program on a data root with the colour K-line tree, its manager
    // open on that tab with AAA selected, and the root's row in m_rootRow.
    void OpenManagerOnColourTab(XTestKeyboard& keyboard, bool withProtected = true)
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
        ASSERT_TRUE(WriteColourTree(m_root.str(), withProtected));
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        const std::optional<XSession::Window> main = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(main) << "no maximised main window";
        ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s))) << "no board";

        // 公式管理 by its key; the last tab from the first with Ctrl+Left.
        // A key pressed while the start is still busy is lost: again until it comes.
        const auto deadline = testing_support::DeadlineAfter(60s);
        while (!m_manager && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            // Ctrl held until the program has taken the key.
            m_x->PressKeyWith(main->id, XK_Control_L, XK_f);
            m_manager = m_x->WaitForWindowTitled(*m_program, "公式管理", 5s);
            m_x->ReleaseModifier(main->id, XK_Control_L);
        }
        std::string titles;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            titles += "\"" + w.title + "\" ";
        ASSERT_TRUE(m_manager) << "Ctrl+F opened no formula manager (windows: " << titles << "); see "
                               << KeepPicture(m_x->GrabScreen(), "manager-none.png");
        // Ctrl goes up once the tab strip shows the other tab.
        const QRect tabs(m_manager->x, m_manager->y + 25, 280, 35);
        const QImage before = GrabUntil(*m_program, [&](const QImage& s) { return SelectedRow(s, *m_manager).has_value(); }, 30s);
        m_x->PressKeyWith(m_manager->id, XK_Control_L, XK_Left);
        const QImage switched = GrabUntil(*m_program, [&](const QImage& s) { return Differing(s, before, tabs) > 0; }, 30s);
        m_x->ReleaseModifier(m_manager->id, XK_Control_L);
        ASSERT_GT(Differing(switched, before, tabs), 0) << "Ctrl+Left switched no tab; see "
                                                        << KeepPicture(switched, "manager-no-tab-switch.png");
        // The root, then its first formula: the rows' height.
        keyboard.Press(XK_Home);
        const std::optional<QPoint> root = WaitForRow(std::nullopt, 0);
        ASSERT_TRUE(root) << "no root selected";
        keyboard.Press(XK_Right);
        keyboard.Press(XK_Down);
        const std::optional<QPoint> aaa = WaitForRow(root, 1);
        Save(m_x->GrabScreen(), "manager-colour-tab.png");
        ASSERT_TRUE(aaa) << "no formula selected below the root";
        m_row = aaa->y() - root->y();
        m_rootRow = *root;
    }

    // The manager's bottom row, from the left: 输出, 引入, 临时引入, 关闭.
    void ClickBottomButton(int n) { m_x->Click(m_manager->id, m_manager->width - 395 + n * 85, m_manager->height - 22); }
    bool GoneWindow(unsigned long id, std::chrono::milliseconds limit)
    {
        const auto gone = [&] {
            const std::vector<XSession::Window> now = m_x->WindowsOf(m_program->pid());
            return std::ranges::none_of(now, [&](const XSession::Window& w) { return w.id == id; });
        };
        GrabUntil(*m_program, [&](const QImage&) { return gone(); }, limit);
        return gone();
    }
    // The program's window whose title starts with the text, waited for.
    std::optional<XSession::Window> WaitForTitleStarting(const std::string& start)
    {
        std::optional<XSession::Window> found;
        GrabUntil(
            *m_program,
            [&](const QImage&) {
                for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                    if (w.title.starts_with(start))
                        found = w;
                return found.has_value();
            },
            30s);
        return found;
    }
    // The file chooser of the title: the path typed into its name field once
    // it has the focus, then Enter until it goes (for a file that exists the
    // first Enter may only take the completion the chooser offers, and a
    // completion taken while the path was still being typed opens its folder
    // and empties the field: the path is typed again over whatever is left).
    void ChooseFile(XTestKeyboard& keyboard, const std::string& title, const std::filesystem::path& path)
    {
        const std::optional<XSession::Window> chooser = m_x->WaitForWindowTitled(*m_program, title, 30s);
        ASSERT_TRUE(chooser) << "no file chooser \"" << title << "\"; see "
                             << KeepPicture(m_x->GrabScreen(), "manager-no-chooser.png");
        ASSERT_NE(Focused(title), 0u) << "the chooser never took the focus";
        keyboard.Type(path.string());
        for (int enter = 0; enter < 3 && !GoneWindow(chooser->id, 0ms); ++enter) {
            if (enter > 0) {
                keyboard.Chord(XK_Control_L, XK_a);
                keyboard.Type(path.string());
            }
            keyboard.Press(XK_Return);
            GoneWindow(chooser->id, 15s);
        }
        ASSERT_TRUE(GoneWindow(chooser->id, 0ms)) << "the chooser did not take " << path << "; see "
                                                  << KeepPicture(m_x->GrabScreen(), "manager-chooser-stays.png");
    }
    // A key in the window once it has the focus, then until the window shows the change.
    void PressSeen(XTestKeyboard& keyboard, const XSession::Window& w, unsigned long key)
    {
        const QRect area(w.x, w.y, w.width, w.height);
        const QImage before = m_x->GrabScreen();
        keyboard.Press(key);
        GrabUntil(*m_program, [&](const QImage& s) { return Differing(s, before, area) > 0; }, 30s);
    }
    // The 确定 button of the import and export list, near its bottom-right corner.
    void ClickListOk(const XSession::Window& list) { m_x->Click(list.id, list.width * 269 / 336, list.height - 21); }
    // Whether a row of the manager's tree reads the text (dark on the tree,
    // or white on the selection).
    bool TreeShows(const QImage& s, const std::string& text)
    {
        static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"A", "AAA", "甲"});
        const QRect tree(m_manager->x + 12, m_manager->y + 40, m_manager->width - 130, m_manager->height - 100);
        for (int y = tree.top(); y + kGlyphCellHeight < tree.bottom(); ++y) {
            const QRect band(tree.left(), y, tree.width(), kGlyphCellHeight);
            for (bool (*ink)(QRgb) : {+[](QRgb c) { return Luminance(c) < 90; }, +[](QRgb c) { return Luminance(c) > 230; }})
                if (ReadLine(s, band, ink, glyphs).find(text) != std::string::npos)
                    return true;
        }
        return false;
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    QPoint m_rootRow;
    std::optional<XSession::Window> m_manager;
    int m_row = 0;  // a tree row's height on the screen
};

TEST_F(FormulaManagerTreesTest, ADeletedFormulaStandsInTheBinAndAProtectedOneAsksItsPassword)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    ASSERT_NO_FATAL_FAILURE(OpenManagerOnColourTab(keyboard));
    const std::optional<QPoint> root = m_rootRow;

    // 删除: asked, then AAA stands selected in the bin, the last of
    // 五彩Ｋ线, PWF, 回收站, AAA.
    ClickDelete();
    ASSERT_TRUE(Shows("提示：")) << "删除 asked nothing; see " << KeepPicture(m_x->GrabScreen(), "manager-no-question.png");
    ASSERT_TRUE(KeysTo("提示：", {'y'}));
    ASSERT_TRUE(Gone("提示："));
    ASSERT_TRUE(WaitForRow(root, 3)) << "AAA is not in the bin; see " << KeepPicture(m_x->GrabScreen(), "manager-not-in-bin.png");
    Save(m_x->GrabScreen(), "manager-in-bin.png");

    // PWF: a wrong password is refused and Cancel keeps it.
    keyboard.Press(XK_Home);
    ASSERT_TRUE(WaitForRow(root, 0));
    keyboard.Press(XK_Down);
    ASSERT_TRUE(WaitForRow(root, 1));
    ClickDelete();
    ASSERT_TRUE(Shows("提示："));
    ASSERT_TRUE(KeysTo("提示：", {'y'}));
    ASSERT_TRUE(ShowsPainted("请输入公式密码")) << "no password asked; see "
                                               << KeepPicture(m_x->GrabScreen(), "manager-no-password.png");
    Save(m_x->GrabScreen(), "manager-password.png");
    ASSERT_TRUE(TypeInto(keyboard, "请输入公式密码", {'7', '7', '8', XK_Return}))
        << "the password box never took the focus; see " << KeepPicture(m_x->GrabScreen(), "manager-password-unfocused.png");
    ASSERT_TRUE(Shows(" 提示 ")) << "a wrong password was not refused; see "
                                << KeepPicture(m_x->GrabScreen(), "manager-wrong-password.png");
    Save(m_x->GrabScreen(), "manager-wrong-password.png");
    ASSERT_TRUE(KeysTo(" 提示 ", {XK_Return}));
    ASSERT_TRUE(Gone(" 提示 "));
    ASSERT_TRUE(KeysTo("请输入公式密码", {XK_Escape}));
    ASSERT_TRUE(Gone("请输入公式密码"));

    Save(m_x->GrabScreen(), "manager-protected-kept.png");
    bool managerShown = false;
    for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
        managerShown = managerShown || w.title == "公式管理";
    ASSERT_TRUE(managerShown) << "Escape in the password box hid the manager";
    // The box gone, the manager it belongs to is the window in front again.
    EXPECT_EQ(Focused("公式管理"), m_manager->id) << "the manager fell behind; see "
                                                  << KeepPicture(m_x->GrabScreen(), "manager-behind.png");

    // The right password, typed back to back as a quick hand types it (the
    // same key twice in a row is no auto-repeat), is taken: PWF goes to the bin too.
    ClickDelete();
    ASSERT_TRUE(Shows("提示："));
    ASSERT_TRUE(KeysTo("提示：", {'y'}));
    ASSERT_TRUE(ShowsPainted("请输入公式密码"));
    ASSERT_TRUE(Focused("请输入公式密码"));
    keyboard.Type("ppq77");
    keyboard.Press(XK_Return);
    ASSERT_TRUE(Gone("请输入公式密码")) << "the right password was not taken; see "
                                        << KeepPicture(m_x->GrabScreen(), "manager-right-password.png");
    EXPECT_EQ(Focused("公式管理"), m_manager->id) << "the manager fell behind; see "
                                                  << KeepPicture(m_x->GrabScreen(), "manager-behind-2.png");

    // 关闭 hides the manager and saves its trees.
    m_x->Click(m_manager->id, m_manager->width - 140, m_manager->height - 22);
    ASSERT_TRUE(Gone("公式管理")) << "关闭 left the manager; see " << KeepPicture(m_x->GrabScreen(), "manager-not-closed.png");
    std::string saved;
    GrabUntil(
        *m_program,
        [&](const QImage&) {
            saved = TreeInFile(m_root.str());
            return saved == "五彩Ｋ线{},回收站{AAA,PWF}";
        },
        30s);
    EXPECT_EQ(saved, "五彩Ｋ线{},回收站{AAA,PWF}");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(60s).value_or(-1), 0);
}

// Ending the program saves the manager's trees, though 关闭 never ran.
TEST_F(FormulaManagerTreesTest, EndingTheProgramSavesTheTrees)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    ASSERT_NO_FATAL_FAILURE(OpenManagerOnColourTab(keyboard));
    ClickDelete();
    ASSERT_TRUE(Shows("提示："));
    ASSERT_TRUE(KeysTo("提示：", {'y'}));
    ASSERT_TRUE(WaitForRow(m_rootRow, 3)) << "AAA is not in the bin; see "
                                          << KeepPicture(m_x->GrabScreen(), "manager-end-not-in-bin.png");
    EXPECT_EQ(TreeInFile(m_root.str()), "五彩Ｋ线{AAA,PWF},回收站{}") << "saved before the end";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(60s).value_or(-1), 0);
    EXPECT_EQ(TreeInFile(m_root.str()), "五彩Ｋ线{PWF},回收站{AAA}");
}

// A formula dragged with the real mouse out of the bin onto its type's root
// stands there again.
TEST_F(FormulaManagerTreesTest, AFormulaDraggedOutOfTheBinOntoItsRootIsBack)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    ASSERT_NO_FATAL_FAILURE(OpenManagerOnColourTab(keyboard));
    ClickDelete();
    ASSERT_TRUE(Shows("提示："));
    ASSERT_TRUE(KeysTo("提示：", {'y'}));
    const std::optional<QPoint> inBin = WaitForRow(m_rootRow, 3);
    ASSERT_TRUE(inBin) << "AAA is not in the bin; see " << KeepPicture(m_x->GrabScreen(), "manager-drag-not-in-bin.png");

    // Taken by its text and dropped on the root's row.
    const std::optional<QPoint> text = SelectedText(m_x->GrabScreen(), *m_manager, inBin->y());
    ASSERT_TRUE(text);
    const QPoint origin(m_manager->x, m_manager->y);
    ASSERT_TRUE(RealDrag(m_xvfb->name(), origin + *text, origin + QPoint(text->x(), m_rootRow.y())));
    // Back under its root, sorted before PWF, and selected there.
    ASSERT_TRUE(WaitForRow(m_rootRow, 1)) << "the drag moved nothing; see "
                                          << KeepPicture(m_x->GrabScreen(), "manager-drag-nothing.png");
    Save(m_x->GrabScreen(), "manager-dragged-back.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(60s).value_or(-1), 0);
    EXPECT_EQ(TreeInFile(m_root.str()), "五彩Ｋ线{AAA,PWF},回收站{}");
}

// 新建 in the manager of the running program: the editor opens on a new
// colour K-line formula, a name and a text typed there and 保存 put it in
// the tree, filed under the group the editor's list names (自定义).
TEST_F(FormulaManagerTreesTest, ANewFormulaSavedInTheEditorStandsInTheTree)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    ASSERT_NO_FATAL_FAILURE(OpenManagerOnColourTab(keyboard));
    // 新建: the second of the column right of the tabs.
    m_x->Click(m_manager->id, m_manager->width - 50, m_manager->height - 172);
    ASSERT_TRUE(ShowsPainted("五彩Ｋ线-新建")) << "新建 opened no editor; see "
                                             << KeepPicture(m_x->GrabScreen(), "manager-new-none.png");
    const std::optional<XSession::Window> editor = m_x->WaitForWindowTitled(*m_program, "五彩Ｋ线-新建", 30s);
    ASSERT_TRUE(editor);
    // The name's edit has the focus: the name, then the text in the source view.
    ASSERT_TRUE(TypeInto(keyboard, "五彩Ｋ线-新建", {'n', 'e', 'w', 'k'}));
    m_x->Click(editor->id, editor->width / 2, editor->height * 3 / 4);
    const QRect area(editor->x, editor->y, editor->width, editor->height);
    // The source view's white, below the fields.
    const QRect view(editor->x + 20, editor->y + editor->height / 2, editor->width - 40, editor->height / 4);
    const auto inked = [](QRgb c) { return Luminance(c) < 200; };
    keyboard.Type("CLOSE>OPEN;");
    keyboard.Sync();
    // The text shows, and the picture stands still: every key is taken.
    QImage previous;
    const QImage typed = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            const bool same = !previous.isNull() && Differing(previous, s, area) == 0;
            previous = s;
            return same && CountIn(s, view, inked) > 60;
        },
        30s);
    Save(typed, "manager-new-typed.png");
    ASSERT_GT(CountIn(typed, view, inked), 60) << "the text typed does not show";
    // 保存 (below the editor's menu bar) compiles, files and closes the editor.
    m_x->Click(editor->id, 450, 143);
    ASSERT_TRUE(Gone("五彩Ｋ线-新建")) << "保存 left the editor; see " << KeepPicture(m_x->GrabScreen(), "manager-new-open.png");
    Save(m_x->GrabScreen(), "manager-new-saved.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(60s).value_or(-1), 0);
    EXPECT_EQ(TreeInFile(m_root.str()), "五彩Ｋ线{AAA,PWF,自定义,NEWK},回收站{}");
}

// A formula taken out to a package with 输出 and its tick list, deleted
// with 删除 into 回收站 and from there for good, comes back with 引入 and
// stands in the tree and in the tree's file again.
TEST_F(FormulaManagerTreesTest, AFormulaExportedDeletedForGoodAndImportedIsBack)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_NO_FATAL_FAILURE(OpenManagerOnColourTab(keyboard, false));
    ASSERT_TRUE(TreeShows(m_x->GrabScreen(), "AAA")) << "the tree does not read AAA; see "
                                                     << KeepPicture(m_x->GrabScreen(), "inout-no-aaa.png");
    // Its item reads its full name (公式描述) after the name.
    EXPECT_TRUE(TreeShows(m_x->GrabScreen(), "甲")) << "the tree does not show AAA's full name; see "
                                                    << KeepPicture(m_x->GrabScreen(), "inout-no-full-name.png");
    const std::filesystem::path package = m_root.path() / "mine.exp";

    // 输出: the file, then the tick list of every tree; End chooses the last
    // formula, AAA, and Space ticks it.
    ClickBottomButton(0);
    ASSERT_NO_FATAL_FAILURE(ChooseFile(keyboard, "输出公式", package));
    const std::optional<XSession::Window> ticks = WaitForTitleStarting(" 输出公式 - ");
    ASSERT_TRUE(ticks) << "no tick list to export from; see " << KeepPicture(m_x->GrabScreen(), "inout-no-ticks.png");
    ASSERT_NE(Focused(ticks->title), 0u);
    PressSeen(keyboard, *ticks, XK_End);
    PressSeen(keyboard, *ticks, XK_space);
    Save(m_x->GrabScreen(), "inout-export-ticked.png");
    ClickListOk(*ticks);
    ASSERT_TRUE(GoneWindow(ticks->id, 30s)) << "确定 left the list; see " << KeepPicture(m_x->GrabScreen(), "inout-list-stays.png");
    std::string written;
    GrabUntil(
        *m_program,
        [&](const QImage&) {
            written.clear();
            if (auto records = formula_package::ReadFile(CString(package.c_str()), false))
                for (const FormulaPackageRecord& record : *records)
                    written += std::string(record.name.GetString()) + ";";
            return !written.empty();
        },
        30s);
    ASSERT_EQ(written, std::string(kTree) + ";AAA;") << "the package holds the ticked formula and its root";

    // 删除 into 回收站 (五彩Ｋ线, 回收站, AAA), and 删除 again, for good.
    ClickDelete();
    ASSERT_TRUE(KeysTo("提示：", {'y'}));
    ASSERT_TRUE(Gone("提示："));
    ASSERT_TRUE(WaitForRow(m_rootRow, 2)) << "AAA is not in the bin; see " << KeepPicture(m_x->GrabScreen(), "inout-not-in-bin.png");
    ClickDelete();
    ASSERT_TRUE(Shows("提示：")) << "删除 did nothing on the formula in 回收站; see "
                                << KeepPicture(m_x->GrabScreen(), "inout-bin-delete-greyed.png");
    ASSERT_TRUE(KeysTo("提示：", {'y'}));
    ASSERT_TRUE(Gone("提示："));
    const QImage deleted = GrabUntil(*m_program, [&](const QImage& s) { return !TreeShows(s, "AAA"); }, 30s);
    Save(deleted, "inout-deleted.png");
    ASSERT_FALSE(TreeShows(deleted, "AAA")) << "AAA still stands in the tree";

    // 引入: the same file; the list starts on its root, Space ticks it all.
    ClickBottomButton(1);
    ASSERT_NO_FATAL_FAILURE(ChooseFile(keyboard, "引入公式", package));
    const std::optional<XSession::Window> offered = m_x->WaitForWindowTitled(*m_program, "引入公式", 30s);
    ASSERT_TRUE(offered) << "no tick list to import from; see " << KeepPicture(m_x->GrabScreen(), "inout-no-import-list.png");
    ASSERT_NE(Focused("引入公式"), 0u);
    PressSeen(keyboard, *offered, XK_space);
    Save(m_x->GrabScreen(), "inout-import-ticked.png");
    ClickListOk(*offered);
    ASSERT_TRUE(GoneWindow(offered->id, 30s)) << "确定 left the list; see " << KeepPicture(m_x->GrabScreen(), "inout-import-stays.png");
    const QImage back = GrabUntil(*m_program, [&](const QImage& s) { return TreeShows(s, "AAA"); }, 30s);
    Save(back, "inout-imported.png");
    EXPECT_TRUE(TreeShows(back, "AAA")) << "AAA did not come back in the tree";
    EXPECT_TRUE(TreeShows(back, "甲")) << "AAA came back without its full name";

    // 关闭 saves the tree: AAA in its root again, the bin empty.
    ClickBottomButton(3);
    ASSERT_TRUE(Gone("公式管理"));
    std::string saved;
    GrabUntil(
        *m_program,
        [&](const QImage&) {
            saved = TreeInFile(m_root.str());
            return saved == std::string(kTree) + "{AAA},回收站{}";
        },
        30s);
    EXPECT_EQ(saved, std::string(kTree) + "{AAA},回收站{}");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(60s).value_or(-1), 0);
}

}  // namespace
