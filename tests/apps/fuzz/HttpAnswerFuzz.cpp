// Fuzz entry of the HTTP answer's reading: the input is what a server sends
// back, served on a loopback port to a request made as the program makes
// them (InternetOpenUrlA, then the body read to its end), so the status
// line, the headers, chunked framing and Content-Length are read from a
// socket as in use. The downloader's file name is then taken from the raw
// headers as it takes it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "outside/download/ContentDisposition.h"
#include "platform/net/WinInet.h"

namespace {

// Serves the current answer to every connection: reads the request's head,
// writes the answer, ends its side and waits for the client to close.
class AnswerServer {
public:
    AnswerServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }
    uint16_t Port() const { return m_port; }
    void SetAnswer(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_answer.assign(reinterpret_cast<const char*>(data), size);
    }

private:
    void Serve()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                answer = m_answer;
            }
            size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::shutdown(client, SHUT_WR);
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
        }
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::mutex m_lock;
    std::string m_answer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static AnswerServer server;
    static HINTERNET session = [] {
        HINTERNET s = ::InternetOpenA("fuzz", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        DWORD timeout = 2000;
        ::InternetSetOptionA(s, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
        ::InternetSetOptionA(s, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
        return s;
    }();
    server.SetAnswer(data, size);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/data/file.zip";
    HINTERNET request = ::InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
    if (!request)
        return 0;
    DWORD status = 0;
    DWORD length = sizeof status;
    ::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr);
    char headers[8192] = {};
    DWORD headersSize = sizeof headers;
    if (::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers, &headersSize, nullptr))
        (void)IsPlainFileName(ProposedFileName(headers, std::min<size_t>(headersSize, sizeof headers)));
    char body[4096];
    DWORD read = 0;
    size_t total = 0;
    while (total <= size && ::InternetReadFile(request, body, sizeof body, &read) && read > 0)
        total += read;
    ::InternetCloseHandle(request);
    return 0;
}
