#pragma once
// The commands of an information page's links (the main dialog bar's
// "top.htm", the hypertext strip): a link's text names a program command in
// "&"-separated fields, "<any>&工具条&<n>" a tool-bar command, and the page
// hands the text to the program instead of following it.

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CWnd;

// The link's fields: the text split at "&"; a text of exactly two fields
// carries the rest of the link as hexadecimal text in its second (two digits
// a byte, high digit first) and is split again once decoded.
CStringArray SplitInfoPageLink(const CString& text);

// Runs the command the link's text names for the main frame: 1 when it was
// taken, 0 for a text of fewer than three fields, no main frame, or a
// command that needs a page frame when none is open. The page's window
// (`host`) owns the menus a link pops up.
LRESULT RunInfoPageLink(const CString& text, CWnd* host = nullptr);

// A page's user items for its stock (F9, F11 and the bar's 3010/3011) open
// in the active page frame as the user menu's links do.
void InstallStockMenuLinkOpener();

// Sends a web view to an address: the main-menu page's view when it is a
// browser (installed by the browser's library; without one the page opens
// as it is).
using InfoPageNavigator = void (*)(CWnd* view, const CString& address);
void SetInfoPageNavigator(InfoPageNavigator navigator);
