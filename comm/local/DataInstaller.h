#pragma once
// The data installation: history data from files (a folder of day files,
// another product's "...DATA" folder, a ZIP archive of day files, a data map
// file ".dad", a foreign day-data file ".vbq") into the local history files;
// the finance-statement file; or the generation of a data file. It runs on
// the data dialog's worker thread, reports progress and a readable report to
// the installation window with "PYM_DOWNLOADDATA_MSG", and stops early when
// that window clears the continue flag; what was stored stays.

#include "comm/local/InstallRequest.h"
#include "comm/local/QKDisk.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Runs the request; everything is reported to the window, nothing thrown.
void InstallData(const InstallRequest* request);
// With a list: expands the path into source files (nothing returned).
// Without: the source object for one file (folders: the local reader, with
// flags 0x2000; ".dad" and ".vbq": a new reader), or null. flags receives
// 0x10 (day data) and the kind bits.
CQKDiskBase* OpenDataSource(const char* path, int* flags, CStringArray* list);
// Destroys a source made by OpenDataSource (the local reader stays).
void DestroyDataSource(CQKDiskBase* source);
// Unpacks the archive into the work folder "$&Temp^" (emptied first) and
// lists the files found directly in it; returns the number of entries.
int ExpandArchive(const char* archive, CStringArray* list);
// The work folder of ExpandArchive, ending in "\".
CString GetArchiveWorkFolder();
