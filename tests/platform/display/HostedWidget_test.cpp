// Controls made of Qt widgets: the widget sits over the window's client
// area, follows its visibility and focus, gets its keys through the message
// loop, and shows in grabs.

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

#include "platform/window/Display.h"
#include "tests/platform/display/DisplayTestSupport.h"
#include "tests/support/Pictures.h"

using namespace display_test;
namespace tt = tidemark::testing;

namespace {

// Hosts a real QLineEdit as the client area of a window class and checks that widget and window
// stay in step. The fixture registers the class with a factory, creates the control inside a popup
// window and subclasses it, so that its messages can be logged or refused. The factory has no way
// to hand its widget to the fixture except through this pointer, which SetUp reads right after
// creating the control. Tests then drive the window and compare the widget's Qt state with the
// pixels of a grab.
QPointer<QLineEdit> g_lastEdit;

// The solid red tells the widget's pixels from the white top-level window and the green sibling. A
// null window name becomes an empty text.
QWidget* MakeEdit(HWND, const CREATESTRUCTA& cs)
{
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(255, 0, 0); }"));
    edit->setText(QString::fromUtf8(cs.lpszName ? cs.lpszName : ""));
    g_lastEdit = edit;
    return edit;
}

class HostedWidgetTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // SetUp runs for each test, but a window class can be registered under one name only once
        // per process, so a static initializer does it the first time.
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &DefWindowProcA;
            wc.lpszClassName = "TestLineEdit";
            ::RegisterClassA(&wc);
            tidemark::window::RegisterWidgetClass("TestLineEdit", &MakeEdit);
            return true;
        }();
        static_cast<void>(registered);
        top.log = &log;
        // A failed assertion here leaves SetUp early; GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {300, 200, 500, 300}, ClassOf(RGB(255, 255, 255))));
        HWND made = ::CreateWindowExA(0, "TestLineEdit", "", WS_CHILD | WS_VISIBLE, 20, 30, 100, 24, top, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(control.SubclassWindow(made));  // the test sees the control's messages
        edit = g_lastEdit;
        ASSERT_TRUE(edit);
        ASSERT_TRUE(DrainMessages());
        // Drops the messages of creation, so that tests count only what they cause.
        log.clear();
    }

    void TearDown() override
    {
        // The handle is null when a test has destroyed the control or SetUp stopped before
        // subclassing it.
        if (control.m_hWnd)
            control.DestroyWindow();
        top.DestroyWindow();
        DisplayTest::TearDown();
    }

    // The control's window, logging what reaches it and refusing some characters.
    class CControl : public CWnd {
    public:
        std::vector<Logged>* log = nullptr;
        UINT refuse = 0;

    protected:
        // Logs before it filters, so a refused character is still in the log although the widget
        // never gets it.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (log)
                log->push_back({m_hWnd, message, wParam, lParam});
            if (message == WM_CHAR && wParam == refuse)
                return 0;  // a filter the program puts on a control
            return CWnd::WindowProc(message, wParam, lParam);
        }
    };

    // QWidget::focusWidget() answers for this one window even when it is not the active one.
    QWidget* topWidgetFocus() { return tidemark::window::TopLevelWidget(top)->focusWidget(); }

    // Declared before the windows and so destroyed after them: they hold pointers to it.
    std::vector<Logged> log;
    CProbeWnd top;
    CControl control;
    QPointer<QLineEdit> edit;
};

TEST_F(HostedWidgetTest, TheWidgetCoversTheClientAreaAndFollowsTheWindow)
{
    QWidget* topWidget = tidemark::window::TopLevelWidget(top);
    ASSERT_NE(topWidget, nullptr);
    EXPECT_EQ(edit->parentWidget(), topWidget);
    EXPECT_EQ(edit->geometry(), QRect(20, 30, 100, 24));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(tidemark::window::WindowFromWidget(edit), control.m_hWnd);
    EXPECT_EQ(tidemark::window::HostedWidget(control), edit.data());

    // No messages are drained from here to the grab: the widget has to follow within each call.
    control.MoveWindow(40, 10, 80, 20);
    EXPECT_EQ(edit->geometry(), QRect(40, 10, 80, 20));
    control.ShowWindow(SW_HIDE);
    EXPECT_FALSE(edit->isVisible());
    control.ShowWindow(SW_SHOW);
    EXPECT_TRUE(edit->isVisible());
    control.EnableWindow(FALSE);
    EXPECT_FALSE(edit->isEnabled());
    control.EnableWindow(TRUE);

    const PixelGrid grid = GrabWindow(top);
    // The control now spans x 40 to 119 and y 10 to 29, so (50, 15) is inside it and (10, 60)
    // outside.
    EXPECT_EQ(grid.at(50, 15), RGB(255, 0, 0)) << "the widget's pixels are in the grab";
    EXPECT_EQ(grid.at(10, 60), RGB(255, 255, 255));

    control.DestroyWindow();
    // A deletion put off with deleteLater() happens only when this event is delivered; the
    // QPointer turns null after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(edit.isNull()) << "the widget goes with its window";
}

// A widget stands above the top-level window's picture; it must still show
// only where its window is not covered by siblings stacked above it.
TEST_F(HostedWidgetTest, SiblingsStackedAboveTheWindowCoverItsWidget)
{
    CProbeWnd cover;
    ASSERT_TRUE(cover.CreateChild(WS_VISIBLE | WS_CLIPSIBLINGS, {80, 20, 160, 70}, &top, 9, ClassOf(RGB(0, 255, 0))));
    ASSERT_TRUE(DrainMessages());
    // The edit spans x 20 to 119 and y 30 to 53, and the sibling starts at x 80, so x 100 lies in
    // both and x 30 only in the edit.
    const QPoint overlap(100, 40);  // top-level client coordinates
    const QPoint editOnly(30, 40);
    auto shows = [&](QPoint p) { return GrabWindow(top).at(p.x(), p.y()); };
    // Asks Qt instead of the grab. An empty mask means an unrestricted widget, and a mask uses the
    // widget's own coordinates: (100, 40) becomes (80, 10).
    auto widgetShows = [&](QPoint p) {
        const QPoint local = p - edit->pos();
        return edit->isVisible() && (edit->mask().isEmpty() || edit->mask().contains(local));
    };
    ASSERT_EQ(::GetWindow(top, GW_CHILD), control.m_hWnd) << "the control was created first: on top";
    EXPECT_EQ(shows(overlap), RGB(255, 0, 0));
    EXPECT_TRUE(widgetShows(overlap));

    control.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(DrainMessages());
    // Kept for looking at; no check depends on the file.
    tidemark::window::Grab(top, true).save(
        QString::fromStdString(testing_support::PicturePath("hosted-widget-at-the-bottom.png")));
    EXPECT_EQ(shows(overlap), RGB(0, 255, 0)) << "the sibling now covers the control";
    EXPECT_FALSE(widgetShows(overlap));
    EXPECT_EQ(shows(editOnly), RGB(255, 0, 0));
    EXPECT_TRUE(widgetShows(editOnly));

    cover.ShowWindow(SW_HIDE);
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(widgetShows(overlap)) << "a hidden sibling covers nothing";
    EXPECT_EQ(shows(overlap), RGB(255, 0, 0));
    // The sibling must be visible again, or raising the control would prove nothing.
    cover.ShowWindow(SW_SHOW);
    control.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(widgetShows(overlap)) << "back on top";
    EXPECT_EQ(shows(overlap), RGB(255, 0, 0));
}

TEST_F(HostedWidgetTest, KeysGoThroughTheMessageLoopBeforeTheWidgetSeesThem)
{
    control.log = &log;
    control.refuse = 'x';
    control.SetFocus();
    EXPECT_EQ(topWidgetFocus(), edit.data()) << "the window's focus is the widget's";
    tt::TypeText(control, "1x2");
    EXPECT_TRUE(edit->text().isEmpty()) << "nothing typed before the loop ran";
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(edit->text(), QStringLiteral("12")) << "the window refused the 'x'";
    // All three characters reached the window, the refused one included.
    const auto chars = Only(log, WM_CHAR, control);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>('x'));

    // Backspace turns "12" into "1", and Home puts the caret before it, where the next character
    // goes in.
    tt::Key(control, VK_BACK);
    tt::Key(control, VK_HOME);
    tt::TypeText(control, "中");
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(edit->text(), QStringLiteral("中1")) << "keys move and delete, input-method text arrives, in order";
}

TEST_F(HostedWidgetTest, AClickOnTheWidgetFocusesTheWindowAndIsReported)
{
    control.log = &log;
    CProbeWnd other;
    ASSERT_TRUE(other.CreateChild(WS_VISIBLE, {150, 30, 190, 60}, &top, 2));
    // Puts the focus elsewhere first, so that only the click can bring it to the control.
    other.SetFocus();
    tt::Click(top, {30, 40});  // on the widget
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(::GetFocus(), control.m_hWnd);
    const auto downs = Only(log, WM_LBUTTONDOWN, control);
    ASSERT_EQ(downs.size(), 1u);
    // The click at (30, 40) less the control's origin (20, 30) gives (10, 10).
    EXPECT_EQ(downs[0].lParam, MAKELPARAM(10, 10)) << "in the control's client coordinates";
}

}  // namespace
