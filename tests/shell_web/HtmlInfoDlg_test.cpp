// The information page dialog as the bars' page: top.htm of the first face
// folder in the main dialog bar, its loading picture, its addresses and
// links, and its closing.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "platform/testing/Pixels.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/MainDialogBar.h"
#include "shell_web/HtmlInfoDlg.h"

namespace {

// The engine refuses its sandbox as root: off only for root, before the
// engine reads its settings; software drawing on machines without graphics.
const bool g_engineSettings = [] {
    // The sandbox setting overwrites whatever is there, while the drawing flags are set with
    // overwrite 0, so flags already in the environment win.
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    // The value itself means nothing. It lets the lambda run as the initialiser of a global, ahead
    // of the tests that start the engine.
    return true;
}();

// A web server on the loopback that takes connections and never answers:
// a page asked of it stays loading.
class SilentServer {
public:
    // A constructor has no result to return, so any failure leaves the port at 0 and the test
    // checks for that. Nothing ever calls accept: the system completes connections into the listen
    // queue, and the client then waits for an answer.
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which asks the system for any free one; getsockname then reads back
        // which it was. A fixed number could clash with another program.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    // Runs after a failed start too, when there may be no socket to close.
    ~SilentServer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A 24-bit bitmap file of 2 x 2 pixels of one colour.
std::string SolidBitmapFile(COLORREF colour)
{
    // 14 bytes of file header, 40 of info header and two rows of 8 make 70. A row holds 2 x 3 = 6
    // bytes of colour padded to a multiple of four; the zero fill supplies the padding and the
    // fields not set below.
    std::string file(70, '\0');
    // Writes the lowest byte first, as the format wants: put(2, 70, 4) stores 46 00 00 00 in
    // hexadecimal.
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, 70, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, 16, 4);
    for (size_t row = 0; row < 2; ++row)
        for (size_t x = 0; x < 2; ++x) {
            // The last pixel, row 1 and x 1, starts at 54 + 8 + 3 = 65 and ends at 67, leaving 68
            // and 69 as padding.
            const size_t at = 54 + row * 8 + x * 3;
            // Bitmap files store blue first, the reverse of how the colour is usually written.
            file[at] = static_cast<char>(GetBValue(colour));
            file[at + 1] = static_cast<char>(GetGValue(colour));
            file[at + 2] = static_cast<char>(GetRValue(colour));
        }
    return file;
}

// A range and not one exact colour, so softened letter edges still count. The navy of the picture
// fails it twice, with no red and a blue of 128.
bool IsLoadingRed(COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 80 && GetBValue(c) < 80; }

TEST(HtmlInfoDlgTest, APageStillLoadingShowsTheLoadingPictureAndItsText)
{
    shell_test::App();
    const CString images = GetFaceFolder(1) + "images";
    ::CreateDirectoryA((GetProgramFolder() + "Face").GetString(), nullptr);
    ::CreateDirectoryA(GetFaceFolder(1).GetString(), nullptr);
    ::CreateDirectoryA(images.GetString(), nullptr);
    const COLORREF navy = RGB(0, 0, 128);
    // The standard stream knows nothing of the platform's backslash paths, so the name is
    // converted first.
    const std::string picture = ToNativePath((images + "\\快捷菜单下半部背景.bmp").GetString());
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before a dialog reads it.
    std::ofstream(picture, std::ios::binary) << SolidBitmapFile(navy);
    SilentServer server;
    ASSERT_GT(server.port(), 0);

    // Must come before the frame is made: the main dialog bar asks the installed maker for its
    // page while it is being built.
    InstallTopPagePanel();
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    CWnd* bar = frame->GetControlBar(IDD_MAIN_DIALOG_BAR);
    ASSERT_NE(bar, nullptr);
    // The page is given this variable's address and clears it when it is destroyed, so the
    // variable has to outlive the page.
    CWnd* slot = nullptr;
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/top.htm";
    slot = GetTopPageMaker()(bar, &slot, address.c_str());
    auto* page = dynamic_cast<CHtmlInfoDlg*>(slot);
    ASSERT_NE(page, nullptr);

    // The picture stretched over the whole bar, the red text in its middle
    // (the page reaches past the bar's end).
    tidemark::testing::PixelGrid grab;
    // Keeps handling messages until the picture is right or a minute has passed. The grid is
    // captured by reference, so the last grab stays available to the checks below.
    const bool painted = testing_support::PumpUntil(
        [&] {
            grab = tidemark::testing::GrabWindow(bar->m_hWnd, true);
            int red = 0;
            for (int x = grab.width / 2 - 60; x < grab.width / 2 + 60; ++x)
                for (int y = 0; y < grab.height; ++y)
                    red += IsLoadingRed(grab.at(x, y)) ? 1 : 0;
            // More than 20 red pixels in the middle 120 columns show the text, and the two
            // opposite corners show that the picture reaches over the whole bar.
            return red > 20 && grab.at(1, 1) == navy && grab.at(grab.width - 2, grab.height - 2) == navy;
        },
        std::chrono::milliseconds(60000));
    // Saved before the checks, so a failing run leaves its picture behind too.
    tidemark::testing::SaveWindowPng(bar->m_hWnd, testing_support::PicturePath("top-page-loading.png"), true);
    EXPECT_TRUE(painted) << "no loading picture with its text";
    EXPECT_FALSE(page->IsLoaded());
    // Columns at the left edge, a quarter in and the right edge must hold no red, which together
    // with the red found above pins the text to the middle.
    for (int y = 0; y < grab.height; ++y)
        for (int x : {0, grab.width / 4, grab.width - 1})
            ASSERT_FALSE(IsLoadingRed(grab.at(x, y))) << "the text is not centred: red at " << x << "," << y;

    page->DestroyWindow();
    EXPECT_EQ(slot, nullptr);
    shell_test::DestroyMainFrame(frame);
    // The maker is shared by the whole program, so it is taken out once the frame is gone, or it
    // would act on frames of later tests.
    SetTopPageMaker(nullptr);
    // Later tests use the same face folder and should not find this picture there.
    std::remove(picture.c_str());
}

TEST(HtmlInfoDlgTest, WebAddressesCarryTheLoginAndFileNamesTheFaceFolder)
{
    shell_test::App();
    const struct {
        const char* name;
        const char* page;
        const char* user;
        const char* password;
        std::string address;
    } cases[] = {
        {"login put in", "http://info.example/a?u=%username%&p=%password%", "li", "pw1", "http://info.example/a?u=li&p=pw1"},
        {"scheme added", "www.example.com/%username%", "wang", "", "http://www.example.com/wang"},
        {"case of the scheme ignored", "HTTP://X/%password%", "", "s3", "HTTP://X/s3"},
        {"a secure address is a web address", "https://x/%username%", "li", "", "https://x/li"},
        {"values cannot break the query", "http://x/?u=%username%", "a&b c#", "", "http://x/?u=a%26b%20c%23"},
        {"a file stays as written", "top_%username%.htm", "li", "",
         (GetFaceFolder(1) + "top_%username%.htm").GetString()},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CHtmlInfoDlg::PageAddress(c.page, c.user, c.password).GetString(), c.address.c_str()) << c.name;
}

TEST(HtmlInfoDlgTest, CommandLinksHaveThreeFieldsAndToolBarLinksAKindAndAValue)
{
    // In the hexadecimal case the first nine bytes are 工具条, 26 is the & and 33 30 30 34 are the
    // digits 3004. A link with other fields, such as 资讯, is still a command but gives neither kind
    // nor value.
    const struct {
        const char* address;
        BOOL command;
        const char* kind;
        const char* value;
    } cases[] = {
        {"file:///root/Face/1/go&工具条&-104&.D1", TRUE, "-104", ".D1"},
        {"file:///root/Face/1/go&%E5%B7%A5%E5%85%B7%E6%9D%A1&-104&.M.15", TRUE, "-104", ".M.15"},
        {"file:///root/Face/1/go&工具条&3002", TRUE, "3002", ""},
        // Two fields: the second is the rest of the link in hexadecimal ("工具条&3004").
        {"file:///root/Face/1/a&E5B7A5E585B7E69DA12633303034", TRUE, "3004", ""},
        {"file:///root/Face/1/go&资讯&key&12", TRUE, "", ""},
        {"file:///root/Face/1/go&工具条", FALSE, "", ""},
        {"file:///root/Face/1/news.htm", FALSE, "", ""},
        {"http://example.com/page.htm", FALSE, "", ""},
    };
    for (const auto& c : cases) {
        // New strings for each case, so a result left over from the one before cannot pass for
        // this one.
        CString kind;
        CString value;
        EXPECT_EQ(CHtmlInfoDlg::ParseCommandLink(c.address, &kind, &value), c.command) << c.address;
        EXPECT_STREQ(kind.GetString(), c.kind) << c.address;
        EXPECT_STREQ(value.GetString(), c.value) << c.address;
    }
}

TEST(HtmlInfoDlgTest, TheMainDialogBarShowsTopHtmOfTheFirstFaceFolderUntilThePanelCloses)
{
    shell_test::App();
    const CString face = GetFaceFolder(1);
    ::CreateDirectoryA((GetProgramFolder() + "Face").GetString(), nullptr);
    ::CreateDirectoryA(face.GetString(), nullptr);
    const std::string path = ToNativePath((face + "top.htm").GetString());
    std::ofstream(path) << "<html><body style='margin:0;background:#102030'>top</body></html>";
    // A bare file name is looked up in the first face folder, the same place the test has just
    // written to.
    EXPECT_STREQ(CHtmlInfoDlg::PagePath("top.htm").GetString(), (face + "top.htm").GetString());

    InstallTopPagePanel();
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* bar = dynamic_cast<CMaindialogbar*>(frame->GetControlBar(IDD_MAIN_DIALOG_BAR));
    ASSERT_NE(bar, nullptr);
    // The maker is not called here: the bar already made its page while the frame was built.
    auto* page = dynamic_cast<CHtmlInfoDlg*>(bar->InfoPage());
    ASSERT_NE(page, nullptr) << "the bar hosts the information page dialog";
    EXPECT_EQ(page->GetParent(), bar);
    // The bar's page: from the bar's corner, as high as the bar and at
    // least as wide (the bar is made as wide as its template, then docked).
    CRect place;
    // The window's place comes in screen coordinates and is turned into the bar's own before it is
    // compared.
    page->GetWindowRect(&place);
    bar->ScreenToClient(&place);
    CRect barClient;
    bar->GetClientRect(&barClient);
    EXPECT_EQ(place.TopLeft(), CPoint(0, 0));
    EXPECT_GE(place.Width(), barClient.Width());
    EXPECT_EQ(place.Height(), MAIN_DIALOG_BAR_HEIGHT);

    CQKHtmlView* view = page->GetHtmlView();
    ASSERT_NE(view, nullptr);
    // The engine loads the page on its own; generous for a loaded machine.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return view->GetReadyState() == READYSTATE_COMPLETE; },
                                           std::chrono::milliseconds(60000)));
    // Only the file name is looked for, as the engine may write the rest of the address in its own
    // form.
    EXPECT_TRUE(view->GetLocationURL().Find("top.htm") >= 0) << view->GetLocationURL().GetString();
    // The page's own colour fills the bar once it is drawn.
    const COLORREF pageColour = RGB(0x10, 0x20, 0x30);
    // A completed load does not mean the page has been drawn, hence a second wait. Both points lie
    // away from the word at the top left, so only the background can match.
    EXPECT_TRUE(testing_support::PumpUntil(
        [&] {
            const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(bar->m_hWnd, true);
            return grab.at(20, 30) == pageColour && grab.at(barClient.right - 20, barClient.bottom - 5) == pageColour;
        },
        std::chrono::milliseconds(60000)));
    EXPECT_TRUE(page->IsLoaded()) << "the view took the loading picture's place";
    tidemark::testing::SaveWindowPng(bar->m_hWnd, testing_support::PicturePath("top-page.png"), true);

    // Closing the panel takes its view and then the panel, clearing the
    // bar's pointer to it.
    const HWND viewWindow = view->m_hWnd;
    // Both handles are taken beforehand, because the objects must not be touched once the panel
    // has closed.
    const HWND panelWindow = page->m_hWnd;
    ::SendMessageA(panelWindow, WM_CLOSE, 0, 0);
    // The close message is sent, not posted, so both windows are already gone here without running
    // the message loop.
    EXPECT_FALSE(::IsWindow(viewWindow));
    EXPECT_FALSE(::IsWindow(panelWindow));
    EXPECT_EQ(bar->InfoPage(), nullptr);
    shell_test::DestroyMainFrame(frame);
    SetTopPageMaker(nullptr);
}

TEST(HtmlInfoDlgTest, AFaceFolderPageThatIsNotThereMakesNoPanel)
{
    shell_test::App();
    InstallTopPagePanel();
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    CWnd* bar = frame->GetControlBar(IDD_MAIN_DIALOG_BAR);
    ASSERT_NE(bar, nullptr);
    CWnd* slot = nullptr;
    // Uses the installed maker directly with a slot of its own, so the bar's own page plays no
    // part in the result.
    EXPECT_EQ(GetTopPageMaker()(bar, &slot, "no-such-page.htm"), nullptr);
    shell_test::DestroyMainFrame(frame);
    SetTopPageMaker(nullptr);
}

}  // namespace
