// The background downloader stand-in "Download.dll": it fetches the objects
// of the tasks the program hands it over HTTP, on a thread of its own, and
// saves each under its name in the task's save folder, telling the task's
// window how far it is. A name (the task's or the one the server proposes)
// that is not a plain file name is refused: nothing lands outside the
// folder.

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/download/ContentDisposition.h"
#include "outside/download/DownloadAbi.h"
#include "outside/relaywire/CommEvent.h"
#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/net/WinInet.h"
#include "platform/window/WinUser.h"

#define DOWNLOAD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Item {
    std::string name;
    std::string address;
};

// A task copied out of the caller's records, which may go away at once.
struct Task {
    std::string saveFolder;
    HWND window = nullptr;
    std::vector<Item> items;
};

struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Task*> queue;
    std::thread worker;
    bool stopping = false;
    bool wait = false;
    std::string siteSection;
    std::string profile;
};

// Never destroyed: a worker may still be finishing its object when the
// process ends.
State& Shared()
{
    static State* state = new State;
    return *state;
}

UINT ProgressMessage()
{
    static const UINT message = ::RegisterWindowMessageA("PYM_DOWNLOADDATA_MSG");
    return message;
}

UINT ServerFilesMessage()
{
    static const UINT message = ::RegisterWindowMessageA("PYM_DOWNLOADDATA_Other_MSG");
    return message;
}

// A file packet the server answered with goes to every top-level window:
// the web dialog that asked takes it, the others leave it.
void TellServerFiles(std::string& body)
{
    if (!IsServerFilesPacket(body.data(), body.size()))
        return;
    CommEvent event;
    event.m_nEvent = DOWNLOAD_EVENT_SERVER_FILES;
    event.m_nTotal = static_cast<int32_t>(body.size());
    event.m_nReceived = event.m_nTotal;
    event.m_pData = reinterpret_cast<uint8_t*>(body.data());
    ::SendMessageA(HWND_BROADCAST, ServerFilesMessage(), 0, reinterpret_cast<LPARAM>(&event));
}

void Report(HWND window, int32_t state, int32_t total, int32_t done)
{
    if (!window || !::IsWindow(window))
        return;
    DownloadProgress progress{state, total, done};
    ::SendMessageA(window, ProgressMessage(), DOWNLOAD_PROGRESS_CODE, reinterpret_cast<LPARAM>(&progress));
}

// The file name a Content-Disposition header proposes, empty when none.
std::string ProposedName(HINTERNET request)
{
    char headers[8192] = {};
    DWORD size = sizeof headers;
    if (!::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers, &size, nullptr))
        return {};
    return ProposedFileName(headers, std::min<size_t>(size, sizeof headers));
}

// Fetches one object; true when it was saved.
bool Fetch(HINTERNET session, const std::string& folder, const Item& item)
{
    HINTERNET request = ::InternetOpenUrlA(session, item.address.c_str(), nullptr, 0, 0, 0);
    if (!request)
        return false;
    DWORD status = 0;
    DWORD size = sizeof status;
    ::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    std::string name = ProposedName(request);
    if (name.empty())
        name = item.name;
    bool saved = false;
    if (status == HTTP_STATUS_OK && IsPlainFileName(name)) {
        std::string body;
        char buffer[16384];
        DWORD read = 0;
        while (::InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0)
            body.append(buffer, read);
        // A file of that name from before stays whole unless this one is.
        std::string replaced;
        saved = tidemark::ReplaceNativeFile(ToNativePath(folder + name), body, replaced);
        if (body.size() <= static_cast<size_t>(INT32_MAX))
            TellServerFiles(body);
    }
    ::InternetCloseHandle(request);
    return saved;
}

void Run(Task& task)
{
    HINTERNET session = ::InternetOpenA("Download", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    const auto total = static_cast<int32_t>(task.items.size());
    Report(task.window, DOWNLOAD_STATE_START, total, 0);
    int32_t done = 0;
    for (const Item& item : task.items) {
        if (session)
            Fetch(session, task.saveFolder, item);
        Report(task.window, DOWNLOAD_STATE_STEP, total, ++done);
    }
    Report(task.window, DOWNLOAD_STATE_END, total, done);
    if (session)
        ::InternetCloseHandle(session);
}

void Work()
{
    State& s = Shared();
    for (;;) {
        Task* task = nullptr;
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.changed.wait(hold, [&] { return s.stopping || !s.queue.empty(); });
            if (s.queue.empty())
                return;
            task = s.queue.front();
            s.queue.pop_front();
        }
        Run(*task);
        delete task;
    }
}

void StartLocked(State& s)
{
    if (!s.worker.joinable()) {
        s.stopping = false;
        s.worker = std::thread(Work);
    }
}

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

DOWNLOAD_EXPORT int PymStart()
{
    State& s = Shared();
    std::lock_guard<std::mutex> hold(s.lock);
    StartLocked(s);
    return 1;
}

// Drops the waiting tasks; the worker ends after the object it is fetching.
// It is not waited for: it may be telling a window of the calling thread
// how far it is.
DOWNLOAD_EXPORT int PymEnd()
{
    State& s = Shared();
    std::lock_guard<std::mutex> hold(s.lock);
    s.stopping = true;
    for (Task* task : s.queue)
        delete task;
    s.queue.clear();
    s.changed.notify_all();
    if (s.worker.joinable())
        s.worker.detach();
    return 1;
}

DOWNLOAD_EXPORT int PymSetOption(int option, intptr_t value)
{
    if (option != DOWNLOAD_OPTION_WAIT)
        return 0;
    State& s = Shared();
    std::lock_guard<std::mutex> hold(s.lock);
    s.wait = value != 0;
    return 1;
}

DOWNLOAD_EXPORT int OperatorA(DownloadTaskInfo* info)
{
    if (!info)
        return 0;
    State& s = Shared();
    if (info->kind == DOWNLOAD_KIND_SITE_CONFIG) {
        std::lock_guard<std::mutex> hold(s.lock);
        s.profile = Text(info->name);
        if (const auto* names = reinterpret_cast<const InfoSiteNames*>(info->fileFlagOrSite))
            s.siteSection.assign(names->section, strnlen(names->section, sizeof names->section));
        return 1;
    }
    if (info->kind != DOWNLOAD_KIND_INFO_REQUEST)
        return 0;
    const auto* list = reinterpret_cast<const DownloadTaskList*>(info);
    auto task = std::make_unique<Task>();
    task->saveFolder = Text(info->workFolder);
    task->window = info->owner;
    for (int32_t i = 0; list->items && i < list->itemCount; ++i)
        task->items.push_back({Text(list->items[i].name), Text(list->items[i].address)});
    std::unique_lock<std::mutex> hold(s.lock);
    if (s.wait) {
        // On the caller's thread: its window is told without a thread switch.
        hold.unlock();
        Run(*task);
        return 1;
    }
    StartLocked(s);
    s.queue.push_back(task.release());
    s.changed.notify_all();
    return 1;
}
