#pragma once
// For use inside the controls layer: the edit box a list or tree view opens
// over an item's label. It ends the edit on Enter (accept) and Escape
// (cancel) through the owner's callback, and when it loses the focus it
// posts the owner a registered message, so the owner ends the edit (accept)
// once the focus change is over.

#include <functional>
#include <optional>
#include <string>

#include "platform/window/WinUser.h"

namespace tidemark::controls::detail {

class InPlaceLabelEditor {
public:
    // `endMessageName` names the message posted to `owner` on focus loss;
    // `end` ends the edit in the owner (with its notices) on Enter or Escape.
    InPlaceLabelEditor(HWND owner, const char* endMessageName, std::function<void(bool accept)> end);
    ~InPlaceLabelEditor();
    InPlaceLabelEditor(const InPlaceLabelEditor&) = delete;
    InPlaceLabelEditor& operator=(const InPlaceLabelEditor&) = delete;

    // The open edit box, or null.
    HWND Edit() const { return m_edit; }

    // Opens the box over `rect` with `text` all selected, and focuses it.
    // Null when the box could not be made.
    HWND Open(const std::string& text, const RECT& rect, HFONT font);

    // Takes the box away (the focus goes back to the owner if the box had
    // it) and returns what it held; nothing when no box was open.
    std::optional<std::string> Close();

    // The owner's handling of the message the box posted: ends the edit
    // (accept when wParam is set) if it is for the box still open. False when
    // `message` is some other message.
    bool HandleEndMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT Hook(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_owner;
    UINT m_endMessage;
    std::function<void(bool accept)> m_end;
    HWND m_edit = nullptr;
    WNDPROC m_editProc = nullptr;
};

}  // namespace tidemark::controls::detail
