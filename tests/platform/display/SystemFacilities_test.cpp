// The wait cursor, the keyboard state, system parameters and window icons as
// windows see them.

#include <cstring>
#include <optional>

#include "platform/base/ResourceHandle.h"
#include "tests/platform/display/DisplayTestSupport.h"

using namespace display_test;
namespace tt = tidemark::testing;

namespace {

// Gives each test a visible top-level window and a child whose class cursor is the cross, so a
// mouse move over the child has a known cursor to ask for.
class SystemFacilitiesTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        ASSERT_TRUE(top.CreateTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300}, ClassOf(RGB(255, 255, 255))));
        cross = ::LoadCursorA(nullptr, IDC_CROSS);
        ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {10, 10, 110, 110}, &top, 3, ClassOf(RGB(0, 0, 255), 0, cross)));
        ASSERT_TRUE(DrainMessages());
    }
    void TearDown() override
    {
        // Each call takes one wait off the count, so waits a test left open are gone before the
        // next test reads the cursor.
        while (tidemark::window::WaitCursorCount() > 0)
            tidemark::window::DoWaitCursor(-1);
        // The work-area test shrinks the work area and turns the keyboard cues on without undoing
        // either; this keeps its values from the tests that follow.
        tidemark::window::ResetSystemParameters();
        DisplayTest::TearDown();
    }
    CProbeWnd top;
    CProbeWnd child;
    HCURSOR cross = nullptr;
};

TEST_F(SystemFacilitiesTest, WaitCursorHoldsOverEveryWindowUntilTheLastWaitEnds)
{
    HCURSOR wait = ::LoadCursorA(nullptr, IDC_WAIT);
    // The move makes the window system ask the child for its cursor, which fixes the cross as the
    // one to come back to.
    tt::MouseMove(child, {5, 5});
    ASSERT_EQ(::GetCursor(), cross);
    {
        CWaitCursor outer;
        EXPECT_EQ(::GetCursor(), wait);
        tt::MouseMove(child, {6, 6});
        EXPECT_EQ(::GetCursor(), wait) << "the child's class cursor does not replace it";
        // The count is now 2: this wait and the one held by outer.
        top.BeginWaitCursor();  // nested
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));  // as a message box would
        // Restore only shows the wait cursor again after something else replaced it; the count
        // stays at 2, so the End below brings it to 1.
        outer.Restore();
        EXPECT_EQ(::GetCursor(), wait);
        top.EndWaitCursor();
        EXPECT_EQ(::GetCursor(), wait) << "one wait still runs";
        EXPECT_EQ(tidemark::window::WaitCursorCount(), 1);
    }
    EXPECT_EQ(::GetCursor(), cross) << "the cursor from before the first wait";
    tt::MouseMove(child, {7, 7});
    EXPECT_EQ(::GetCursor(), cross);
    // The count is already 0 and has to stay there: at -1 the next Begin would only bring it back
    // to 0 and show no wait cursor.
    top.EndWaitCursor();  // an End without a Begin changes nothing
    EXPECT_EQ(tidemark::window::WaitCursorCount(), 0);
    EXPECT_EQ(::GetCursor(), cross);
}

TEST_F(SystemFacilitiesTest, KeyboardStateIsSavedChangedAndRestored)
{
    tt::KeyDown(top, VK_CONTROL);
    ASSERT_TRUE(DrainMessages());
    ASSERT_TRUE(::GetKeyState(VK_CONTROL) & 0x8000);
    BYTE saved[256];
    ASSERT_TRUE(::GetKeyboardState(saved));
    // GetKeyState reports a held key in the top bit of a 16-bit value (0x8000), the state array in
    // the top bit of a byte (0x80).
    EXPECT_EQ(saved[VK_CONTROL] & 0x80, 0x80);

    BYTE changed[256];
    // Changes go into a copy, so that saved can put the whole state back afterwards.
    std::memcpy(changed, saved, sizeof changed);
    changed[VK_CONTROL] = 0;     // Control up for a call, whichever side is held
    changed[VK_SHIFT] = 0x80;    // and Shift down
    changed[VK_CAPITAL] = 0x01;  // Caps Lock on
    ASSERT_TRUE(::SetKeyboardState(changed));
    EXPECT_FALSE(::GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_TRUE(::GetKeyState(VK_SHIFT) & 0x8000);
    // A toggle lives in the low bit, apart from the held bit: 0x01 means Caps Lock is on although
    // nobody holds the key.
    EXPECT_EQ(::GetKeyState(VK_CAPITAL) & 1, 1);

    ASSERT_TRUE(::SetKeyboardState(saved));
    EXPECT_TRUE(::GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_FALSE(::GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(::SetKeyboardState(nullptr));
    // Balances the KeyDown at the start, so Control is not left held for later tests.
    tt::KeyUp(top, VK_CONTROL);
    ASSERT_TRUE(DrainMessages());
    EXPECT_FALSE(::GetKeyState(VK_CONTROL) & 0x8000);
}

TEST_F(SystemFacilitiesTest, WorkAreaIsWhereWindowsMaximiseAndCuesStartHidden)
{
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.left, 0);
    EXPECT_EQ(work.right, ::GetSystemMetrics(SM_CXSCREEN));
    // The bottom of the work area and the maximised height have to agree, so a change to one must
    // be matched in the other.
    EXPECT_EQ(work.bottom, ::GetSystemMetrics(SM_CYMAXIMIZED));
    EXPECT_LT(work.bottom, ::GetSystemMetrics(SM_CYSCREEN)) << "the task bar strip is left out";
    RECT smaller{0, 0, 640, 400};
    ASSERT_TRUE(::SystemParametersInfoA(SPI_SETWORKAREA, 0, &smaller, 0));
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 640);

    BOOL cues = TRUE;
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &cues, 0));
    EXPECT_FALSE(cues);
    // Here the pointer argument is the value itself, not the address of one.
    ASSERT_TRUE(::SystemParametersInfoA(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<PVOID>(TRUE), 0));
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &cues, 0));
    EXPECT_TRUE(cues);

    EXPECT_FALSE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0)) << "a query without a place for the answer";
    // The answer's address is valid this time, so the call can fail only because of its action
    // code.
    EXPECT_FALSE(::SystemParametersInfoA(0x7777, 0, &cues, 0));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SystemFacilitiesTest, WindowIconsAndTheApplicationsLoaders)
{
    std::optional<CWinApp> own;  // only when the program has none
    // Constructing a CWinApp makes it the one AfxGetApp returns, which the dereference below
    // relies on; the optional keeps it alive until the test ends.
    if (!AfxGetApp())
        own.emplace();
    CWinApp& loader = *AfxGetApp();
    HICON big = loader.LoadIcon(10111);
    ASSERT_NE(big, nullptr) << "icon resource 10111 of the resource folder";
    HICON standard = loader.LoadStandardIcon(IDI_APPLICATION);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(loader.LoadIcon(1u), nullptr) << "no such icon";
    EXPECT_EQ(loader.LoadStandardCursor(IDC_CROSS), cross);
    EXPECT_NE(loader.LoadCursor(28549u), nullptr) << "cursor resource 28549 of the resource folder";
    EXPECT_EQ(loader.m_hInstance, AfxGetInstanceHandle());

    EXPECT_EQ(top.GetIcon(TRUE), nullptr);
    EXPECT_EQ(top.SetIcon(big, TRUE), nullptr);
    // The small icon has a slot of its own, so the previous one is still null although the big
    // icon was set just before.
    EXPECT_EQ(top.SetIcon(standard, FALSE), nullptr);
    EXPECT_EQ(top.GetIcon(TRUE), big);
    EXPECT_EQ(top.GetIcon(FALSE), standard);
    EXPECT_EQ(top.SetIcon(standard, TRUE), big) << "the icon it replaced";
}

}  // namespace
