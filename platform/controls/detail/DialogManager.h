#pragma once
// For use inside the controls layer: the state the dialog manager keeps for
// each dialog window, and the modal loop of DialogBox and message boxes.

#include <string>

#include "platform/controls/WinDialogs.h"

namespace tidemark::controls::detail {

struct DialogState {
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE baseUnits{8, 16};  // dialog base units of the font (pixels per 4 x and 8 y units)
    UINT defId = 0;         // DM_SETDEFID; 0 for none
    bool ended = false;     // EndDialog was called
    INT_PTR result = 0;
    bool messageBox = false;
    HWND savedFocus = nullptr;
};

// The state of a dialog window (class "#32770" or one derived from it); null otherwise.
DialogState* DialogStateOf(HWND dialog);

// Runs the dialog modally: disables the owner, shows the dialog, pumps
// messages through IsDialogMessage until EndDialog, enables the owner and
// destroys the dialog. Returns the EndDialog result (-1 when the dialog
// went away without one).
INT_PTR RunDialogBox(HWND dialog, HWND owner);

// The top-level window that owns dialogs made for `parent` (the parent's
// top-level window; null stays null).
HWND DialogOwner(HWND parent);

// Whether a window is a dialog control that stops the tab walk (a child
// dialog or a window with WS_EX_CONTROLPARENT is walked into instead).
bool IsControlParent(HWND hWnd);

// The font of a template as a GDI font (the caller owns it) and its base units.
HFONT CreateDialogFont(int pointSize, const std::string& face, int weight, bool italic, BYTE charset);
SIZE FontBaseUnits(HFONT font);

// Gives the focus to a control of the dialog the way the dialog keyboard
// does: the default push button follows the focus, an edit's text is selected.
void FocusDialogControl(HWND dialog, HWND control, bool selectText);

// Marks the next dialog made on this thread as a message box (dialog
// scripts leave it to the message-box answers).
void MarkNextDialogAsMessageBox();

}  // namespace tidemark::controls::detail
