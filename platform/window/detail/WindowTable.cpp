/*
 * Hands out window handles, resolves them to records and takes them back. Allocation and release
 * run under one mutex, while a lookup reads just atomics and takes no lock. That works because
 * chunks of records, once created, stay at the same address, and because a handle is published
 * last and withdrawn first. A freed slot keeps its generation and joins a queue, from which
 * allocation later takes it under a new handle value.
 */
#include "platform/window/detail/WindowTable.h"

#include <algorithm>
#include <deque>

namespace tidemark::window::detail {
namespace {

constexpr uint32_t kChunkSize = 256;
constexpr uint32_t kChunkCount = 256;  // 65,535 windows at once (slot 0 is never used)
constexpr uint16_t kMaxGeneration = 0x7FFF;  // keeps handles positive as signed 32-bit values
// Freed slots wait in line before reuse, so a stale handle's slot is rarely
// reused soon (the generation catches it anyway).
constexpr size_t kReuseAfter = 1024;

struct Table {
    std::mutex mutex;
    std::atomic<WindowRecord*> chunks[kChunkCount] = {};
    std::deque<uint32_t> freeSlots;
    uint32_t nextSlot = 1;
    std::vector<HWND> topLevel;
};

Table& TheTable()
{
    static auto* table = new Table;  // outlives every static destructor
    return *table;
}

WindowRecord* SlotAt(uint32_t index)
{
    // Index 600 is entry 88 of chunk 2. The acquire pairs with the release store in AllocateFor,
    // so a chunk seen here is fully constructed; null means no slot of that chunk was ever handed
    // out.
    WindowRecord* chunk = TheTable().chunks[index / kChunkSize].load(std::memory_order_acquire);
    return chunk ? &chunk[index % kChunkSize] : nullptr;
}

WindowRecord* AllocateFor(std::shared_ptr<ThreadQueue> queue);

}  // namespace

std::mutex& TableMutex() { return TheTable().mutex; }

WindowRecord* Find(HWND hWnd)
{
    const auto raw = reinterpret_cast<uintptr_t>(hWnd);
    if (raw == 0 || raw > 0x7FFFFFFFu)
        return nullptr;
    const auto value = static_cast<uint32_t>(raw);
    const uint32_t index = value & 0xFFFFu;
    if (index == 0)
        return nullptr;
    WindowRecord* record = SlotAt(index);
    // Compares the generation as well as the index, so a stale handle fails once its slot is
    // reused. A free slot holds 0, which cannot match because the index is nonzero.
    if (!record || record->handle.load(std::memory_order_acquire) != value)
        return nullptr;
    return record;
}

WindowRecord* FindOwned(HWND hWnd)
{
    WindowRecord* record = Find(hWnd);
    if (!record)
        return nullptr;
    ThreadQueue* queue = CurrentQueueIfAny();
    return queue && record->queue.load(std::memory_order_relaxed) == queue ? record : nullptr;
}

WindowRecord* Allocate() { return AllocateFor(CurrentQueueRef()); }

WindowRecord* AllocateDetached()
{
    // A queue no thread serves: posting to it and sending to it fail at once.
    static auto* none = new std::shared_ptr<ThreadQueue>([] {
        auto queue = std::make_shared<ThreadQueue>(0);
        queue->alive = false;
        return queue;
    }());
    return AllocateFor(*none);
}

namespace {
WindowRecord* AllocateFor(std::shared_ptr<ThreadQueue> queue)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    uint32_t index = 0;
    // Fresh slots are preferred until more than 1024 freed ones wait; the queue is drawn on
    // earlier only when no fresh slot is left.
    if (table.freeSlots.size() > kReuseAfter || (table.nextSlot >= kChunkSize * kChunkCount && !table.freeSlots.empty())) {
        index = table.freeSlots.front();
        table.freeSlots.pop_front();
    } else if (table.nextSlot < kChunkSize * kChunkCount) {
        index = table.nextSlot++;
    } else {
        return nullptr;
    }
    auto& chunk = table.chunks[index / kChunkSize];
    if (!chunk.load(std::memory_order_relaxed))
        chunk.store(new WindowRecord[kChunkSize], std::memory_order_release);  // never freed, see above
    WindowRecord* record = SlotAt(index);
    // Runs from 1 to 0x7FFF and then back to 1, never 0. Slot 5 gives handle 0x10005 first and
    // 0x20005 after its first reuse.
    record->generation = static_cast<uint16_t>(record->generation % kMaxGeneration + 1);
    record->queueRef = queue;
    record->queue.store(queue.get(), std::memory_order_relaxed);
    // Published last: a thread that finds this handle without the lock also sees the queue stored
    // above.
    record->handle.store((static_cast<uint32_t>(record->generation) << 16) | index, std::memory_order_release);
    return record;
}
}  // namespace

void ReleaseLocked(WindowRecord* record)
{
    // The index must be read before the next line zeroes the handle.
    const uint32_t index = record->handle.load() & 0xFFFFu;
    record->handle.store(0, std::memory_order_release);
    record->queue.store(nullptr, std::memory_order_relaxed);
    record->queueRef.reset();
    record->proc = nullptr;
    record->object = nullptr;
    record->wndClass.reset();
    record->style = record->exStyle = 0;
    record->id = 0;
    record->parent = record->owner = nullptr;
    record->messageOnly = false;
    record->destroyStage = 0;
    record->children.clear();
    record->text.clear();
    record->userData = 0;
    record->props.clear();
    record->extra.clear();
    record->rect = RECT{};
    record->client = RECT{};
    record->vScroll = FrameScrollBar{};
    record->hScroll = FrameScrollBar{};
    record->peer.reset();  // the caller has taken the peer out already
    TheTable().freeSlots.push_back(index);
}

std::vector<HWND>& TopLevelLocked() { return TheTable().topLevel; }

std::vector<WindowRecord*> AllRecordsLocked()
{
    // The result is a separate list, so a caller may release records while walking it.
    std::vector<WindowRecord*> records;
    Table& table = TheTable();
    for (uint32_t chunkIndex = 0; chunkIndex * kChunkSize < table.nextSlot; ++chunkIndex) {
        WindowRecord* chunk = table.chunks[chunkIndex].load(std::memory_order_relaxed);
        if (!chunk)
            continue;
        for (uint32_t i = 0; i < kChunkSize; ++i)
            if (chunk[i].handle.load(std::memory_order_relaxed) != 0)
                records.push_back(&chunk[i]);
    }
    return records;
}

LRESULT CallProcedure(WindowRecord& record, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = record.proc;
    return proc ? proc(hWnd, message, wParam, lParam) : DefWindowProcA(hWnd, message, wParam, lParam);
}

void ReleaseThreadWindows(ThreadQueue* queue)
{
    // Declared outside the locked block so the peers are destroyed after the mutex is released; a
    // peer destructor that took this non-recursive mutex under the lock would deadlock.
    std::vector<std::unique_ptr<WindowPeer>> peers;
    {
        std::lock_guard lock(TableMutex());
        std::vector<WindowRecord*> records;
        for (WindowRecord* record : AllRecordsLocked())
            if (record->queue.load(std::memory_order_relaxed) == queue)
                records.push_back(record);
        auto& topLevel = TopLevelLocked();
        // Unlinks every window first, while its handle and parent are still set; ReleaseLocked
        // clears both. Find takes no lock, so it may be called here.
        for (WindowRecord* record : records) {
            const HWND hWnd = MakeHandle(record->handle.load());
            if (WindowRecord* parent = Find(record->parent))
                std::erase(parent->children, hWnd);
            std::erase(topLevel, hWnd);
        }
        for (WindowRecord* record : records) {
            // The object and the peer are dealt with before ReleaseLocked, which would null the
            // one and destroy the other under the lock.
            ForgetObject(*record);
            peers.push_back(std::move(record->peer));
            ReleaseLocked(record);
        }
    }
    peers.clear();
}

}  // namespace tidemark::window::detail
