#pragma once
// Places on the main window that page windows use: the part of the main
// window the docked bars leave free, and the page views' popup menu.

#include "platform/base/WinTypes.h"

class CMenu;
class CWnd;

// The main window's rectangle (screen) less its frame borders and the
// docked, visible bars on their sides; the status bar takes its height and
// one and a half frame heights from the bottom. FALSE without a main window.
BOOL GetFreeWorkRect(RECT* rect);

// The page's popup menu (the first popup of the menu resource, the whole
// menu when that popup is empty) at the cursor, without item 26151, owned by
// the page. 0 (nothing shown) for resource 0 or a menu that does not load.
int ShowPageMenuAtCursor(CWnd* page, UINT menuResource);
// The popup shown by ShowPageMenuAtCursor while it is up; NULL otherwise.
CMenu* GetCurrentPagePopup();
