#pragma once
// Intelligent selection: every condition evaluated on each stock's day bars
// up to the end date, and the stocks that satisfied it written to
// "IntelligentSelect.ini" under the condition's formula name; with flag
// 0x0400 each stock's main output value is reported instead.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

DWORD IntelligentSelectionThread(LPVOID status);
// Writes an empty-valued key into the section (an empty key removes the
// section); the file is made when missing. 1 written, 0 not.
int WriteIntelligentSelect(const CString& section, const CString& key);
CString IntelligentSelectPath();
