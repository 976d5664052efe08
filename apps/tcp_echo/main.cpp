// Plain TCP echo (test support): the baseline of the round-trip benchmarks.
// It runs as a process of its own, as the loopback quote server does, so the
// two are compared under the same scheduling.
//
//   tcp_echo [--port N]
//
// Listens on 127.0.0.1, prints "PORT <n>" and answers every message (an
// 8-byte head whose bytes 4-7 are the little-endian length of the body that
// follows) with the same bytes. It ends when its standard input ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeadSize = 8;
constexpr uint32_t kMaxBody = 64u * 1024 * 1024;

// What has arrived on one connection and is not yet echoed.
struct Peer {
    std::vector<uint8_t> buffer;
    size_t have = 0;
};

int Listen(uint16_t port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 16) != 0) {
        close(s);
        return -1;
    }
    return s;
}

uint16_t PortOf(int s)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

bool SendAll(int s, const uint8_t* data, size_t length)
{
    while (length > 0) {
        ssize_t sent = send(s, data, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd out{s, POLLOUT, 0};
                poll(&out, 1, -1);
                continue;
            }
            return false;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads what has arrived and echoes every complete message; false when the
// connection is over.
bool Serve(int s, Peer& peer)
{
    constexpr size_t kChunk = 256 * 1024;  // a message of 64 KiB and its head in one read
    if (peer.buffer.size() < peer.have + kChunk)
        peer.buffer.resize(peer.have + kChunk);
    ssize_t got = recv(s, peer.buffer.data() + peer.have, peer.buffer.size() - peer.have, 0);
    if (got == 0)
        return false;
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    peer.have += static_cast<size_t>(got);
    size_t at = 0;
    while (peer.have - at >= kHeadSize) {
        uint32_t body;
        std::memcpy(&body, peer.buffer.data() + at + 4, 4);
        if (body > kMaxBody)
            return false;
        const size_t whole = kHeadSize + body;
        if (peer.have - at < whole)
            break;
        if (!SendAll(s, peer.buffer.data() + at, whole))
            return false;
        at += whole;
    }
    std::memmove(peer.buffer.data(), peer.buffer.data() + at, peer.have - at);
    peer.have -= at;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    uint16_t port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<uint16_t>(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    int listener = Listen(port);
    if (listener < 0) {
        std::fprintf(stderr, "cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("PORT %u\n", PortOf(listener));
    std::fflush(stdout);

    std::map<int, Peer> peers;
    for (;;) {
        std::vector<pollfd> fds = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        for (const auto& [fd, peer] : peers)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents) {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
                break;  // the process that started it is gone
        }
        if (fds[0].revents & POLLIN) {
            int s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (s >= 0) {
                int one = 1;
                setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                peers[s];
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            auto it = peers.find(fds[i].fd);
            if (it != peers.end() && !Serve(it->first, it->second)) {
                close(it->first);
                peers.erase(it);
            }
        }
    }
    for (const auto& [fd, peer] : peers)
        close(fd);
    close(listener);
    return 0;
}
