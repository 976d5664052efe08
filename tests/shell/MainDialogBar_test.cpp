// The main dialog bar: across the top of the main frame, 55 pixels high
// whatever its template says, hosting the page window the installed maker
// gives for "top.htm"; without a maker (or when the maker fails) the bar is
// still there, empty. The page's pointer goes when the page window goes.

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/MainDialogBar.h"

namespace {

using tidemark::testing::DrainMessages;

std::string g_pageAsked;

// A page window that clears its owner's slot when it goes, as the real one does.
class CStandInPage : public CWnd {
public:
    explicit CStandInPage(CWnd** slot) : m_slot(slot) {}

protected:
    void PostNcDestroy() override
    {
        if (m_slot)
            *m_slot = nullptr;
        delete this;
    }

private:
    CWnd** m_slot;
};

CWnd* MakeStandInPage(CWnd* bar, CWnd** slot, const char* page)
{
    g_pageAsked = page;
    auto* window = new CStandInPage(slot);
    if (!window->Create(nullptr, page, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 40), bar, 10275)) {
        delete window;
        return nullptr;
    }
    return window;
}

CWnd* FailToMakePage(CWnd*, CWnd**, const char*) { return nullptr; }

CMaindialogbar* DialogBarOf(CMainFrame* frame)
{
    return dynamic_cast<CMaindialogbar*>(frame->GetControlBar(IDD_MAIN_DIALOG_BAR));
}

class MainDialogBarTest : public ::testing::Test {
protected:
    void SetUp() override { shell_test::App(); }
    void TearDown() override
    {
        shell_test::DestroyMainFrame(m_frame);
        SetTopPageMaker(nullptr);
    }
    CMainFrame* m_frame = nullptr;
};

TEST_F(MainDialogBarTest, TheBarHostsTheTopPageAcrossTheTopOfTheMainFrame)
{
    SetTopPageMaker(&MakeStandInPage);
    g_pageAsked.clear();
    m_frame = shell_test::MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    CMaindialogbar* bar = DialogBarOf(m_frame);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(g_pageAsked, "top.htm");
    ASSERT_NE(bar->InfoPage(), nullptr);
    EXPECT_EQ(bar->InfoPage()->GetParent(), bar);
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(bar->IsWindowVisible());
    CRect place;
    bar->GetWindowRect(&place);
    m_frame->ScreenToClient(&place);
    EXPECT_EQ(place.Height(), MAIN_DIALOG_BAR_HEIGHT);
    CRect frameClient;
    m_frame->GetClientRect(&frameClient);
    EXPECT_EQ(place.Width(), frameClient.Width()) << "docked across the top";
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("main-dialog-bar.png"), true);

    // The page going clears the bar's pointer to it.
    bar->InfoPage()->DestroyWindow();
    EXPECT_EQ(bar->InfoPage(), nullptr);
}

TEST_F(MainDialogBarTest, WithoutAPageTheBarIsStillMadeEmpty)
{
    for (TopPageMaker maker : {TopPageMaker{nullptr}, TopPageMaker{&FailToMakePage}}) {
        SetTopPageMaker(maker);
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        CMaindialogbar* bar = DialogBarOf(m_frame);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->InfoPage(), nullptr);
        CRect place;
        bar->GetWindowRect(&place);
        EXPECT_EQ(place.Height(), MAIN_DIALOG_BAR_HEIGHT);
        shell_test::DestroyMainFrame(m_frame);
        m_frame = nullptr;
    }
}

}  // namespace
