// Keyboard and cursor state behind GetKeyState, GetAsyncKeyState and
// GetCursorPos. The display feeds it from real input (Input.cpp); tests set it.

#include <array>
#include <atomic>

#include "platform/window/WinUser.h"
#include "platform/window/WindowPeer.h"
#include "platform/window/detail/DisplayHooks.h"

namespace {

// Each entry is its own atomic, so one thread can read while another writes, but nothing ties
// entries together: a reader may pair cursorX from one move with cursorY from the next. Both
// arrays are indexed by virtual-key code, 0 to 255.
struct InputState {
    std::array<std::atomic<bool>, 256> down{};
    std::array<std::atomic<bool>, 256> toggled{};
    std::atomic<LONG> cursorX{0};
    std::atomic<LONG> cursorY{0};
};

InputState& State()
{
    // The object is never deleted, so it stays usable during static destruction at exit. The local
    // static is built once even if several threads arrive together.
    static auto* state = new InputState;
    return *state;
}

bool ValidKey(int key) { return key >= 0 && key < 256; }

// The modifier keys as the key message the thread handles says they were.
struct MessageModifiers {
    // While this is false the three flags are ignored and the shared table answers.
    bool valid = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
};
// Kept per thread, so an override set by one thread leaves the answers other threads get alone.
thread_local MessageModifiers t_messageModifiers;

bool IsDown(int key)
{
    InputState& state = State();
    // The generic modifier keys are down when either side is.
    switch (key) {
    case VK_SHIFT:
        return state.down[VK_SHIFT] || state.down[VK_LSHIFT] || state.down[VK_RSHIFT];
    case VK_CONTROL:
        return state.down[VK_CONTROL] || state.down[VK_LCONTROL] || state.down[VK_RCONTROL];
    case VK_MENU:
        return state.down[VK_MENU] || state.down[VK_LMENU] || state.down[VK_RMENU];
    default:
        // The range check must come first, as it guards the index.
        return ValidKey(key) && state.down[static_cast<size_t>(key)];
    }
}

}  // namespace

SHORT GetKeyState(int virtualKey)
{
    if (!ValidKey(virtualKey))
        return 0;
    bool down = false;
    const MessageModifiers& m = t_messageModifiers;
    // The override covers the generic codes only; VK_LSHIFT and the other sided codes still read
    // the shared table.
    if (m.valid && virtualKey == VK_SHIFT)
        down = m.shift;
    else if (m.valid && virtualKey == VK_CONTROL)
        down = m.control;
    else if (m.valid && virtualKey == VK_MENU)
        down = m.alt;
    else
        down = IsDown(virtualKey);
    // Bit 15 means down and bit 0 means toggled, so a key with both gives 0x8001, which is
    // negative as a SHORT.
    unsigned value = down ? 0x8000u : 0u;
    if (State().toggled[static_cast<size_t>(virtualKey)])
        value |= 1u;
    return static_cast<SHORT>(value);
}

// Skips the message override, so during a key message it can differ from GetKeyState.
SHORT GetAsyncKeyState(int virtualKey)
{
    return static_cast<SHORT>(ValidKey(virtualKey) && IsDown(virtualKey) ? 0x8000u : 0u);
}

BOOL GetKeyboardState(PBYTE keyState)
{
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int key = 0; key < 256; ++key) {
        // Going through GetKeyState applies this thread's override. A down and toggled key
        // sign-extends to 0xFFFF8001, and the masks below reduce it to 0x81.
        const auto state = static_cast<unsigned>(GetKeyState(key));
        keyState[key] = static_cast<BYTE>(((state & 0x8000u) ? 0x80u : 0u) | (state & 1u));
    }
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keyState)
{
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The state set here is the state from now on, whatever the message said.
    t_messageModifiers = {};
    InputState& state = State();
    for (size_t key = 0; key < 256; ++key) {
        state.down[key] = (keyState[key] & 0x80) != 0;
        state.toggled[key] = (keyState[key] & 0x01) != 0;
    }
    // A generic modifier given as up is up, whatever its sides say.
    const struct {
        int generic, left, right;
    } modifiers[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};
    // Must follow the copy loop. With VK_SHIFT at 0x00 and VK_LSHIFT at 0x80, IsDown would
    // otherwise report VK_SHIFT as down.
    for (const auto& m : modifiers) {
        if (!(keyState[m.generic] & 0x80)) {
            state.down[static_cast<size_t>(m.left)] = false;
            state.down[static_cast<size_t>(m.right)] = false;
        }
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    point->x = State().cursorX;
    point->y = State().cursorY;
    return TRUE;
}

namespace tidemark::window::detail::display {

void SetCursorState(int x, int y)
{
    State().cursorX = x;
    State().cursorY = y;
}

}  // namespace tidemark::window::detail::display

namespace tidemark::window {

void SetKeyDown(int virtualKey, bool down)
{
    if (ValidKey(virtualKey))
        State().down[static_cast<size_t>(virtualKey)] = down;
}

void SetMessageModifiers(bool shift, bool control, bool alt) { t_messageModifiers = {true, shift, control, alt}; }

void ClearMessageModifiers() { t_messageModifiers = {}; }

void SetKeyToggled(int virtualKey, bool on)
{
    if (ValidKey(virtualKey))
        State().toggled[static_cast<size_t>(virtualKey)] = on;
}

// Clears the shared state for all threads, but the modifier override of the calling thread only.
void ResetInputState()
{
    t_messageModifiers = {};
    InputState& state = State();
    for (auto& key : state.down)
        key = false;
    for (auto& key : state.toggled)
        key = false;
    state.cursorX = 0;
    state.cursorY = 0;
}

}  // namespace tidemark::window
