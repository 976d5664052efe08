#pragma once
// For the HTTP functions only: the connection an HTTP transfer talks over.
// The sockets (Qt Network, and through it the system's TLS, Kerberos and
// proxy libraries) live in a library of their own (socket/), opened the first
// time a transfer connects, so a program that never fetches never loads them.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"

namespace tidemark::net::detail {

struct Proxy;

// One TCP connection, plain or encrypted, with bounded blocking waits. The
// functions give 0 or an ERROR_INTERNET_ code.
class Socket {
public:
    virtual ~Socket() = default;

    virtual DWORD Connect(const std::string& host, uint16_t port, int timeoutMs) = 0;
    // Connects and finishes the encryption's handshake (an encrypted socket only).
    virtual DWORD ConnectEncrypted(const std::string& host, uint16_t port, int timeoutMs) = 0;
    // The handshake over a connection made already (a tunnel through a proxy).
    virtual DWORD StartEncryption(int timeoutMs) = 0;
    // Queues the bytes; false when not all of them could be queued.
    virtual bool Write(const std::string& bytes) = 0;
    // Waits until what was queued has gone out.
    virtual DWORD Flush(int timeoutMs) = 0;
    // Appends what has arrived, waiting for something when nothing has:
    // ERROR_INTERNET_TIMEOUT when nothing came in time,
    // ERROR_INTERNET_CONNECTION_ABORTED at the end of the stream.
    virtual DWORD Receive(std::string& buffer, int timeoutMs) = 0;
};

// A socket, encrypted or not, direct or through the SOCKS proxy (any other
// proxy kind connects directly); null when the socket library cannot be
// opened (said once on the error stream).
std::unique_ptr<Socket> OpenSocket(bool encrypted, const Proxy& proxy);

// The socket library's file, beside the platform layer's, and its one export.
inline constexpr char kSocketLibraryFile[] = "libtmplatformnet.so";
inline constexpr char kSocketLibraryEntry[] = "TidemarkCreateSocket";
using SocketEntry = Socket* (*)(bool encrypted, const Proxy* proxy);

}  // namespace tidemark::net::detail
