#include "outside/relaywire/RelaywireConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/window/SocketWatch.h"
#include "platform/window/WinUser.h"

namespace relaywire {

namespace {

std::atomic<int> g_connectTimeoutMs{5000};
std::atomic<int> g_loginTimeoutMs{10000};

// What one read asks of the socket at least (a frame of 64 KiB and its head
// in one read), and at most for the frame begun (its head may announce far
// more than ever arrives).
constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kReadMost = 1024 * 1024;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

HWND AsWindow(uint32_t key) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(key)); }

} // namespace

void Connection::SetTimeouts(int connectMs, int loginMs)
{
    if (connectMs > 0)
        g_connectTimeoutMs = connectMs;
    if (loginMs > 0)
        g_loginTimeoutMs = loginMs;
}

Connection::Connection(uint32_t handle, ConnectionParams params) : m_handle(handle), m_params(std::move(params))
{
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Connection::~Connection()
{
    Stop();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void Connection::Start() { m_thread = std::thread(&Connection::Run, this); }

void Connection::Stop()
{
    m_stopped = true;
    Wake();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    // No read is under way from here on, and no reader is being chosen.
    std::lock_guard<std::mutex> reading(m_readLock);
    const uint32_t watch = m_watch.exchange(0);
    if (watch == 0) {
        CloseSocket();
    } else if (OnOpeningThread()) {
        tidemark::window::EndWatch(watch);
        CloseSocket();
    } else {
        // Only the opening thread can end its watch, and the socket must
        // stay open until it has: that thread closes it.
        int socket;
        {
            std::lock_guard<std::mutex> guard(m_outLock);
            socket = m_socket;
            m_socket = -1;
            m_outgoing.clear();
        }
        if (socket >= 0) {
            shutdown(socket, SHUT_RDWR);
            if (!PostMessageA(AsWindow(m_params.pumpWindow), WM_RELAYWIRE_END_WATCH, static_cast<WPARAM>(socket),
                              static_cast<LPARAM>(watch)))
                close(socket);  // that thread has ended, and its watches with it
        }
    }
    m_state = ConnectionState::Closed;
}

void Connection::StopAtExit()
{
    m_stopped = true;
    Wake();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    m_watch = 0;  // the window layer ends its watches with the event loop
    CloseSocket();
    m_state = ConnectionState::Closed;
}

// Other threads write to the socket under the same lock.
void Connection::CloseSocket()
{
    std::lock_guard<std::mutex> guard(m_outLock);
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
    m_outgoing.clear();
}

void Connection::Wake()
{
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof(one));
    }
}

bool Connection::SendPacket(const void* data, size_t length)
{
    if (m_state != ConnectionState::Connected || m_stopped || !data || length > MAX_FRAME_PAYLOAD)
        return false;
    SendFrame(FrameKind::Data, data, length);
    return true;
}

bool Connection::SendKeepAlive()
{
    if (m_state != ConnectionState::Connected || m_stopped)
        return false;
    // The answer may be waiting unread while this thread was busy elsewhere.
    if (m_pingOutstanding && OnOpeningThread()) {
        OnReadable();
        if (m_state != ConnectionState::Connected)
            return false;
    }
    // An unanswered keep-alive means the server no longer reads: report the
    // connection as failed so the channel reconnects.
    if (m_pingOutstanding.exchange(true))
        return false;
    SendFrame(FrameKind::Ping, nullptr, 0);
    return true;
}

// The calling thread writes the frame itself, head and payload in one call,
// when nothing waits before it: handing every packet to the socket thread
// would put a thread switch (and on a busy machine a wait for a processor)
// into every round trip. What the socket does not take at once waits for the
// socket thread.
void Connection::SendFrame(FrameKind kind, const void* payload, size_t length)
{
    {
        std::lock_guard<std::mutex> guard(m_outLock);
        if (m_socket < 0)
            return;  // closed: the reading thread reports it
        size_t written = 0;
        if (m_outgoing.empty()) {
            written = WriteFrame(m_socket, kind, payload, length);
            if (written == sizeof(FrameHead) + length)
                return;
        }
        AppendFrameTail(m_outgoing, kind, payload, length, written);
    }
    Wake();
}

void Connection::PostEvent(PendingEvent event)
{
    {
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_events.push_back(std::move(event));
    }
    // One request per event: a handler that runs a loop of its own (a
    // message box on an event) still has the next ones delivered.
    PostMessageA(AsWindow(m_params.pumpWindow), WM_RELAYWIRE_PUMP, m_handle, 0);
}

bool Connection::TakeEvent(PendingEvent& event)
{
    std::lock_guard<std::mutex> guard(m_eventLock);
    if (m_events.empty())
        return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

bool Connection::ConnectSocket(std::string& reason)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(m_params.port);
    if (getaddrinfo(m_params.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        reason = "无法解析服务器地址";
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(g_connectTimeoutMs.load());
    reason = "连接服务器失败";
    for (addrinfo* at = found; at && !m_stopped; at = at->ai_next) {
        int s = socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (s < 0)
            continue;
        int rc = connect(s, at->ai_addr, at->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd fds[2] = {{s, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
            rc = -1;
            while (!m_stopped) {
                int n = poll(fds, 2, MillisecondsLeft(deadline));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0) {
                    reason = "连接服务器超时";
                    break;
                }
                if (fds[0].revents) {
                    int error = 0;
                    socklen_t size = sizeof(error);
                    getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size);
                    rc = error == 0 ? 0 : -1;
                    if (error)
                        reason = std::string("连接服务器失败: ") + std::strerror(error);
                    break;
                }
                if (fds[1].revents)
                    break;  // stop requested
            }
        } else if (rc != 0) {
            reason = std::string("连接服务器失败: ") + std::strerror(errno);
        }
        if (rc == 0 && !m_stopped) {
            // Small packets go out at once, never held back to be joined.
            int one = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            std::lock_guard<std::mutex> guard(m_outLock);
            m_socket = s;
            freeaddrinfo(found);
            return true;
        }
        close(s);
    }
    freeaddrinfo(found);
    return false;
}

void Connection::Run()
{
    std::string reason;
    if (!ConnectSocket(reason)) {
        m_state = ConnectionState::Closed;
        if (!m_stopped) {
            PendingEvent failed;
            failed.code = 2;
            failed.channelRef = m_params.connectKind;
            failed.text = reason;
            PostEvent(std::move(failed));
        }
        return;
    }
    m_state = ConnectionState::LoggingIn;
    HelloBody hello{};
    hello.connectKind = m_params.connectKind;
    std::memcpy(hello.user, m_params.user, sizeof(hello.user));
    std::memcpy(hello.password, m_params.password, sizeof(hello.password));
    hello.options = m_params.options;
    hello.loginLength = static_cast<uint16_t>(std::min<size_t>(m_params.login.size(), 0xFFFF));
    std::vector<uint8_t> payload(sizeof(hello) + hello.loginLength);
    std::memcpy(payload.data(), &hello, sizeof(hello));
    if (hello.loginLength)
        std::memcpy(payload.data() + sizeof(hello), m_params.login.data(), hello.loginLength);
    SendFrame(FrameKind::Hello, payload.data(), payload.size());
    const auto loginDeadline = Clock::now() + std::chrono::milliseconds(g_loginTimeoutMs.load());
    while (!m_stopped) {
        if (!Pump())
            return;
        if (m_state == ConnectionState::LoggingIn && Clock::now() >= loginDeadline) {
            PendingEvent failed;
            failed.code = 2;
            failed.channelRef = m_params.connectKind;
            failed.text = "登录超时";
            m_state = ConnectionState::Closed;
            PostEvent(std::move(failed));
            return;
        }
    }
}

// One round of the socket thread: waits, writes what waits, and reads while
// it is the reader. False once it has nothing more to do.
bool Connection::Pump()
{
    bool pending;
    int socket;
    {
        std::lock_guard<std::mutex> guard(m_outLock);
        pending = !m_outgoing.empty();
        socket = m_socket;
    }
    const bool reading = m_readerThread == Reader::SocketThread;
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {socket, 0, 0}};
    nfds_t count = 1;
    // Not the reader: the socket is watched only for room to write (its end
    // would be reported at once, again and again).
    if (socket >= 0 && (reading || pending)) {
        fds[1].events = static_cast<short>((reading ? POLLIN : 0) | (pending ? POLLOUT : 0));
        count = 2;
    }
    int timeout = m_state == ConnectionState::LoggingIn ? 100 : -1;
    int n = poll(fds, count, timeout);
    if (n < 0 && errno != EINTR) {
        if (reading)
            Close();
        return !reading;
    }
    if (m_stopped)
        return false;
    if (fds[0].revents & POLLIN) {
        uint64_t value;
        [[maybe_unused]] ssize_t r = read(m_wakeFd, &value, sizeof(value));
    }
    if (!FlushOutgoing()) {
        if (reading) {
            Close();
            return false;
        }
        // The opening thread reads: ending the socket lets its read report it.
        std::lock_guard<std::mutex> guard(m_outLock);
        if (m_socket >= 0)
            shutdown(m_socket, SHUT_RDWR);
        m_outgoing.clear();
        return true;
    }
    if (reading && count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadSocket()) {
        Close();
        return false;
    }
    return !m_stopped;
}

// Reads what the socket holds and handles the frames it completes; false
// when the connection has ended or broke the framing.
bool Connection::ReadSocket()
{
    for (;;) {
        const size_t want = std::clamp(m_reader.Missing(), kReadChunk, kReadMost);
        uint8_t* space = m_reader.Reserve(want);
        ssize_t got = recv(m_socket, space, want, 0);
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        m_reader.Commit(static_cast<size_t>(got));
        const Reader self = m_readerThread;
        if (!TakeFrames())
            return false;
        // A short read took all there was; a full one may have left more.
        // After the login answer the reader is chosen anew: stop here.
        if (static_cast<size_t>(got) < want || m_stopped || m_readerThread != self)
            return true;
    }
}

// Handles the complete frames received, as long as this thread is the reader.
bool Connection::TakeFrames()
{
    const Reader self = m_readerThread;
    Frame frame;
    while (!m_stopped && m_readerThread == self) {
        FrameReader::Result result = m_reader.Next(frame);
        if (result == FrameReader::Result::NeedMore)
            return true;
        if (result == FrameReader::Result::Error || !HandleFrame(frame))
            return false;
    }
    return true;
}

void Connection::TakeOverReading()
{
    std::lock_guard<std::mutex> reading(m_readLock);
    if (m_stopped || m_readerThread != Reader::Undecided)
        return;
    int socket;
    {
        std::lock_guard<std::mutex> guard(m_outLock);
        socket = m_socket;
    }
    std::weak_ptr<Connection> self = weak_from_this();
    auto readable = [self] {
        if (auto connection = self.lock())
            connection->OnReadable();
    };
    m_watch = socket >= 0 ? tidemark::window::WatchReadable(socket, readable) : 0;
    if (m_watch == 0) {
        // This thread cannot wait for the socket: the socket thread reads on.
        m_readerThread = Reader::SocketThread;
        Wake();
        return;
    }
    m_readerThread = Reader::OpeningThread;
    // Frames that came with the login answer.
    if (!TakeFrames())
        Close();
}

void Connection::OnReadable()
{
    std::lock_guard<std::mutex> reading(m_readLock);
    if (m_stopped || m_readerThread != Reader::OpeningThread || m_socket < 0)
        return;
    if (!ReadSocket())
        Close();
}

bool Connection::FlushOutgoing()
{
    std::lock_guard<std::mutex> guard(m_outLock);
    if (m_socket < 0) {
        m_outgoing.clear();
        return true;
    }
    size_t sent = 0;
    while (sent < m_outgoing.size()) {
        ssize_t n = send(m_socket, m_outgoing.data() + sent, m_outgoing.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    m_outgoing.erase(m_outgoing.begin(), m_outgoing.begin() + static_cast<std::ptrdiff_t>(sent));
    return true;
}

bool Connection::HandleFrame(Frame& frame)
{
    switch (frame.kind) {
    case FrameKind::Welcome: {
        if (m_state != ConnectionState::LoggingIn)
            return false;
        // The opening thread decides who reads on once it sees the event.
        m_readerThread = Reader::Undecided;
        m_state = ConnectionState::Connected;
        PendingEvent connected;
        connected.code = 4;
        connected.channelRef = m_params.connectKind;
        connected.packet = std::move(frame.payload);
        PostEvent(std::move(connected));
        return true;
    }
    case FrameKind::Refused: {
        PendingEvent failed;
        failed.code = 2;
        failed.channelRef = m_params.connectKind;
        failed.text.assign(frame.payload.begin(), frame.payload.end());
        m_state = ConnectionState::Closed;
        PostEvent(std::move(failed));
        CloseSocket();
        return false;
    }
    case FrameKind::Data: {
        if (m_state != ConnectionState::Connected)
            return false;
        PendingEvent data;
        data.code = 32;
        data.state = 4;
        data.packet = std::move(frame.payload);
        PostEvent(std::move(data));
        return true;
    }
    case FrameKind::Pong:
        m_pingOutstanding = false;
        return true;
    case FrameKind::Ping:
        SendFrame(FrameKind::Pong, nullptr, 0);
        return true;
    default:
        return false;  // a frame the client never receives
    }
}

// The reading thread found the connection ended or broken.
void Connection::Close()
{
    ConnectionState was = m_state.exchange(ConnectionState::Closed);
    if (OnOpeningThread()) {
        if (const uint32_t watch = m_watch.exchange(0))
            tidemark::window::EndWatch(watch);
    }
    CloseSocket();
    Wake();  // the socket thread stops waiting for room to write
    if (m_stopped || was == ConnectionState::Closed)
        return;
    PendingEvent event;
    if (was == ConnectionState::Connected) {
        event.code = 8;
        event.state = 1;  // the channel drops this connection
    } else {
        event.code = 2;
        event.channelRef = m_params.connectKind;
        event.text = "连接被服务器关闭";
    }
    PostEvent(std::move(event));
}

} // namespace relaywire
