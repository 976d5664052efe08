#pragma once
// The byte formats of information traffic: the 70-byte information request
// header, the 256-byte title record of list answers, the 420-byte
// information-file request (0x0501-0x0504, 0x0507) and its answer,
// the request builder and the list answer parser.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"

struct CommEvent;

#pragma pack(push, 1)
// One information title as list answers and record files carry it. Only the
// fields below are read; the other bytes travel unchanged.
struct InfoTitleRecord {
    uint8_t head[3];
    int32_t date;        // YYYYMMDD
    int32_t secondKey;   // with date and title identifies the item
    char title[64];      // GBK, zero-terminated
    char filePath[80];   // server path of the file holding the item
    int32_t offset;      // of the item in that file
    int32_t length;      // of the item
    uint8_t rest[91];
    uint16_t connectKind;  // real-time commentary items: the channel's connection kind

    CString Title() const;
    CString FilePath() const;
    void SetTitle(const char* utf8);
    void SetFilePath(const char* utf8);
    // Byte 199: the item's text is BIG5.
    bool IsBig5() const { return rest[199 - 163] != 0; }
};
#pragma pack(pop)
static_assert(sizeof(InfoTitleRecord) == 256);

// The 70-byte header block appended to information texts.
struct InfoRequestHeader {
    uint8_t bytes[70];
    void Init();
    void Set(uint8_t kind, const char* textA, const char* textB);
    bool IsHeader() const;
};
static_assert(sizeof(InfoRequestHeader) == 70);

// Offsets of an information-file request and of its answer.
inline constexpr int kInfoRequestSize = 420;
inline constexpr int kInfoRequestStart = 24;
inline constexpr int kInfoRequestEnd = 28;
inline constexpr int kInfoRequestTreeLine = 36;
inline constexpr int kInfoRequestTitle = 164;
inline constexpr int kInfoRequestPath = 228;
inline constexpr int kInfoAnswerTreeLine = 32;
inline constexpr int kInfoAnswerLength = 416;
inline constexpr int kInfoAnswerData = 420;

// A day's titles of a list answer, in answer order.
struct InfoDateGroup {
    int32_t date = 0;
    std::vector<std::unique_ptr<InfoTitleRecord>> records;
};

// An information-file request, or empty: a type outside the 0x05xx family,
// 0x0505/0x0506, an unknown path entry, or an item type without a title.
std::vector<uint8_t> BuildInfoFileRequest(const StockCode* stock, uint8_t serial, uint16_t type, const char* keyFormat,
                                          uint32_t owner, const InfoTitleRecord* title, const char* provider,
                                          const char* key, const char* iniFile);
// "title-file name" of a request.
CString MakeInfoRequestCaption(const uint8_t* request, int length);

// The title records of a list body: after an optional 16-byte head; none
// when the length fits no layout.
std::vector<const InfoTitleRecord*> LocateTitleRecords(const uint8_t* data, int length);
// Takes a complete 0x0501/0x0502 answer whose tree line has the key format
// of the view kind: copies of its records and/or its date groups. 1 when taken.
int ParseInfoListAnswer(int viewKind, const CommEvent* answer, std::vector<std::unique_ptr<InfoTitleRecord>>* titles,
                        std::vector<InfoDateGroup>* groups, bool flag);
// The data of a complete information answer (after its 420 bytes), or empty.
CString InfoAnswerText(const CommEvent* answer);
// The data of an information-file answer: the u32 length at 416 and that
// many bytes from 420. nullopt when the packet is shorter than 420 bytes or
// its length reaches past the bytes received.
std::optional<std::span<const uint8_t>> InfoAnswerData(const uint8_t* packet, int length);

// Fills the map with the lines of a report-information text (CR LF apart;
// the piece after the last CR LF counts, even when empty), each with value
// 0, after emptying it: 130. No text, no length or no map: 0, the map
// untouched.
int LoadReportInfoLines(const char* text, int length, std::map<CString, int>* lines);
// Whether a complete 0x0501/0x0502 answer's tree line names the report
// information ("%s报表资讯路径", any case).
bool IsReportInfoAnswer(const uint8_t* packet, int length);

// The information service's 0x0D06 answer: a 50-byte record whose numbers
// travel in network byte order. The client reads it and acts on nothing.
struct InfoServiceStatus {
    uint16_t head = 0;
    std::array<uint16_t, 4> shorts{};
    std::array<uint32_t, 4> longs{};
    uint32_t first = 0;
    uint32_t second = 0;
    std::array<uint8_t, 16> tail{};
};
inline constexpr int kInfoServiceStatusSize = 50;
// The record in host byte order; nullopt when the packet is shorter.
std::optional<InfoServiceStatus> ReadInfoServiceStatus(const uint8_t* packet, int length);
