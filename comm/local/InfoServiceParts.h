#pragma once
// The few services of the information service that the received-file
// installation and the commentary store use: the tree-line helpers, the
// name of a prefixed information file, the folder of a tree node (through
// the links the information service installs, LocalServerLinks.h) and the
// duplicate test of a favourites list.

#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Joins four parts with ';'; an empty part is written as one blank.
CString MakeInfoTreeLine(const char* part1, const char* part2, const char* part3, const char* part4);
// Splits a tree line into four parts (the fourth defaults to "infopath.ini").
void SplitInfoTreeLine(const char* line, CString& part1, CString& part2, CString& part3, CString& part4);
// The folder (ending in "\") of the tree node's information files for the
// stock; 0 when the information service does not know one.
int ResolveInfoFolder(const StockCode* stock, const char* part1, int zero, CString& folder, const char* part2,
                      const char* part3, const char* part4);
// "UsrDefInfo\" below the information-data folder, created when missing.
CString GetUserInfoFolder();
// The name prefix of a file answer record (answer offset 16), "-", and the
// file-name part of its relative path; empty for a null record. The record
// is read within recordLength bytes.
CString MakeInfoFileName(const uint8_t* record, int recordLength);

// Size of a favourites record.
constexpr int INFO_FAVORITE_RECORD_SIZE = 520;
// Non-zero when the favourites file holds a record with the same title
// (bytes 11 to 74, compared without case) and the same s32 values at bytes
// 3 and 7; 0 when the file is missing, empty or holds none.
int InfoFavoriteExists(const uint8_t* record, const char* favoritesPath);

// The last path element of a relative path (after the last '\' or '/').
CString FileNamePartOf(const char* path);
// A plain file name: not empty, not "." or "..", and none of the characters
// a file name cannot hold (\ / : * ? " < > | and control characters).
bool IsPlainFileName(const char* name);
// A relative path below a folder: plain names separated by '\' or '/', no
// drive, no leading separator and no "." or ".." element.
bool IsConfinedRelativePath(const char* path);
