#pragma once
// The display side of a window: a window gets a peer (see Display.h) when
// the display's factory gives it one at creation. The window core tells the peer what
// changed; windows without a peer (message-only, hidden helpers, tests)
// work the same without one. For use inside the platform layer.

#include <memory>

#include "platform/window/WinUser.h"

namespace tidemark::window {

class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void OnShow(bool visible) {}
    virtual void OnEnable(bool enabled) {}
    virtual void OnTextChanged() {}
    virtual void OnStyleChanged(DWORD oldStyle, DWORD newStyle, bool extended) {}
    virtual void OnParentChanged(HWND newParent) {}
    // The window is going away (after WM_NCDESTROY); the peer is deleted next.
    virtual void OnDestroy() {}
};

// Called for every window that is not message-only, after its handle exists
// and before WM_NCCREATE; may return null (no display).
using PeerFactory = std::unique_ptr<WindowPeer> (*)(HWND hWnd, const CREATESTRUCTA& cs);
void SetPeerFactory(PeerFactory factory);
// The window's peer (null when none); valid on the window's thread until it is destroyed.
WindowPeer* GetWindowPeer(HWND hWnd);

// Character for a key-down message, for TranslateMessage: the display knows
// the text of real key events and installs a translator; 0 means none, and
// kUseDefaultCharacter leaves the key to the US-keyboard default (keys the
// program made up itself).
inline constexpr UINT kUseDefaultCharacter = 0xFFFFFFFFu;
using KeyTranslator = UINT (*)(const MSG& keyDown);
void SetKeyTranslator(KeyTranslator translator);
// The Shift, Control and Alt keys as they were when a key message the
// display made was typed; false for a message it did not make. While the
// thread handles such a message GetKeyState answers for those keys with this
// state, as Windows' key state follows the messages a thread takes out.
using KeyModifierReader = bool (*)(const MSG& key, bool& shift, bool& control, bool& alt);
void SetKeyModifierReader(KeyModifierReader reader);
// Takes the key state of a message just taken out of the queue (every
// message: a message that is no key ends the state of the key before it).
void NoteRetrievedMessage(const MSG& msg);
// The Shift, Control and Alt state GetKeyState gives on this thread while it
// handles a key message, until the next message is taken out of the queue.
void SetMessageModifiers(bool shift, bool control, bool alt);
void ClearMessageModifiers();

}  // namespace tidemark::window
