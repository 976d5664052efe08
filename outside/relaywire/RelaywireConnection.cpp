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

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/window/WinUser.h"

namespace relaywire {

namespace {

std::atomic<int> g_connectTimeoutMs{5000};
std::atomic<int> g_loginTimeoutMs{10000};

// Private message of the pump window: wParam the connection handle.
constexpr UINT WM_RELAYWIRE_PUMP = WM_USER + 0x152;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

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
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
    m_state = ConnectionState::Closed;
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
    {
        std::lock_guard<std::mutex> guard(m_outLock);
        AppendFrame(m_outgoing, FrameKind::Data, data, length);
    }
    Wake();
    return true;
}

bool Connection::SendKeepAlive()
{
    if (m_state != ConnectionState::Connected || m_stopped)
        return false;
    // An unanswered keep-alive means the server no longer reads: report the
    // connection as failed so the channel reconnects.
    if (m_pingOutstanding.exchange(true))
        return false;
    {
        std::lock_guard<std::mutex> guard(m_outLock);
        AppendFrame(m_outgoing, FrameKind::Ping, nullptr, 0);
    }
    Wake();
    return true;
}

void Connection::PostEvent(PendingEvent event)
{
    {
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_events.push_back(std::move(event));
    }
    PostMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(m_params.pumpWindow)), WM_RELAYWIRE_PUMP, m_handle, 0);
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
            int one = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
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
    {
        std::lock_guard<std::mutex> guard(m_outLock);
        AppendFrame(m_outgoing, FrameKind::Hello, payload.data(), payload.size());
    }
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

// One round of waiting and socket work; false once the connection is closed.
bool Connection::Pump()
{
    bool pending;
    {
        std::lock_guard<std::mutex> guard(m_outLock);
        pending = !m_outgoing.empty();
    }
    pollfd fds[2] = {{m_socket, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0}, {m_wakeFd, POLLIN, 0}};
    int timeout = m_state == ConnectionState::LoggingIn ? 100 : -1;
    int n = poll(fds, 2, timeout);
    if (n < 0) {
        if (errno == EINTR)
            return true;
        Close();
        return false;
    }
    if (m_stopped)
        return false;
    if (fds[1].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] ssize_t r = read(m_wakeFd, &count, sizeof(count));
    }
    if (!FlushOutgoing()) {
        Close();
        return false;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        uint8_t buffer[65536];
        ssize_t got = recv(m_socket, buffer, sizeof(buffer), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Close();
            return false;
        }
        if (got > 0)
            m_reader.Feed(buffer, static_cast<size_t>(got));
        Frame frame;
        for (;;) {
            FrameReader::Result result = m_reader.Next(frame);
            if (result == FrameReader::Result::NeedMore)
                break;
            if (result == FrameReader::Result::Error || !HandleFrame(frame)) {
                Close();
                return false;
            }
            if (m_stopped)
                return false;
        }
    }
    return true;
}

bool Connection::FlushOutgoing()
{
    std::lock_guard<std::mutex> guard(m_outLock);
    size_t sent = 0;
    while (sent < m_outgoing.size()) {
        ssize_t n = send(m_socket, m_outgoing.data() + sent, m_outgoing.size() - sent, MSG_NOSIGNAL);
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
        close(m_socket);
        m_socket = -1;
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
    case FrameKind::Ping: {
        std::lock_guard<std::mutex> guard(m_outLock);
        AppendFrame(m_outgoing, FrameKind::Pong, nullptr, 0);
        return true;
    }
    default:
        return false;  // a frame the client never receives
    }
}

void Connection::Close()
{
    ConnectionState was = m_state.exchange(ConnectionState::Closed);
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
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
