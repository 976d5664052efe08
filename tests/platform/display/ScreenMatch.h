#pragma once
// What the X server shows in a real window, against the window's own image.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <string>

#include "platform/window/Display.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace display_test {

// Expects the widget on the screen to show the window's image (repainted
// until it does, bounded); both pictures are kept when it does not.
inline void ExpectScreenShowsWindow(QWidget* widget, HWND hwnd)
{
    const QImage expected = tidemark::window::Grab(hwnd, false).convertToFormat(QImage::Format_RGB32);
    QImage onScreen;
    const bool same = testing_support::PumpUntil([&] {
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
}

}  // namespace display_test
