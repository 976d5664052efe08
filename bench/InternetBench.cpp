// HTTP fetches from a loopback server through the WinInet functions: open,
// read the whole body, close; small pages and a large download.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/net/WinInet.h"
#include "tests/support/HttpServer.h"

namespace {

// Times whole fetches from an in-process server that answers each request with range(0) bytes. The
// server, the session and the read buffer are made once before the loop, so an iteration costs
// only the opening of the address, the reads and the closing of its own handle.
void BM_HttpFetch(benchmark::State& state)
{
    const std::string body(static_cast<size_t>(state.range(0)), 'x');
    testing_support::HttpServer server(
        [&](const std::string&) { return testing_support::HttpServer::Reply(200, body, "", "text/plain"); });
    const std::string url = server.url("/data");
    HINTERNET session = ::InternetOpenA("bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    std::string buffer(16384, '\0');
    for (auto _ : state) {
        HINTERNET file = ::InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        if (!file) {
            state.SkipWithError("the fetch failed");
            break;
        }
        DWORD read = 0;
        size_t total = 0;
        // A read that succeeds with zero bytes marks the end of the body. With the 16,384-byte
        // buffer the 1 MiB body takes at least 64 reads.
        while (::InternetReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read) && read > 0)
            total += read;
        ::InternetCloseHandle(file);
        benchmark::DoNotOptimize(total);
    }
    ::InternetCloseHandle(session);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HttpFetch)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
