#pragma once
// Record files of information items: flat files of 520-byte records (the
// item's title record, its stock and the tree line of its path entry), and
// the local search that collects the title records of downloaded list files
// that match key words or a date range into such a file.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/StockCode.h"
#include "info/InfoRequests.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#pragma pack(push, 1)
struct InfoRecord {
    InfoTitleRecord title;
    StockCode stock;
    char treeLine[256];  // GBK, zero-terminated unless it fills the field
};
#pragma pack(pop)
static_assert(sizeof(InfoRecord) == 520);

// Stop values of the search's flag: 3 stops the scans and the search, 4 the search.
inline constexpr int kInfoSearchStop = 3;
inline constexpr int kInfoSearchFinish = 4;

// The records of a file whose length is a whole multiple of 520; a file of
// 0 bytes is deleted, one of another length is left as it is. Empty when
// there is no whole record.
std::vector<InfoRecord> LoadInfoRecordFile(const char* path);
// Removes (remove) or empties the file; 0 for an empty path or a file that
// cannot be opened. A failed removal is logged and still counts.
int ClearInfoFile(const char* path, bool remove);
// Whether the file holds the same item: title without case, date and second key.
bool IsInfoRecordInFile(const InfoTitleRecord& title, const char* path);
// Appends a record unless the file holds the same item; 1 when written.
int AppendInfoRecord(const InfoTitleRecord* title, const StockCode* stock, const char* part1, const char* part2,
                     const char* part3, const char* part4, const char* path);

// The records whose title holds every key word (GBK, case-sensitive, whole
// characters); none without key words. Stops when the flag reads 3.
std::vector<const InfoTitleRecord*> SelectInfoRecordsByWords(const std::vector<const InfoTitleRecord*>& records,
                                                              const CStringArray& words,
                                                              const std::atomic<int>* stop);
// The records dated first to last (both inclusive); none when both are 0.
std::vector<const InfoTitleRecord*> SelectInfoRecordsByDate(const std::vector<const InfoTitleRecord*>& records,
                                                             int32_t first, int32_t last, const std::atomic<int>* stop);
// Walks the folder depth first; every file of the extension that holds a
// list body adds its matching records to the result file (tree line
// "%s特色资讯路径", provider, key, ini file). The status window shows each
// file's path. Returns when the flag reads 3 or 4 (after the current file).
void SearchInfoFolder(const char* folder, const CStringArray& words, int32_t first, int32_t last,
                      const char* provider, const char* key, const char* iniFile, const char* resultPath,
                      const char* extension, HWND status, const std::atomic<int>* stop);
