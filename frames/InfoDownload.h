#pragma once
// Information requests as web downloads: a request packet of the
// information family becomes a task of the outside downloader whose items
// each fetch one object, the whole packet encoded into the item's address.

#include <cstdint>
#include <memory>
#include <vector>

#include "outside/download/DownloadAbi.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CDownloadLib;

// A downloader task that owns its texts and items; Record() is what the
// downloader is handed (valid until the task changes or goes).
class CInfoDownloadTask {
public:
    struct Item {
        CString name;
        CString address;
    };

    CString address;
    CString saveFolder;
    int32_t startFlag = 0;
    HWND window = nullptr;
    intptr_t pointer = 0;
    int32_t secondFlag = 0;
    CString programFolder;
    CString secondFolder;
    int32_t kind = DOWNLOAD_KIND_INFO_REQUEST;
    std::vector<Item> items;

    DownloadTaskInfo* Record();

private:
    DownloadTaskList m_record{};
    std::vector<DownloadRequestItem> m_items;
};

// The program's downloader binding, made, loaded and configured (the
// information site names) on first use; kept until ReleaseInfoDownloader.
CDownloadLib* GetInfoDownloader();
void ReleaseInfoDownloader();
const InfoSiteNames& GetInfoSiteNames();

// The information site's address for a command and a path (see the source
// for the loopback fallbacks); a site's virtual path replaces the path.
CString BuildInfoUrl(const CString& command, const CString& path);

// Item builders: each item's address is the given one followed by the
// marked encoding of the whole packet. 0 and nothing added for a NULL
// packet or a length below 1.
BOOL AddFormulaItem(CInfoDownloadTask* task, const CString& address, const uint8_t* packet, int length);
BOOL AddNamedRequestItem(CInfoDownloadTask* task, const CString& address, const uint8_t* packet, int length);
BOOL AddTitledRequestItem(CInfoDownloadTask* task, const CString& address, const uint8_t* packet, int length);
BOOL AddStockListItems(CInfoDownloadTask* task, const char* address, const uint8_t* packet, int length);
BOOL AddStockItem(CInfoDownloadTask* task, const char* address, const uint8_t* packet, int length, int flag);

// Completes the task (start flags, the download folder, the main window)
// and hands it to the downloader; the caller keeps the task.
void SubmitInfoTask(CInfoDownloadTask* task, const CString& address);
