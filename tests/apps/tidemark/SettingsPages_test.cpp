// The system settings' pages in the running program: 工具 → 系统设置 opens
// the sheet; a click on its tab shows 定义常用指标, whose left list holds the
// demo root's technical indicators; Ctrl+Tab walks the pages (through
// 高级参数设置 and 外部程序 too) to 指标组合设置 and 自定义键盘, whose names
// typed into 另存为 land in the profile and the keyboard folder. The
// caption's help button shows the help kept for the page shown, and 工具 →
// 外部程序 → 外部程序设置 opens the sheet on the outside programs.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool Dark(QRgb c) { return Luminance(c) < 100; }

const std::vector<Glyph>& PageGlyphs()
{
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 12), {"所有指标", "外部程序", "定义常用", "键列表", "请添加显示指标"});
    return glyphs;
}

// The middle of where the area shows the text (dark on light), or nullopt.
std::optional<QPoint> TextAt(const QImage& s, const QRect& area, const char* text)
{
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight <= area.bottom(); ++y) {
        if (ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), &Dark, PageGlyphs()).find(text) ==
            std::string::npos)
            continue;
        int left = area.left();
        while (left < area.right() &&
               ReadLine(s, QRect(left + 1, y, area.right() - left - 1, kGlyphCellHeight), &Dark, PageGlyphs())
                       .find(text) != std::string::npos)
            ++left;
        return QPoint(left + 24, y + kGlyphCellHeight / 2);
    }
    return std::nullopt;
}

namespace fs = std::filesystem;

// A file of that name somewhere under the root.
bool FileUnder(const std::string& root, const std::string& name)
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->path().filename() == name && it->is_regular_file(error))
            return true;
    return false;
}

class SettingsPagesTest : public ProgramScreenTest {
protected:
    // The program goes before its screen does.
    void TearDown() override
    {
        m_program.reset();
        ProgramScreenTest::TearDown();
    }

    // The program on a fresh root of that many stocks (with what `prepare`
    // adds to it), until its board shows.
    void StartOnBoard(int stocks, const std::function<void()>& prepare = {})
    {
        SetGlyphDisplay(m_xvfb->name());
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), stocks));
        if (prepare)
            prepare();
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window);
    }
    // Then 工具 → 系统设置.
    void StartWithSettings(int stocks, const std::function<void()>& prepare = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartOnBoard(stocks, prepare));
        m_sheet = OpenSettings(*m_program, *m_window);
        ASSERT_TRUE(m_sheet) << "系统设置 did not open";
    }

    // 工具 → 系统设置(&S)..., the eighth item from the top (the tools below it grow).
    std::optional<XSession::Window> OpenSettings(Process& program, const XSession::Window& window)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        const std::optional<XSession::Window> tools = OpenMenu(program, window, 3);
        if (!tools)
            return std::nullopt;
        for (int down = 0; down < 8; ++down)
            m_x->PressKey(tools->id, XK_Down);
        m_x->PressKey(tools->id, XK_Return);
        return WaitForPopup(program, before, 30s, 300);
    }
    // Ctrl+Tab pressed `presses` times as a person types it, each right
    // after a Tab that puts the focus on a control of the page shown, and
    // once the page before stands painted; the screen once the sheet shows
    // the text, or nullopt with a failure. A press that stayed on its page,
    // or a Tab taken for Ctrl+Tab, leaves the sheet on another page.
    std::optional<QImage> CtrlTabTo(Process& program, const XSession::Window& sheet, const char* text, int presses)
    {
        const QRect area(sheet.x, sheet.y, sheet.width, sheet.height);
        XTestKeyboard keys(m_xvfb->name());
        if (!keys.ok()) {
            ADD_FAILURE() << "no keyboard";
            return std::nullopt;
        }
        // The keys go where the X server's input focus is: on the sheet.
        if (!m_x->WaitForFocus(program, sheet.id, 30s)) {
            ADD_FAILURE() << "the sheet does not have the keyboard";
            return std::nullopt;
        }
        for (int press = 0; press < presses; ++press) {
            const QImage before = Settled(program, sheet);
            keys.Press(XK_Tab);
            keys.Chord(XK_Control_L, XK_Tab);
            keys.Sync();
            GrabUntil(program, [&](const QImage& s) { return s.copy(area) != before.copy(area); }, 30s);
        }
        const auto shows = [&](const QImage& s) { return !FindLineWith(s, area, text, &Dark, PageGlyphs()).empty(); };
        const QImage last = GrabUntil(program, shows, 60s);
        if (shows(last))
            return last;
        ADD_FAILURE() << "no page with " << text << " after " << presses << " Ctrl+Tab; see "
                      << KeepPicture(last, "settings-ctrl-tab-end.png");
        return std::nullopt;
    }
    // The name typed into the name input that the key (with Alt) opens.
    bool NameWithAlt(Process& program, const XSession::Window& sheet, unsigned long key, const std::string& name)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        m_x->PressKeyWith(sheet.id, XK_Alt_L, key);
        m_x->ReleaseModifier(sheet.id, XK_Alt_L);
        const std::optional<XSession::Window> input = WaitForPopup(program, before, 30s);
        if (!input)
            return false;
        Type(input->id, name);
        m_x->PressKey(input->id, XK_Return);
        return true;
    }

    // The screen once the sheet stops changing (bounded).
    QImage Settled(Process& program, const XSession::Window& sheet)
    {
        const QRect area(sheet.x, sheet.y, sheet.width, sheet.height);
        QImage last = m_x->GrabScreen();
        return GrabUntil(program, [&](const QImage& s) {
            const bool same = s.copy(area) == last.copy(area);
            last = s;
            return same;
        }, 10s);
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
    std::optional<XSession::Window> m_sheet;
};

TEST_F(SettingsPagesTest, TheCommonIndicatorPageStandsInTheSystemSettings)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSettings(40));
    const QRect area(m_sheet->x, m_sheet->y, m_sheet->width, m_sheet->height);
    const auto shows = [&](const char* text) {
        return [&area, text](const QImage& s) { return !FindLineWith(s, area, text, &Dark, PageGlyphs()).empty(); };
    };

    // Tabs are clicked by their texts; the strip scrolls to show the chosen
    // one, so the next comes into view.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const auto clickTab = [&](const char* text) {
        const QImage before = Settled(*m_program, *m_sheet);
        const std::optional<QPoint> tab = TextAt(before, QRect(area.left(), area.top() + 20, area.width(), 40), text);
        if (!tab)
            return false;
        mouse.Click(tab->x(), tab->y());
        GrabUntil(*m_program, [&](const QImage& s) { return s.copy(area) != before.copy(area); }, 20s);
        return true;
    };
    ASSERT_TRUE(clickTab("外部程序")) << "no 外部程序 tab; see " << KeepPicture(m_x->GrabScreen(), "settings-tabs.png");
    ASSERT_TRUE(clickTab("定义常用")) << "no 定义常用指标 tab; see " << KeepPicture(m_x->GrabScreen(), "settings-tabs.png");
    const QImage common = Save(GrabUntil(*m_program, shows("所有指标"), 30s), "settings-common-indicators.png");
    const std::optional<QPoint> label = TextAt(common, area, "所有指标");
    ASSERT_TRUE(label) << "no 定义常用指标 page";
    // Below the label, the list of the formula table's indicators: rows of text.
    const QRect list(label->x() - 40, label->y() + 12, 150, 120);
    EXPECT_GT(CountIn(common, list, &Dark), 200) << "the indicators are listed";
    // On the right, those the formula library marks as common.
    const QRect chosen(label->x() + 220, label->y() + 12, 120, 60);
    EXPECT_GT(CountIn(common, chosen, &Dark), 100) << "the common indicators are listed";

    m_x->PressKey(m_sheet->id, XK_Escape);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(SettingsPagesTest, TheKeyboardPageShowsTheKeysAndSavesATemplateUnderATypedName)
{
    // A page style, whose hot-key template the page sets.
    ASSERT_NO_FATAL_FAILURE(StartWithSettings(20, [&] {
        std::ofstream(fs::path(m_root.str()) / "Setting" / "windowstyle.ini", std::ios::binary)
            << "[页面风格]\n当前风格=测试风格\n[测试风格]\n风格ID=0\n";
    }));
    const QRect area(m_sheet->x, m_sheet->y, m_sheet->width, m_sheet->height);

    // From the first page, 色彩设置, through every page before the last.
    const std::optional<QImage> page = CtrlTabTo(*m_program, *m_sheet, "键列表", 8);
    ASSERT_TRUE(page);
    Save(*page, "settings-keyboard-page.png");
    const std::optional<QPoint> label = TextAt(*page, area, "键列表");
    ASSERT_TRUE(label);
    // Below the label, the key table: its header and a row per page or function.
    const QRect rows(label->x() - 24, label->y() + 30, 150, 120);
    EXPECT_GT(CountIn(*page, rows, &Dark), 200) << "the key table is listed";

    // 另存为(&V)...: the typed name becomes a template file and the hot-key template.
    ASSERT_TRUE(NameWithAlt(*m_program, *m_sheet, 'v', "e2ekeys")) << "no name input";
    GrabUntil(*m_program, [&](const QImage&) { return FileUnder(m_root.str(), "e2ekeys"); }, 30s);
    EXPECT_TRUE(FileUnder(m_root.str(), "e2ekeys")) << "no template file";
    m_x->PressKey(m_sheet->id, XK_Escape);
    GrabUntil(*m_program, [&](const QImage&) { return m_x->WindowsOf(m_program->pid()).size() == 1; }, 30s);
    // The sheet's settings reach the file as its last window goes, or just after.
    const auto styled = [&] {
        return ReadFile(fs::path(m_root.str()) / "Setting" / "windowstyle.ini").find("快键模板=e2ekeys") !=
               std::string::npos;
    };
    GrabUntil(*m_program, [&](const QImage&) { return styled(); }, 30s);
    EXPECT_TRUE(styled()) << "the template is the page style's hot-key template";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(SettingsPagesTest, TheCombinationPageCopiesTheDefaultAndAddsAnIndicatorFromTheLibrarysPicker)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSettings(20));
    const QRect area(m_sheet->x, m_sheet->y, m_sheet->width, m_sheet->height);

    const std::optional<QImage> page = CtrlTabTo(*m_program, *m_sheet, "请添加显示指标", 7);
    ASSERT_TRUE(page);
    Save(*page, "settings-combination-page.png");
    const std::optional<QPoint> label = TextAt(*page, area, "请添加显示指标");
    ASSERT_TRUE(label);
    // 缺省 is made on opening and shows its two indicators, VOL and MACD.
    EXPECT_TRUE(WaitForProfile(*m_program, m_root.str(), "=VOL;MACD")) << "no 缺省";
    const QRect rows(label->x() - 24, label->y() + 10, 200, 40);
    EXPECT_GT(CountIn(*page, rows, &Dark), 60) << "VOL and MACD are listed";

    // 另存为(&V)... copies the rows under the typed name; 添加(&A) opens the
    // formula library's picker, whose Enter takes its first indicator.
    ASSERT_TRUE(NameWithAlt(*m_program, *m_sheet, 'v', "e2e")) << "no name input";
    ASSERT_TRUE(WaitForProfile(*m_program, m_root.str(), "e2e=VOL;MACD")) << "the copy is not stored";
    const QImage beforeAdd = Settled(*m_program, *m_sheet);
    m_x->PressKeyWith(m_sheet->id, XK_Alt_L, 'a');
    m_x->ReleaseModifier(m_sheet->id, XK_Alt_L);
    const std::optional<XSession::Window> picker = m_x->WaitForWindowTitled(*m_program, "请选择显示指标...", 60s);
    ASSERT_TRUE(picker) << "no indicator picker; see " << KeepPicture(m_x->GrabScreen(), "settings-no-picker.png");
    const QRect pickerArea(picker->x, picker->y, picker->width, picker->height);
    // The picker stands painted over the sheet: most of its place changed.
    const auto painted = [&](const QImage& s) {
        return Differing(s, beforeAdd, pickerArea) > pickerArea.width() * pickerArea.height() / 4;
    };
    const QImage pickerShown = Save(GrabUntil(*m_program, painted, 30s), "settings-indicator-picker.png");
    EXPECT_TRUE(painted(pickerShown)) << "the picker does not show";
    m_x->PressKey(picker->id, XK_Return);
    EXPECT_TRUE(WaitForProfile(*m_program, m_root.str(), "e2e=VOL;MACD;")) << "the picked indicator is not stored";
    const QImage added = Settled(*m_program, *m_sheet);
    Save(added, "settings-combination-added.png");
    const QRect third(label->x() - 24, label->y() + 10 + 30, 200, 14);
    EXPECT_GT(CountIn(added, third, &Dark), 15) << "the picked indicator is listed third";

    m_x->PressKey(m_sheet->id, XK_Escape);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(SettingsPagesTest, TheCaptionsHelpButtonShowsTheHelpOfThePageShown)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSettings(40, [&] {
        m_root.write("Setting/HelpID.cfg", "[系统设置]\r\n整个设置\r\n[系统设置-色彩设置]\r\n色彩页的帮助\r\n");
    }));
    Save(Settled(*m_program, *m_sheet), "settings-help-sheet.png");
    // The help button stands left of the close button in the caption.
    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(m_sheet->x + m_sheet->width - 66, m_sheet->y + 8);
    const std::optional<XSession::Window> tip = WaitForPopup(*m_program, before, 30s);
    ASSERT_TRUE(tip) << "the help button showed nothing; see " << KeepPicture(m_x->GrabScreen(), "settings-help-none.png");
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"色彩页的帮助", "整个设置"});
    const QRect area(tip->x, tip->y, tip->width, tip->height);
    const auto reads = [&](const QImage& s) { return !FindLineWith(s, area, "色彩页的帮助", &Dark, glyphs).empty(); };
    const QImage help = Save(GrabUntil(*m_program, reads, 30s), "settings-help-tip.png");
    EXPECT_TRUE(reads(help)) << "the tip does not show the colour page's help; see settings-help-tip.png";
    m_x->PressKey(m_sheet->id, XK_Escape);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(SettingsPagesTest, TheOutsideProgramsMenuOpensTheSettingsOnTheirPage)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBoard(40));
    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    const std::optional<XSession::Window> tools = OpenMenu(*m_program, *m_window, 3);
    ASSERT_TRUE(tools) << "工具 did not open";
    // From the bottom: 字体风格, 色彩方案, then 外部程序, whose first entry
    // is 外部程序设置.
    for (int i = 0; i < 3; ++i)
        m_x->PressKey(tools->id, XK_Up);
    m_x->PressKey(tools->id, XK_Right);
    m_x->PressKey(tools->id, XK_Return);
    m_sheet = WaitForPopup(*m_program, before, 30s, 300);
    ASSERT_TRUE(m_sheet) << "外部程序设置 opened no settings; see " << KeepPicture(m_x->GrabScreen(), "settings-outside-none.png");
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"菜单文本"});
    const QRect area(m_sheet->x, m_sheet->y, m_sheet->width, m_sheet->height);
    const auto reads = [&](const QImage& s) { return !FindLineWith(s, area, "菜单文本", &Dark, glyphs).empty(); };
    const QImage page = Save(GrabUntil(*m_program, reads, 30s), "settings-outside-programs.png");
    EXPECT_TRUE(reads(page)) << "the sheet is not on the outside programs; see settings-outside-programs.png";
    m_x->PressKey(m_sheet->id, XK_Escape);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
