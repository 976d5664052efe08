#pragma once
// Ini file access on the private-profile functions: section keys and values,
// texts and integers, values of any length, ini text held in memory, the
// context-help texts of the dialogs and the file-stamp catalogue. Every
// function takes the full path of the file last and caches nothing. Readers
// never create files.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Default of the integer reader that marks a missing value.
constexpr int INI_MISSING_INT = static_cast<int>(0x80000000u);

// Every key of the section (every section name when section is NULL) in file
// order; 0 for a NULL path or a missing or empty file, else 1.
BOOL ReadIniSectionKeys(const char* section, CStringArray& out, const char* path);
// The value of every key of the section, in key order.
BOOL ReadIniSectionEntries(const char* section, CStringArray& out, const char* path);
// Every "key=value" line of the section as its key and value, in file order;
// lines without a key are left out, a missing file or section gives none.
std::vector<std::pair<CString, CString>> ReadIniSectionPairs(const char* section, const char* path);
// 1 with out = the value when present; 0 with out = 0 when absent; 0 with out
// untouched for a NULL path or a missing file.
BOOL ReadIniInt(const char* section, const char* key, int& out, const char* path);
int ReadIniIntOr(const char* section, const char* key, int defaultValue, const char* path);
CString ReadIniStringAnyLength(const char* section, const char* key, const char* defaultValue, const char* path);
// 1 when the value is not empty; 0 with out untouched for a NULL path or a
// missing file.
BOOL ReadIniString(const char* section, const char* key, CString& out, const char* path);
CString ReadIniStringOr(const char* section, const char* key, const char* defaultValue, const char* path);
// 0 for a NULL path, else 1; a NULL key deletes the section, a NULL value the key.
BOOL WriteIniString(const char* section, const char* key, const char* value, const char* path);
BOOL WriteIniInt(const char* section, const char* key, int value, const char* path);

// Parses ini text held in memory. With a section: lists its keys into keys
// (when given) and stores the value of key into value (when given). Without
// a section: lists the section names. 1 when keys holds entries, otherwise
// when value was found; else 0.
BOOL ReadIniTextValue(const char* section, const char* key, CString* value, CStringArray* keys, const char* text,
                      int length);

// 1 when an element read as a hexadecimal number equals the value.
BOOL IsHexValueInList(const CStringArray& list, uint16_t value);

// Binary values as letters, two per byte, low half first ('A' plus the half;
// written with the signed byte, read back by one decoder).
int ReadIniHex(const char* section, const char* key, void* buffer, int size, const char* path);
BOOL WriteIniHex(const char* section, const char* key, const void* data, int length, const char* path);

// The help text of a bracketed key in a help file, or "这是什么?". A key
// missing from the file is appended to it for the next editor of the file.
CString GetContextHelpText(const char* helpPath, const char* key);

constexpr int FILE_STAMP_SIZE = 16;
// Stores the 16-byte record of folder + dataFile in folder + catalogFile.
BOOL SaveFileStamp(const void* record, const char* folder, const char* dataFile, const char* catalogFile);
// Reads it back (zero-filled when absent) and returns the characters read;
// when the data file is gone its section is removed and 0 returned.
int LoadFileStamp(void* record, const char* folder, const char* dataFile, const char* catalogFile);
