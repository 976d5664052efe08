#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <string>

#include "platform/window/Display.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

// A loaded machine reads a click, the next click and the keys after it in
// one burst. Each piece is routed once the messages of the piece before it
// have been handled, as Windows turns raw input into messages one at a time.
class InputOrderTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    HWND button = nullptr;
    HWND edit = nullptr;
    QWidget* top = nullptr;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(300, 200));
        button = ::CreateWindowExA(0, "BUTTON", "sell", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 10, 80, 24,
                                   parent.m_hWnd, reinterpret_cast<HMENU>(101), nullptr, nullptr);
        edit = ::CreateWindowExA(0, "EDIT", "8.79", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 60, 120,
                                 24, parent.m_hWnd, reinterpret_cast<HMENU>(102), nullptr, nullptr);
        ASSERT_TRUE(button && edit);
        top = tidemark::window::TopLevelWidget(parent.m_hWnd);
        ASSERT_NE(top, nullptr);
        DrainQueue();
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    void Mouse(QEvent::Type type, QPoint at)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), top->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &event);
    }
    void Key(Qt::Key key, const QString& text)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(top->windowHandle(), &event);
        }
    }
    std::string EditText() const
    {
        char text[64] = {};
        ::GetWindowTextA(edit, text, sizeof text);
        return text;
    }
};

}  // namespace

// The button's release still waits when the next press comes: routed at
// once, that press would go to the capture the button still holds, and the
// keys after it to the button.
TEST_F(InputOrderTest, AClickBehindAButtonsWaitingReleaseGoesToTheWindowUnderIt)
{
    const QPoint onButton(50, 22), onEdit(70, 72);
    Mouse(QEvent::MouseButtonPress, onButton);
    // The press alone taken and handled: the button holds the capture.
    MSG msg{};
    ASSERT_TRUE(::PeekMessageA(&msg, button, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    ::DispatchMessageA(&msg);
    ASSERT_EQ(::GetCapture(), button);
    Mouse(QEvent::MouseButtonRelease, onButton);
    Mouse(QEvent::MouseButtonPress, onEdit);
    Mouse(QEvent::MouseButtonRelease, onEdit);
    Key(Qt::Key_End, {});
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Backspace, QStringLiteral("\b"));
    Key(Qt::Key_9, "9");
    Key(Qt::Key_Period, ".");
    Key(Qt::Key_7, "7");
    Key(Qt::Key_9, "9");
    testing_support::PumpPending();
    EXPECT_EQ(::SendMessageA(button, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::GetFocus(), edit);
    EXPECT_EQ(EditText(), "9.79");
}
