#pragma once
// A modal dialog a test expects its script to close: when one is still open
// after the limit, it is cancelled and the test can fail on Fired() instead
// of waiting for ever.

#include <chrono>

#include "platform/controls/WinDialogs.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "tests/support/WaitBound.h"

namespace formgate_test {

class ModalTimeout {
public:
    explicit ModalTimeout(std::chrono::milliseconds limit)
    {
        Fired() = false;
        m_timer = ::SetTimer(nullptr, 0, static_cast<UINT>(testing_support::WaitBound(limit).count()), &Fire);
    }
    ~ModalTimeout() { ::KillTimer(nullptr, m_timer); }
    ModalTimeout(const ModalTimeout&) = delete;
    ModalTimeout& operator=(const ModalTimeout&) = delete;

    static bool& Fired()
    {
        static bool fired = false;
        return fired;
    }

private:
    // Runs inside the modal loop that did not end; again at each interval
    // while loops nested in it stay open.
    static void Fire(HWND, UINT, UINT_PTR, DWORD)
    {
        Fired() = true;
        HWND open = ::GetActiveWindow();
        if (CWnd* dialog = open ? CWnd::FromHandlePermanent(open) : nullptr)
            dialog->EndModalLoop(IDCANCEL);
        else if (open)
            ::EndDialog(open, IDCANCEL);
    }

    UINT_PTR m_timer = 0;
};

}  // namespace formgate_test
