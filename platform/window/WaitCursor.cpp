/*
 * Keeps one wait count for the whole process behind a mutex and changes the cursor as waits begin,
 * end or are restored. The CCmdTarget and CWaitCursor calls go through the application object's
 * virtual DoWaitCursor when there is one, so an override sees them, and straight to the shared
 * counter otherwise.
 */
#include "platform/window/WaitCursor.h"

#include <mutex>

#include "platform/window/CmdTarget.h"
#include "platform/window/WinApp.h"

namespace {

struct WaitState {
    std::mutex lock;
    int count = 0;
    HCURSOR before = nullptr;  // the cursor shown when the first wait began
};

WaitState& State()
{
    // Never deleted, so a wait that ends in a static destructor still finds a live mutex.
    static auto* state = new WaitState;
    return *state;
}

void Wait(int nCode)
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(nCode);
    else
        tidemark::window::DoWaitCursor(nCode);
}

}  // namespace

namespace tidemark::window {

int WaitCursorCount()
{
    WaitState& state = State();
    std::lock_guard guard(state.lock);
    return state.count;
}

void DoWaitCursor(int nCode)
{
    WaitState& state = State();
    HCURSOR show = nullptr;
    {
        std::lock_guard guard(state.lock);
        if (nCode > 0) {
            if (state.count++ == 0)
                state.before = ::GetCursor();
            show = ::LoadCursorA(nullptr, IDC_WAIT);
        } else if (nCode < 0) {
            if (state.count == 0)
                return;  // an End without its Begin
            if (--state.count > 0)
                return;
            // Two nested waits take the count through 1, 2, 1, 0. Only the step to 0 gets here and
            // brings back the saved cursor, or the arrow when none was saved.
            show = state.before ? state.before : ::LoadCursorA(nullptr, IDC_ARROW);
            state.before = nullptr;
        } else {
            if (state.count == 0)
                return;
            show = ::LoadCursorA(nullptr, IDC_WAIT);
        }
    }
    ::SetCursor(show);
}

}  // namespace tidemark::window

void CWinApp::DoWaitCursor(int nCode) { tidemark::window::DoWaitCursor(nCode); }

void CCmdTarget::BeginWaitCursor() { Wait(1); }
void CCmdTarget::EndWaitCursor() { Wait(-1); }
void CCmdTarget::RestoreWaitCursor() { Wait(0); }

CWaitCursor::CWaitCursor() { Wait(1); }
CWaitCursor::~CWaitCursor() { Wait(-1); }
void CWaitCursor::Restore() { Wait(0); }
