#pragma once
// The contract between the channel layer and the transport library
// "Relaywire.dll": the signatures of its exports, and the two objects of the
// program that a SiteRecord names by a 32-bit key of the platform's handle
// table (the slot into which the transport writes a new connection handle,
// and the login packet to send when a connection opens). Both sides include
// this header; the platform layer is one shared library, so a key made by
// the program is found by the transport.

#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/base/KernelObject.h"

struct SiteRecord;

extern "C" {
using PymCommInitFn = int (*)(const char* iniPath, SiteRecord* site);
using PymConnectFn = uint32_t (*)(SiteRecord* site);
using PymIsConnectFn = int (*)(uint32_t handle);
using PymDisconnectFn = int (*)(uint32_t handle);
// A null packet with length -1 is a keep-alive.
using PymSendDataFn = int (*)(uint32_t handle, const void* data, int length);
using PymSendFileFn = int (*)(uint32_t handle, intptr_t value);
using PymGetLastErrorFn = int (*)(intptr_t first, intptr_t second);
using PymSetCommOptionsFn = int (*)(intptr_t zero, SiteRecord* site, intptr_t value, int option, SiteRecord* site2);
using SetControlColorFn = void (*)(intptr_t first, intptr_t second);
using PymGetConnectStatusFn = int (*)(uint32_t handle, intptr_t value);
}

namespace relaywire {

// Options of PymSetCommOptions.
constexpr int OPTION_START_CONNECT = 1;   // value: owner window; connect now
constexpr int OPTION_SETTINGS = 2;        // the transport's own settings
constexpr int OPTION_TRACE_SWITCH = 5;    // value: CPtrArray {handle, address of the trace switch byte}

// The channel's connection-handle slot: PymConnect writes the new handle
// through it before it returns, on the calling thread.
class HandleSlot final : public tidemark::kernel::KernelObject {
public:
    explicit HandleSlot(uint32_t* target) : slot(target) {}
    uint32_t* slot;
};

// A copy of the login packet that a connection sends after it opens.
class LoginPacket final : public tidemark::kernel::KernelObject {
public:
    std::vector<uint8_t> bytes;
};

// Enters an object in the handle table and returns its 32-bit key (0 when
// the table is full).
inline uint32_t ShareObject(std::shared_ptr<tidemark::kernel::KernelObject> object)
{
    HANDLE handle = tidemark::kernel::InsertObject(std::move(object));
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

inline void ReleaseShared(uint32_t key)
{
    if (key)
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(key)));
}

// The object of a key when it is of type T. The type is compared by name, as
// each side holds its own copy of these inline classes.
template <class T>
std::shared_ptr<T> FindShared(uint32_t key)
{
    if (!key)
        return {};
    auto object = tidemark::kernel::FindObject(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(key)));
    if (!object)
        return {};
    const tidemark::kernel::KernelObject& ref = *object;
    if (std::strcmp(typeid(ref).name(), typeid(T).name()) != 0)
        return {};
    return std::static_pointer_cast<T>(object);
}

} // namespace relaywire
