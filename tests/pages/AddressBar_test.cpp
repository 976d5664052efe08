/*
 * Checks an address bar hosted once by a frame that implements CAddressTarget and once by a plain
 * frame. The fixture makes both frames before each test. A test creates its own bar on one of
 * them, types by setting the box's text, triggers it with the Go command or a Return key, and
 * reads the outcome from the page's visited list. The bar is destroyed at the end of the test
 * body, before TearDown destroys the frames it sits on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/AddressBar.h"

using namespace pages_test;
namespace tt = tidemark::testing;

namespace {

// A browser page: records where it was sent.
class CBrowserPage : public CFrameWnd, public CAddressTarget {
public:
    // Keeps a copy of each address in call order, so a test can check the latest one and also that
    // no extra call came.
    std::vector<std::string> visited;
    void Navigate(const char* address) override { visited.emplace_back(address); }
};

class AddressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // Made with new and not deleted in TearDown, because an MFC frame deletes itself once its
        // window is destroyed.
        page = new CBrowserPage;
        ASSERT_TRUE(page->Create(nullptr, "page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 80)));
        other = new CFrameWnd;
        ASSERT_TRUE(other->Create(nullptr, "other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 80)));
    }
    void TearDown() override
    {
        page->DestroyWindow();
        other->DestroyWindow();
        PumpPending();
    }
    // A key press in the box as the message loop would hand it over.
    static BOOL PressReturn(CAddressBar& bar)
    {
        // While the user types, the focus is in the box's inner edit control, so the message names
        // that window; a box without one gets the key itself.
        CWnd* edit = bar.GetAddressBox().GetEditCtrl();
        MSG msg{};
        msg.hwnd = edit ? edit->m_hWnd : bar.GetAddressBox().m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        return bar.PreTranslateMessage(&msg);
    }
    CBrowserPage* page = nullptr;
    CFrameWnd* other = nullptr;
};

TEST_F(AddressBarTest, OneAddressBoxLaidOutRightOfTheGoButton)
{
    CAddressBar bar;
    ASSERT_TRUE(bar.Create(page));
    EXPECT_EQ(bar.GetDlgCtrlID(), 30878);
    ASSERT_TRUE(::IsWindow(bar.GetAddressBox().m_hWnd));
    EXPECT_EQ(bar.GetDlgItem(1001)->m_hWnd, bar.GetAddressBox().m_hWnd);
    int boxes = 0;
    // Walks the direct children because GetDlgItem stops at the first match and would hide a
    // second window with the same id.
    for (HWND child = ::GetWindow(bar.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        boxes += ::GetDlgCtrlID(child) == 1001;
    EXPECT_EQ(boxes, 1);
    CString label;
    bar.GetDlgItemText(10070, label);
    EXPECT_EQ(std::string(label.GetString()), "转到");

    bar.MoveWindow(0, 0, 640, 26);
    CRect button, box, client;
    bar.GetDlgItem(10070)->GetWindowRect(&button);
    bar.ScreenToClient(&button);
    bar.GetAddressBox().GetWindowRect(&box);
    bar.ScreenToClient(&box);
    bar.GetClientRect(&client);
    // Edges are compared in the bar's client coordinates: a button ending at 50 puts the box at
    // 60, and a client 640 wide ends the box at 639.
    EXPECT_EQ(box.left, button.right + 10);
    EXPECT_EQ(box.top, button.top);
    EXPECT_EQ(box.Height(), button.Height());
    EXPECT_EQ(box.right, client.right - 1);

    bar.GetAddressBox().SetWindowText("http://quote.example/行情");
    bar.ShowWindow(SW_SHOW);
    bar.UpdateWindow();
    PumpPending();
    const auto picture = tt::GrabWindow(bar.m_hWnd, true);
    tt::SaveWindowPng(bar.m_hWnd, testing_support::PicturePath("address_bar_laid_out.png"), true);
    EXPECT_EQ(picture.width, 640);
    // The box is white inside; where it stood in the template the bar shows
    // its face.
    EXPECT_EQ(picture.at(box.left + box.Width() / 2, box.top + 3), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(picture.at(button.left - 20, client.Height() / 2), ::GetSysColor(COLOR_BTNFACE));
    bar.DestroyWindow();
}

TEST_F(AddressBarTest, GoAndReturnHandTheAddressToTheBrowserPage)
{
    CAddressBar bar;
    ASSERT_TRUE(bar.Create(page));
    bar.GetAddressBox().SetWindowText("http://quote.example/");
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(10070, BN_CLICKED), reinterpret_cast<LPARAM>(bar.GetDlgItem(10070)->m_hWnd));
    ASSERT_EQ(page->visited, std::vector<std::string>{"http://quote.example/"});

    bar.GetAddressBox().SetWindowText("http://news.example/");
    EXPECT_TRUE(PressReturn(bar)) << "Return is consumed";
    EXPECT_EQ(page->visited.back(), "http://news.example/");
    EXPECT_EQ(page->visited.size(), 2u);

    // An empty box: nothing happens and Return is passed on.
    bar.GetAddressBox().SetWindowText("");
    EXPECT_FALSE(PressReturn(bar));
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(10070, BN_CLICKED), 0);
    EXPECT_EQ(page->visited.size(), 2u);
    bar.DestroyWindow();
}

TEST_F(AddressBarTest, OutsideABrowserPageReturnIsSwallowed)
{
    CAddressBar bar;
    ASSERT_TRUE(bar.Create(other));
    bar.GetAddressBox().SetWindowText("http://quote.example/");
    // Return counts as consumed for a filled box even though this parent is no CAddressTarget,
    // while GoToTypedAddress reports that no address was opened.
    EXPECT_TRUE(PressReturn(bar));
    EXPECT_FALSE(bar.GoToTypedAddress());
    EXPECT_TRUE(page->visited.empty());
    bar.DestroyWindow();
}

}  // namespace
