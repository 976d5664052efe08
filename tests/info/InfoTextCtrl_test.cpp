// The information text window is read-only: characters typed in it go to
// the program's main window (where the keyboard wizard takes codes), a TAB
// to the page as well.

#include "info/InfoTextCtrl.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/frame/FrameWnd.h"
#include "platform/window/WinApp.h"
#include "tests/info/InfoTestApp.h"

namespace {

// A window that notes the characters it is sent.
class CCharRecorder : public CFrameWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> chars;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAR)
            chars.emplace_back(wParam, lParam);
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST(InfoTextWindow, TypedCharactersGoToTheMainWindowAndTabAlsoToThePage)
{
    info_test::EnsureGui();
    auto* main = new CCharRecorder;  // frames delete themselves when their window goes
    ASSERT_TRUE(main->Create(nullptr, "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    auto* page = new CCharRecorder;
    ASSERT_TRUE(page->Create(nullptr, "page", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    auto* text = new CInfoTextCtrl;
    ASSERT_TRUE(text->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), page, kInfoTextCtrlId));
    CWnd* before = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = main;
    text->SetText("正文");

    text->SendMessage(WM_CHAR, '6', 1);
    text->SendMessage(WM_CHAR, VK_TAB, 1);
    constexpr LPARAM kForwarded = -65536;
    EXPECT_EQ(main->chars, (std::vector<std::pair<WPARAM, LPARAM>>{{'6', kForwarded}, {VK_TAB, kForwarded}}));
    EXPECT_EQ(page->chars, (std::vector<std::pair<WPARAM, LPARAM>>{{VK_TAB, kForwarded}}));
    EXPECT_EQ(text->GetText(), "正文") << "the text takes no typing";

    AfxGetApp()->m_pMainWnd = before;
    page->DestroyWindow();
    main->DestroyWindow();
}

// In the program's help mode the next click on the text explains the company
// pages instead of selecting, and ends help mode; an ordinary click leaves
// the mode alone.
TEST(InfoTextWindow, AClickInHelpModeEndsIt)
{
    info_test::EnsureGui();
    auto* page = new CFrameWnd;
    ASSERT_TRUE(page->Create(nullptr, "page", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    auto* text = new CInfoTextCtrl;
    ASSERT_TRUE(text->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), page, kInfoTextCtrlId));
    text->SetText("第一行\r\n第二行");
    CPublicData* data = GetPublicData();
    ASSERT_NE(data, nullptr);
    constexpr uint32_t kHelpMode = 0x10000000;

    data->m_dwStyleId |= kHelpMode;
    text->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 25));
    text->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 25));
    EXPECT_EQ(data->m_dwStyleId & kHelpMode, 0u) << "the click ends help mode";

    text->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 25));
    text->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 25));
    EXPECT_EQ(data->m_dwStyleId & kHelpMode, 0u);
    page->DestroyWindow();
}
