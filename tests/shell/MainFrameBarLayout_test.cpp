// The main frame's bar layout in Lumo.UIstate: a bar floated and docked
// again is found where it was at the next creation of the frame, and a
// damaged layout file leaves the bars as they are made.

#include <gtest/gtest.h>

#include "platform/base/FileSystem.h"
#include "platform/frame/DockBar.h"
#include "platform/testing/Dialogs.h"
#include "tests/support/MessageLoop.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/QKControlApp.h"

namespace {

class MainFrameBarLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        m_layoutFile = shell_test::App().m_barStateFile.GetString();
        ::DeleteFileA(m_layoutFile.c_str());
    }
    void TearDown() override
    {
        shell_test::DestroyMainFrame(m_frame);
        ::DeleteFileA(m_layoutFile.c_str());
        tidemark::testing::ClearPendingHooks();
    }

    // Saves the layout, closes the frame and makes it again, as a restart does.
    void Restart()
    {
        m_frame->SaveBarLayout();
        shell_test::DestroyMainFrame(m_frame);
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }

    CMainFrame* m_frame = nullptr;
    std::string m_layoutFile;
};

TEST_F(MainFrameBarLayoutTest, AFloatedBarAndADockedBarComeBackWhereTheyWere)
{
    m_frame = shell_test::MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    CExtToolControlBar* bar = &m_frame->MainToolBar();
    ASSERT_TRUE(::IsWindow(bar->m_hWnd));
    EXPECT_FALSE(bar->IsVisible()) << "the main tool bar starts hidden";

    // Shown and undocked: it floats.
    m_frame->ShowControlBar(bar, TRUE, FALSE);
    CRect frame;
    m_frame->GetWindowRect(&frame);
    m_frame->FloatControlBar(bar, CPoint(frame.left + 300, frame.top + 200));
    ASSERT_TRUE(bar->IsFloating());
    ASSERT_NO_FATAL_FAILURE(Restart());
    bar = &m_frame->MainToolBar();
    EXPECT_TRUE(bar->IsFloating()) << "the floating bar came back docked";
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->m_ptFloat, CPoint(frame.left + 300, frame.top + 200));

    // Docked again, on the left this time.
    m_frame->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT);
    ASSERT_FALSE(bar->IsFloating());
    ASSERT_NO_FATAL_FAILURE(Restart());
    bar = &m_frame->MainToolBar();
    ASSERT_FALSE(bar->IsFloating());
    ASSERT_NE(bar->m_pDockBar, nullptr);
    EXPECT_EQ(static_cast<UINT>(bar->m_pDockBar->GetDlgCtrlID()), static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_TRUE(bar->IsVisible());

    // Hidden, it stays hidden.
    m_frame->ShowControlBar(bar, FALSE, FALSE);
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_FALSE(m_frame->MainToolBar().IsVisible());
}

TEST_F(MainFrameBarLayoutTest, ADamagedLayoutFileLeavesTheBarsAsMade)
{
    shell_test::WriteFile(m_layoutFile, std::string("\x07\x00\x00\x00garbage", 11));
    m_frame = shell_test::MakeMainFrame();
    ASSERT_NE(m_frame, nullptr);
    EXPECT_FALSE(m_frame->LoadBarLayout());
    EXPECT_TRUE(m_frame->MenuBar().IsVisible());
    EXPECT_FALSE(m_frame->MainToolBar().IsVisible());
    EXPECT_FALSE(m_frame->MainToolBar().IsFloating());
}

}  // namespace
