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
    const QImage expected = tidemark::window::Grab(frame->m_hWnd, false).convertToFormat(QImage::Format_RGB32);
    QImage onScreen;
    const bool same = PumpUntil([&] {
        widget->repaint();
        onScreen = widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return onScreen == expected;
    });
    const std::string expectedPath = testing_support::PicturePath("expected.png");
    const std::string screenPath = testing_support::PicturePath("screen.png");
    if (!same) {
        expected.save(QString::fromStdString(expectedPath));
        onScreen.save(QString::fromStdString(screenPath));
    }
    EXPECT_TRUE(same) << "the screen differs from the grab: " << expectedPath << " and " << screenPath
                      << " (set TIDEMARK_TEST_PICTURES to keep them)";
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
    testing_support::ChildXServer server;
    if (!server.available())
        GTEST_SKIP() << "no X server: DISPLAY is not set and Xvfb is not installed";
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    std::string output;
    EXPECT_EQ(testing_support::RunChild(kChildVariable, "RealFrame.OnAnXServer", server.display(), &output), 0)
        << output;
}

}  // namespace
