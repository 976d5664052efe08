#include "comm/InitPacketWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "core/RunLog.h"
#include "platform/base/CString.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Thread.h"

namespace {

struct InitQueue {
    std::mutex lock;
    std::deque<std::unique_ptr<InitQueueRecord>> records;
    std::atomic<size_t> size{0};
    bool workerStarted = false;

    // The worker never ends, but it must not be building market tables and
    // files while the program frees them or the process exits: when stopped
    // it finishes the packet in hand and takes no other until a new packet
    // is queued.
    std::mutex stateLock;
    std::condition_variable idle;
    bool busy = false;
    bool exiting = false;
    // The table writing handed to the user-interface thread (under stateLock):
    // the worker waits until it ran, or, when the program ends first, until
    // it is certain not to run.
    const std::function<void()>* pendingWrite = nullptr;
    bool writeRunning = false;
    bool writeDone = false;
};

InitQueue& Queue()
{
    static InitQueue* queue = new InitQueue();  // lives as long as the worker, to the end of the process
    return *queue;
}

struct WorkerParameter {
    uint32_t m_reserved[3] = {};
    std::atomic<int> m_started{0};
    InitQueue* m_pQueue = nullptr;
};

std::atomic<OpenIntradayFileFn> g_intradayOpener{nullptr};

constexpr const char* kModuleFile = "DataInitThread";

DWORD InitPacketWorker(LPVOID parameter)
{
    auto* param = static_cast<WorkerParameter*>(parameter);
    InitQueue& queue = *param->m_pQueue;
    param->m_started = 1;
    for (;;) {
        Sleep(1000);
        while (queue.size == 0)
            Sleep(1000);
        std::unique_ptr<InitQueueRecord> record;
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            if (queue.records.empty())
                continue;
            record = std::move(queue.records.front());
            queue.records.pop_front();
            queue.size = queue.records.size();
        }
        {
            std::unique_lock state(queue.stateLock);
            // Parked until a packet is queued again, or the process is gone.
            queue.idle.wait(state, [&] { return !queue.exiting; });
            queue.busy = true;
        }
        try {
            ProcessInitPacket(*record);
        } catch (const std::exception&) {
            // The record and its packet go with the unique_ptr; the loop goes on.
        }
        {
            std::lock_guard state(queue.stateLock);
            queue.busy = false;
        }
        queue.idle.notify_all();
    }
}

// Runs at exit, before the objects made before the worker are destroyed.
void LetTheWorkerFinishItsPacket() { StopInitPacketWorker(); }


// Writes the tables where the frame says (see CInitPacketFrame::PostTableWrite).
void WriteTables(CInitPacketFrame& frame, const std::function<void()>& write)
{
    InitQueue& queue = Queue();
    {
        std::lock_guard state(queue.stateLock);
        queue.pendingWrite = &write;
        queue.writeRunning = false;
        queue.writeDone = false;
    }
    if (!frame.PostTableWrite()) {
        {
            std::lock_guard state(queue.stateLock);
            queue.pendingWrite = nullptr;
        }
        write();
        return;
    }
    std::unique_lock state(queue.stateLock);
    queue.idle.wait(state, [&] { return queue.writeDone || (queue.exiting && !queue.writeRunning); });
    // Not run by the time the program ends: it never will be.
    queue.pendingWrite = nullptr;
}

} // namespace

void RunPendingTableWrite()
{
    InitQueue& queue = Queue();
    const std::function<void()>* write = nullptr;
    {
        std::lock_guard state(queue.stateLock);
        if (!queue.pendingWrite || queue.writeRunning || queue.writeDone)
            return;
        write = queue.pendingWrite;
        queue.writeRunning = true;
    }
    try {
        (*write)();
    } catch (...) {
        // The worker goes on with its packet; the tables are as far as they got.
    }
    {
        std::lock_guard state(queue.stateLock);
        queue.writeRunning = false;
        queue.writeDone = true;
        queue.pendingWrite = nullptr;
    }
    queue.idle.notify_all();
}

void StopInitPacketWorker()
{
    InitQueue& queue = Queue();
    std::unique_lock state(queue.stateLock);
    queue.exiting = true;
    // A worker waiting for the user-interface thread to write its tables
    // gives up its packet: this thread is ending the program.
    queue.idle.notify_all();
    // Bounded: an exit must never hang on a packet.
    queue.idle.wait_for(state, std::chrono::seconds(10), [&] { return !queue.busy; });
}

void SetInitWorkerIntradayOpener(OpenIntradayFileFn opener) { g_intradayOpener = opener; }

std::unique_ptr<InitQueueRecord> MakeInitQueueRecord(const CommEvent* event, CInitPacketFrame* frame)
{
    if (!event || !event->m_pData || event->m_nTotal <= 0)
        return nullptr;
    auto record = std::make_unique<InitQueueRecord>();
    record->m_event.m_hConnection = event->m_hConnection;
    record->m_event.m_nChannelRef = event->m_nChannelRef;
    record->m_event.m_nState = INIT_RECORD_QUEUED;
    record->m_event.m_nTotal = event->m_nTotal;
    record->m_pFrame = frame;
    record->m_packet.assign(event->m_pData, event->m_pData + event->m_nTotal);
    record->m_event.m_pData = record->m_packet.data();
    return record;
}

void EnqueueInitPacket(std::unique_ptr<InitQueueRecord> record)
{
    if (!record)
        return;
    InitQueue& queue = Queue();
    {
        std::lock_guard state(queue.stateLock);
        queue.exiting = false;
    }
    queue.idle.notify_all();
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.records.push_back(std::move(record));
        queue.size = queue.records.size();
        if (!queue.workerStarted) {
            queue.workerStarted = true;
            start = true;
        }
    }
    if (!start)
        return;
    // The parameter lives as long as the worker, which never ends.
    auto* param = new WorkerParameter();
    param->m_pQueue = &queue;
    HANDLE thread = CreateThread(nullptr, 0, &InitPacketWorker, param, 0, nullptr);
    if (!thread) {
        delete param;
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.workerStarted = false;
        return;
    }
    while (!param->m_started)
        Sleep(20);
    CloseHandle(thread);
    std::atexit(&LetTheWorkerFinishItsPacket);
}

int ProcessInitPacket(InitQueueRecord& record)
{
    const uint8_t* packet = record.m_packet.data();
    const int length = static_cast<int>(record.m_packet.size());
    if (record.m_packet.empty() || length <= 20 || !record.m_pFrame) {
        record.m_event.m_nState = INIT_RECORD_DONE;
        return -1;
    }
    record.m_event.m_nState = INIT_RECORD_WORKING;
    int16_t markets;
    uint16_t origin;
    std::memcpy(&markets, packet + 16, sizeof(markets));
    std::memcpy(&origin, packet + 18, sizeof(origin));
    if (markets <= 0) {
        WriteErrorLog(MODULE_PROGRAM, kModuleFile, __LINE__, "非法初始化包");
        record.m_event.m_nState = INIT_RECORD_DONE;
        return -1;
    }

    std::string firstName;
    uint16_t firstType = 0;
    if (length >= 20 + static_cast<int>(sizeof(MarketBlockHeader))) {
        MarketBlockHeader head;
        std::memcpy(&head, packet + 20, sizeof(head));
        firstName = ReadGbkField(head.m_szName, sizeof(head.m_szName));
        firstType = head.m_wType;
    }
    CString text;
    text.Format("收到==%s初始化包==市场个数：%d -包含市场:%s(%x)", origin == 0 ? "请求" : "主推",
                static_cast<int>(markets), firstName.c_str(), static_cast<unsigned>(firstType));
    text += "\r\n\t\t\t    市场信息如下:";

    int loaded = 0;
    bool whole = false;
    WriteTables(*record.m_pFrame, [&] {
        uint16_t previousClass = 0;
        std::vector<uint16_t> loadedClasses;
        size_t at = 20;
        for (int k = 0; k < markets; ++k) {
            const size_t remaining = static_cast<size_t>(length) - at;
            int subMarkets = 0;
            int stocks = 0;
            // A block that cannot be located or runs past the packet ends the
            // walk: the blocks after it cannot be found.
            if (at >= static_cast<size_t>(length) ||
                !ReadMarketBlockCounts(packet + at, remaining, &subMarkets, &stocks) || stocks < 0 ||
                MarketBlockSize(subMarkets, stocks) > static_cast<long long>(remaining))
                break;
            CMarketData* market = nullptr;
            if (LoadMarketTables(packet + at, remaining, stocks, &market, nullptr, TRUE) && market) {
                ++loaded;
                text.AppendFormat("\r\n\t\t\t\t市场%d:%s(%x), Date:%d, Count:%d, CRC:%x", k + 1,
                                  market->GetName().c_str(), static_cast<unsigned>(market->m_wType), market->m_nTradeDate,
                                  static_cast<int>(market->m_nSubMarkets), static_cast<unsigned>(market->m_dwCrc));
                uint16_t marketClass = market->m_wMarketType & 0xF000;
                if (marketClass != previousClass) {
                    NumberSubMarkets(market->m_wMarketType);
                    previousClass = marketClass;
                }
                if (std::find(loadedClasses.begin(), loadedClasses.end(), marketClass) == loadedClasses.end())
                    loadedClasses.push_back(marketClass);
                OpenIntradayFileFn opener = g_intradayOpener;
                (opener ? opener : &OpenMarketIntradayFile)(market, TRUE);
                SaveMarketFile(market);
            }
            at += static_cast<size_t>(MarketBlockSize(subMarkets, stocks));
        }
        // Numbering on the first market of a class leaves the later markets of
        // the same packet without menu ids; number each class again now that
        // all its markets are there.
        for (uint16_t marketClass : loadedClasses)
            NumberSubMarkets(marketClass);
        whole = loaded == markets;
        if (whole)
            AddClassListSlots();
    });
    if (whole) {
        text += "\r\n\t\t\t\t当前包初始化==全部==成功!";
    } else {
        text.AppendFormat("\r\n\t\t\t\t当前包初始化--部分(%d/%d)--成功!", loaded, static_cast<int>(markets));
    }
    WriteErrorLog(MODULE_PROGRAM, kModuleFile, __LINE__, text);
    record.m_pFrame->LoadKeyboardOrder();
    record.m_event.m_nState = INIT_RECORD_DONE;
    return loaded;
}
