// The transport stand-in on its own against the loopback quote server: the
// bytes of packets of every size, in order, whichever thread reads the socket
// (the GUI thread's message loop, or the socket thread for a connection
// opened on a thread without one), and a disconnect from another thread.

#include <gtest/gtest.h>

#include <thread>

#include "comm/CommChannel.h"
#include "tests/comm/CommTestSupport.h"

using namespace comm_test;

namespace {

// An owner window keeping a copy of every packet delivered to it.
class CollectingOwner : public CWnd {
public:
    int connected = 0;
    int closed = 0;
    std::vector<std::vector<uint8_t>> packets;

    BOOL CreateMessageOnly() { return CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RegisterWindowMessageA("PYM Comm Data")) {
            auto* e = reinterpret_cast<CommEvent*>(lParam);
            if (e->m_nEvent == COMM_EVENT_CONNECTED)
                ++connected;
            if (e->m_nEvent == COMM_EVENT_DATA)
                packets.emplace_back(e->m_pData, e->m_pData + e->m_nTotal);
            if (e->m_nEvent == COMM_EVENT_CLOSED)
                ++closed;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A request whose body bytes all differ from their neighbours' (so a lost,
// repeated or misplaced piece shows).
std::vector<uint8_t> Request(uint32_t owner, size_t size)
{
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const uint16_t type = 0x0201;
    std::memcpy(p.data(), &type, 2);
    p[3] = 1;
    std::memcpy(p.data() + 4, &owner, 4);
    return p;
}

// The loopback server's answer to a plain request: the request, channel byte cleared.
std::vector<uint8_t> Echo(std::vector<uint8_t> request)
{
    request[3] = 0;
    return request;
}

// Opens a connection to the server from the calling thread.
bool Open(CCommChannel& channel, CollectingOwner& owner, uint16_t port)
{
    if (!owner.CreateMessageOnly())
        return false;
    SiteRecord& site = channel.GetSite();
    site.SetAddress("127.0.0.1");
    site.m_wPort = port;
    site.m_dwConnectKind = 258;
    site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner.m_hWnd));
    site.m_dwHandleSlot = channel.GetHandleSlotKey();
    return channel.Connect() != 0 && PumpUntil([&] { return owner.connected == 1; });
}

class RelaywireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        CCommChannel::SetTransportFactory(nullptr);
        ASSERT_TRUE(server.Start({}));
    }

    // The number of logged-in clients the server reports.
    int ServerClients()
    {
        if (!server.Command("clients"))
            return -1;
        const auto& lines = server.Lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->rfind("CLIENTS ", 0) == 0)
                return std::stoi(it->substr(8));
        return -1;
    }

    LoopbackProcess server;
};

} // namespace

TEST_F(RelaywireTest, PacketsOfEverySizeArriveWholeAndInOrder)
{
    CCommChannel channel;
    CollectingOwner owner;
    ASSERT_TRUE(Open(channel, owner, server.Port()));
    // While the server reads nothing, 8 MiB outgrows the socket buffers and
    // its tail waits to be written; the packets sent behind it, once the
    // server reads again, must wait behind that tail.
    const std::vector<size_t> sizes = {28, 8u << 20, 4096, 65536, 28};
    std::vector<std::vector<uint8_t>> expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i == 1)
            ASSERT_TRUE(server.Command("stall"));
        auto request = Request(static_cast<uint32_t>(i + 1), sizes[i]);
        ASSERT_TRUE(channel.Send(request.data(), static_cast<int>(request.size()))) << sizes[i];
        expected.push_back(Echo(std::move(request)));
        if (i == 1)
            ASSERT_TRUE(server.Command("resume"));
    }
    ASSERT_TRUE(PumpUntil([&] { return owner.packets.size() >= expected.size() || owner.closed; },
                          std::chrono::seconds(30)));
    ASSERT_EQ(owner.closed, 0) << "the server found the framing broken";
    ASSERT_EQ(owner.packets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(owner.packets[i] == expected[i]) << "packet " << i << " of " << sizes[i] << " bytes";
    channel.Disconnect();
    owner.DestroyWindow();
}

TEST_F(RelaywireTest, ConnectionOpenedOnAThreadWithoutQtIsReadByItsSocketThread)
{
    const uint16_t port = server.Port();
    std::vector<uint8_t> answer;
    bool opened = false;
    std::thread([&] {
        CCommChannel channel;
        CollectingOwner owner;
        opened = Open(channel, owner, port);
        if (opened) {
            auto request = Request(7, 5000);
            channel.Send(request.data(), static_cast<int>(request.size()));
            if (PumpUntil([&] { return !owner.packets.empty(); }))
                answer = owner.packets.front();
            channel.Disconnect();
        }
        owner.DestroyWindow();
    }).join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(answer == Echo(Request(7, 5000)));
}

TEST_F(RelaywireTest, DisconnectFromAnotherThreadClosesTheSocketOnTheOpeningThread)
{
    {
        CCommChannel channel;
        CollectingOwner owner;
        ASSERT_TRUE(Open(channel, owner, server.Port()));
        ASSERT_EQ(ServerClients(), 1);
        std::thread([&] { channel.Disconnect(); }).join();
        // The opening thread's loop ends the watch and closes the socket.
        ASSERT_TRUE(PumpUntil([&] { return ServerClients() == 0; }));
        EXPECT_TRUE(owner.packets.empty());
        owner.DestroyWindow();
    }
    // A new connection (perhaps on the same descriptor number) works.
    CCommChannel channel;
    CollectingOwner owner;
    ASSERT_TRUE(Open(channel, owner, server.Port()));
    auto request = Request(9, 28);
    ASSERT_TRUE(channel.Send(request.data(), 28));
    ASSERT_TRUE(PumpUntil([&] { return !owner.packets.empty(); }));
    EXPECT_TRUE(owner.packets.front() == Echo(request));
    channel.Disconnect();
    owner.DestroyWindow();
}
