#pragma once
// "HqVersion.dat" in the settings folder: the program files with their
// versions and the addresses the update servers serve them under, the
// operators' upgrade configuration; and the lookup of a stock's entry in a
// list block of index values (the status bar's index displays).

#include <cstdint>
#include <functional>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The maintenance command that writes the file (Ctrl+Shift+Alt+F11).
constexpr UINT VERSION_LIST_COMMAND = 26106;

struct ProgramFileVersion {
    CString fileName;  // without folder
    CString version;
};

// The program files of a folder matching a pattern with their versions,
// appended to the list (the program's file-version reader; without one the
// files are listed with empty versions).
using FileVersionScan = std::function<void(const CString& folder, const char* pattern, std::vector<ProgramFileVersion>& list)>;
void SetFileVersionScan(FileVersionScan scan);

// Writes the file anew: the header, then for every file (the list given,
// then the scan of "*.exe" and "*.dll") its version, HTTP address and TCP
// name. The list is emptied. With report the user is told the outcome:
// success only when the file was made and every entry written.
BOOL WriteVersionListFile(std::vector<ProgramFileVersion>& list, BOOL report);
CString GetVersionListPath();

// The values of a stock's entry in an index list block (count at 16,
// 32-byte entries from 20, codes compared trimmed and without case) copied
// into the status bar's record (values 1-3 at 12, 16, 20; 4-9 at 24, 26,
// 42, 44, 46, 58). FALSE, the record unchanged, when there is no entry.
// The walk stays within the block's length.
BOOL FindCodeEntry(const StockCode* code, uint8_t* out, const uint8_t* block, int length);
