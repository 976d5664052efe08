/*
 * Runs the internet classes and the plain handle functions against small HTTP servers on the
 * loopback address, so no outside network is needed. Each server gets a handler that turns the
 * request text into the raw reply and keeps the requests it received, which lets the tests check
 * both what the client sent and what it made of the answer. Most tests run a table of cases in
 * which SCOPED_TRACE names the failing row. Request counts add up over the rows of a table, so
 * there the order matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/base/Registry.h"
#include "platform/net/InternetSession.h"
#include "tests/support/HttpServer.h"

using testing_support::HttpServer;

namespace {

// Reads until a read returns 0 and appends only the bytes delivered, so short reads are fine.
std::string Body(CStdioFile& file)
{
    std::string body;
    char block[7];  // small, so reads cross the server's pieces
    for (UINT n; (n = file.Read(block, sizeof block)) > 0;)
        body.append(block, n);
    return body;
}

// Without a line end, find gives npos and the whole request comes back.
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

TEST(InternetSession, FetchesABodyAndItsHeadFromALoopbackServer)
{
    HttpServer server([](const std::string&) {
        // Mixes both kinds of line end and leaves the last line without one; the list of lines
        // below expects the same treatment for all three.
        return HttpServer::Reply(200, "第一行\r\n第二行\nlast", "X-Quote: 600000\r\n", "text/plain; charset=utf-8");
    });
    CInternetSession session;
    // OpenURL returns the base file type. The cast is right only because the address is an http
    // one.
    std::unique_ptr<CHttpFile> file(static_cast<CHttpFile*>(session.OpenURL(server.url("/news/1.txt?day=5").c_str())));
    ASSERT_NE(file, nullptr);
    DWORD status = 0;
    EXPECT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    CString length;
    EXPECT_TRUE(file->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, length));
    // The length is in bytes, so the UTF-8 text is measured with size() and not by its characters.
    EXPECT_EQ(std::string(length), std::to_string(std::string("第一行\r\n第二行\nlast").size()));
    DWORD size = 64;
    // The buffer works both ways: it brings the header's name in and takes its value out, while
    // size gives its capacity.
    char value[64] = "X-Quote";
    EXPECT_TRUE(::HttpQueryInfoA(file->m_hFile, HTTP_QUERY_CUSTOM, value, &size, nullptr));
    EXPECT_STREQ(value, "600000");

    CString line;
    std::vector<std::string> lines;
    while (file->ReadString(line))
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"第一行", "第二行", "last"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(RequestLine(server.requests()[0]), "GET /news/1.txt?day=5 HTTP/1.1");
}

// Downloads run on worker threads of their own.
TEST(InternetSession, AWorkerThreadFetchesToo)
{
    // Read in blocks of 7 bytes, this body takes at least 14286 reads.
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, std::string(100000, 'x')); });
    std::string body;
    std::thread worker([&] {
        CInternetSession session;
        std::unique_ptr<CStdioFile> file(session.OpenURL(server.url("/big").c_str()));
        body = Body(*file);
    });
    // The join also makes the worker's write to body visible here, so no lock is needed.
    worker.join();
    EXPECT_EQ(body, std::string(100000, 'x'));
}

// The road of the text fetch: a connection, a GET with our headers, no
// redirection followed when asked not to.
TEST(InternetSession, RequestsCarryTheirHeadersAndRedirectionsAreFollowedOnlyWhenAllowed)
{
    HttpServer server([](const std::string& request) {
        // The blank after the path keeps longer paths from matching, and rfind from position 0
        // tests only the start of the request.
        if (request.rfind("GET /moved ", 0) == 0)
            return HttpServer::Reply(302, "", "Location: /final\r\n");
        return HttpServer::Reply(200, "final page");
    });
    CInternetSession session(nullptr, 1, PRE_CONFIG_INTERNET_ACCESS);
    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection("127.0.0.1", static_cast<INTERNET_PORT>(server.port())));
    ASSERT_NE(connection, nullptr);

    struct Case {
        const char* name;
        DWORD flags;
        DWORD status;
        std::string body;
        // The total the server has seen so far: the first row adds one request, the second adds
        // /moved again and then /final, which makes 3.
        size_t requests;
    };
    const Case cases[] = {
        {"not followed", INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT, 302, "", 1},
        {"followed", INTERNET_FLAG_EXISTING_CONNECT, 200, "final page", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CHttpFile> file(
            connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, "/moved", nullptr, 1, nullptr, nullptr, c.flags));
        ASSERT_NE(file, nullptr);
        // One call adds two headers, split at the line end. The first has odd spacing and a second
        // name inside its value, which must not disturb X-Code.
        file->AddRequestHeaders("Accept:   */*   User-Agent:HttpClient   \r\nX-Code: 600000");
        file->AddRequestHeaders("X-Code: 000001", HTTP_ADDREQ_FLAG_ADD_IF_NEW);  // one is there already
        // The status can be asked for only after the request has gone out.
        file->SendRequest();
        DWORD status = 0;
        file->QueryInfoStatusCode(status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Body(*file), c.body);
        ASSERT_EQ(server.requests().size(), c.requests);
    }
    const std::string first = server.requests()[0];
    EXPECT_EQ(RequestLine(first), "GET /moved HTTP/1.1");
    EXPECT_NE(first.find("\r\nX-Code: 600000\r\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("000001"), std::string::npos) << "ADD_IF_NEW kept the first value";
    // Request 1 is the second row's /moved, so the redirected one is at index 2.
    EXPECT_EQ(RequestLine(server.requests()[2]), "GET /final HTTP/1.1");
}

// Failures come back as the error codes the callers check, never as a short
// or empty success.
TEST(InternetSession, FailuresAreReportedWithTheirErrors)
{
    HttpServer silent([](const std::string&) { return std::string(); });
    HttpServer shortBody([](const std::string&) {
        // Announces 100 bytes but sends 10, so the end of the connection comes too early.
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..");
    });
    HttpServer chunked([](const std::string&) {
        // Chunk sizes count bytes in hexadecimal: the two Chinese characters take 6, "ABC" takes
        // 3, and the 0 ends the body.
        return std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n上证\r\n3\r\nABC\r\n0\r\n\r\n");
    });
    HttpServer brokenChunk([](const std::string&) {
        // The chunk holds 6 bytes but says 5. The reader delivers those 5, the first character and
        // two bytes of the second, and then finds the third byte where a line end belongs.
        return std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n上证\r\n0\r\n\r\n");
    });
    // With neither a length nor chunks, the closing of the connection is the proper end and no
    // error.
    HttpServer untilClose([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\nno length"); });
    HINTERNET session = ::InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    struct Case {
        const char* name;
        std::string url;
        // A row with an open error stops there; its read error and body are not looked at.
        DWORD openError;  // 0: opens
        DWORD readError;  // 0: reads to the end
        std::string body;
    };
    const Case cases[] = {
        {"refused connection", "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/",
         ERROR_INTERNET_CANNOT_CONNECT, 0, ""},
        {"malformed address", "http://", ERROR_INTERNET_INVALID_URL, 0, ""},
        {"other protocol", "ftp://127.0.0.1/file", ERROR_INTERNET_UNRECOGNIZED_SCHEME, 0, ""},
        {"server closes without answering", silent.url("/"), ERROR_HTTP_INVALID_SERVER_RESPONSE, 0, ""},
        {"body shorter than announced", shortBody.url("/"), 0, ERROR_INTERNET_CONNECTION_ABORTED, "only ten.."},
        {"chunked body", chunked.url("/"), 0, 0, "上证ABC"},
        {"chunk longer than its size", brokenChunk.url("/"), 0, ERROR_HTTP_INVALID_SERVER_RESPONSE, "上\xE8\xAF"},
        {"body until the close", untilClose.url("/"), 0, 0, "no length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetLastError(0);
        HINTERNET file = ::InternetOpenUrlA(session, c.url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        if (c.openError) {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(::GetLastError(), c.openError);
            continue;
        }
        ASSERT_NE(file, nullptr) << ::GetLastError();
        std::string body;
        char block[4];
        DWORD read = 0;
        BOOL ok = TRUE;
        while ((ok = ::InternetReadFile(file, block, sizeof block, &read)) && read > 0)
            body.append(block, read);
        // A failing read may still have delivered bytes, which the loop did not append: "only
        // ten.." in blocks of 4 leaves 2 over. At a normal end read is 0 and this adds nothing.
        body.append(block, read);
        EXPECT_EQ(body, c.body);
        if (c.readError) {
            EXPECT_FALSE(ok);
            // Asked before the handle is closed, as another call could replace the last error.
            EXPECT_EQ(::GetLastError(), c.readError);
        } else {
            EXPECT_TRUE(ok);
        }
        EXPECT_TRUE(::InternetCloseHandle(file));
    }
    EXPECT_TRUE(::InternetCloseHandle(session));
    EXPECT_FALSE(::InternetCloseHandle(session)) << "a closed handle is no handle";
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);

    CInternetSession classes;
    try {
        // The delete matters only if the call returns a file after all; the next line then reports
        // the missing exception.
        delete classes.OpenURL(cases[0].url.c_str());
        ADD_FAILURE() << "a refused connection throws";
    } catch (CInternetException& e) {
        // The classes throw where the plain function returns null, but both carry the same error
        // code.
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_CANNOT_CONNECT);
    }
}

// The system's proxy settings, where the connection settings' switch also
// reads them: an HTTP proxy gets the whole address, bypassed hosts go direct.
class InternetProxyTest : public ::testing::Test {
protected:
    HKEY key = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                                    0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
    }
    // Removes the values so that sessions in later tests do not pick up a proxy from here. The key
    // itself stays.
    void TearDown() override
    {
        ::RegDeleteValueA(key, "ProxyEnable");
        ::RegDeleteValueA(key, "ProxyServer");
        ::RegDeleteValueA(key, "ProxyOverride");
        ::RegCloseKey(key);
    }
    // The string sizes include the terminating zero, as REG_SZ data should.
    void Set(DWORD enable, const std::string& server, const std::string& bypass)
    {
        ::RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof enable);
        ::RegSetValueExA(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                         static_cast<DWORD>(server.size() + 1));
        ::RegSetValueExA(key, "ProxyOverride", 0, REG_SZ, reinterpret_cast<const BYTE*>(bypass.c_str()),
                         static_cast<DWORD>(bypass.size() + 1));
    }
};

TEST_F(InternetProxyTest, HttpGoesThroughTheConfiguredProxyUnlessBypassedOrDisabled)
{
    // The two servers answer differently, so the body alone tells which way a request went.
    HttpServer proxy([](const std::string&) { return HttpServer::Reply(200, "via proxy"); });
    HttpServer origin([](const std::string&) { return HttpServer::Reply(200, "direct"); });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
    struct Case {
        const char* name;
        DWORD enable;
        std::string server;
        std::string bypass;
        // INTERNET_OPEN_TYPE_PRECONFIG follows the stored settings; INTERNET_OPEN_TYPE_DIRECT
        // ignores them even when the proxy is enabled.
        DWORD access;
        std::string body;
    };
    const Case cases[] = {
        {"one proxy for all", 1, proxyAddress, "", INTERNET_OPEN_TYPE_PRECONFIG, "via proxy"},
        {"per protocol list", 1, "https=10.0.0.1:1;http=" + proxyAddress, "", INTERNET_OPEN_TYPE_PRECONFIG, "via proxy"},
        {"bypassed host", 1, proxyAddress, "<local>;127.0.0.*", INTERNET_OPEN_TYPE_PRECONFIG, "direct"},
        {"switched off", 0, proxyAddress, "", INTERNET_OPEN_TYPE_PRECONFIG, "direct"},
        {"direct session", 1, proxyAddress, "", INTERNET_OPEN_TYPE_DIRECT, "direct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the session is created, so that it works with this row's settings.
        Set(c.enable, c.server, c.bypass);
        CInternetSession session(nullptr, 1, c.access);
        std::unique_ptr<CStdioFile> file(session.OpenURL(origin.url("/quote?code=600000").c_str()));
        EXPECT_EQ(Body(*file), c.body);
    }
    // Only the first two rows go through the proxy; the other three must not have reached it at
    // all.
    ASSERT_EQ(proxy.requests().size(), 2u);
    for (const std::string& request : proxy.requests()) {
        EXPECT_EQ(RequestLine(request), "GET " + origin.url("/quote?code=600000") + " HTTP/1.1");
        // The Host header names the origin server and its port, not the proxy.
        EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(origin.port()) + "\r\n"), std::string::npos);
    }
}

TEST(InternetSession, ParsesAddresses)
{
    struct Case {
        const char* url;
        BOOL ok;
        DWORD service;
        const char* server;
        const char* object;
        INTERNET_PORT port;
    };
    // The rows cover defaults as well: a missing path becomes "/", http without a port gives 80,
    // ftp gives 0, and the host comes back in lower case.
    const Case cases[] = {
        {"http://info.example.com/a/b.txt?x=1", TRUE, AFX_INET_SERVICE_HTTP, "info.example.com", "/a/b.txt?x=1", 80},
        {"https://example.com:8443", TRUE, AFX_INET_SERVICE_HTTPS, "example.com", "/", 8443},
        {"HTTP://Example.com/", TRUE, AFX_INET_SERVICE_HTTP, "example.com", "/", 80},
        {"ftp://files.example.com/x.zip", TRUE, AFX_INET_SERVICE_FTP, "files.example.com", "/x.zip", 0},
        {"no address", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Starts at a value no row expects, so a failed parse has to write AFX_INET_SERVICE_UNK
        // itself.
        DWORD service = 99;
        CString server;
        CString object;
        INTERNET_PORT port = 0;
        EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok);
        EXPECT_EQ(service, c.service);
        // After a failed parse only the service is checked; nothing is expected of the other
        // results.
        if (c.ok) {
            EXPECT_EQ(std::string(server), c.server);
            EXPECT_EQ(std::string(object), c.object);
            EXPECT_EQ(port, c.port);
        }
    }
}

}  // namespace
