#pragma once
// The run log "runlog.dat" in the settings folder, into which every part of
// the program writes its error lines. Safe to call from any thread and from
// several processes: each line goes to the file in one append.

#include "platform/base/CString.h"

// Module names of the error lines.
inline constexpr const char* MODULE_TOOLS = "QKTools";
inline constexpr const char* MODULE_DISK = "QKDiskLib";
inline constexpr const char* MODULE_PROGRAM = "Tidemark";

// A log larger than this is emptied before the next line; a log of exactly
// this size is kept.
constexpr long long RUN_LOG_MAX_BYTES = 10LL * 1024 * 1024;

// Appends "YYYY-MM-DD hh:mm:ss\t<text>\r\n"; drops the line silently when
// the log cannot be opened.
void WriteRunLog(const char* text);
inline void WriteRunLog(const CString& text) { WriteRunLog(text.GetString()); }

// "模块：<module>  文件：<file> 行：<line> \r\n\t\t\t描述：<description>"
CString FormatErrorLine(const char* module, const char* file, int line, const char* description);
// Writes an error line to the run log.
void WriteErrorLog(const char* module, const char* file, int line, const char* description);

// The run log's path (settings folder + "runlog.dat"), computed once.
CString GetRunLogPath();
