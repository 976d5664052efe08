// The transport stand-in "Relaywire.dll": connections to the server of a
// SiteRecord over TCP with our own framing (RelaywireFrame.h). Each
// connection connects and logs in on a thread of its own and is then read by
// the thread that opened it where that thread's message loop can wait for the
// socket (RelaywireConnection.h). Its events go to a hidden pump window on
// the opening thread, which hands each one to the record's owner window as
// "PYM Comm Data", the CommEvent valid during the call.

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "outside/relaywire/CommEvent.h"
#include "outside/relaywire/RelaywireAbi.h"
#include "outside/relaywire/RelaywireConnection.h"
#include "outside/relaywire/SiteRecord.h"
#include "platform/base/Array.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/SocketWatch.h"
#include "platform/window/WinUser.h"

#define RELAYWIRE_EXPORT extern "C" __attribute__((visibility("default")))

namespace relaywire {
namespace {

constexpr const char* kPumpClass = "RelaywireEventPump";

struct Registry {
    std::mutex lock;
    std::map<uint32_t, std::shared_ptr<Connection>> connections;
    uint32_t next = 0x00010000;
    int lastError = 0;
    BYTE* traceSwitch = nullptr;

    // At unload (and at process exit) every socket thread is ended before
    // the code it runs goes away.
    ~Registry()
    {
        for (auto& [handle, connection] : connections)
            connection->StopAtExit();
    }
};

Registry& Connections()
{
    static Registry registry;
    return registry;
}

std::shared_ptr<Connection> Find(uint32_t handle)
{
    Registry& r = Connections();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.connections.find(handle);
    return it == r.connections.end() ? nullptr : it->second;
}

std::shared_ptr<Connection> Remove(uint32_t handle)
{
    Registry& r = Connections();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.connections.find(handle);
    if (it == r.connections.end())
        return nullptr;
    auto connection = it->second;
    r.connections.erase(it);
    return connection;
}

UINT CommDataMessage()
{
    static const UINT message = RegisterWindowMessageA("PYM Comm Data");
    return message;
}

// Delivers the connection's waiting events one by one. A handler may close
// the connection (or open another pump loop) meanwhile; delivery stops as
// soon as the connection is gone.
void Deliver(uint32_t handle)
{
    std::shared_ptr<Connection> connection = Find(handle);
    PendingEvent pending;
    while (connection && !connection->IsStopped() && connection->TakeEvent(pending)) {
        CommEvent event;
        event.m_hConnection = handle;
        event.m_nEvent = pending.code;
        event.m_nChannelRef = pending.channelRef;
        event.m_nState = pending.state;
        if (pending.code == COMM_EVENT_CONNECT_FAILED) {
            event.m_pInfo = pending.text.empty() ? nullptr : pending.text.c_str();
        } else if (!pending.packet.empty()) {
            event.m_pData = pending.packet.data();
            event.m_nTotal = static_cast<int32_t>(pending.packet.size());
            event.m_nReceived = event.m_nTotal;
            if (pending.code == COMM_EVENT_CONNECTED)
                event.m_pInfo = pending.packet.data();
        }
        if (pending.code == COMM_EVENT_CONNECTED)
            connection->TakeOverReading();
        SendMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(connection->OwnerWindow())), CommDataMessage(),
                     0, reinterpret_cast<LPARAM>(&event));
        connection = Find(handle);
    }
}

LRESULT PumpProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RELAYWIRE_PUMP) {
        Deliver(static_cast<uint32_t>(wParam));
        return 0;
    }
    if (message == WM_RELAYWIRE_END_WATCH) {
        // A connection stopped on another thread left its socket to us.
        tidemark::window::EndWatch(static_cast<uint32_t>(lParam));
        close(static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// The pump window of the calling thread, made on first use.
HWND PumpWindow()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &PumpProc;
        wc.lpszClassName = kPumpClass;
        RegisterClassA(&wc);
    });
    thread_local HWND pump = nullptr;
    if (!pump || !IsWindow(pump))
        pump = CreateWindowExA(0, kPumpClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return pump;
}

void ReadTimeoutsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* connect = std::getenv("RELAYWIRE_CONNECT_TIMEOUT_MS");
        const char* login = std::getenv("RELAYWIRE_LOGIN_TIMEOUT_MS");
        Connection::SetTimeouts(connect ? std::atoi(connect) : 0, login ? std::atoi(login) : 0);
    });
}

uint32_t OpenConnection(SiteRecord* site, uint32_t ownerOverride)
{
    if (!site)
        return 0;
    ReadTimeoutsOnce();
    ConnectionParams params;
    params.host = ReadGbkField(site->m_szAddress, sizeof(site->m_szAddress));
    params.port = site->m_wPort;
    if (params.host.empty() || params.port == 0) {
        Connections().lastError = 1;
        return 0;
    }
    params.connectKind = site->m_dwConnectKind;
    params.options = site->m_wOptions;
    std::memcpy(params.user, site->m_szUserId, sizeof(params.user));
    std::memcpy(params.password, site->m_szPassword, sizeof(params.password));
    if (auto login = FindShared<LoginPacket>(site->m_dwLoginPacket)) {
        size_t length = std::min<size_t>(site->m_wLoginLength, login->bytes.size());
        params.login.assign(login->bytes.begin(), login->bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }
    params.ownerWindow = ownerOverride ? ownerOverride : site->m_dwOwnerWnd;
    HWND pump = PumpWindow();
    params.pumpWindow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pump));
    if (!pump)
        return 0;

    auto slot = FindShared<HandleSlot>(site->m_dwHandleSlot);
    // The connection the slot names now is replaced by the new one.
    if (slot && *slot->slot) {
        if (auto old = Remove(*slot->slot))
            old->Stop();
    }

    uint32_t handle;
    std::shared_ptr<Connection> connection;
    {
        Registry& r = Connections();
        std::lock_guard<std::mutex> guard(r.lock);
        do {
            handle = r.next++;
            if (r.next == 0)
                r.next = 0x00010000;
        } while (r.connections.count(handle));
        connection = std::make_shared<Connection>(handle, std::move(params));
        r.connections[handle] = connection;
    }
    if (slot)
        *slot->slot = handle;
    PendingEvent connecting;
    connecting.code = COMM_EVENT_CONNECTING;
    connecting.channelRef = site->m_dwConnectKind;
    connection->PostEvent(std::move(connecting));
    connection->Start();
    return handle;
}

} // namespace
} // namespace relaywire

using namespace relaywire;

RELAYWIRE_EXPORT int PymCommInit(const char* iniPath, SiteRecord* site) { return site ? 1 : 0; }

RELAYWIRE_EXPORT uint32_t PymConnect(SiteRecord* site) { return OpenConnection(site, 0); }

RELAYWIRE_EXPORT int PymIsConnect(uint32_t handle)
{
    auto connection = Find(handle);
    return connection && connection->State() == ConnectionState::Connected ? 1 : 0;
}

RELAYWIRE_EXPORT int PymDisconnect(uint32_t handle)
{
    auto connection = Remove(handle);
    if (!connection)
        return 0;
    connection->Stop();
    return 1;
}

RELAYWIRE_EXPORT int PymSendData(uint32_t handle, const void* data, int length)
{
    auto connection = Find(handle);
    if (!connection)
        return 0;
    if (!data && length == -1)
        return connection->SendKeepAlive() ? 1 : 0;
    if (!data || length <= 0)
        return 0;
    return connection->SendPacket(data, static_cast<size_t>(length)) ? 1 : 0;
}

RELAYWIRE_EXPORT int PymSendFile(uint32_t handle, intptr_t value)
{
    if (value != 0)
        return 0;  // sending files is not offered by this transport
    // Value 0: the program drops a connection that reported its close.
    return PymDisconnect(handle);
}

RELAYWIRE_EXPORT int PymGetLastError(intptr_t, intptr_t) { return Connections().lastError; }

RELAYWIRE_EXPORT int PymSetCommOptions(intptr_t, SiteRecord* site, intptr_t value, int option, SiteRecord*)
{
    switch (option) {
    case OPTION_START_CONNECT:
        return static_cast<int>(OpenConnection(site, static_cast<uint32_t>(value)));
    case OPTION_TRACE_SWITCH: {
        auto* list = reinterpret_cast<CPtrArray*>(value);
        if (!list || list->GetSize() < 2)
            return 0;
        Connections().traceSwitch = static_cast<BYTE*>(list->GetAt(1));
        return 1;
    }
    default:
        return 0;
    }
}

RELAYWIRE_EXPORT void SetControlColor(intptr_t, intptr_t) {}

RELAYWIRE_EXPORT int PymGetConnectStatus(uint32_t handle, intptr_t)
{
    auto connection = Find(handle);
    if (!connection)
        return 0;
    switch (connection->State()) {
    case ConnectionState::Connecting: return 1;
    case ConnectionState::LoggingIn: return 2;
    default: return 0;
    }
}
