#pragma once
// For the HTTP functions only: one HTTP/1.1 exchange over a blocking socket,
// directly or through a proxy, and the proxy choice of the system settings.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

namespace tidemark::net::detail {

class Socket;

// The raw proxy settings: the server list and the bypass list, as the
// registry or InternetOpen's arguments give them. Empty servers: direct.
struct ProxySettings {
    std::string servers;
    std::string bypass;
};
// The system's settings (registry); empty when the proxy is not enabled.
ProxySettings SystemProxySettings();

struct Proxy {
    enum class Kind { None, Http, Socks } kind = Kind::None;
    std::string host;
    uint16_t port = 0;
};
// The proxy for a scheme ("http", "https") and host under the settings.
Proxy ChooseProxy(const ProxySettings& settings, const std::string& scheme, const std::string& host);

struct Url {
    std::string scheme;  // lower case
    std::string host;
    uint16_t port = 0;
    std::string object;  // path and query, at least "/"
};
// False for what is not an http or https address with a host.
bool ParseHttpUrl(const std::string& text, Url& url);

struct HttpRequest {
    Url url;
    std::string verb = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool followRedirects = true;
    int connectTimeoutMs = 60000;
    int receiveTimeoutMs = 60000;
    Proxy proxy;
    std::string agent;
};

class HttpTransfer {
public:
    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sends the request (following redirections when asked) and reads the
    // answer's head. 0 or an ERROR_INTERNET_ code.
    DWORD Send(HttpRequest request);
    int status() const { return m_status; }
    const std::string& statusText() const { return m_statusText; }
    // The value of the header's index-th occurrence (names without case); false when none.
    bool header(const std::string& name, size_t index, std::string& value) const;
    std::string rawHeaders() const;  // status line and header lines, CR LF each, an empty line last
    const Url& finalUrl() const { return m_url; }

    // Up to `size` body bytes into `buffer`; 0 read at the end. 0 or an error code.
    DWORD Read(void* buffer, DWORD size, DWORD& read);
    // Bytes that can be read without waiting (at least 1 unless at the end, waiting once).
    DWORD Available(DWORD& count);

private:
    DWORD Exchange(const HttpRequest& request);
    DWORD Connect(const HttpRequest& request);
    DWORD ReadLine(std::string& line);
    DWORD Fill();  // waits for more bytes; ERROR_INTERNET_CONNECTION_ABORTED at the end of the stream
    DWORD NextChunk();

    std::unique_ptr<Socket> m_socket;
    std::string m_buffer;  // received, not yet handed out
    int m_receiveTimeoutMs = 60000;
    int m_status = 0;
    std::string m_statusText;
    std::vector<std::pair<std::string, std::string>> m_headers;
    Url m_url;
    // The body's framing.
    enum class Framing { None, Length, Chunked, UntilClose } m_framing = Framing::None;
    uint64_t m_left = 0;  // of the length, or of the current chunk
    bool m_done = true;
};

}  // namespace tidemark::net::detail
