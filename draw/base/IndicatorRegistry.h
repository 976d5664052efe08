#pragma once
// The program-wide registry of the technical indicators offered in the
// daily chart's bottom pane: formula key -> the formula's value holder, in
// the order they are offered. The public data's UpdateIndicatorList fills
// and empties it.

class CSymbolMap;

// The registry, made on first use.
CSymbolMap* GetGlobalNameMap();

#include "platform/base/CString.h"

// The next (forward) or previous name of the bottom indicator list of
// "AdvanceFile.cfg", wrapping at both ends; a name not in the list gives the
// last entry going forward and the first going back; an empty list, "".
CString GetNeighbourIndicatorName(const char* name, bool forward);
