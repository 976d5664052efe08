#pragma once
// The program's side of the formula library: the library bound at start-up
// with the main window as its host, and the level-2 code index, which tells
// the answer road the slot of each level-2 stock in the library's shared
// block ("CodeList.css", 11-byte records {int32 slot; 6 code characters;
// one byte}).

#include <cstdint>
#include <map>
#include <string>

#include "platform/base/WinTypes.h"

// Opens the library's manager for the host window (the library then asks
// the host for its links); FALSE when the library is not there.
BOOL StartFormulaLibrary(HWND host);
// Whether the library was started for a host window that still lives (the
// library's windows need it).
BOOL IsFormulaLibraryStarted();

// The formula manager shown over the frame, when the library bound is our
// own (its identity answer); FALSE when it is not.
BOOL OpenFormulaManager(HWND frame);

// The active page's technical-analysis chart redraws its cost distribution
// from its own bars: after a formula window opened over the frame and when
// the right bar turns to its cost panel.
void RefreshCostDistribution();

// Reads "CodeList.css" of the download folder's "CodeList" sub-folder into
// the index; FALSE when the folder or the file cannot be had, or it is empty.
BOOL LoadLevel2CodeList();
const std::map<std::string, int32_t>& GetLevel2CodeIndex();
// Parses the records of a code list into the index (replacing it); the
// number of records taken. A trailing partial record is ignored.
int ParseLevel2CodeList(const uint8_t* bytes, size_t length);
