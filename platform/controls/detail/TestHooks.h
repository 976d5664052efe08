#pragma once
// For use inside the controls layer: where dialogs, message boxes, common
// dialogs and popup menus look for the answers tests queued
// (platform/testing/Dialogs.h; stored in platform/testing/DialogHooks.cpp).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/Dialogs.h"

namespace tidemark::controls::detail {

// True in a headless run (the offscreen platform): unanswered boxes close themselves.
bool HeadlessRun();

bool TakeDialogScript(testing::DialogScript& script);

struct MessageBoxAnswer {
    int result = 0;
    testing::MessageBoxSeen* seen = nullptr;
    testing::DialogScript script;  // set: runs in the box instead of answering it
};
bool TakeMessageBoxAnswer(MessageBoxAnswer& answer);
void RecordMessageBox(const testing::MessageBoxSeen& seen);

struct FileDialogAnswer {
    std::vector<std::string> paths;
    int filterIndex = 0;
    testing::FileDialogSeen* seen = nullptr;
};
bool TakeFileDialogAnswer(FileDialogAnswer& answer);

struct FolderAnswer {
    std::optional<std::string> folder;
    std::string* titleSeen = nullptr;
};
bool TakeFolderAnswer(FolderAnswer& answer);
bool TakeColorAnswer(std::optional<COLORREF>& answer);
bool TakeFontAnswer(std::optional<testing::FontAnswer>& answer);
bool TakePrintAnswer(std::optional<testing::PrintAnswer>& answer);

using PopupMenuChooser = std::function<UINT(HMENU menu, HWND popup)>;
bool TakePopupMenuChooser(PopupMenuChooser& chooser);

// Runs a dialog script inside the dialog's message flow: the dialog
// manager posts this registered message to a dialog that has a script.
UINT DialogScriptMessage();
void AttachDialogScript(HWND dialog, testing::DialogScript script);
void RunAttachedDialogScript(HWND dialog);

}  // namespace tidemark::controls::detail
