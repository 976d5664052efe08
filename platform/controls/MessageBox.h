#pragma once
// The class library's message boxes: AfxMessageBox shows a message box
// owned by the application's main window with the application's name as
// its caption (see MessageBoxA in WinDialogs.h for the box itself).

#include "platform/controls/WinDialogs.h"

int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is the string resource of the id.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
