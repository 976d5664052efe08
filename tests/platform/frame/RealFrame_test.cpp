// The full MDI frame on a real X server (the DISPLAY given, else a virtual
// one of the test's own): its grab shows the bars as the headless grab does
// (KitBarsTest), and the screen shows exactly that grab.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "platform/testing/Window.h"
#include "platform/window/Display.h"
#include "tests/platform/display/ScreenMatch.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Pictures.h"

using namespace frame_test;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_REAL_FRAME_CHILD";

// The child process: the frame on the X server named by DISPLAY.
void ShowOnXServer()
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    EnsureGui();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CKitFrame* frame = ShowFullMdiFrame();
    ASSERT_NE(frame, nullptr);
    QWidget* widget = tidemark::window::TopLevelWidget(frame->m_hWnd);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    CheckFullFrameGrab(*frame, tidemark::testing::GrabWindow(frame->m_hWnd));

    // What the X server shows in the frame's window is the frame's image.
    display_test::ExpectScreenShowsWindow(widget, frame->m_hWnd);
    frame->DestroyWindow();
    App().m_pMainWnd = nullptr;
    PumpPending();
}

TEST(RealFrame, OnAnXServer)
{
    if (testing_support::IsChildProcess(kChildVariable)) {
        ShowOnXServer();
        return;
    }
    testing_support::RunThisTestOnChildXServer(kChildVariable);
}

}  // namespace
