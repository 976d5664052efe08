#pragma once
// Helpers of the control library's tests.

#include "tests/platform/controls/ControlsTestSupport.h"

namespace controls_test {

// A recorder whose notifications reach the class library first, so the
// controls' reflected handlers run (the recorder alone keeps them).
class ReflectingParent : public CRecorderWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            if (onMessage)
                if (auto answer = onMessage(message, wParam, lParam))
                    return *answer;
            return CWnd::WindowProc(message, wParam, lParam);
        }
        return CRecorderWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace controls_test

#include "platform/window/WinApp.h"

namespace controls_test {

// The test program's application object (for the main window some controls
// send to); made on first use on the GUI thread.
inline CWinApp& TestApp()
{
    static CWinApp app("test_controls");
    return app;
}

}  // namespace controls_test
