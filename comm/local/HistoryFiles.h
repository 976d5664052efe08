#pragma once
// Where the local history data lies: the folder, subfolder, name and
// extension of every kind of history file below the after-close data root,
// and the small file helpers the readers and writers share.

#include <cstdint>
#include <memory>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/base/File.h"

// File kinds: the packet type or type family that asks for a file.
constexpr int HISTORY_KIND_DAY = 0x0010;         // period 1, 7, 30, 90, 360 (days)
constexpr int HISTORY_KIND_MINUTE = 0x0030;      // period in units of five minutes
constexpr int HISTORY_KIND_ONE_MINUTE = 0x00C0;
constexpr int HISTORY_KIND_TREND = 0x0304;       // also 0x0309
constexpr int HISTORY_KIND_TICK = 0x0305;
constexpr int HISTORY_KIND_DETAIL = 0x0602;
constexpr int HISTORY_KIND_FINANCE = 0x0802;
constexpr int HISTORY_KIND_BASE_TEXT = 0x0B05;
constexpr int HISTORY_KIND_GEN = 0x0205;         // OTHER folder only
constexpr int HISTORY_KIND_MASS = 0x0901;        // OTHER folder only

// Modes of GetHistoryFilePath.
constexpr int HISTORY_PATH_CODE = 0;         // name by the code text
constexpr int HISTORY_PATH_SHORT_NAME = 1;   // 4-character names for Shenzhen
constexpr int HISTORY_PATH_CREATE = 2;       // always append and create the subfolder

// Full path of a history file; with a null code the market folder cannot be
// told and the path is empty, except for the kinds that lie directly under
// the root (code lists, notice). folder, when not empty, replaces the market
// folder. period points to the s16 period of the day and minute families.
// Empty for an unknown kind and while the after-close root is not set.
CString GetHistoryFilePath(const StockCode* code, int kind, int mode, const char* folder, const int16_t* period);
// The same path without creating any folder: what the readers use, so that
// answering a request never changes the data root.
CString FindHistoryFilePath(const StockCode* code, int kind, int mode, const char* folder, const int16_t* period);

// Opens for reading and writing, shared. existing: the file must exist;
// otherwise it is created empty (an existing one is truncated). Null for an
// empty path or when the file cannot be opened.
std::unique_ptr<CFile> OpenHistoryFile(const char* path, bool existing);
// Size from the file's status; 0 when it does not exist.
int64_t GetFileSizeOf(const char* path);

// amount := amount * (1 / divisor), truncated toward zero.
void ScaleKLineAmounts(KLineRecord* records, int count, double divisor);

// The folder the data installation reads a folder source from while it
// installs one; empty otherwise.
void SetHistoryImportFolder(const char* folder);
CString GetHistoryImportFolder();
