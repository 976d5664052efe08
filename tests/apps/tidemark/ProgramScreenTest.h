#pragma once
// A test on its own virtual screen that drives the program there: a display
// connection of its own for clicks (done by the server before any key the X
// session sends after them), and the waits for screens and new windows.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "tests/apps/tidemark/ProgramUnderTest.h"

namespace e2e {

class ProgramScreenTest : public VirtualScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program on the root; its main window once the screen shows what
    // `ready` looks for.
    std::optional<XSession::Window> Start(std::optional<Process>& program, const std::string& root,
                                          bool (*ready)(const QImage&));
    // The windows the program shows besides those it had.
    std::vector<XSession::Window> NewWindows(Process& program, const std::vector<XSession::Window>& before);
    // The first new window at least as wide as given, waited for (bounded).
    std::optional<XSession::Window> WaitForPopup(Process& program, const std::vector<XSession::Window>& before,
                                                 std::chrono::milliseconds limit = 10s, int minWidth = 0);
    // A left click, done on the test's own connection before anything the
    // X session sends after it.
    void Click(const XSession::Window& window, int x, int y);
    // The text's characters as key presses.
    void Type(unsigned long window, const std::string& text);

    // Opens the menu bar's title n (from 0) by a click; its popup, a window
    // of its own just below the title, waited for (bounded).
    std::optional<XSession::Window> OpenMenu(Process& program, const XSession::Window& window, int title);
    // The menu bar's title n opened, then its entry `downs` steps down (the
    // first Down marks the first entry; separators and greyed entries are
    // passed over) chosen with Enter. False when the popup does not come.
    bool ChooseMenuEntry(Process& program, const XSession::Window& window, int title, int downs);
    // The popup windows the program shows besides its main window.
    std::vector<XSession::Window> Popups(Process& program, unsigned long mainWindow);
    // The page strip's 页面 button's menu (kept as a picture named after the
    // number of keys), then the keys on it; the window of the title they
    // open, once it stands painted on the screen.
    std::optional<XSession::Window> PageMenu(Process& program, const XSession::Window& window,
                                             const std::vector<unsigned long>& keys, const std::string& title,
                                             const std::string& picturePrefix);

    // 工具 → 导出文件 with the offered file ("QK.txt" in the root): the
    // board's lines as tab-separated fields, the header first.
    std::vector<std::vector<std::string>> ExportBoard(Process& program, const XSession::Window& window,
                                                      const std::filesystem::path& rootPath);

    // The program on the root until the page strip stands, then the first
    // page of the user's the 页面 button's menu lists (after 新建, 保存, 另存为
    // and 打开/删除) chosen; a fatal failure when a step does not come. The
    // strip's middle row; the pictures are named with the prefix.
    void OpenFirstUserPage(std::optional<Process>& program, std::optional<XSession::Window>& window,
                           const std::string& root, int& row, const std::string& picturePrefix);

    _XDisplay* m_display = nullptr;
};

// A test of the pages with the page strip shown (which pushes the board
// down); the 页面 menu's pictures are named with the prefix.
class PageStripTest : public ProgramScreenTest {
protected:
    explicit PageStripTest(std::string menuPicturePrefix) : m_menuPicturePrefix(std::move(menuPicturePrefix)) {}

    std::optional<XSession::Window> Start(std::optional<Process>& program, const std::string& root);
    std::optional<XSession::Window> PageMenu(Process& program, const XSession::Window& window,
                                             const std::vector<unsigned long>& keys, const std::string& title);

private:
    std::string m_menuPicturePrefix;
};

}  // namespace e2e
