/*
 * Tests the frame's menu bar, its title text, and the shell services around it: starting programs,
 * tray icons, hot keys and opening web addresses. The menu tests arm a hook that answers the next
 * popup, then click or press a key, and read the commands the frame logged. The shell tests run a
 * small script that writes its parameter to a file, and the file's content shows what was started
 * and with what. Work that finishes later is awaited by pumping messages until a condition holds
 * or time runs out.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/TempDir.h"

using namespace frame_test;

namespace {

// Filled by the frame's command handler and emptied in SetUp, so each menu test starts from an
// empty list.
std::vector<UINT> g_commands;

class CMenuFrame : public CFrameWnd {
public:
    bool saveEnabled = false;

protected:
    // Serves both ids through ON_COMMAND_EX, which passes the id in. Returning TRUE marks the
    // command as handled and stops it from being routed further.
    afx_msg BOOL OnCommandSeen(UINT nID)
    {
        g_commands.push_back(nID);
        return TRUE;
    }
    afx_msg void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(saveEnabled); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuFrame, CFrameWnd)
    ON_COMMAND_EX(ID_FILE_NEW, OnCommandSeen)
    ON_COMMAND_EX(ID_FILE_SAVE, OnCommandSeen)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
END_MESSAGE_MAP()

class MenuBarTest : public ::testing::Test {
protected:
    // The menu is set before the layout is recalculated, because the layout is what gives the
    // frame its menu bar. The tests use m_pMenuBar without checking it, so its absence stops them
    // here.
    void SetUp() override
    {
        EnsureGui();
        g_commands.clear();
        frame = new CMenuFrame;
        ASSERT_TRUE(frame->Create(nullptr, "行情", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
        menu = MakeMenu("文件(&F)", {{ID_FILE_NEW, "新建"}, {ID_FILE_SAVE, "保存"}});
        ::SetMenu(frame->m_hWnd, menu);
        frame->RecalcLayout();
        ASSERT_NE(frame->m_pMenuBar, nullptr) << "a frame with a menu gets a menu bar";
    }
    void TearDown() override
    {
        // An armed popup answer may be left unused, as in the test where no popup opens, and would
        // otherwise answer a popup in a later test.
        tidemark::testing::ClearPendingHooks();
        if (frame)
            frame->DestroyWindow();
        PumpPending();
    }
    // Set to null by a test that destroys the frame itself, which makes TearDown skip the second
    // destroy.
    CMenuFrame* frame = nullptr;
    HMENU menu = nullptr;
};

// The frame closed while its menu is open (the popup's loop handles the
// close): the bar and the frame, deleted with their windows, are not touched
// when the popup returns.
TEST_F(MenuBarTest, AFrameClosedWhileItsMenuIsOpenIsLeftAlone)
{
    // Both handles are copied while the objects exist, since the pointers may not be followed once
    // the popup has closed the frame.
    const HWND frameWnd = frame->m_hWnd;
    const HWND barWnd = frame->m_pMenuBar->m_hWnd;
    // Runs in place of the popup's loop, while the bar is still inside its mouse handler. It
    // destroys the frame and then still answers with a choice, the case in which a careless return
    // would use deleted objects.
    tidemark::testing::OnNextPopupMenu([&](HMENU, HWND) {
        frame->DestroyWindow();
        return static_cast<UINT>(ID_FILE_NEW);
    });
    const CRect item = frame->m_pMenuBar->GetItemRect(0);
    ::SendMessageA(barWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y));
    // The object is already deleted, so TearDown must not see the old pointer.
    frame = nullptr;
    EXPECT_FALSE(::IsWindow(frameWnd));
    EXPECT_TRUE(g_commands.empty()) << "the choice went to a frame that is gone";
}

TEST_F(MenuBarTest, ItemOpensItsPopupAndTheChoiceReachesTheFrame)
{
    EXPECT_EQ(frame->m_pMenuBar->GetItemCount(), 1);
    EXPECT_EQ(frame->m_pMenuBar->GetItemText(0), "文件(&F)");
    // When the popup opens, the frame's update handlers have set its items.
    UINT saveState = 0;
    // The state is read inside the hook, since that is the moment when the popup is open and its
    // items have been updated.
    tidemark::testing::OnNextPopupMenu([&](HMENU popup, HWND) {
        saveState = ::GetMenuState(popup, ID_FILE_SAVE, MF_BYCOMMAND);
        return static_cast<UINT>(ID_FILE_NEW);
    });
    // Clicks the middle of the first item; the coordinates are relative to the bar, with x in the
    // low word and y in the high word.
    const CRect item = frame->m_pMenuBar->GetItemRect(0);
    frame->m_pMenuBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y));
    EXPECT_TRUE(saveState & MF_GRAYED) << "the update handler disabled Save";
    EXPECT_EQ(g_commands, std::vector<UINT>{ID_FILE_NEW});

    // Alt with the mnemonic opens the same popup.
    frame->saveEnabled = true;
    tidemark::testing::PickNextPopupMenuItem(ID_FILE_SAVE);
    // 'F' matches the letter after the ampersand in "文件(&F)". A true result means that the key was
    // consumed and goes no further.
    MSG msg{frame->m_hWnd, WM_SYSKEYDOWN, 'F', 0, 0, {0, 0}};
    EXPECT_TRUE(frame->PreTranslateMessage(&msg));
    EXPECT_EQ(g_commands, (std::vector<UINT>{ID_FILE_NEW, ID_FILE_SAVE}));
}

TEST_F(MenuBarTest, AltWithAKeyOtherThanALetterOrDigitOpensNoItem)
{
    // The codes of keypad 6 and F4 are the characters 'f' and 's': no mnemonic.
    tidemark::testing::PickNextPopupMenuItem(ID_FILE_NEW);
    // Virtual key codes are not characters: keypad 6 is 0x66, which is 'f', and F4 is 0x73, which
    // is 's'. Comparing the code as a lower-case letter would take keypad 6 for the File mnemonic.
    // Bit 29 of the last value says that Alt is down. Had a popup opened, the armed pick would
    // have logged a command.
    for (WPARAM key : {WPARAM{VK_NUMPAD6}, WPARAM{VK_F4}}) {
        MSG msg{frame->m_hWnd, WM_SYSKEYDOWN, key, 1 << 29, 0, {0, 0}};
        EXPECT_FALSE(frame->m_pMenuBar->TranslateFrameMessage(&msg)) << key;
    }
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(MenuBarTest, KitPopupAnswersTheChoiceWithoutSendingIt)
{
    CMenu context;
    // Attaching hands the menu to the CMenu object, which destroys it at the end of the test.
    context.Attach(MakeMenu("弹出", {{ID_FILE_NEW, "新建"}, {ID_FILE_SAVE, "保存"}}));
    auto popup = std::make_unique<CExtPopupMenuWnd>();
    ASSERT_TRUE(popup->UpdateFromMenu(frame->m_hWnd, &context, true));
    EXPECT_EQ(::GetMenuItemCount(popup->GetMenu()), 2) << "the first item's submenu is the popup";
    tidemark::testing::PickNextPopupMenuItem(ID_FILE_NEW);
    UINT chosen = 0;
    // The choice comes back through the last argument; the return value says whether tracking
    // worked.
    EXPECT_TRUE(popup->TrackPopupMenu(0xE81, 10, 10, nullptr, &chosen));
    EXPECT_EQ(chosen, static_cast<UINT>(ID_FILE_NEW));
    // A command that had been posted instead of sent would still be in the queue, so it is drained
    // before the log is checked.
    PumpPending();
    EXPECT_TRUE(g_commands.empty()) << "the caller acts on the command, nobody else";
}

TEST_F(MenuBarTest, FullScreenByStyleChange)
{
    // Without caption and border the client is the whole window; the bars
    // and the menu are laid out again over it.
    frame->ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    // Changing the style does not by itself resize anything; the frame-changed flag has the
    // non-client area worked out again, now with no caption or border to subtract.
    frame->SetWindowPos(nullptr, 0, 0, 1024, 768, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    CRect client;
    frame->GetClientRect(&client);
    CRect window;
    frame->GetWindowRect(&window);
    EXPECT_EQ(client.Size(), window.Size());
    CRect bar;
    // Window rectangles are in screen coordinates, so the bar's top can be compared directly with
    // the frame's top.
    frame->m_pMenuBar->GetWindowRect(&bar);
    EXPECT_EQ(bar.Width(), 1024);
    EXPECT_EQ(bar.top, window.top);
}

TEST(FrameTitleTest, MdiFrameShowsTheActiveDocumentAndTheMaximisedChild)
{
    CMDIFrameWnd* frame = MakeMdiFrame();
    ASSERT_NE(frame, nullptr);
    // Both the main frame and the child carry this style, which lets the document's name be added
    // to the caption.
    frame->ModifyStyle(0, FWS_ADDTOTITLE);
    auto* child = new CMDIChildWnd;
    ASSERT_TRUE(child->Create(nullptr, "技术分析", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                              CFrameWnd::rectDefault, frame));
    frame->MDIMaximize(child);
    CString text;
    frame->GetWindowText(text);
    EXPECT_EQ(text, "Tidemark - [技术分析]");
    frame->MDIRestore(child);
    frame->GetWindowText(text);
    EXPECT_EQ(text, "Tidemark");
    // An untitled child shown maximised leaves the caption as it is.
    child->SetWindowText("");
    frame->MDIMaximize(child);
    frame->GetWindowText(text);
    EXPECT_EQ(text, "Tidemark");
    frame->DestroyWindow();
    App().m_pMainWnd = nullptr;
    PumpPending();
}

// ---------------------------------------------------------------------------
// Shell

std::string MakeScript(const testing_support::TempDir& dir, const std::string& out)
{
    const std::string path = dir.write("echo.sh", "#!/bin/sh\necho \"$1\" > \"" + out + "\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// A file that cannot be opened gives an empty string, not an error, so this can be polled before
// the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ShellTest, ProgramsStartWithoutAShell)
{
    testing_support::TempDir dir;
    const std::string out = (dir / "out.txt").string();
    const std::string script = MakeScript(dir, out);
    // The parameters reach the program as they are: no shell expands them.
    auto result = reinterpret_cast<intptr_t>(::ShellExecuteA(nullptr, "open", script.c_str(), "\"$HOME;ls\"", nullptr, SW_SHOWNORMAL));
    EXPECT_GT(result, 32);
    // The program runs on its own after the call returns, so its output is awaited. The newline
    // comes from echo.
    ASSERT_TRUE(PumpUntil([&] { return ReadAll(out) == "$HOME;ls\n"; }, 10s)) << ReadAll(out);

    // Without this the next wait could be looking at the first run's output.
    std::remove(out.c_str());
    EXPECT_EQ(::WinExec(("\"" + script + "\" 行情").c_str(), SW_SHOW), 33u);
    ASSERT_TRUE(PumpUntil([&] { return ReadAll(out) == "行情\n"; }, 10s));
}

TEST(ShellTest, MissingFilesAndProgramsFail)
{
    // Failure is reported as a value of 32 or less, here the file-not-found code 2, which WinExec
    // returns as well.
    EXPECT_EQ(reinterpret_cast<intptr_t>(::ShellExecuteA(nullptr, "open", "/no/such/file.pdf", nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<intptr_t>(::ShellExecuteA(nullptr, nullptr, "", nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(::WinExec("tidemark_no_such_program_here", SW_SHOW), 2u);
    EXPECT_EQ(::WinExec("", SW_SHOW), 2u);
}

TEST(ShellTest, TrayIconRecordsAndTips)
{
    EnsureGui();
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "tray", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    // This structure keeps the window handle in 32 bits, so the pointer-sized handle is narrowed
    // by way of an integer type.
    data.hWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner.m_hWnd));
    data.uID = 1;
    // The flags name the fields that hold data; without NIF_TIP the tip text would not be taken.
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = WM_USER + 20;
    std::strcpy(data.szTip, "远岫行情");
    EXPECT_TRUE(::Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_FALSE(::Shell_NotifyIconA(NIM_ADD, &data)) << "one icon per window and id";
    std::strcpy(data.szTip, "已连接");
    EXPECT_TRUE(::Shell_NotifyIconA(NIM_MODIFY, &data));
    char tip[128] = {};
    // Looked up by window and id, the pair that identifies an icon, to show that the change
    // replaced the text of the existing one.
    ASSERT_TRUE(tidemark::frame::TrayIconExists(owner.m_hWnd, 1, tip, sizeof tip));
    EXPECT_STREQ(tip, "已连接");
    EXPECT_TRUE(::Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(tidemark::frame::TrayIconExists(owner.m_hWnd, 1));
    EXPECT_FALSE(::Shell_NotifyIconA(NIM_MODIFY, &data));
    owner.DestroyWindow();
}

TEST(ShellTest, HotKeyPostsToItsWindow)
{
    EnsureGui();
    // Records the id carried by each hot key message and then passes the message on to the base
    // class.
    struct CHotKeyWnd : CWnd {
        std::vector<WPARAM> hits;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_HOTKEY)
                hits.push_back(wParam);
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "boss", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(::RegisterHotKey(wnd.m_hWnd, 99998, MOD_CONTROL, VK_F11));
    EXPECT_FALSE(::RegisterHotKey(wnd.m_hWnd, 99998, MOD_ALT, VK_F12)) << "the id is taken";
    // A different id does not help, since Ctrl+F11 itself is already registered.
    EXPECT_FALSE(::RegisterHotKey(wnd.m_hWnd, 5, MOD_CONTROL, VK_F11)) << "the key is taken";

    // The message says nothing about Ctrl. Whether the modifier matches is judged from the key
    // state set below, so the same message is refused first and accepted afterwards.
    MSG key{wnd.m_hWnd, WM_KEYDOWN, VK_F11, 0, 0, {0, 0}};
    EXPECT_FALSE(tidemark::frame::DispatchHotKey(key)) << "without Ctrl it is an ordinary key";
    tidemark::window::SetKeyDown(VK_CONTROL, true);
    EXPECT_TRUE(tidemark::frame::DispatchHotKey(key));
    // The key state outlasts this call, so Ctrl is released to keep it from affecting later key
    // handling.
    tidemark::window::SetKeyDown(VK_CONTROL, false);
    // The hot key message is posted, not sent, and arrives when the queue is pumped.
    ASSERT_TRUE(PumpUntil([&] { return !wnd.hits.empty(); }, 5s));
    EXPECT_EQ(wnd.hits, std::vector<WPARAM>{99998});

    EXPECT_TRUE(::UnregisterHotKey(wnd.m_hWnd, 99998));
    EXPECT_FALSE(::UnregisterHotKey(wnd.m_hWnd, 99998));
    tidemark::window::SetKeyDown(VK_CONTROL, true);
    EXPECT_FALSE(tidemark::frame::DispatchHotKey(key));
    tidemark::window::SetKeyDown(VK_CONTROL, false);
    wnd.DestroyWindow();
}

}  // namespace

TEST(ShellTest, OnlyWebAddressesGoToTheDesktopsOpener)
{
    testing_support::TempDir dir;
    const std::string out = (dir / "out.txt").string();
    const std::string script = MakeScript(dir, out);
    const std::string log = (dir / "opened.txt").string();
    ::setenv("TIDEMARK_SHELL_OPEN_LOG", log.c_str(), 1);
    const struct {
        std::string address;
        bool opened;
    } cases[] = {
        {"http://example.test/a?b=1", true},
        {"HTTPS://example.test/", true},
        {"ftp://example.test/file.txt", true},
        {"mailto:desk@example.test", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {script, false},  // an executable file: never run
        {"www.example.test", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http://example.test/\nrm", false},
        {"", false},
    };
    // While the log variable is set, accepted addresses are written to that file instead of being
    // launched. The four accepted rows give its four lines, with "HTTPS" written in lower case.
    for (const auto& c : cases)
        EXPECT_EQ(reinterpret_cast<intptr_t>(::OpenWebAddress(nullptr, c.address.c_str())) > 32, c.opened)
            << c.address;
    ::unsetenv("TIDEMARK_SHELL_OPEN_LOG");
    // What the desktop was given, in order; nothing was launched.
    EXPECT_EQ(ReadAll(log),
              "http://example.test/a?b=1\nhttps://example.test/\nftp://example.test/file.txt\nmailto:desk@example.test\n");
    // The script was offered as an address; had it run, it would have created this file, if only
    // with an empty line.
    EXPECT_EQ(ReadAll(out), "") << "the program ran";
}
