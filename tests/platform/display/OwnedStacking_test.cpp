// Owned windows on a real X server without a window manager: when the main
// window comes up, a popup it owns comes up above it, and a box the popup
// owns (a modal box opened from a modeless popup) stays above the popup.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "platform/window/Display.h"
#include "tests/platform/display/DisplayTestSupport.h"
#include "tests/support/ChildProcess.h"

using namespace display_test;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_OWNED_STACKING_CHILD";
constexpr COLORREF kNavy = RGB(0, 0, 96);
constexpr COLORREF kBlue = RGB(40, 80, 220);
constexpr COLORREF kRed = RGB(220, 40, 40);

// The colour the X server shows at a point of the screen.
QRgb OnScreen(int x, int y)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0);
}

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

void RunOnXServer()
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(AfxWinInit());
    CProbeWnd main;
    CProbeWnd popup;
    CProbeWnd box;
    ASSERT_TRUE(main.CreateTop(WS_POPUP, {0, 0, 600, 500}, ClassOf(kNavy)));
    ASSERT_TRUE(popup.CreateTop(WS_POPUP, {100, 100, 400, 400}, ClassOf(kBlue), 0, main.m_hWnd));
    ASSERT_TRUE(box.CreateTop(WS_POPUP, {200, 200, 500, 450}, ClassOf(kRed), 0, popup.m_hWnd));
    for (CProbeWnd* w : {&main, &popup, &box})
        w->ShowWindow(SW_SHOWNORMAL);
    ASSERT_TRUE(PumpUntil([&] {
        for (CProbeWnd* w : {&main, &popup, &box}) {
            QWidget* widget = tidemark::window::TopLevelWidget(*w);
            if (!widget || !widget->windowHandle() || !widget->windowHandle()->isExposed())
                return false;
        }
        return true;
    }));
    ASSERT_TRUE(PumpUntil([] { return OnScreen(250, 250) == Rgb(kRed); })) << "the box is not on top at the start";

    // The main window comes up (a click on it, a notice that brings it to
    // the front): the popup above it, the box above the popup.
    // The grabs go to the X server after the raises, on the same connection.
    ::SetForegroundWindow(main.m_hWnd);
    DrainMessages();
    EXPECT_EQ(OnScreen(150, 150), Rgb(kBlue)) << "the popup fell behind its owner";
    EXPECT_EQ(OnScreen(250, 250), Rgb(kRed)) << "the box fell behind the popup";
    EXPECT_EQ(OnScreen(50, 50), Rgb(kNavy));
}

TEST(OwnedStacking, OnAnXServer)
{
    if (testing_support::IsChildProcess(kChildVariable)) {
        RunOnXServer();
        return;
    }
    testing_support::RunThisTestOnChildXServer(kChildVariable);
}

}  // namespace
