/*
 * Keeps a table of open local connections and answers their requests inside the caller's own call.
 * Opening pairs a new CQKDisk with a key from the kernel handle table, later calls find the disk
 * again by that key, and freeing gives up both. The table, the error text and the send depth share
 * one static state that takes no lock. Because an answer can call back into this code before Send
 * returns, a disk is not destroyed while a send is running.
 */
#include "comm/local/LocalCommHandler.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "comm/local/LocalServerLinks.h"
#include "comm/local/QKDisk.h"
#include "core/startup/RegisteredMessages.h"
#include "outside/relaywire/RelaywireAbi.h"
#include "platform/base/KernelObject.h"
#include "platform/window/WinUser.h"

namespace {

// The handle of a local connection is a key of the process's handle table,
// so it can never equal a transport handle.
class LocalConnectionKey final : public tidemark::kernel::KernelObject {};

struct Connection {
    uint32_t handle;
    std::unique_ptr<CQKDisk> disk;
};

struct HandlerState {
    std::vector<Connection> connections;
    CString lastError;
    // Answers re-enter the owner's handler inside Send; a connection closed
    // from there is kept here until the outermost Send has returned.
    int sendDepth = 0;
    std::vector<std::unique_ptr<CQKDisk>> closedDuringSend;
};

HandlerState& State()
{
    static HandlerState state;
    return state;
}

// Handle 0 matches nothing, so a slot that Open has zeroed counts as not open. The iterator is
// good only until the next push_back or erase on the list.
std::vector<Connection>::iterator FindHandle(uint32_t handle)
{
    auto& list = State().connections;
    return std::find_if(list.begin(), list.end(), [&](const Connection& c) { return handle && c.handle == handle; });
}

void SetError(const char* text) { State().lastError = text; }

constexpr const char* kBadHandle = "非法的通讯句柄";
constexpr const char* kGeneralError = "一般性错误";

}  // namespace

CLocalCommHandler::~CLocalCommHandler() = default;

CLocalCommHandler* GetLocalCommHandler()
{
    static CLocalCommHandler* handler = new CLocalCommHandler;  // lives for the program run
    return handler;
}

CQKDisk* CLocalCommHandler::FindConnection(uint32_t handle)
{
    auto it = FindHandle(handle);
    return it == State().connections.end() ? nullptr : it->disk.get();
}

BOOL CLocalCommHandler::Open(const SiteRecord* record)
{
    uint32_t* slot = nullptr;
    // Holds the slot record alive until the inner Open has written through the raw pointer. An id
    // that finds no slot still opens a connection, but its handle is stored nowhere.
    std::shared_ptr<relaywire::HandleSlot> holder;
    if (record && record->m_dwHandleSlot) {
        holder = relaywire::FindShared<relaywire::HandleSlot>(record->m_dwHandleSlot);
        if (holder)
            slot = holder->slot;
    }
    return Open(record, slot);
}

BOOL CLocalCommHandler::Open(const SiteRecord* record, uint32_t* handleSlot)
{
    State().lastError.Empty();
    // Zeroed before anything can fail, so a failed open does not leave an old handle in the slot.
    if (handleSlot)
        *handleSlot = 0;
    HWND owner = record ? reinterpret_cast<HWND>(static_cast<uintptr_t>(record->m_dwOwnerWnd)) : nullptr;
    std::unique_ptr<CQKDisk> disk(new (std::nothrow) CQKDisk(owner, RWM_PYM_COMM_DATA));
    HANDLE key = disk ? tidemark::kernel::InsertObject(std::make_shared<LocalConnectionKey>()) : nullptr;
    if (!disk || !key) {
        SetError("内存不足");
        return FALSE;
    }
    // FreeConnection widens this value again for CloseHandle, so the key has to fit in 32 bits.
    auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    disk->SetHandle(handle);
    State().connections.push_back({handle, std::move(disk)});
    if (handleSlot)
        *handleSlot = handle;
    return TRUE;
}

BOOL CLocalCommHandler::IsOpen(uint32_t handle)
{
    State().lastError.Empty();
    if (FindHandle(handle) != State().connections.end())
        return TRUE;
    SetError(kBadHandle);
    return FALSE;
}

BOOL CLocalCommHandler::Close(uint32_t handle)
{
    if (FindHandle(handle) == State().connections.end()) {
        SetError(kBadHandle);
        return FALSE;
    }
    State().lastError.Empty();
    FreeConnection(handle);
    return TRUE;
}

int CLocalCommHandler::Send(uint32_t handle, const LocalSendDescriptor* descriptor, void* unused)
{
    State().lastError.Empty();
    CQKDisk* disk = FindConnection(handle);
    if (!disk) {
        SetError(kBadHandle);
        return 0;
    }
    if (!descriptor) {
        SetError(kGeneralError);
        return 0;
    }
    if (descriptor->m_wKind == LOCAL_SAVE_ANSWER) {
        // The storage's own result is dropped, and the caller gets 0 with the general error text
        // even after a successful store.
        if (AnswerStorageFn storage = GetAnswerStorage())
            storage(*descriptor);
        SetError(kGeneralError);  // a store is never acknowledged
        return 0;
    }
    if (descriptor->m_wKind == LOCAL_IGNORE) {
        SetError(kGeneralError);
        return 0;
    }
    int mode = descriptor->m_wKind == LOCAL_ASK ? static_cast<int>(descriptor->m_dwExtra) : 1;
    // Lengths beyond what a packet can hold are cut; the packet walk checks
    // every size against it.
    int length = static_cast<int>(std::min<uint32_t>(descriptor->m_dwLength, INT32_MAX));
    HandlerState& state = State();
    // A Send made from inside an answer raises the depth to 2; its return brings it back to 1 and
    // keeps the closed disks, and only the outer return reaches 0 and frees them. That keeps the
    // raw disk pointer valid through AnswerPacket.
    ++state.sendDepth;
    int result = descriptor->m_pData ? disk->AnswerPacket(descriptor->m_pData, length, mode) : 1;
    if (--state.sendDepth == 0)
        state.closedDuringSend.clear();
    if (result == 0)
        SetError(kGeneralError);
    return result;
}

BOOL CLocalCommHandler::SendFile(uint32_t handle, const char* file)
{
    SetError("本版本不支持此功能");
    return FALSE;
}

BOOL CLocalCommHandler::GetLastError(char* buffer, int size)
{
    const CString& text = State().lastError;
    if (text.IsEmpty())
        return FALSE;
    if (buffer && size > 0) {
        // One byte is kept for the terminating zero. With 12 bytes of three-byte characters and
        // size 8, n starts at 7, byte 7 is a continuation byte, and n drops to 6: two whole
        // characters.
        int n = std::min(text.GetLength(), size - 1);
        while (n > 0 && n < text.GetLength() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;  // never half a character
        std::memcpy(buffer, text.GetString(), static_cast<size_t>(n));
        buffer[n] = 0;
    }
    return TRUE;
}

void CLocalCommHandler::FreeConnection(uint32_t handle)
{
    auto it = FindHandle(handle);
    if (it == State().connections.end())
        return;
    // Taken out before the erase, which would otherwise destroy the disk at once. Outside a send
    // it is destroyed when this function ends.
    std::unique_ptr<CQKDisk> disk = std::move(it->disk);
    State().connections.erase(it);
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)));
    // The depth counts sends on any connection, so closing a different connection during a send is
    // put off too.
    if (State().sendDepth > 0) {
        // Closed by the owner while one of its answers is being delivered:
        // it posts nothing more and goes when the send returns.
        disk->MarkClosed();
        State().closedDuringSend.push_back(std::move(disk));
    }
}
