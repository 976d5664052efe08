#pragma once
// The program-wide handler of the local data server: the same kind of
// interface as a transport connection (open, is-open, close, send,
// send-file, last error, free). It keeps the list of open local connections
// and the text of the last error; both are program-wide.

#include <cstdint>

#include "comm/SiteRecord.h"
#include "comm/local/LocalSendDescriptor.h"
#include "platform/base/Object.h"
#include "platform/base/WinTypes.h"

class CQKDisk;

class CLocalCommHandler : public CObject {
public:
    CLocalCommHandler() = default;
    ~CLocalCommHandler() override;

    // Creates a connection whose answers go to the record's owner window with
    // "PYM Comm Data", and stores its handle through the record's
    // connection-handle slot (a handle-table key; 0 stores nothing). 1 on
    // success; 0 with "内存不足" when the connection cannot be created.
    virtual BOOL Open(const SiteRecord* record);
    // The same with the slot given directly.
    BOOL Open(const SiteRecord* record, uint32_t* handleSlot);
    virtual BOOL IsOpen(uint32_t handle);
    virtual BOOL Close(uint32_t handle);
    // Answers a request (LOCAL_ASK) inside the call, or hands a received
    // answer to the answer storage (LOCAL_SAVE_ANSWER, result 0). 0 with a
    // last-error text on failure.
    virtual int Send(uint32_t handle, const LocalSendDescriptor* descriptor, void* unused = nullptr);
    // Not supported: "本版本不支持此功能", 0.
    virtual BOOL SendFile(uint32_t handle, const char* file);
    // 0 when there is no error text; else 1, with at most size-1 characters
    // and a terminating zero copied when a buffer is given.
    virtual BOOL GetLastError(char* buffer, int size);
    virtual void FreeConnection(uint32_t handle);

    // The connection of a handle, null when the handle is not open.
    static CQKDisk* FindConnection(uint32_t handle);
};

// The one program-wide handler, created on first use and never destroyed.
CLocalCommHandler* GetLocalCommHandler();
