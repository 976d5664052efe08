// The synchronous HTTP text fetch against a loopback server that answers
// with hand-made bytes: what counts as the text, what is refused, and what
// a failed fetch leaves on disk.

#include "web/TukReplaceText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::HttpServer;

std::string Fetch(const std::string& raw, const std::string& prefix = "")
{
    // A server of its own for each fetch, which answers any request with the same bytes. It must
    // live until GetFromWeb has returned.
    HttpServer server([raw](const std::string&) { return raw; });
    // No file name and TRUE at the end: the text itself comes back. The file test below passes
    // FALSE and gets a mark of success instead.
    return GetFromWeb((prefix + server.url("/info.txt")).c_str(), "", FALSE, nullptr, TRUE).GetString();
}

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode, so that the bytes are compared as they lie on disk. A file that cannot be
    // opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct AnswerCase {
    const char* name;
    std::string raw;
    std::string text;  // what the fetch returns
};

class FetchAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// A refused answer and an empty one look the same to the caller: both give an empty string.
TEST_P(FetchAnswerTest, GivesTheTextOfASuccessOnly)
{
    EXPECT_EQ(Fetch(GetParam().raw), GetParam().text);
}

// A text needs a success status and a Content-Length that is a plain number and is reached by the
// body. With 5 announced, "hello, and more" is cut to "hello"; with 50 announced, the five bytes
// that came are dropped. A malformed header line spoils the whole answer, even when a good length
// follows it, and 5x is not read as 5. A redirect is not followed to a text.
INSTANTIATE_TEST_SUITE_P(
    Answers, FetchAnswerTest,
    ::testing::Values(
        AnswerCase{"Whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        AnswerCase{"LongerThanAnnounced", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more", "hello"},
        AnswerCase{"ShorterThanAnnounced", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhello", ""},
        AnswerCase{"ChunkedHasNoLength", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                   ""},
        AnswerCase{"NoLength", "HTTP/1.1 200 OK\r\n\r\nhello", ""},
        AnswerCase{"NotFoundPage", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", ""},
        AnswerCase{"ServerErrorPage", "HTTP/1.1 500 Internal\r\nContent-Length: 5\r\n\r\noops!", ""},
        AnswerCase{"Redirect", "HTTP/1.1 302 Found\r\nLocation: /other.txt\r\nContent-Length: 0\r\n\r\n", ""},
        AnswerCase{"HeaderLineWithoutColon", "HTTP/1.1 200 OK\r\nX bad line\r\nContent-Length: 5\r\n\r\nhello", ""},
        AnswerCase{"HeaderNameWithBlank", "HTTP/1.1 200 OK\r\nContent Length: 5\r\nContent-Length: 5\r\n\r\nhello", ""},
        AnswerCase{"LengthNotANumber", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", ""},
        AnswerCase{"HugeAnnouncement", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nhello", ""},
        AnswerCase{"NoAnswer", "", ""}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(FetchTest, TheRequestIsAPlainGetAndTheUrlPrefixIsDropped)
{
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, "text"); });
    EXPECT_EQ(std::string(GetFromWeb(("URL: " + server.url("/a/b.txt?x=1")).c_str(), "", FALSE, nullptr, TRUE)),
              "text");
    // Stops the test here if no request came, because the next line reads the first one.
    ASSERT_EQ(server.requests().size(), 1u);
    // rfind with position 0 can match at the very start alone, so this asks whether the request
    // begins with that line; path and query must arrive unchanged.
    EXPECT_EQ(server.requests()[0].rfind("GET /a/b.txt?x=1 HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
}

TEST(FetchTest, AddressesThatAreNoHttpFailWithoutARequest)
{
    for (const char* address : {"", "http", "ftp://127.0.0.1/a.txt", "file:///etc/passwd", "not an address"})
        EXPECT_EQ(std::string(GetFromWeb(address, "", FALSE, nullptr, TRUE)), "") << address;
}

TEST(FetchTest, AFileIsWrittenWholeOrLeftAsItWas)
{
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.path() / "OutTxt" / "a.txt";
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the old content is on
    // disk before the fetch starts.
    std::ofstream(file, std::ios::binary) << "old";

    {
        // 40 bytes are announced and 4 are sent, so the fetch must fail after the body has begun.
        HttpServer server([](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nhalf"); });
        EXPECT_EQ(std::string(GetFromWeb(server.url("/a.txt").c_str(), file.string().c_str(), FALSE, nullptr, FALSE)),
                  "");
    }
    EXPECT_EQ(ReadAll(file), "old") << "a body cut short replaces nothing";
    // One entry in the directory means that a.txt stands alone, with no partly written file beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1) << "and leaves nothing";

    // The same file again, now with a complete answer: the old content has to be replaced as a
    // whole.
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, "新的内容"); });
    EXPECT_EQ(std::string(GetFromWeb(server.url("/a.txt").c_str(), file.string().c_str(), FALSE, nullptr, FALSE)), "1")
        << "success without the text";
    EXPECT_EQ(ReadAll(file), "新的内容");
}

}  // namespace
