#pragma once
// A small HTTP server on 127.0.0.1 for tests, on a thread of its own: each
// connection's request is read whole (head and a Content-Length body) and
// handed to the answer function, whose bytes are sent back before the
// connection closes. An empty answer closes the connection without a word.
// Every wait inside is bounded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class HttpServer {
public:
    using Answer = std::function<std::string(const std::string& request)>;
    explicit HttpServer(Answer answer);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const;
    std::string url(const std::string& path = "/") const;
    // The requests received so far, whole.
    std::vector<std::string> requests() const;

    // A whole response with a Content-Length.
    static std::string Reply(int status, const std::string& body, const std::string& extraHeaders = "",
                             const std::string& contentType = "text/html; charset=utf-8");

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
int ClosedPort();

}  // namespace testing_support
