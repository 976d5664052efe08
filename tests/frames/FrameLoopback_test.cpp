// A page frame against the loopback quote server over TCP, through the
// transport stand-in: it logs in, loads the markets and a view gets its
// quotes from the server; with the server gone the local data server
// answers, and the server back is logged in again by the keep-alive timer.
//
// Each test runs in a child process of its own: the program data (markets,
// channels) is made once per process, from the site file the test writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/CommSiteConfig.h"
#include "comm/CommThreadData.h"
#include "comm/Packet.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "frames/CalcHost.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "frames/ServerSession.h"
#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "platform/testing/TimerClock.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/LoopbackLogin.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageLoop.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "controls/DlgWaitProgress.h"

using namespace std::chrono_literals;
using testing_support::PumpUntil;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_FRAME_LOOPBACK_CHILD";
constexpr uint16_t kQuoteRequest = 0x0201;
// One code asked for; the request is as long as the local data server's
// answer to it reaches, with a mark past the first quote item: the loopback
// server answers the request with its own bytes, the local data server with
// the stock's quote, so the mark tells where an answer came from.
constexpr int kQuoteItemEnd = 20 + 456;
constexpr int kQuoteRequestSize = kQuoteItemEnd + 8;
constexpr char kServerMark[] = "LOOPBACK";

enum class Source { Server, Local };

// Handles messages until done() holds or the limit passes, without ever
// waiting in a message loop of ours, so a manual timer clock stands still.
bool PumpWithStillClock(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MSG msg;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}

// Asks for the quote of one stock and notes where each answer came from.
class CQuoteObject : public CQKDrawObj {
public:
    explicit CQuoteObject(const StockCode& code) : m_code(code) {}

    void* MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray*, CWordArray*) override
    {
        uint8_t* packet = AllocRequestPacket(kQuoteRequestSize);
        const int16_t count = 1;
        const uint32_t owner = GetOwnerKey();
        std::memcpy(packet, &kQuoteRequest, 2);
        packet[2] = serial;
        std::memcpy(packet + 4, &owner, 4);
        std::memcpy(packet + 8, &m_code, 8);
        std::memcpy(packet + 16, &count, 2);
        std::memcpy(packet + 20, &m_code, 8);
        std::memcpy(packet + kQuoteItemEnd, kServerMark, 8);
        *length = kQuoteRequestSize;
        return packet;
    }
    void OnUpdate(void* pNewData, CQKView*, int length) override
    {
        auto* answer = static_cast<const uint8_t*>(pNewData);
        if (!IsAnswerType(answer, kQuoteRequest, length) || !IsOwnerOf(answer))
            return;
        StockCode code{};
        std::memcpy(&code, answer + 20, 8);
        if (std::memcmp(&code, &m_code, 8) != 0)
            return;
        sources.push_back(current);
    }

    int Count(Source source) const { return static_cast<int>(std::count(sources.begin(), sources.end(), source)); }

    std::vector<Source> sources;
    // Where the answer being handed out came from (its connection).
    Source current = Source::Local;

private:
    StockCode m_code;
};

// A page whose one view asks for one stock's quote.
class CQuoteView : public CQKBaseView {
    DECLARE_DYNCREATE(CQuoteView)
public:
    CQuoteView()
    {
        StockCode code{};
        code.Set(0x1101, "600000");
        m_quote = std::make_unique<CQuoteObject>(code);
        AddObject(m_quote.get());
    }
    ~CQuoteView() override { RemoveObject(m_quote.get()); }

    // The server answers from a data root like the local data server's, so
    // the connection an answer came on tells them apart.
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override
    {
        const auto* event = reinterpret_cast<const CommEvent*>(lParam);
        const uint32_t local = GetProgramRequestSender()->GetLocalConnection();
        m_quote->current = event && local != 0 && event->m_hConnection == local ? Source::Local : Source::Server;
        return CQKBaseView::OnCommData(wParam, lParam);
    }

    int GatherRequests(CStockInfo**, BYTE serial, short* count, int, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override
    {
        short length = 0;
        CStockInfo* stock = nullptr;
        if (void* packet = m_quote->MakeRequest(&stock, serial, &length, 0, extra, requests, lengths)) {
            requests->Add(packet);
            lengths->Add(static_cast<WORD>(length));
        }
        *count = static_cast<short>(requests->GetSize());
        return 1;
    }
    void RequestData() override
    {
        CQKChildFrame* frame = GetPageFrame();
        if (!frame)
            return;
        CPtrArray requests;
        CWordArray lengths;
        CPtrArray extra;
        const int serial = NextRequestSerial(1);
        frame->GatherRequests(&requests, static_cast<BYTE>(serial), &lengths, &extra);
        SendDataRequests(serial, &requests, &lengths, &extra, REQUEST_NOW | REQUEST_NO_REGISTER);
    }

    std::unique_ptr<CQuoteObject> m_quote;
};
IMPLEMENT_DYNCREATE(CQuoteView, CQKBaseView)

class FrameLoopbackTest : public ::testing::Test {
protected:
    // In the parent: runs the test in a child; true when the caller is the child.
    bool InChild() { return testing_support::InOwnChild(kChildVariable, 120s); }

    // The data root, the server on it, the site file naming it and a page
    // whose view asks for a quote; the frame has logged in.
    void StartLoggedIn()
    {
        ASSERT_NO_FATAL_FAILURE(frames_test::StartLoopbackQuoteServer(server));
        SetFramePromptHandler([this](const CString& text) { prompts.emplace_back(text.GetString()); });

        main = std::make_unique<frames_test::MainFrameScope>();
        ASSERT_TRUE(main->get());
        (*main)->ShowWindow(SW_SHOW);
        frame = frames_test::OpenLoopbackPage(RUNTIME_CLASS(CQuoteView));
        ASSERT_TRUE(frame);
        view = DYNAMIC_DOWNCAST(CQuoteView, frame->GetActiveView());
        ASSERT_TRUE(view);
        channel = GetCommDataManager()->GetChannel(1, &record);
        ASSERT_TRUE(channel) << "the first frame made the quote channel";
        EXPECT_EQ(channel->GetSite().m_wPort, server.Port()) << "from the site file";

        ASSERT_NO_FATAL_FAILURE(frames_test::ConnectAndLogIn(*frame, server));
        ASSERT_TRUE(PumpUntil([&] { return WaitLog().find("连接成功") != std::string::npos; }, 20s)) << WaitLog();
        if (!keepWaitWindow)
            frame->SendMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + 6, 0);
    }
    static std::string WaitLog()
    {
        CDlgWaitProgress* wait = ProgramWaitWindow();
        CString log;
        if (wait && ::IsWindow(wait->m_hWnd))
            wait->GetDlgItem(CDlgWaitProgress::IDC_LOG)->GetWindowText(log);
        return log.GetString();
    }
    bool keepWaitWindow = false;
    void TearDown() override
    {
        SetFramePromptHandler(nullptr);
        if (testing_support::IsChildProcess(kChildVariable))
            GetCommDataManager()->CloseAll();
    }

    bool SawPrompt(const std::string& part) const
    {
        return std::any_of(prompts.begin(), prompts.end(),
                           [&](const std::string& p) { return p.find(part) != std::string::npos; });
    }
    std::string Prompts() const
    {
        std::string all;
        for (const std::string& p : prompts)
            all += p + "\n";
        return all;
    }
    static std::string StatusText()
    {
        CString status;
        GetCommDataManager()->GetStatusText(status);
        return status.GetString();
    }
    bool Connected() const { return channel->IsOpen() && channel->IsConnected(); }

    // The server's next line starting with the prefix, while this side goes
    // on handling its messages: what the server waits for may still be queued here.
    bool ServerSaid(const std::string& prefix, std::chrono::milliseconds limit)
    {
        return PumpWithStillClock([&] { return server.WaitLine(prefix, 5ms).has_value(); }, limit);
    }

    // Asks again and waits for an answer from the source.
    bool QuoteFrom(Source source)
    {
        const int before = view->m_quote->Count(source);
        frame->RequestAllCells();
        return PumpWithStillClock([&] { return view->m_quote->Count(source) > before; }, 10s);
    }

    comm_test::LoopbackProcess server;
    std::unique_ptr<frames_test::MainFrameScope> main;
    std::vector<std::string> prompts;
    CQKChildFrame* frame = nullptr;
    CQuoteView* view = nullptr;
    CCommChannel* channel = nullptr;
    CommThreadData* record = nullptr;
};

}  // namespace

TEST_F(FrameLoopbackTest, LogsInLoadsTheMarketsAndGetsQuotesFromTheServer)
{
    if (!InChild())
        return;
    StartLoggedIn();
    EXPECT_EQ(GetQuoteServerFlags(), 1) << "the login answer's flag word";
    EXPECT_TRUE(ServerSaid("MARKET-INIT ", 10s)) << "the initial transfer asked for the market tables";
    // The transfer's end notice renews the page's requests: an answer from
    // the server without asking again.
    EXPECT_TRUE(PumpUntil([&] { return view->m_quote->Count(Source::Server) >= 1; }, 10s));
    EXPECT_TRUE(QuoteFrom(Source::Server));
    EXPECT_EQ(view->m_quote->Count(Source::Local), 0) << "a connected channel took every request";
}

// The first connection's please-wait window names the site as the
// program's text (the site record holds it in GBK) in each line: the
// attempt, the login, the transfer and its first answer.
TEST_F(FrameLoopbackTest, ThePleaseWaitWindowFollowsTheFirstConnectionToItsTransfer)
{
    if (!InChild())
        return;
    keepWaitWindow = true;
    StartLoggedIn();
    const std::string site = kLoopbackQuoteSite;
    ASSERT_TRUE(PumpUntil([&] { return WaitLog().find(site + ":初始化传输完成") != std::string::npos; }, 10s))
        << WaitLog();
    const std::string log = WaitLog();
    const std::vector<std::string> lines{site + ":正在尝试连接...", site + ":连接成功", site + ":正在传输初始化数据...",
                                         site + ":初始化传输完成"};
    size_t at = 0;
    for (const std::string& line : lines) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << "no \"" << line << "\" in its place in\n" << log;
    }
    EXPECT_FALSE(SawPrompt("连接成功")) << "the login was told in the prompt too:\n" << Prompts();
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + 6, 0);
    EXPECT_EQ(ProgramWaitWindow(), nullptr);
}

// 重新初始化数据 empties the initialisation folder and transfers everything
// again over the open channel, in the program's please-wait window.
TEST_F(FrameLoopbackTest, ReinitialisingTransfersAgainInThePleaseWaitWindow)
{
    if (!InChild())
        return;
    StartLoggedIn();
    ASSERT_TRUE(ServerSaid("MARKET-INIT ", 10s)) << "the login's transfer";
    ASSERT_EQ(ProgramWaitWindow(), nullptr) << "the login's window was closed";
    const std::filesystem::path folder = ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_INIT_DAT)));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "reinit-marker.dat") << "gone";

    frame->SendMessage(WM_COMMAND, 30104, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "reinit-marker.dat"));
    CDlgWaitProgress* wait = ProgramWaitWindow();
    ASSERT_NE(wait, nullptr) << "no please-wait window";
    EXPECT_EQ(wait->m_nKind, CDlgWaitProgress::kTransfer);
    CString log;
    wait->GetDlgItem(CDlgWaitProgress::IDC_LOG)->GetWindowText(log);
    EXPECT_EQ(std::string(log.GetString()), std::string("\r\n") + kLoopbackQuoteSite + ":正在传输初始化数据...");
    EXPECT_TRUE(ServerSaid("MARKET-INIT ", 10s)) << "the market tables were not asked for again";

    // The connection's close notice takes the window away with its pointer.
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + 6, 0);
    EXPECT_EQ(ProgramWaitWindow(), nullptr);
}

TEST_F(FrameLoopbackTest, FallsBackToTheLocalDataServerAndLogsInAgainWhenTheServerIsBack)
{
    if (!InChild())
        return;
    StartLoggedIn();
    ASSERT_TRUE(QuoteFrom(Source::Server));
    EXPECT_EQ(StatusText(), std::string(kLoopbackQuoteSite) + "：连接");
    const uint16_t port = server.Port();

    // From here on the channel manager's clock moves only when the test says.
    tidemark::testing::ManualTimerClock clock;
    server.Kill();
    ASSERT_TRUE(PumpWithStillClock([&] { return !Connected(); }, 10s)) << "the closed connection was seen";
    EXPECT_EQ(StatusText(), std::string(kLoopbackQuoteSite) + "：断开") << "the connection status says so";
    EXPECT_TRUE(QuoteFrom(Source::Local)) << "the local data server answers the page";
    const int fromServer = view->m_quote->Count(Source::Server);

    // The keep-alive timer ticks every second and tries again after at most
    // ten ticks' pause.
    ASSERT_TRUE(server.Start({"--root", DataRoot(), "--mask", "1"}, port));
    bool back = false;
    for (int second = 0; second < 11 && !back; ++second) {
        clock.Advance(1s);
        back = PumpWithStillClock([&] { return Connected(); }, 200ms);
    }
    back = back || PumpWithStillClock([&] { return Connected(); }, 10s);
    ASSERT_TRUE(back) << "logged in again within the keep-alive's eleven seconds";
    EXPECT_TRUE(server.WaitLine("LOGIN 258", 10s));
    EXPECT_TRUE(QuoteFrom(Source::Server)) << "the page's requests go to the server again";
    EXPECT_GT(view->m_quote->Count(Source::Server), fromServer);
}

namespace {

// A window of the formula library that keeps what "PYM Comm Data" brings
// it: the flag, the answer's type and its connection.
class CScreeningRecorder : public CWnd {
public:
    struct Seen {
        WPARAM flag;
        uint16_t type;
        uint32_t connection;
        bool quote;  // the page's quote answer, alone or in a batch
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != RWM_PYM_COMM_DATA)
            return CWnd::WindowProc(message, wParam, lParam);
        const auto* event = reinterpret_cast<const CommEvent*>(lParam);
        const uint8_t* data = event ? static_cast<const uint8_t*>(event->m_pData) : nullptr;
        const int length = data ? event->m_nReceived : 0;
        const uint16_t type = TypeAt(data, length, 0);
        bool quote = type == kQuoteRequest;
        // A batch: its count at 16, the parts' sizes from 18, the parts after them.
        if (type == 0x8FFE && length >= 18) {
            const int count = TypeAt(data, length, 16);
            int part = 18 + 2 * count;
            for (int i = 0; i < count && part < length; ++i) {
                quote = quote || TypeAt(data, length, part) == kQuoteRequest;
                part += TypeAt(data, length, 18 + 2 * i);
            }
        }
        seen.push_back({wParam, type, event ? event->m_hConnection : 0, quote});
        return 0;
    }
    static uint16_t TypeAt(const uint8_t* data, int length, int at)
    {
        uint16_t value = 0;
        if (data && at >= 0 && at + 2 <= length)
            std::memcpy(&value, data + at, 2);
        return value;
    }
    std::vector<Seen> seen;
};

}  // namespace

// The library's screening window, where the library keeps it, follows the
// server's answers as they arrive; the local data server's answers stay
// with the page.
TEST_F(FrameLoopbackTest, TheLibrarysScreeningWindowFollowsTheServersAnswers)
{
    if (!InChild())
        return;
    CScreeningRecorder library;
    ASSERT_TRUE(library.CreateEx(0, nullptr, "screening", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ScreeningWindow() = &library;
    StartLoggedIn();
    ASSERT_TRUE(QuoteFrom(Source::Server));
    // The answer as it came, before it is unpacked (the server sends its
    // answers in batches).
    EXPECT_TRUE(std::any_of(library.seen.begin(), library.seen.end(), [](const CScreeningRecorder::Seen& s) {
        return s.quote;
    })) << "the server's quote answer did not reach the library's window";
    const uint32_t network = channel->GetHandle();
    EXPECT_TRUE(std::all_of(library.seen.begin(), library.seen.end(), [&](const CScreeningRecorder::Seen& s) {
        return s.flag == 0 && s.connection == network && s.type >= 0x0100 && s.type <= 0x8FFF;
    })) << "only the network's answers, with wParam 0";

    server.Kill();
    ASSERT_TRUE(PumpWithStillClock([&] { return !Connected(); }, 10s)) << "the closed connection was seen";
    const size_t before = library.seen.size();
    ASSERT_TRUE(QuoteFrom(Source::Local)) << "the local data server answers the page";
    EXPECT_EQ(library.seen.size(), before) << "a local answer reached the library's window";
    ScreeningWindow() = nullptr;
    library.DestroyWindow();
}

// The demo root's site file names the loopback server and keeps a user's own
// choice of site and channels.
TEST(LoopbackQuoteSite, NamesTheServerAndKeepsTheUsersChoices)
{
    frames_test::EnsureGui();
    const CString ini = GetCommunicationIniPath();
    struct Case {
        const char* name;
        const char* currentBefore;    // empty: no file at all
        int enabledBefore;            // channel index switched on, -1 none
        const char* currentAfter;
        int enabledAfter;
    } cases[] = {
        {"no file", "", -1, kLoopbackQuoteSite, 0},
        {"a user's site and channel", "行情上海", 1, "行情上海", 1},
    };
    for (const Case& c : cases) {
        DeleteFileA(ini);
        if (*c.currentBefore) {
            SiteRecord own{};
            own.SetSiteName(c.currentBefore);
            own.SetAddress("10.1.2.3");
            own.m_wPort = 7709;
            ASSERT_TRUE(WriteSiteRecord(c.currentBefore, &own, ini));
            CommonSiteInfo common{};
            common.m_byChannelEnable[c.enabledBefore] = 1;
            ASSERT_TRUE(WriteCommonInfo(&common, ini));
            ASSERT_TRUE(WriteCurrentSite(c.currentBefore, 1, ini));
        }
        std::string error;
        ASSERT_TRUE(WriteLoopbackQuoteSite(9001, &error)) << c.name << ": " << error;
        ASSERT_TRUE(WriteLoopbackQuoteSite(9002, &error)) << c.name << ": " << error;
        SiteRecord site{};
        ASSERT_TRUE(ReadSiteRecord(kLoopbackQuoteSite, &site, 1, ini)) << c.name;
        EXPECT_EQ(std::string(site.GetAddress().GetString()), "127.0.0.1") << c.name;
        EXPECT_EQ(site.m_wPort, 9002) << c.name << ": the port is renewed";
        CommonSiteInfo common{};
        ASSERT_TRUE(ReadCommonSiteInfo(&common, ini)) << c.name;
        EXPECT_EQ(std::string(common.GetCurrentSite(1).GetString()), c.currentAfter) << c.name;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(common.m_byChannelEnable[i] != 0, i == c.enabledAfter) << c.name << " channel " << i;
        if (*c.currentBefore) {
            SiteRecord own{};
            EXPECT_TRUE(ReadSiteRecord(c.currentBefore, &own, 1, ini)) << c.name << ": the user's site stays";
        }
    }
    std::string error;
    EXPECT_FALSE(WriteLoopbackQuoteSite(0, &error));
    EXPECT_FALSE(error.empty());
    DeleteFileA(ini);
}
