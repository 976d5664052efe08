// Loops run inside a message handler (a message box, a modal window, a popup
// menu, a drag holding the capture) end when the program asks them to, as
// Esc ends them, or outright when they ignore Esc; a request reached from
// such a loop knows it is nested, and comes back until it no longer is.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/NestedLoops.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace controls_test;

namespace {

constexpr UINT kStart = WM_APP + 1;    // runs the loop under test, inside a handler
constexpr UINT kRequest = WM_APP + 2;  // asks every nested loop to end, as the program's end does

class NestedLoopsTest : public ControlsTest {};

// The request as the program's end takes it: noted as nested or not; when
// nested, the loops are asked to end and the request comes again.
LRESULT TakeRequest(CWnd& owner, std::vector<bool>& insideSeen)
{
    const bool inside = tidemark::window::InsideNestedLoop();
    insideSeen.push_back(inside);
    if (inside && insideSeen.size() < 10) {
        tidemark::window::CancelNestedLoops();
        owner.PostMessage(kRequest);
    }
    return 0;
}

TEST_F(NestedLoopsTest, NestedLoopsEndWhenAskedAndTheRequestComesBackOutsideThem)
{
    struct Case {
        const char* name;
        std::function<INT_PTR(CWnd& owner)> loop;
        INT_PTR expected;
        std::vector<bool> insideSeen;  // by each delivery of the request
    };
    const std::vector<Case> cases = {
        {"box with a cancel button",
         [](CWnd& owner) {
             tidemark::testing::OnNextMessageBox([](tidemark::testing::DialogDriver&) {});
             return static_cast<INT_PTR>(::MessageBoxA(owner.m_hWnd, "继续?", "提示", MB_OKCANCEL));
         },
         IDCANCEL,
         {true, false}},
        {"box that ignores Esc",
         [](CWnd& owner) {
             tidemark::testing::OnNextMessageBox([](tidemark::testing::DialogDriver&) {});
             return static_cast<INT_PTR>(::MessageBoxA(owner.m_hWnd, "是否退出系统？", "提示", MB_YESNO));
         },
         IDCANCEL,
         {true, true, false}},
        {"modal window without a cancel command",
         [](CWnd&) {
             window_test::CFnWnd modal;
             if (!modal.CreateHidden())
                 return INT_PTR{-2};
             const INT_PTR result = modal.RunModalLoop(MLF_NOIDLEMSG);
             modal.DestroyWindow();
             return result;
         },
         IDCANCEL,
         {true, true, false}},
        {"popup menu",
         [](CWnd& owner) {
             CMenu menu;
             menu.CreatePopupMenu();
             menu.AppendMenu(MF_STRING, 401, "放大");
             return static_cast<INT_PTR>(
                 ::TrackPopupMenu(menu.m_hMenu, TPM_RETURNCMD, 10, 10, 0, owner.m_hWnd, nullptr));
         },
         0,
         {true, false}},
        {"drag holding the capture",
         [](CWnd& owner) {
             ::SetCapture(owner.m_hWnd);
             MSG msg{};
             while (::GetCapture() == owner.m_hWnd && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
                 ::DispatchMessageA(&msg);
             return INT_PTR{::GetCapture() == nullptr ? 0 : -1};
         },
         0,
         {true, false}},
    };
    for (const Case& c : cases) {
        window_test::CFnWnd owner;
        ASSERT_TRUE(owner.CreateHidden()) << c.name;
        std::vector<bool> insideSeen;
        INT_PTR result = -99;
        owner.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == kStart) {
                // The request is waiting when the loop starts.
                owner.PostMessage(kRequest);
                result = c.loop(owner);
                return 0;
            }
            if (message == kRequest)
                return TakeRequest(owner, insideSeen);
            return std::nullopt;
        };
        owner.PostMessage(kStart);
        ASSERT_TRUE(PumpUntil([&] { return !insideSeen.empty() && !insideSeen.back(); }, 10s))
            << c.name << ": the request never came back outside the loop";
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(insideSeen, c.insideSeen) << c.name;
        EXPECT_FALSE(tidemark::window::InsideNestedLoop()) << c.name;
        owner.DestroyWindow();
        DrainQueue();
    }
}

// A message box of the start-up runs before the message loop, in no
// handler: a request it dispatches is nested all the same, and comes back
// once the box has ended.
TEST_F(NestedLoopsTest, ABoxShownBeforeTheMessageLoopEndsWhenAskedAndTheRequestComesBackAfterIt)
{
    window_test::CFnWnd owner;
    ASSERT_TRUE(owner.CreateHidden());
    std::vector<bool> insideSeen;
    owner.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == kRequest ? std::optional<LRESULT>(TakeRequest(owner, insideSeen)) : std::nullopt;
    };
    owner.PostMessage(kRequest);
    tidemark::testing::OnNextMessageBox([](tidemark::testing::DialogDriver&) {});
    // Esc ends a box with only OK as OK.
    EXPECT_EQ(::MessageBoxA(nullptr, "图片装入不成功", "", MB_OK), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !insideSeen.empty() && !insideSeen.back(); }, 10s))
        << "the request never came back outside the box";
    EXPECT_EQ(insideSeen, (std::vector<bool>{true, false}));
    owner.DestroyWindow();
    DrainQueue();
}

}  // namespace
