// Packet packing and splitting, and round trips over loopback through the
// transport stand-in and the loopback quote server against a plain TCP echo
// program of the same sizes (both peers are processes of their own).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "comm/BatchPacket.h"
#include "comm/CommChannel.h"
#include "comm/ReceivedPacketHandler.h"
#include "tests/comm/CommTestSupport.h"

namespace {

std::vector<uint8_t> Request(uint16_t type, uint32_t owner, size_t size)
{
    std::vector<uint8_t> p(size, 0x5A);
    std::memcpy(p.data(), &type, 2);
    p[3] = 0;
    std::memcpy(p.data() + 4, &owner, 4);
    return p;
}

void BM_PackBatch200(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> requests;
    for (uint32_t i = 0; i < 200; ++i)
        requests.push_back(Request(0x0201, i, 28));
    std::vector<BatchMember> members;
    for (auto& r : requests)
        members.push_back({r.data(), static_cast<int>(r.size())});
    std::vector<uint8_t> out;
    for (auto _ : state) {
        BuildBatchPacket(members, false, false, 0, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PackBatch200);

class NullHandler : public CReceivedPacketHandler {
public:
    int packets = 0;

protected:
    void OnServerPacket(CommEvent*, int, uint32_t) override { ++packets; }
};

void BM_SplitBatchAnswer200(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> answers;
    for (uint32_t i = 0; i < 200; ++i)
        answers.push_back(Request(0x0201, i, 20 + 36));
    std::vector<BatchMember> members;
    for (auto& a : answers)
        members.push_back({a.data(), static_cast<int>(a.size())});
    std::vector<uint8_t> batch;
    BuildBatchPacket(members, false, false, 0, batch);
    const bool throughHandler = state.range(0) != 0;
    NullHandler handler;
    for (auto _ : state) {
        if (throughHandler) {
            CommEvent event;
            event.m_nState = COMM_DATA_COMPLETE;
            event.m_pData = batch.data();
            event.m_nTotal = static_cast<int>(batch.size());
            handler.HandleDataEvent(&event);
        } else {
            int sum = 0;
            SplitBatchPacket(batch.data(), static_cast<int>(batch.size()), [&](uint8_t*, int size) { sum += size; });
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
    state.SetLabel(throughHandler ? "through the packet handler" : "splitter only");
}
BENCHMARK(BM_SplitBatchAnswer200)->Arg(0)->Arg(1);

// --- round trips ---------------------------------------------------------------

// An owner window counting connected and data events.
class CountingOwner : public CWnd {
public:
    int connected = 0;
    int answers = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RegisterWindowMessageA("PYM Comm Data")) {
            auto* e = reinterpret_cast<CommEvent*>(lParam);
            if (e->m_nEvent == COMM_EVENT_CONNECTED)
                ++connected;
            if (e->m_nEvent == COMM_EVENT_DATA)
                ++answers;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

void PumpUntilCount(const int& counter, int target)
{
    MSG msg;
    while (counter < target && ::GetMessageA(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// No quote, registration or service request: the loopback server echoes it.
constexpr uint16_t kEchoedType = 0x0EEE;

// Sizes of the round trips: a quote request, a page of answers, a large answer.
void RoundTripSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(28)->Arg(4096)->Arg(65536)->UseRealTime();
}

// A peer program (the loopback server, the plain echo) as a process of its
// own. Started without copying this process (a fork would leave the timed
// loop paying for copied pages); it ends when its input ends.
class PeerProcess {
public:
    ~PeerProcess()
    {
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    // Starts the program built next to this one; the port it listens on, 0
    // on failure.
    uint16_t Start(const std::string& name, std::vector<std::string> args)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return 0;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return 0;
        }
        args.insert(args.begin(), ExecutableFolder() + name);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int failed = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (failed) {
            m_pid = -1;
            return 0;
        }
        std::string line;
        char c;
        while (read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        unsigned port = 0;
        return std::sscanf(line.c_str(), "PORT %u", &port) == 1 ? static_cast<uint16_t>(port) : 0;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

void BM_RoundTripRelaywire(benchmark::State& state)
{
    comm_test::EnsureGui();
    PeerProcess server;
    const uint16_t port = server.Start("loopback_server", {"--quiet"});
    if (port == 0) {
        state.SkipWithError("loopback_server did not start");
        return;
    }
    CountingOwner owner;
    owner.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    CCommChannel channel;
    SiteRecord& site = channel.GetSite();
    site.SetAddress("127.0.0.1");
    site.m_wPort = port;
    site.m_dwConnectKind = 258;
    site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner.m_hWnd));
    site.m_dwHandleSlot = channel.GetHandleSlotKey();
    if (!channel.Connect()) {
        state.SkipWithError("Relaywire.dll not found");
        return;
    }
    PumpUntilCount(owner.connected, 1);
    // A type the server reads nothing of and sends back as it came, so both
    // round trips carry the same bytes each way and only the transports differ.
    auto request = Request(kEchoedType, 1, static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int target = owner.answers + 1;
        channel.Send(request.data(), static_cast<int>(request.size()));
        PumpUntilCount(owner.answers, target);
    }
    state.SetItemsProcessed(state.iterations());
    channel.Disconnect();
    owner.DestroyWindow();
}
BENCHMARK(BM_RoundTripRelaywire)->Apply(RoundTripSizes);

bool ReadAll(int s, uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t got = recv(s, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The baseline: the same sizes (an 8-byte head and the packet) through a
// plain TCP echo.
void BM_RoundTripPlainTcp(benchmark::State& state)
{
    PeerProcess echo;
    const uint16_t port = echo.Start("tcp_echo", {});
    if (port == 0) {
        state.SkipWithError("tcp_echo did not start");
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(client);
        state.SkipWithError("cannot connect to tcp_echo");
        return;
    }
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    const size_t packet = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> frame(8 + packet, 0x5A);
    uint32_t length = static_cast<uint32_t>(packet);
    std::memcpy(frame.data() + 4, &length, 4);
    std::vector<uint8_t> reply(frame.size());
    for (auto _ : state) {
        send(client, frame.data(), frame.size(), MSG_NOSIGNAL);
        if (!ReadAll(client, reply.data(), reply.size())) {
            state.SkipWithError("tcp_echo closed the connection");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    close(client);
}
BENCHMARK(BM_RoundTripPlainTcp)->Apply(RoundTripSizes);

} // namespace

int main(int argc, char** argv)
{
    // Headless, and with a data root of its own so nothing touches a user's files.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string root = (std::filesystem::temp_directory_path() / "tidemark-bench-comm-XXXXXX").string();
    if (mkdtemp(root.data()))
        ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
