#pragma once
// Blocks of bytes as letters inside text records, optionally behind a
// marker the reader recognises, and free names for files a server or a user
// names.

#include "platform/base/CString.h"

// Every byte as two letters of the signed letter encoding (low half first).
void EncodeLetters(CString& out, const void* data, int length);
// The marker 0xFE 0xFE 0xFE 0xFE followed by the data, as letters.
void EncodeMarkedBlock(CString& out, const void* data, int length);
// Title (name without extension) and extension (without dot) of a file
// name; a name that is empty or holds one of \ / : * " < > | gives "临时"
// and "tmp".
void SplitFreeName(CString& title, const char* name, CString& extension);
// The wanted name when no file of that name exists; otherwise the first
// "title<i>.extension" (i = 1, 2, ...) that does not. A name that is empty
// or holds a forbidden character becomes "临时.tmp" first. The name is
// tested as given (relative to the current folder or as a full path).
void MakeFreeFileName(CString& out, const char* wanted);
