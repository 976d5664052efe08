#pragma once
// One connection of the transport stand-in. A thread of its own connects and
// logs in; what it has to report becomes a pending event that the
// connection's event pump delivers on the thread that opened the connection.
//
// Once logged in, the opening thread reads the socket itself when its
// message loop can wait for it (the GUI thread), so a packet wakes the thread
// that handles it rather than the socket thread and then, through the pump
// window, that thread; elsewhere the socket thread goes on reading. Packets
// are written by the thread that sends them; the socket thread writes only
// what the socket could not take at once.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/relaywire/RelaywireFrame.h"

namespace relaywire {

// Connection states as PymGetConnectStatus reports them: 1 while the socket
// connects, 2 while the login is under way.
enum class ConnectionState { Connecting = 1, LoggingIn = 2, Connected = 3, Closed = 4 };

// An event waiting for delivery, with the bytes its addresses point to.
struct PendingEvent {
    int code = 0;
    uint32_t channelRef = 0;
    intptr_t state = 0;
    std::vector<uint8_t> packet;  // data, or the login answer
    std::string text;             // reason of a failed connect
};

struct ConnectionParams {
    std::string host;
    uint16_t port = 0;
    uint32_t connectKind = 0;
    uint16_t options = 0;
    char user[64] = {};
    char password[64] = {};
    std::vector<uint8_t> login;
    uint32_t ownerWindow = 0;   // receives "PYM Comm Data"
    uint32_t pumpWindow = 0;    // delivers on the opening thread
};

// Private messages of the pump window (WM_USER + 0x152, + 0x153).
constexpr unsigned WM_RELAYWIRE_PUMP = 0x0400 + 0x152;       // wParam: connection handle
constexpr unsigned WM_RELAYWIRE_END_WATCH = 0x0400 + 0x153;  // wParam: socket, lParam: watch

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(uint32_t handle, ConnectionParams params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Start();
    // Ends the thread and closes the socket; no event follows. Idempotent.
    void Stop();
    // The same at process exit, without the window layer (it may be gone).
    void StopAtExit();

    uint32_t Handle() const { return m_handle; }
    uint32_t OwnerWindow() const { return m_params.ownerWindow; }
    ConnectionState State() const { return m_state; }
    bool IsStopped() const { return m_stopped; }

    // Sends a packet; false unless the connection is up.
    bool SendPacket(const void* data, size_t length);
    // Sends a keep-alive; false when the previous one is still unanswered
    // (the server has stalled) or the connection is not up.
    bool SendKeepAlive();

    // Adds an event and asks the pump to deliver it.
    void PostEvent(PendingEvent event);
    // The next event waiting for delivery, false when none.
    bool TakeEvent(PendingEvent& event);

    // On the opening thread, as the connected event is delivered: decides
    // which thread reads from now on.
    void TakeOverReading();

    static void SetTimeouts(int connectMs, int loginMs);

private:
    // Who reads the socket: the socket thread until the login is answered,
    // then nobody until the opening thread has decided.
    enum class Reader { SocketThread, Undecided, OpeningThread };

    void Run();
    bool ConnectSocket(std::string& reason);
    bool Pump();
    bool ReadSocket();
    bool TakeFrames();
    bool HandleFrame(Frame& frame);
    void OnReadable();
    void Close();
    void CloseSocket();
    void Wake();
    bool FlushOutgoing();
    void SendFrame(FrameKind kind, const void* payload, size_t length);
    bool OnOpeningThread() const { return std::this_thread::get_id() == m_openingThread; }

    const uint32_t m_handle;
    const ConnectionParams m_params;
    const std::thread::id m_openingThread = std::this_thread::get_id();
    std::atomic<ConnectionState> m_state{ConnectionState::Connecting};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_pingOutstanding{false};
    std::atomic<Reader> m_readerThread{Reader::SocketThread};
    int m_wakeFd = -1;
    std::thread m_thread;

    std::mutex m_outLock;
    int m_socket = -1;                // changed under m_outLock
    std::vector<uint8_t> m_outgoing;  // what the socket did not take yet

    // Held while the opening thread reads, so that Stop on another thread
    // never closes the socket under a read.
    std::mutex m_readLock;
    FrameReader m_reader;
    std::atomic<uint32_t> m_watch{0};  // the opening thread's socket watch

    std::mutex m_eventLock;
    std::deque<PendingEvent> m_events;
};

} // namespace relaywire
