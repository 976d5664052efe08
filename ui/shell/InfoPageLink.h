#pragma once
// The commands of an information page's links (the main dialog bar's
// "top.htm", the hypertext strip): a link's text names a program command in
// "&"-separated fields, "<any>&工具条&<n>" a tool-bar command, and the page
// hands the text to the program instead of following it.

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The link's fields: the text split at "&"; a text of exactly two fields
// carries the rest of the link as hexadecimal text in its second (two digits
// a byte, high digit first) and is split again once decoded.
CStringArray SplitInfoPageLink(const CString& text);

// Runs the command the link's text names for the main frame: 1 when it was
// taken, 0 for a text of fewer than three fields, no main frame, or a
// command that needs a page frame when none is open.
LRESULT RunInfoPageLink(const CString& text);
