#pragma once
// The download list request (0x0403) and its answers: the request block the
// download dialog sends, the packed minute time of its range, and the answer
// fields it reads. Shared by the dialog and the loopback quote server.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/StockCode.h"

// Request kinds (offset 20 of the request).
constexpr uint16_t DOWNLOAD_REQUEST_LIST = 0x80;
constexpr uint16_t DOWNLOAD_REQUEST_FILES = 1;

// Answer kinds (offset 16 of the answer).
constexpr uint16_t DOWNLOAD_ANSWER_LIST = 0x80;
constexpr uint16_t DOWNLOAD_ANSWER_WHOLE_FILE = 1;
constexpr uint16_t DOWNLOAD_ANSWER_TODAY_FILE = 4;
constexpr uint16_t DOWNLOAD_ANSWER_MERGE = 8;
constexpr uint16_t DOWNLOAD_ANSWER_DELETE = 0x10;
constexpr uint16_t DOWNLOAD_ANSWER_END = 0x1000;

// Kind list items and the period code each sends.
constexpr int DOWNLOAD_ITEM_ONE_MINUTE = 102;
constexpr int DOWNLOAD_ITEM_FIVE_MINUTE = 103;
constexpr int DOWNLOAD_ITEM_DAY = 104;
uint32_t DownloadPeriodOfItem(int item);  // 0 for an item that downloads no bars

// Everything, both ends of the range.
constexpr uint32_t DOWNLOAD_ALL = 0xFFFFFFFFu;

constexpr int DOWNLOAD_REQUEST_FIXED = 62;    // a request with no codes
constexpr int DOWNLOAD_ANSWER_DATA_AT = 26;   // data of a list or file answer
constexpr int DOWNLOAD_LIST_ENTRY = 66;       // u16 market type, 64-byte name

// Flags byte with the fixed options of this system: complete data on, tick files off.
constexpr uint8_t DOWNLOAD_FLAGS_FIXED = 3;

// (year - 1990) * 100000000 + MMDDhhmm; past 2011 the value passes 2^31,
// so it is unsigned. Years outside 1990..2089 give 0.
uint32_t PackMinuteTime(int year, int month, int day, int hour, int minute);

struct DownloadRange {
    uint32_t first = 0;
    uint32_t last = 0;
};
// The range sent for an item and two picked dates (YYYYMMDD): day data sends
// the dates, minute data the packed minute times of 00:00 of the first and of
// 00:00 + 2400 of the last; fill-all sends DOWNLOAD_ALL twice. nullopt when
// the range is reversed ("起始终止日期不对").
std::optional<DownloadRange> ComputeDownloadRange(int item, int32_t firstDate, int32_t lastDate, bool fillAll);

struct DownloadRequestFields {
    uint16_t kind = DOWNLOAD_REQUEST_LIST;
    uint32_t owner = 0;
    uint32_t period = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t password = 0;
    uint8_t flags = 0;
    std::vector<StockCode> codes;  // a market entry has an empty code
};
// 62 + 8n bytes, little-endian.
std::vector<uint8_t> BuildDownloadRequest(const DownloadRequestFields& fields);
// The list request: 62 bytes, count field 5, kind 0x80, the owner key.
std::vector<uint8_t> BuildDownloadListRequest(uint32_t owner);
// Reads a request back (the server's side); nullopt when the block is short,
// of another type, or its code count does not agree with its length.
std::optional<DownloadRequestFields> ParseDownloadRequest(const uint8_t* data, int length);

struct DownloadListEntry {
    uint16_t marketType = 0;
    CString name;  // UTF-8
};

struct DownloadAnswer {
    uint32_t owner = 0;
    StockCode stock{};
    uint16_t kind = 0;
    uint16_t period = 0;
    const uint8_t* data = nullptr;  // into the packet
    uint32_t length = 0;            // data bytes (file answers) or entry count (list)
    std::vector<DownloadListEntry> entries;
};
// Reads an answer of type 0x0403; nullopt when it is another type or its
// stated length runs past the packet (a truncated answer is never used).
std::optional<DownloadAnswer> ParseDownloadAnswer(const uint8_t* packet, int length);

// Answers as the server builds them.
std::vector<uint8_t> BuildDownloadListAnswer(uint32_t owner, const std::vector<DownloadListEntry>& entries);
std::vector<uint8_t> BuildDownloadFileAnswer(uint32_t owner, const StockCode& stock, uint16_t kind, uint16_t period,
                                             const void* data, uint32_t length);
std::vector<uint8_t> BuildDownloadEndAnswer(uint32_t owner);
