#pragma once
// The binding of the transport library "Relaywire.dll". Every channel owns
// one. Each binding holds its own reference on the library and its own copy
// of the function table, so one channel going away never empties the table
// under another channel on another thread. A missing library or export
// makes its wrapper return the neutral value of the contract, so callers
// never test the binding first. The operations are virtual so that a test
// can stand a scripted transport in for the library.

#include <cstdint>

#include "outside/relaywire/RelaywireAbi.h"
#include "platform/base/WinTypes.h"

class CRelaywireApi {
public:
    CRelaywireApi();
    virtual ~CRelaywireApi();
    CRelaywireApi(const CRelaywireApi&) = delete;
    CRelaywireApi& operator=(const CRelaywireApi&) = delete;

    // Non-zero: the transport is ready for this channel.
    virtual int PymCommInit(const char* iniPath, SiteRecord* site);
    // New connection handle, 0 on failure; also written through the record's slot.
    virtual uint32_t PymConnect(SiteRecord* site);
    virtual int PymIsConnect(uint32_t handle);
    virtual int PymDisconnect(uint32_t handle);
    virtual int PymSendData(uint32_t handle, const void* data, int length);
    virtual int PymSendFile(uint32_t handle, intptr_t value);
    virtual int PymGetLastError(intptr_t first, intptr_t second);
    virtual int PymSetCommOptions(intptr_t zero, SiteRecord* site, intptr_t value, int option, SiteRecord* site2);
    virtual void SetControlColor(intptr_t first, intptr_t second);
    // 1 or 2 while a connect is in progress; -1 without the export.
    virtual int PymGetConnectStatus(uint32_t handle, intptr_t value);

    // Whether this binding found the library.
    bool IsLoaded() const { return m_hModule != nullptr; }

protected:
    // For scripted transports: binds nothing.
    struct NoLibrary {};
    explicit CRelaywireApi(NoLibrary);

private:
    struct Table {
        PymCommInitFn commInit = nullptr;
        PymConnectFn connect = nullptr;
        PymIsConnectFn isConnect = nullptr;
        PymDisconnectFn disconnect = nullptr;
        PymSendDataFn sendData = nullptr;
        PymSendFileFn sendFile = nullptr;
        PymGetLastErrorFn getLastError = nullptr;
        PymSetCommOptionsFn setCommOptions = nullptr;
        SetControlColorFn setControlColor = nullptr;
        PymGetConnectStatusFn getConnectStatus = nullptr;
    };

    HMODULE m_hModule = nullptr;  // this binding's reference on the library
    Table m_table;
};
