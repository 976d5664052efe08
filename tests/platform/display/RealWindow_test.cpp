// A window drawn through the layer, shown headless and on a real X server
// (the DISPLAY given, else a virtual one of the test's own): its grab is the
// picture the test drew, and on the X server the screen shows exactly it,
// also after the window grew, had a hosted widget over it and was hidden.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "platform/window/Display.h"
#include "tests/platform/display/DisplayTestSupport.h"
#include "tests/platform/display/ScreenMatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Pictures.h"

using namespace display_test;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_REAL_WINDOW_CHILD";
constexpr COLORREF kNavy = RGB(0, 0, 96);
constexpr COLORREF kRed = RGB(220, 40, 40);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// Draws the picture: a navy client area with a red bar (WM_PAINT), a yellow
// box drawn later through GetDC, and an XOR cross over everything.
void ShowTheWindow(CProbeWnd& wnd)
{
    wnd.paint = [](CDC& dc, const PAINTSTRUCT&) {
        dc.FillSolidRect(0, 0, 400, 300, kNavy);
        dc.FillSolidRect(20, 20, 120, 30, kRed);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOut(20, 80, "行情 600000", -1);
    };
    ASSERT_TRUE(wnd.CreateTop(WS_OVERLAPPEDWINDOW, {40, 30, 360, 250}, ClassOf(RGB(0, 0, 0))));
    wnd.SetWindowText("实时窗口");
    wnd.ShowWindow(SW_SHOWNORMAL);
    ASSERT_TRUE(DrainMessages());
    CClientDC dc(&wnd);
    dc.FillSolidRect(200, 100, 40, 40, kYellow);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* old = dc.SelectObject(&pen);
    dc.SetROP2(R2_XORPEN);
    dc.MoveTo(0, 120);
    dc.LineTo(400, 120);
    dc.MoveTo(220, 0);
    dc.LineTo(220, 300);
    dc.SelectObject(old);
}

void CheckTheGrab(CProbeWnd& wnd)
{
    const PixelGrid client = GrabWindow(wnd, true);
    RECT rect{};
    wnd.GetClientRect(&rect);
    ASSERT_EQ(client.width, rect.right);
    ASSERT_EQ(client.height, rect.bottom);
    EXPECT_EQ(client.at(5, 5), kNavy);
    EXPECT_EQ(client.at(60, 30), kRed);
    EXPECT_EQ(client.at(205, 105), kYellow);
    EXPECT_EQ(client.at(205, 120), RGB(0, 0, 255)) << "XOR of yellow and white";
    EXPECT_EQ(client.at(10, 120), RGB(255, 255, 159)) << "XOR of navy and white";
    EXPECT_GT(client.Count(RGB(255, 255, 255)), 20) << "the text";
    const PixelGrid whole = GrabWindow(wnd);
    RECT window{};
    wnd.GetWindowRect(&window);
    EXPECT_EQ(whole.width, window.right - window.left);
    const int frame = ::GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(whole.at(frame, frame + 2), ::GetSysColor(COLOR_ACTIVECAPTION)) << "the caption of the active window";
}

TEST(RealWindow, Headless)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    AfxWinInit();
    CProbeWnd wnd;
    ShowTheWindow(wnd);
    CheckTheGrab(wnd);
}

// The child process: the same window on the X server named by DISPLAY.
void RunOnXServer()
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(AfxWinInit());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CProbeWnd wnd;
    ShowTheWindow(wnd);
    CheckTheGrab(wnd);
    QWidget* widget = tidemark::window::TopLevelWidget(wnd);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
    RECT rect{};
    wnd.GetWindowRect(&rect);
    EXPECT_EQ(widget->geometry(), QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));

    // What the X server shows in the window is the window's image.
    display_test::ExpectScreenShowsWindow(widget, wnd);
}

// The window draws straight into its widget's backing store: what it drew
// stays when the store is made anew at another size, when a hosted widget
// paints into the store over it, and when the window is hidden.
void RunChangesOnXServer()
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(AfxWinInit());
    CProbeWnd wnd;
    ShowTheWindow(wnd);
    QWidget* widget = tidemark::window::TopLevelWidget(wnd);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
    display_test::ExpectScreenShowsWindow(widget, wnd);

    wnd.SetWindowPos(nullptr, 0, 0, 440, 330, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(GrabWindow(wnd, true).at(205, 105), kYellow) << "drawn through GetDC before the window grew";
    display_test::ExpectScreenShowsWindow(widget, wnd);

    CProbeWnd child;
    ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {250, 150, 330, 190}, &wnd));
    auto* hosted = new QWidget;
    QPalette green = hosted->palette();
    green.setColor(QPalette::Window, QColor(0, 160, 0));
    hosted->setPalette(green);
    hosted->setAutoFillBackground(true);
    ASSERT_TRUE(tidemark::window::HostWidget(child, hosted));
    ASSERT_TRUE(DrainMessages());
    {
        CClientDC dc(&wnd);
        dc.FillSolidRect(0, 200, 60, 20, kRed);  // drawn while the hosted widget shows
    }
    ASSERT_TRUE(DrainMessages());
    display_test::ExpectScreenShowsWindow(widget, wnd);
    child.DestroyWindow();
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(GrabWindow(wnd, true).at(5, 205), kRed);
    display_test::ExpectScreenShowsWindow(widget, wnd);

    wnd.ShowWindow(SW_HIDE);
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(GrabWindow(wnd, true).at(5, 205), kRed) << "a hidden window keeps its image";
    wnd.ShowWindow(SW_SHOWNA);
    ASSERT_TRUE(DrainMessages());
    ASSERT_TRUE(PumpUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
    display_test::ExpectScreenShowsWindow(widget, wnd);
}

TEST(RealWindow, AChildRunWhoseFilterNamesNoTestFails)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    std::string output;
    EXPECT_EQ(testing_support::RunChild(kChildVariable, "RealWindow.NoSuchTest", ":0", &output), 1)
        << "a renamed test must not pass unseen\n"
        << output;
}

TEST(RealWindow, OnAnXServer)
{
    if (testing_support::IsChildProcess(kChildVariable)) {
        RunOnXServer();
        return;
    }
    testing_support::RunThisTestOnChildXServer(kChildVariable);
}

TEST(RealWindow, KeepsWhatItDrewOnAnXServer)
{
    if (testing_support::IsChildProcess(kChildVariable)) {
        RunChangesOnXServer();
        return;
    }
    testing_support::RunThisTestOnChildXServer(kChildVariable);
}

}  // namespace
