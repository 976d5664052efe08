#pragma once
// The records the program hands the background downloader ("Download.dll"):
// a task (DownloadTaskInfo) and, for information requests, the task
// followed by its request items, one web request each.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/base/WinTypes.h"

// The record of a download task (texts are the caller's).
struct DownloadTaskInfo {
    const char* name = "";
    const char* workFolder = "";
    int32_t fileFlag = 0;
    HWND owner = nullptr;
    int32_t unused = 0;
    intptr_t fileFlagOrSite = 0;
    const char* programFolder = "";
    const char* workFolder2 = "";
    int32_t kind = 0;  // 0 file task, 0xA0000 first task, 0x800000 download command
};

// Kinds of DownloadTaskInfo::kind.
constexpr int32_t DOWNLOAD_KIND_INFO_REQUEST = 0x10000;
constexpr int32_t DOWNLOAD_KIND_SITE_CONFIG = 0xA0000;
constexpr int32_t DOWNLOAD_KIND_DOWNLOAD = 0x800000;

// One object of a task: the name it is saved under (a file name or a
// stock code) and the whole web address that fetches it.
struct DownloadRequestItem {
    const char* name = "";
    const char* address = "";
};

// A task of kind DOWNLOAD_KIND_INFO_REQUEST: the task, then its items.
struct DownloadTaskList {
    DownloadTaskInfo info;
    int32_t itemCount = 0;
    const DownloadRequestItem* items = nullptr;
};

// The information site names of the configuration task (its pointer).
struct InfoSiteNames {
    char section[128];
    char label[64];
};

// "PYM_DOWNLOADDATA_MSG" code 2 record the downloader reports progress with
// to the task's window: state 0 started, 4 one more object done, 2 ended.
struct DownloadProgress {
    int32_t state = 0;
    int32_t total = 0;
    int32_t done = 0;
};
constexpr int32_t DOWNLOAD_PROGRESS_CODE = 2;
constexpr int32_t DOWNLOAD_STATE_START = 0;
constexpr int32_t DOWNLOAD_STATE_STEP = 4;
constexpr int32_t DOWNLOAD_STATE_END = 2;

// "PYM_DOWNLOADDATA_Other_MSG": an information object fetched for a task
// that is a server's file packet (the answer to the web dialog's express or
// download-index request) is sent to every top-level window, wParam 0 and
// lParam a CommEvent (outside/relaywire/CommEvent.h) whose event is this
// code and whose packet is the object, valid during the call.
constexpr int32_t DOWNLOAD_EVENT_SERVER_FILES = 1024;
// Its file packet: a 16-bit type (8 or 9 in its low four bits), the item count at
// 16, then from 20 the items, each a name and a length, then its data.
struct ServerFilesHeader {
    uint16_t type;
    uint8_t reserved[14];
    int32_t count;
};
static_assert(sizeof(ServerFilesHeader) == 20);
struct ServerFileItemHead {
    char name[260];
    int32_t length;
};
static_assert(sizeof(ServerFileItemHead) == 264);
// Whether the bytes are such a packet: 8 or 9 in the type's low four bits,
// room for the header.
inline bool IsServerFilesPacket(const void* bytes, size_t length)
{
    if (!bytes || length < sizeof(ServerFilesHeader))
        return false;
    ServerFilesHeader header;
    std::memcpy(&header, bytes, sizeof header);
    return (header.type & 0xF) == 8 || (header.type & 0xF) == 9;
}

// Exports of the stand-in.
extern "C" {
using PymStartFn = int (*)();
using PymEndFn = int (*)();
using PymSetOptionFn = int (*)(int option, intptr_t value);
}
// PymSetOption: the option that makes OperatorA wait until the task is
// done (value 1) rather than return at once (0, the default).
constexpr int DOWNLOAD_OPTION_WAIT = 1;
