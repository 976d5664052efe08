#pragma once
// Installation of the files a quote server sends in answers of the types
// 0x0501 to 0x0505: information texts of the information tree, the user's
// own information files and system files (settings, help, block tables,
// finance and ex-rights tables). The file's stamp is recorded in its
// folder's "DownLoadCfg.cfg".
//
// Names and paths come from the server: every write stays inside its
// folder (absolute paths, ".." and names that are not plain file names are
// refused and logged), and a file is replaced only once its new content is
// complete.

#include <cstdint>

#include "platform/base/WinTypes.h"

// Offsets of a file answer.
constexpr int INFO_FILE_STAMP = 16;
constexpr int INFO_FILE_TREE_LINE = 32;    // 128 bytes
constexpr int INFO_FILE_NAME_PREFIX = 160; // 64 bytes
constexpr int INFO_FILE_RELATIVE = 224;    // 192 bytes
constexpr int INFO_FILE_DATA_LENGTH = 416;
constexpr int INFO_FILE_DATA = 420;

// Stores and installs one file answer.
void WriteInfoFile(const uint8_t* answer, int length);
// Fills the finance table from a received "curfinance.fin" or the ex-rights
// table from "exright.dat" (name compared without case) and saves it under
// its standard name; 1 for those names, 0 for any other. Data that holds no
// entry keeps the table as it was.
int WriteFinanceOrExRights(const uint8_t* data, int length, const char* name);
// Acts on system files (type 0x0505): the second half of the block package
// starts the block conversion, "clientversion.ini" is announced to the main
// window. Non-zero when it did either.
int InstallSystemFile(const uint8_t* answer, int length);

// Opens a received file with the shell (help files); installed by the
// shell part of the program, nothing happens while none is installed.
using ShellOpenFn = void (*)(HWND owner, const char* path);
void SetReceivedFileOpener(ShellOpenFn open);

// Forgets the two halves of the block package seen so far (tests).
void ResetBlockPackageMarks();
