#pragma once
// One connection of the transport stand-in. Its socket work (connect, login,
// reading and writing frames) runs on a thread of its own; what it has to
// report becomes a pending event that the thread hands to the connection's
// event pump, which delivers it on the thread that opened the connection.

#include <atomic>
#include <cstdint>
#include <deque>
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

class Connection {
public:
    Connection(uint32_t handle, ConnectionParams params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Start();
    // Ends the thread and closes the socket; no event follows. Idempotent.
    void Stop();

    uint32_t Handle() const { return m_handle; }
    uint32_t OwnerWindow() const { return m_params.ownerWindow; }
    ConnectionState State() const { return m_state; }
    bool IsStopped() const { return m_stopped; }

    // Queues a packet; false unless the connection is up.
    bool SendPacket(const void* data, size_t length);
    // Queues a keep-alive; false when the previous one is still unanswered
    // (the server has stalled) or the connection is not up.
    bool SendKeepAlive();

    // Adds an event and asks the pump to deliver it.
    void PostEvent(PendingEvent event);
    // The next event waiting for delivery, false when none.
    bool TakeEvent(PendingEvent& event);

    static void SetTimeouts(int connectMs, int loginMs);

private:
    void Run();
    bool ConnectSocket(std::string& reason);
    bool Pump();
    bool HandleFrame(Frame& frame);
    void Close();
    void Wake();
    bool FlushOutgoing();

    const uint32_t m_handle;
    const ConnectionParams m_params;
    std::atomic<ConnectionState> m_state{ConnectionState::Connecting};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_pingOutstanding{false};
    int m_socket = -1;
    int m_wakeFd = -1;
    std::thread m_thread;

    std::mutex m_outLock;
    std::vector<uint8_t> m_outgoing;  // frames not yet written
    FrameReader m_reader;

    std::mutex m_eventLock;
    std::deque<PendingEvent> m_events;
};

} // namespace relaywire
