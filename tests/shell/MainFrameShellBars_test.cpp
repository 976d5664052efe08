// The road from page frames and views to the bars: only through the
// interface the main frame installs, as code that cannot see the shell has it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/HotKeyTarget.h"
#include "platform/frame/ControlBar.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "controls/LomCoolOutBarCtrl.h"
#include "pages/ShellBars.h"
#include "pages/HotKeys.h"
#include "shell/LeftTreeBar.h"

namespace {

using tidemark::testing::DrainMessages;

// A page view's hot-key side, as a view sees it.
class CRecordingView : public HotKeyTarget {
public:
    // Handler numbers in the order they ran, so one comparison at the end shows which handlers
    // were reached, in what order, and that none ran twice.
    std::vector<int> ran;
    int HotKeyAction5(CWnd*) override { return Record(5); }
    int HotKeyAction16(CWnd*) override { return Record(16); }

private:
    int Record(int action)
    {
        // The 1 returned after this travels back through HotKeyDispatch, which is how the test
        // tells a key that reached a handler from the 0 of one that did not.
        ran.push_back(action);
        return 1;
    }
};

class MainFrameShellBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_bars = GetShellBars();
        ASSERT_NE(m_bars, nullptr) << "the main frame installs the road when it is made";
    }
    void TearDown() override
    {
        // m_frame is null here after a test that destroyed the frame itself.
        shell_test::DestroyMainFrame(m_frame);
        // The bindings are one table for the whole program, so keys bound by one test would still
        // be bound in the next.
        ClearHotKeys();
    }

    CMainFrame* m_frame = nullptr;
    IShellBars* m_bars = nullptr;
};

TEST_F(MainFrameShellBarsTest, APageFrameShowsAndHidesTheLeftTreeBar)
{
    // FALSE only asks for the bar and must come first: once the TRUE call below has made it, there
    // is no empty state left to check.
    ASSERT_EQ(m_bars->GetLeftTreeBar(FALSE), nullptr);
    CWnd* made = m_bars->GetLeftTreeBar(TRUE);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->IsWindowVisible()) << "made unfilled and hidden until its first show";
    EXPECT_EQ(m_bars->GetMainWndData(LEFT_FOLDER_STOCKS), nullptr) << "no folders before the first show";

    EXPECT_EQ(m_bars->ShowLeftTreeBar(SW_SHOW), made);
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(made->IsWindowVisible());
    auto* bar = dynamic_cast<CLeftTreeBar*>(made);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(m_bars->GetMainWndData(LEFT_FOLDER_STOCKS), &bar->StockTree());
    EXPECT_EQ(m_bars->GetMainWndData(LEFT_FOLDER_FORMULAS), bar->OutlookBar());
    EXPECT_EQ(m_bars->GetMainWndData(77), nullptr);

    CRect place;
    made->GetWindowRect(&place);
    // GetWindowRect gives screen coordinates; only in the frame's client coordinates does a left
    // edge of 0 mean docked at the left.
    m_frame->ScreenToClient(&place);
    EXPECT_EQ(place.left, 0) << "docked on the left";
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("shell-bars-left.png"), true);

    m_bars->ShowLeftTreeBar(SW_HIDE);
    EXPECT_FALSE(made->IsWindowVisible());
    EXPECT_EQ(m_bars->GetLeftTreeBar(TRUE), made) << "one bar per program";
}

TEST_F(MainFrameShellBarsTest, WithoutAMainFrameNothingIsMade)
{
    // m_bars was fetched in SetUp and is still called after this, so the interface has to outlive
    // the frame and answer null without one.
    shell_test::DestroyMainFrame(m_frame);
    m_frame = nullptr;
    EXPECT_EQ(m_bars->GetLeftTreeBar(TRUE), nullptr);
    EXPECT_EQ(m_bars->ShowLeftTreeBar(SW_SHOW), nullptr);
    EXPECT_EQ(m_bars->GetMainWndData(LEFT_FOLDER_STOCKS), nullptr);
    EXPECT_EQ(m_bars->GetBarView(nullptr), nullptr);
}

TEST_F(MainFrameShellBarsTest, APageViewsHotKeysRunThroughTheKeyboardTable)
{
    // Bound keys reach the view's own dispatch, unbound ones do nothing;
    // the modifiers are the ones held now (none here).
    HotKeyBindings()[HotKey{0, 0x74}.Value()] = 4;
    // The stored value is one less than the number of the handler it runs: 4 reaches HotKeyAction5
    // and 15 reaches HotKeyAction16.
    HotKeyBindings()[HotKey{0, 0x75}.Value()] = 15;
    // A key can be in the table and still answer 0: 99 leads to neither recording handler, so its
    // result matches that of 0x77, which is not bound at all.
    HotKeyBindings()[HotKey{0, 0x76}.Value()] = 99;
    CRecordingView view;
    EXPECT_EQ(view.HotKeyDispatch(0x74, 1, 0, nullptr), 1);
    EXPECT_EQ(view.HotKeyDispatch(0x75, 1, 0, nullptr), 1);
    EXPECT_EQ(view.HotKeyDispatch(0x76, 1, 0, nullptr), 0);
    EXPECT_EQ(view.HotKeyDispatch(0x77, 1, 0, nullptr), 0);
    EXPECT_EQ(view.ran, (std::vector<int>{5, 16}));
    // The modifiers are part of the key looked up. 0x74 was bound with modifiers 0, so with 0x8
    // there is no entry and the answer is -1.
    EXPECT_EQ(HotKeyBoundAction(0x74, 0x8), -1) << "Ctrl+F5 is another key";
}

}  // namespace
