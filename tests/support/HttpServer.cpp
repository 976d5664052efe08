/*
 * Serves one connection at a time on a background thread, from a loopback port the kernel picks.
 * The constructor opens the listener and a stop pipe and starts the thread; Run then accepts,
 * reads, records, answers and closes until the destructor writes to the pipe. Both sides share
 * State, whose mutex guards only the list of requests. The answer function runs on the server
 * thread, so whatever it shares with the test needs its own protection.
 */
#include "tests/support/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace testing_support {

namespace {

// Bounds each wait for more bytes, not the whole request: a client that keeps sending starts it
// anew.
constexpr int kReadBoundMs = 5000;

int ListenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at zero, so the kernel chooses a free one and getsockname tells which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The request: its head and as much body as Content-Length announces.
std::string ReadRequest(int fd)
{
    std::string data;
    // npos means the end of the head has not been seen yet, so the length is still unknown.
    size_t need = std::string::npos;
    char buffer[4096];
    while (need == std::string::npos || data.size() < need) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kReadBoundMs) <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
        const size_t end = data.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            size_t body = 0;
            std::string head = data.substr(0, end);
            // Header names may come in any case, so the search runs on a lowered copy; the data
            // returned keeps its own.
            for (char& c : head)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t at = head.find("content-length:");
            if (at != std::string::npos)
                body = std::strtoul(head.c_str() + at + 15, nullptr, 10);
            // With the blank line found at 100 and "Content-Length: 5", need is 100 + 4 + 5 = 109
            // bytes. Without that header the request ends with its head.
            need = end + 4 + body;
        }
    }
    return data;
}

}  // namespace

// Lives on the heap behind m_state, so the pointer the thread holds stays good until the
// destructor has joined it.
struct HttpServer::State {
    Answer answer;
    int listener = -1;
    int port = 0;
    int stop[2] = {-1, -1};
    mutable std::mutex lock;
    std::vector<std::string> requests;
    std::thread thread;

    void Run()
    {
        for (;;) {
            pollfd p[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
            // The stop pipe is looked at before accepting, so a stop wins over a connection
            // waiting at the same time.
            if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
                return;
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const std::string request = ReadRequest(fd);
            {
                // Recorded before the answer is sent, so a client holding its reply finds its
                // request in requests(). The lock is released before answer runs, which may
                // therefore call requests() itself.
                std::lock_guard guard(lock);
                requests.push_back(request);
            }
            const std::string reply = answer(request);
            for (size_t sent = 0; sent < reply.size();) {
                // send may take only part of the reply, hence the loop; MSG_NOSIGNAL turns a
                // client that has gone into an error instead of a SIGPIPE that would end the test
                // program.
                const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }
};

HttpServer::HttpServer(Answer answer) : m_state(std::make_unique<State>())
{
    m_state->answer = std::move(answer);
    m_state->listener = ListenOnLoopback(m_state->port);
    if (m_state->listener >= 0 && ::pipe2(m_state->stop, O_CLOEXEC) == 0)
        m_state->thread = std::thread([state = m_state.get()] { state->Run(); });
}

HttpServer::~HttpServer()
{
    // Wake, join, then close: the thread must be out of poll before its descriptors go. There is
    // no thread to join when the setup failed.
    if (m_state->thread.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_state->stop[1], &byte, 1);
        m_state->thread.join();
    }
    for (int fd : {m_state->listener, m_state->stop[0], m_state->stop[1]})
        if (fd >= 0)
            ::close(fd);
}

int HttpServer::port() const { return m_state->port; }

std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_state->port) + path;
}

std::vector<std::string> HttpServer::requests() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->requests;
}

std::string HttpServer::Reply(int status, const std::string& body, const std::string& extraHeaders,
                              const std::string& contentType)
{
    // The blank line follows extraHeaders directly, so each header in it must end with its own
    // CRLF, as in "X-A: 1\r\n".
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" +
           body;
}

int ClosedPort()
{
    int port = 0;
    const int fd = ListenOnLoopback(port);
    if (fd >= 0)
        ::close(fd);
    // Zero when no port could be bound.
    return port;
}

}  // namespace testing_support
