// Transfer windows: queued batches go out over a fresh connection of the
// window's own, answers reach the program's main window, and the watchdog
// drops a silent connection.

#include <gtest/gtest.h>

#include <cstring>

#include "comm/BatchPacket.h"
#include "comm/CommSiteConfig.h"
#include "comm/tools/DataDownloadTempl.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/FileSystem.h"
#include "tests/comm/CommTestSupport.h"

using namespace comm_test;
using namespace std::chrono_literals;

namespace {

std::string TextOf(HWND control)
{
    char buffer[256] = {};
    ::SendMessageA(control, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// The owner at offset 4 comes back in the answer, so the main window can tell which request was
// answered and in what order.
std::vector<uint8_t> Request(uint32_t owner)
{
    std::vector<uint8_t> p(28, 0);
    const uint16_t type = 0x0201;
    std::memcpy(p.data(), &type, 2);
    std::memcpy(p.data() + 4, &owner, 4);
    return p;
}

// The program's main window as the transfer windows see it: it records what
// they hand over, as a batch's members.
class MainWindowStandIn : public CWnd {
public:
    // One entry for each batch member, while types has one for each packet; the two lists
    // therefore differ in length.
    std::vector<uint32_t> owners;
    std::vector<uint16_t> types;

    BOOL CreateHidden() { return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != RWM_PYM_COMM_DATA || wParam != 0 || !lParam)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* event = reinterpret_cast<CommEvent*>(lParam);
        // Works on a copy, because the splitter hands out writable pointers and the event's bytes
        // belong to the sender.
        std::vector<uint8_t> packet(event->m_pData, event->m_pData + event->m_nTotal);
        types.push_back(GetPacketType(packet.data(), static_cast<int>(packet.size())));
        if (types.back() == PKT_BATCH) {
            SplitBatchPacket(packet.data(), static_cast<int>(packet.size()), [&](uint8_t* member, int size) {
                uint32_t owner = 0;
                // A member too short to hold an owner is noted as 0, which no test uses, so it
                // shows up as a mismatch.
                if (size >= 8)
                    std::memcpy(&owner, member + 4, 4);
                owners.push_back(owner);
            });
        }
        return 0;
    }
};

class TransferWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        CCommChannel::SetTransportFactory(nullptr);
        DeleteFileA(GetCommunicationIniPath());
        // The server has to run before the site record is written, since its port is known only
        // then.
        ASSERT_TRUE(server.Start({"--quiet"}));
        SiteRecord site{};
        site.SetSiteName("行情转发");
        site.SetAddress("127.0.0.1");
        site.m_wPort = server.Port();
        ASSERT_TRUE(WriteSiteRecord("行情转发", &site, nullptr));
        ASSERT_TRUE(WriteCurrentSite("行情转发", 1, nullptr));

        // The program's own channel 1 names the server (it need not be connected).
        ASSERT_TRUE(programOwner.CreateHidden());
        programOwner.manager = GetCommDataManager();
        GetCommDataManager()->m_byTimerAtCreation = 0;
        GetCommDataManager()->ConnectChannels(programOwner, RWM_PYM_COMM_DATA, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE,
                                              FALSE, nullptr);
        // The window needs its handle before it is announced as the receiver of the answers.
        ASSERT_TRUE(mainWindow.CreateHidden());
        SetTransferMainWindow(mainWindow);
        SetTransferRequestDelay(3600 * 1000);  // the test fires the request timer itself
        // The function holds a pointer to this fixture, so TearDown must take it out before the
        // fixture is destroyed.
        SetTransferClock([this] { return now; });
    }
    void TearDown() override
    {
        // The transfer windows go first, while the clock, the main window and the channels they
        // work with still exist.
        EndTransferWindows();
        EXPECT_EQ(TransferWindowHandle(1), nullptr);
        SetTransferClock(nullptr);
        SetTransferRequestDelay(1000);
        SetTransferMainWindow(nullptr);
        GetCommDataManager()->CloseAll();
        mainWindow.DestroyWindow();
        programOwner.DestroyWindow();
        // Handles what is still queued for the destroyed windows here, so it does not reach the
        // next test.
        testing_support::DrainQueue();
    }

    HWND OpenWindow()
    {
        window = GetTransferWindow(1);
        EXPECT_NE(window, nullptr);
        HWND hwnd = nullptr;
        // The object is returned at once, but its window handle may appear only after messages
        // have been pumped. If it does not come in time the result is null, which the tests check
        // before going on.
        EXPECT_TRUE(PumpUntil([&] { return (hwnd = TransferWindowHandle(1)) != nullptr; }));
        return hwnd;
    }

    std::time_t now = 1'700'000'000;
    LoopbackProcess server;
    OwnerWindow programOwner;
    MainWindowStandIn mainWindow;
    CDataDownloadTempl* window = nullptr;
};

TEST_F(TransferWindowTest, BatchesQueuedTogetherGoOutAfterOneReconnection)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(::IsWindowVisible(hwnd)) << "made hidden";
    EXPECT_EQ(GetTransferWindow(1), window) << "one window per channel";
    EXPECT_EQ(GetTransferWindow(3), nullptr) << "the information channel has none";

    ASSERT_TRUE(QueueTransferRequest(window, {Request(1), Request(2)}, 4096));
    ASSERT_TRUE(QueueTransferRequest(window, {Request(3)}, 4096));
    EXPECT_FALSE(QueueTransferRequest(window, {}, 4096));
    // The queue counts batches, not requests: three requests in two batches make 2, and the
    // refused empty batch adds nothing.
    EXPECT_EQ(window->QueuedCount(), 2u);
    ::SendMessageA(hwnd, WM_TIMER, TRANSFER_REQUEST_TIMER, 0);

    // Three packets are due: one answer for owners 1 and 2, one for owner 3, and the closing mark.
    // If they do not come, the window's status text is printed as a hint.
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.types.size() >= 3; }, 15s))
        << TextOf(::GetDlgItem(hwnd, IDC_TRANSFER_STATUS));
    EXPECT_EQ(mainWindow.owners, (std::vector<uint32_t>{1, 2, 3})) << "in the order queued";
    EXPECT_EQ(mainWindow.types.back(), PKT_TRANSFER_MARK) << "the mark follows the batches";
    EXPECT_EQ(window->QueuedCount(), 0u);
}

TEST_F(TransferWindowTest, WatchdogDropsASilentConnection)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(QueueTransferRequest(window, {Request(7)}, 4096));
    ::SendMessageA(hwnd, WM_TIMER, TRANSFER_REQUEST_TIMER, 0);
    // The mark shows that the exchange is over. The clock has stood still until now, so the
    // silence measured below starts from a known time.
    ASSERT_TRUE(PumpUntil([&] { return !mainWindow.types.empty() && mainWindow.types.back() == PKT_TRANSFER_MARK; },
                          15s));
    HWND status = ::GetDlgItem(hwnd, IDC_TRANSFER_STATUS);

    now += 60;
    ::SendMessageA(hwnd, WM_TIMER, TRANSFER_WATCHDOG_TIMER, 0);
    EXPECT_NE(TextOf(status), "网络已断！") << "a minute of silence is not enough";
    // The steps put the limit above 60 and at no more than 120 seconds: the first check keeps the
    // connection, and the second, two minutes after the exchange, drops it.
    now += 60;
    ::SendMessageA(hwnd, WM_TIMER, TRANSFER_WATCHDOG_TIMER, 0);
    EXPECT_EQ(TextOf(status), "网络已断！");
}

TEST_F(TransferWindowTest, EscapeOnlyHidesTheWindow)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // The window is created hidden, so it has to be seen open first, or the check for hiding would
    // prove nothing. Escape reaches a dialog as WM_COMMAND with IDCANCEL, which the test sends
    // directly.
    OpenTransferWindows(1);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(hwnd) != FALSE; }));
    ::SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(::IsWindow(hwnd)) << "hidden, not closed";
}

}  // namespace
