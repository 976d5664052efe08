// The sockets are a library of their own, opened by the first transfer: each
// test runs in a process of its own, where no earlier test has opened it.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/base/CompanionLibrary.h"
#include "platform/net/InternetSession.h"
#include "platform/net/detail/Socket.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

using testing_support::HttpServer;
using tidemark::net::detail::kSocketLibraryFile;

namespace {

// Searches the process's own memory map, so the answer is what the loader has mapped at this
// moment. The slash in front of the name and the comparison with the end of each line make the
// whole file name count, not a longer name that ends alike. A map that cannot be opened reads as
// not mapped.
bool SocketLibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    const std::string wanted = std::string("/") + kSocketLibraryFile;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
    return false;
}

TEST(SocketLibrary, OpensOnTheFirstTransferAndNotBefore)
{
    if (!testing_support::InOwnChild("TIDEMARK_SOCKET_LIBRARY_FIRST_USE"))
        return;
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, "600000,10.50"); });
    CInternetSession session;
    // The server is already listening in this process, so its own sockets do not count as a use of
    // the library either.
    EXPECT_FALSE(SocketLibraryMapped()) << "a session alone opens no socket";
    std::unique_ptr<CStdioFile> file(session.OpenURL(server.url("/quote").c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(SocketLibraryMapped());
    CString line;
    ASSERT_TRUE(file->ReadString(line));
    EXPECT_EQ(std::string(line), "600000,10.50");
}

// Every road to a transfer fails as an internal error, reaches no server and
// leaves the handles usable.
TEST(SocketLibrary, WithoutItTransfersFailAsAnInternalError)
{
    if (!testing_support::InOwnChild("TIDEMARK_SOCKET_LIBRARY_MISSING"))
        return;
    testing_support::TempDir empty;
    // Has to come before the first transfer, since that is when the library is looked for.
    tidemark::base::SetCompanionFolderForTesting(empty.path().string());
    // A live server rules out a refused connection as the cause, and its request list shows at the
    // end that nothing arrived.
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, "never"); });

    HINTERNET session = ::InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    ::SetLastError(0);
    EXPECT_EQ(::InternetOpenUrlA(session, server.url("/a").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(::GetLastError(), ERROR_INTERNET_INTERNAL_ERROR);

    HINTERNET connection = ::InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server.port()), nullptr,
                                              nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // Connecting and opening a request still succeed here; the failure is due only when the
    // request is sent.
    ASSERT_NE(connection, nullptr);
    HINTERNET request = ::HttpOpenRequestA(connection, "POST", "/b", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    char body[] = "code=600000";
    ::SetLastError(0);
    // The size leaves out the terminating null: 12 - 1 = 11 bytes.
    EXPECT_FALSE(::HttpSendRequestA(request, nullptr, 0, body, sizeof body - 1));
    EXPECT_EQ(::GetLastError(), ERROR_INTERNET_INTERNAL_ERROR);
    DWORD size = 16;
    char status[16];
    // Nothing was received, so there is no status line to read, and the failed request still
    // answers with an ordinary error.
    EXPECT_FALSE(::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, status, &size, nullptr));
    EXPECT_EQ(::GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);

    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(SocketLibraryMapped());
    EXPECT_TRUE(::InternetCloseHandle(request));
    EXPECT_TRUE(::InternetCloseHandle(connection));
    EXPECT_TRUE(::InternetCloseHandle(session));
}

}  // namespace
