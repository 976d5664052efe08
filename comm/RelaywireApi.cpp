/*
 * Loads Relaywire.dll at run time and forwards calls through a table of function pointers, so the
 * program links without the library and can run when it is absent. The constructor fills the
 * table, the wrappers test their entry before calling it, and the destructor unloads the library.
 * A wrapper whose entry is null returns a neutral value instead of failing.
 */
#include "comm/RelaywireApi.h"

#include "platform/base/Library.h"

namespace {

// GetProcAddress gives null for a missing export. The cast is unchecked, so Fn must match the
// exported function's signature and calling convention, or the call corrupts its arguments or
// stack.
template <class Fn>
Fn Resolve(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

} // namespace

CRelaywireApi::CRelaywireApi() : m_hModule(LoadLibraryA("Relaywire.dll"))
{
    if (!m_hModule)
        return;
    // Entries are looked up one by one, so a library that lacks one export still serves the
    // others.
    m_table.commInit = Resolve<PymCommInitFn>(m_hModule, "PymCommInit");
    m_table.connect = Resolve<PymConnectFn>(m_hModule, "PymConnect");
    m_table.isConnect = Resolve<PymIsConnectFn>(m_hModule, "PymIsConnect");
    m_table.disconnect = Resolve<PymDisconnectFn>(m_hModule, "PymDisconnect");
    m_table.sendData = Resolve<PymSendDataFn>(m_hModule, "PymSendData");
    m_table.sendFile = Resolve<PymSendFileFn>(m_hModule, "PymSendFile");
    m_table.getLastError = Resolve<PymGetLastErrorFn>(m_hModule, "PymGetLastError");
    m_table.setCommOptions = Resolve<PymSetCommOptionsFn>(m_hModule, "PymSetCommOptions");
    m_table.setControlColor = Resolve<SetControlColorFn>(m_hModule, "SetControlColor");
    m_table.getConnectStatus = Resolve<PymGetConnectStatusFn>(m_hModule, "PymGetConnectStatus");
}

// Loads nothing and looks up no exports, which leaves the table as its own initialisation set it.
CRelaywireApi::CRelaywireApi(NoLibrary) {}

CRelaywireApi::~CRelaywireApi()
{
    // After this, addresses taken from the table are invalid, so the object must outlive every
    // call into the library.
    if (m_hModule)
        FreeLibrary(m_hModule);
}

int CRelaywireApi::PymCommInit(const char* iniPath, SiteRecord* site)
{
    return m_table.commInit ? m_table.commInit(iniPath, site) : 0;
}

// With no entry the result is 0, the same value the other handle calls return when theirs is
// missing.
uint32_t CRelaywireApi::PymConnect(SiteRecord* site) { return m_table.connect ? m_table.connect(site) : 0; }

int CRelaywireApi::PymIsConnect(uint32_t handle) { return m_table.isConnect ? m_table.isConnect(handle) : 0; }

int CRelaywireApi::PymDisconnect(uint32_t handle) { return m_table.disconnect ? m_table.disconnect(handle) : 0; }

int CRelaywireApi::PymSendData(uint32_t handle, const void* data, int length)
{
    return m_table.sendData ? m_table.sendData(handle, data, length) : 0;
}

int CRelaywireApi::PymSendFile(uint32_t handle, intptr_t value)
{
    return m_table.sendFile ? m_table.sendFile(handle, value) : 0;
}

int CRelaywireApi::PymGetLastError(intptr_t first, intptr_t second)
{
    return m_table.getLastError ? m_table.getLastError(first, second) : 0;
}

int CRelaywireApi::PymSetCommOptions(intptr_t zero, SiteRecord* site, intptr_t value, int option, SiteRecord* site2)
{
    return m_table.setCommOptions ? m_table.setCommOptions(zero, site, value, option, site2) : 0;
}

void CRelaywireApi::SetControlColor(intptr_t first, intptr_t second)
{
    if (m_table.setControlColor)
        m_table.setControlColor(first, second);
}

int CRelaywireApi::PymGetConnectStatus(uint32_t handle, intptr_t value)
{
    // The fallback here is -1, unlike the 0 of the other wrappers that return a value, so callers
    // must not test this result for zero alone.
    return m_table.getConnectStatus ? m_table.getConnectStatus(handle, value) : -1;
}
