#pragma once
// Driving dialogs, message boxes, common dialogs and popup menus from tests,
// without a person:
//
//   OnNextDialog([](DialogDriver& d) { d.SetText(1001, "600000"); d.Click(IDOK); });
//   EXPECT_EQ(dlg.DoModal(), IDOK);
//
// Each hook serves the next one of its kind, in the order queued. A dialog
// script runs inside the dialog's modal loop, once its messages flow. A
// message box or common dialog answered by a hook returns the answer; one
// left unanswered in a headless run (offscreen platform) closes at once
// with its default button (Cancel for common dialogs) and says so on
// stderr, so a forgotten hook never hangs a test.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/WinDialogs.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"  // GrabWindow, SaveWindowPng

namespace tidemark::testing {

// ---------------------------------------------------------------------------
// Dialogs

class DialogDriver {
public:
    explicit DialogDriver(HWND dialog) : m_dialog(dialog) {}

    HWND hwnd() const { return m_dialog; }
    std::string Caption() const;
    HWND Item(int id) const;
    std::string Text(int id) const;
    // Sets the control's text as code would (WM_SETTEXT; edits notify EN_CHANGE).
    void SetText(int id, std::string_view text);
    // Focuses the control (through the dialog, which selects an edit's
    // text) and types the text as characters.
    void Type(int id, std::string_view text);
    // Clicks a button (press and release: BN_CLICKED to the dialog).
    void Click(int id);
    // Sets a check box or radio button as a click would leave it.
    void Check(int id, UINT state = BST_CHECKED);
    // Selects an item of a combo or list box and notifies the change.
    void Select(int id, int index);
    // Presses a key in the focused control (or the given one), through the
    // dialog keyboard: Enter, Esc, Tab and the arrows act as for a person.
    void Key(UINT virtualKey, int id = 0);
    // Ends the dialog with the result.
    void End(INT_PTR result);
    // Runs the next step once the messages this step caused (keys posted
    // with Key, for instance) have been handled.
    void Then(std::function<void(DialogDriver&)> next);
    // The focused control's id (0 when none of the dialog's).
    int FocusId() const;
    // The dialog as a person would see it: repainted now, then grabbed
    // whole (GrabWindow).
    PixelGrid Grab() const;
    bool GrabPng(const std::string& path) const;

private:
    HWND m_dialog;
};

using DialogScript = std::function<void(DialogDriver&)>;
// The script runs in the next dialog made from a template (modal or
// modeless; message boxes excepted).
void OnNextDialog(DialogScript script);
// Drops scripts, answers and picks not used yet; how many there were.
int ClearPendingHooks();

// ---------------------------------------------------------------------------
// Message boxes

struct MessageBoxSeen {
    std::string text;
    std::string caption;
    UINT type = 0;
    HWND owner = nullptr;
};

// The next message box returns `result` (it is shown and closed with that
// button's command). `seen` receives what the box showed.
void AnswerNextMessageBox(int result, MessageBoxSeen* seen = nullptr);
// The script runs inside the next message box, which stays open until the
// script (or the box's own code, a timer for instance) ends it.
void OnNextMessageBox(DialogScript script, MessageBoxSeen* seen = nullptr);
// Every message box shown since the last call (answered or not).
std::vector<MessageBoxSeen> TakeShownMessageBoxes();

// ---------------------------------------------------------------------------
// Common dialogs

struct FileDialogSeen {
    bool open = true;  // FALSE: a save dialog
    std::string title;
    std::string filter;  // pairs joined by "|" ("Text|*.txt||"), however the caller gave them
    std::string initialDir;
    std::string fileName;  // the suggested name
    std::string defaultExt;
    DWORD flags = 0;
};

// `paths` empty: the dialog is cancelled. Several paths answer a
// multiple-selection dialog. `filterIndex` is 1-based (0 keeps the caller's).
void AnswerNextFileDialog(std::vector<std::string> paths, int filterIndex = 0, FileDialogSeen* seen = nullptr);
// A folder browse: nullopt cancels.
void AnswerNextFolderBrowse(std::optional<std::string> folder, std::string* titleSeen = nullptr);
void AnswerNextColorDialog(std::optional<COLORREF> color);
struct FontAnswer {
    LOGFONTA font{};
    COLORREF color = 0;
};
void AnswerNextFontDialog(std::optional<FontAnswer> answer);
struct PrintAnswer {
    int copies = 1;
    int fromPage = 0;
    int toPage = 0;
    std::string printerName;
};
void AnswerNextPrintDialog(std::optional<PrintAnswer> answer);

// ---------------------------------------------------------------------------
// Popup menus

// The next TrackPopupMenu chooses the command (0 dismisses the menu).
void PickNextPopupMenuItem(UINT command);
// The next TrackPopupMenu asks the function, once the popup window is shown
// (its owner has initialised and measured it), which command to choose.
void OnNextPopupMenu(std::function<UINT(HMENU menu, HWND popup)> choose);

}  // namespace tidemark::testing
