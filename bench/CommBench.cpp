// Packet packing and splitting, and round trips over loopback through the
// transport stand-in against a plain TCP echo of the same sizes.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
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

void BM_RoundTripRelaywire(benchmark::State& state)
{
    comm_test::EnsureGui();
    comm_test::LoopbackProcess server;
    if (!server.Start({"--quiet"})) {
        state.SkipWithError("loopback_server did not start");
        return;
    }
    CountingOwner owner;
    owner.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    CCommChannel channel;
    SiteRecord& site = channel.GetSite();
    site.SetAddress("127.0.0.1");
    site.m_wPort = server.Port();
    site.m_dwConnectKind = 258;
    site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner.m_hWnd));
    site.m_dwHandleSlot = channel.GetHandleSlotKey();
    if (!channel.Connect()) {
        state.SkipWithError("Relaywire.dll not found");
        return;
    }
    PumpUntilCount(owner.connected, 1);
    auto request = Request(0x0201, 1, static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int target = owner.answers + 1;
        channel.Send(request.data(), static_cast<int>(request.size()));
        PumpUntilCount(owner.answers, target);
    }
    state.SetItemsProcessed(state.iterations());
    channel.Disconnect();
    owner.DestroyWindow();
}
BENCHMARK(BM_RoundTripRelaywire)->Arg(28)->Arg(4096)->UseRealTime();

// A plain TCP echo with the same framing sizes (8-byte head and the packet).
void BM_RoundTripPlainTcp(benchmark::State& state)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 1);
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

    auto readAll = [](int s, uint8_t* p, size_t n) {
        while (n > 0) {
            ssize_t got = recv(s, p, n, 0);
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    };
    std::thread echo([&] {
        int s = accept(listener, nullptr, nullptr);
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::vector<uint8_t> buffer(1 << 20);
        for (;;) {
            uint32_t head[2];
            if (!readAll(s, reinterpret_cast<uint8_t*>(head), 8) || !readAll(s, buffer.data(), head[1]))
                break;
            send(s, head, 8, MSG_NOSIGNAL);
            send(s, buffer.data(), head[1], MSG_NOSIGNAL);
        }
        close(s);
    });
    int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    const size_t packet = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> frame(8 + packet, 0x5A);
    uint32_t length = static_cast<uint32_t>(packet);
    std::memcpy(frame.data() + 4, &length, 4);
    std::vector<uint8_t> reply(frame.size());
    for (auto _ : state) {
        send(client, frame.data(), frame.size(), MSG_NOSIGNAL);
        readAll(client, reply.data(), reply.size());
    }
    state.SetItemsProcessed(state.iterations());
    close(client);
    echo.join();
    close(listener);
}
BENCHMARK(BM_RoundTripPlainTcp)->Arg(28)->Arg(4096)->UseRealTime();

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
