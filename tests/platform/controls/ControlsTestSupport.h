#pragma once
// Helpers for the controls tests: the GUI application, templates written
// in the tests themselves, a bounded message loop, and a window that
// records the notifications its controls send.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinDialogs.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "platform/window/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace controls_test {

using namespace std::chrono_literals;

inline void EnsureGui() { AfxWinInit(); }

// Registers a template given in the readable form; fails the test when it does not parse.
inline void UseTemplate(const std::string& text)
{
    std::string error;
    auto parsed = tidemark::controls::ParseDialogTemplate(text, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    tidemark::controls::RegisterDialogTemplate(std::move(*parsed));
}

using testing_support::DrainQueue;
using testing_support::PumpUntil;

// The control's client area as a person sees it: everything repainted now,
// then grabbed.
inline tidemark::testing::PixelGrid Repainted(HWND hWnd)
{
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return tidemark::testing::GrabWindow(hWnd, true);
}

// The scroll bar a control keeps inside itself along the axis, when it
// shows one (null otherwise).
inline HWND ShownScrollBar(HWND control, bool vertical)
{
    for (HWND child = ::GetWindow(control, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        ::GetClassNameA(child, name, sizeof name);
        const DWORD style = static_cast<DWORD>(::GetWindowLongA(child, GWL_STYLE));
        if (std::string(name) == WC_SCROLLBAR && (style & WS_VISIBLE) && ((style & SBS_VERT) != 0) == vertical)
            return child;
    }
    return nullptr;
}

// The same picture saved for a person to look at (a per-run file name);
// the path, empty when it could not be written.
inline std::string SavePicture(HWND hWnd, const std::string& name)
{
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::string path = testing_support::PicturePath(name);
    return tidemark::testing::SaveWindowPng(hWnd, path, true) ? path : std::string();
}

struct Notice {
    UINT message = 0;  // WM_COMMAND or WM_NOTIFY
    int id = 0;
    int code = 0;
};

// A plain top-level window that records WM_COMMAND and WM_NOTIFY from its
// children (and can answer WM_NOTIFY through `onNotify`).
class CRecorderWnd : public CWnd {
public:
    std::vector<Notice> notices;
    std::function<LRESULT(NMHDR*)> onNotify;
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> onMessage;

    BOOL CreateFrame(int width = 400, int height = 300)
    {
        return CreateEx(0, nullptr, "recorder", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    }
    int Count(UINT message, int code) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            n += notice.message == message && notice.code == code;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (onMessage)
            if (auto answer = onMessage(message, wParam, lParam))
                return *answer;
        if (message == WM_COMMAND && lParam) {
            notices.push_back({WM_COMMAND, LOWORD(wParam), HIWORD(wParam)});
            return 0;
        }
        if (message == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            notices.push_back({WM_NOTIFY, static_cast<int>(header->idFrom), static_cast<int>(header->code)});
            return onNotify ? onNotify(header) : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        m_watchdog = ::SetTimer(nullptr, 0, 15000, &WatchdogFired);
        DrainQueue();
        tidemark::testing::ClearPendingHooks();
        tidemark::testing::TakeShownMessageBoxes();
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, m_watchdog);
        EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0) << "a queued answer was not used";
        DrainQueue();
    }

private:
    UINT_PTR m_watchdog = 0;
    // Ends every dialog still open after the limit (a script that did not
    // end its dialog), so a failing test fails instead of hanging.
    static void WatchdogFired(HWND, UINT, UINT_PTR, DWORD)
    {
        ADD_FAILURE() << "a dialog was still open when the watchdog fired";
        ::EnumWindows(
            [](HWND hWnd, LPARAM) -> BOOL {
                char name[32] = {};
                ::GetClassNameA(hWnd, name, sizeof name);
                if (std::string(name) == "#32770")
                    tidemark::testing::DialogDriver(hWnd).End(-99);
                return TRUE;
            },
            0);
    }
};

}  // namespace controls_test

