/*
 * Runs a quote server for local clients in one poll loop, which also takes text commands from a
 * control descriptor and steps a replayed trading day. Received bytes become frames in
 * HandleReceived; a data frame is echoed or goes through Answer, which splits a batch and hands
 * its members to AnswerMember. Packets leave through SendPacket and SendFrame, and what the socket
 * does not take waits in the client's outgoing buffer. Listen has to come before Run, and
 * ServeDataRoot before any replay or answer from the data root. Lines passed to Emit tell the
 * controlling side what happened.
 */
#include "apps/loopback_server/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "apps/loopback_server/AlarmFeedAnswer.h"
#include "apps/loopback_server/BlockIndexAnswers.h"
#include "apps/loopback_server/BrokerQueueAnswer.h"
#include "apps/loopback_server/DataRootAnswers.h"
#include "apps/loopback_server/DayStatisticsSoFar.h"
#include "apps/loopback_server/DownloadAnswers.h"
#include "apps/loopback_server/ExpressFiles.h"
#include "apps/loopback_server/FundFlowDaysAnswer.h"
#include "apps/loopback_server/InfoPushes.h"
#include "apps/loopback_server/InfoSiteAnswers.h"
#include "apps/loopback_server/LatestTrades.h"
#include "apps/loopback_server/PublisherAnswers.h"
#include "apps/loopback_server/MarketInitAnswer.h"
#include "apps/loopback_server/MoneyFlowAnswer.h"
#include "apps/loopback_server/ScreeningAnswer.h"
#include "apps/loopback_server/PushWatch.h"
#include "apps/loopback_server/QuoteReplay.h"
#include "apps/loopback_server/RequestMembers.h"
#include "apps/loopback_server/ServiceAnswers.h"
#include "apps/loopback_server/SessionAnswers.h"
#include "apps/loopback_server/SystemBlocks.h"
#include "comm/BatchPacket.h"
#include "comm/Packet.h"
#include "comm/PacketUnpack.h"
#include "comm/local/KLineRequest.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "platform/base/TextEncoding.h"

namespace loopback {

using relaywire::Frame;
using relaywire::FrameKind;
using relaywire::FrameReader;

// An information attachment request (answered from the data root's "attach" folder).
constexpr uint16_t kAttachmentRequest = 0x0507;
constexpr uint16_t kEtfLineRequest = 0x0306;  // a minute chart's fund lines
constexpr uint16_t kFeedbackRequest = 0x0C14;

// The state of one connection. A client without a socket, as Serve makes it, collects its frames
// in outgoing instead of sending them.
struct LoopbackServer::Client {
    int socket = -1;
    FrameReader reader;
    // Bytes still owed to the socket, in order. While any are left, new frames have to go behind
    // them; writing one directly would put it in the middle of another.
    std::vector<uint8_t> outgoing;
    bool loggedIn = false;
    uint16_t connectKind = 0;
    // Set by the first download list request, so the configured notice goes out once for a
    // connection.
    bool noticeSent = false;
    // The stocks the replay pushes to this client.
    PushWatch watch;
    // A connection that opened with an HTTP GET asks the information site:
    // its request is read whole, answered, and the connection closed.
    bool protocolKnown = false;
    // Means something only once protocolKnown is set.
    bool http = false;
    std::string httpRequest;
    // Set when the HTTP answer has been queued. Run closes the connection after outgoing has
    // drained.
    bool closeWhenSent = false;
};

LoopbackServer::LoopbackServer(ServerOptions options) : m_options(std::move(options)) {}

// Takes the replay down before the data root, the reverse of the order in ServeDataRoot. The
// sockets are closed by hand because a Client holds a bare descriptor.
LoopbackServer::~LoopbackServer()
{
    m_replay.reset();
    m_data.reset();
    for (auto& [fd, client] : m_clients)
        close(fd);
    if (m_listen >= 0)
        close(m_listen);
}

// Opens the listening socket and returns the port it got, or 0 on failure. A failed bind leaves
// the descriptor in m_listen, where the destructor closes it.
uint16_t LoopbackServer::Listen()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return 0;
    // Lets a server that is started again bind its port while old connections on it are still in
    // TIME_WAIT.
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_options.port);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listen, 16) != 0)
        return 0;
    // With port 0 in the options the system picks a free port, so the number has to be asked for
    // after the bind.
    socklen_t size = sizeof(address);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// Run installs the output; without one the line is dropped.
void LoopbackServer::Emit(const std::string& line)
{
    if (m_output)
        m_output(line);
}

// Builds the 24-byte head, the settings text and a closing zero. The length at +20 leaves the zero
// out: a text of 100 bytes makes a packet of 125 bytes with 100 at +20. The connect kind is
// written twice, as the packet's type and at +8.
std::vector<uint8_t> LoopbackServer::BuildLoginAnswer(uint16_t connectKind) const
{
    const std::string& text = m_options.settingsText;
    std::vector<uint8_t> answer(24 + text.size() + 1, 0);
    uint16_t type = connectKind;
    uint16_t serverKind = connectKind;
    int16_t result = 0;
    uint32_t textLength = static_cast<uint32_t>(text.size());
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 4, &m_options.serverId, 4);
    std::memcpy(answer.data() + 8, &serverKind, 2);
    std::memcpy(answer.data() + 10, &m_options.classMask, 2);
    std::memcpy(answer.data() + 16, &result, 2);
    std::memcpy(answer.data() + 20, &textLength, 4);
    std::memcpy(answer.data() + 24, text.data(), text.size());
    return answer;
}

// Fills the answer and returns true, or returns false when nothing is to be sent. Providers are
// asked first, so one of them can take over any request that gets here, the built-in ones
// included.
bool LoopbackServer::AnswerOne(const uint8_t* request, int length, std::vector<uint8_t>& answer)
{
    for (auto& provider : m_providers) {
        if (provider(request, length, answer))
            return true;
    }
    // The transfer windows' connection mark comes back as it is.
    if (length == 4 && GetPacketType(request, length) == 0x1905) {
        Emit("TRANSFER-MARK");
        answer.assign(request, request + length);
        return true;
    }
    // The four-byte mark has to be handled before this check, which turns away anything shorter
    // than an answer header.
    if (length < ANSWER_HEADER_SIZE)
        return false;
    uint16_t type = GetPacketType(request, length);
    if (type == PKT_UPDATE_FILE && !m_options.dataRoot.empty()) {
        answer = AnswerUpdateFileRequest(request, length, m_options.dataRoot);
        return !answer.empty();
    }
    if (type == kAttachmentRequest && !m_options.dataRoot.empty()) {
        answer = AnswerAttachmentRequest(request, length, m_options.dataRoot);
        // The answer repeats the 420 bytes of the request before the file, so the line gives the
        // size of the file alone, or 0 when there was none.
        Emit("ATTACHMENT " + std::to_string(answer.empty() ? 0 : answer.size() - 420));
        return !answer.empty();
    }
    if (type == PKT_MARKET_INIT) {
        answer = BuildMarketInitAnswer(request, length, MarketBlocks(), 0);
        // Lets a test see that a client asked for the market tables.
        Emit("MARKET-INIT " + std::to_string(answer.size()));
        return true;
    }
    // A login packet inside a data frame gets the same answer as a Hello frame, but does not
    // change the client's login state.
    if (IsLoginRequest(type)) {
        answer = BuildLoginAnswer(type);
        return true;
    }
    // Every other request: its header as an answer header and its body echoed.
    answer.assign(request, request + length);
    // HandleFrame makes the same change in place for requests that IsEchoed accepts, so the two
    // have to stay alike.
    answer[3] = 0;
    return true;
}

// Answers one request that is not a batch; the first branch that matches wins and AnswerOne takes
// what is left. Each special branch asks for an empty provider list, so installing a single
// provider switches them all off. An empty result means that nothing is sent, while the line
// emitted may still tell that the request came.
std::vector<std::vector<uint8_t>> LoopbackServer::AnswerMember(const uint8_t* request, int length)
{
    // The publishing dialog's own items: lists, texts and attachments.
    if (m_providers.empty() && IsPublisherRequest(request, length)) {
        std::string line;
        std::vector<uint8_t> answer = AnswerPublisherRequest(request, length, line);
        Emit(line);
        if (answer.empty())
            return {};
        return {std::move(answer)};
    }
    // The ticker's registration is answered at once with its indices' quotes
    // as the root holds them: a server that replays nothing yet (speed 0)
    // would otherwise leave the ticker without a quote until its first step.
    if (m_providers.empty() && m_data && length >= ANSWER_HEADER_SIZE && GetPacketType(request, length) == PKT_TICKER)
        return AnswerSessionRequest(request, length);
    // A push registration is answered by the pushes that follow it; its own
    // bytes sent back would read as a quote list of codes only.
    if (m_providers.empty() && length >= ANSWER_HEADER_SIZE && IsPushRegistration(GetPacketType(request, length)))
        return {};
    // The fund lines a minute chart asks for: the server keeps no such
    // data; the line tells a test which lines were named.
    if (m_providers.empty() && length >= 30 && GetPacketType(request, length) == kEtfLineRequest) {
        uint16_t count = 0;
        std::memcpy(&count, request + 28, 2);
        std::string line = "ETF-LINES";
        // The ids are read up to the announced count or the end of the packet, whichever comes
        // first. A count of 5 in a packet of 34 bytes reads two ids, at +30 and +32.
        for (int i = 0; i < count && 30 + 2 * i + 2 <= length; ++i) {
            uint16_t id = 0;
            std::memcpy(&id, request + 30 + 2 * i, 2);
            line += " " + std::to_string(id);
        }
        Emit(line);
        return {};
    }
    if (m_providers.empty() && !m_options.systemBlocks.empty() && length >= ANSWER_HEADER_SIZE &&
        GetPacketType(request, length) == PKT_SYSTEM_BLOCKS) {
        std::vector<uint8_t> answer = AnswerSystemBlocks(request, length, m_options.systemBlocks);
        // The archive's length stands at +416 and is read only when the answer reaches that far;
        // otherwise the line says 0.
        int32_t archive = 0;
        if (answer.size() >= 420)
            std::memcpy(&archive, answer.data() + 416, 4);
        // The running number tells repeated requests apart, even when their answers have the same
        // size.
        Emit("SYSBLOCK " + std::to_string(++m_systemBlockRequests) + " " + std::to_string(archive));
        return {std::move(answer)};
    }
    if (m_providers.empty() && !m_options.expressFiles.empty() && length >= ANSWER_HEADER_SIZE &&
        GetPacketType(request, length) == PKT_EXPRESS_FILE) {
        std::vector<uint8_t> answer = AnswerExpressFile(request, length, m_options.expressFiles);
        // AnswerExpressFile puts the data from +284, so this is the size of the file. A refused
        // request and an empty file both report 0.
        const size_t sent = answer.empty() ? 0 : answer.size() - 284;
        Emit("EXPRESS " + RequestedExpressName(request, length) + " " +
             std::to_string(RequestedExpressVersion(request, length)) + " " + std::to_string(sent));
        if (answer.empty())
            return {};
        return {std::move(answer)};
    }
    if (m_providers.empty() && !m_options.screening.empty() && length >= ANSWER_HEADER_SIZE &&
        GetPacketType(request, length) == PKT_SCREENING) {
        std::vector<uint8_t> answer = AnswerScreening(request, length, m_options.screening);
        if (answer.empty())
            return {};
        // The line counts the 8-byte entries behind a head of 56 bytes: an answer of 96 bytes
        // reports 5.
        Emit("SCREENING " + ScreeningCondition(request, length) + " " + std::to_string((answer.size() - 56) / 8));
        return {std::move(answer)};
    }
    if (m_providers.empty() && length >= ANSWER_HEADER_SIZE && IsMoneyFlowRequest(GetPacketType(request, length))) {
        std::vector<uint8_t> answer = AnswerMoneyFlow(request, length);
        if (answer.empty())
            return {};
        int32_t items = 0;
        std::memcpy(&items, answer.data() + 16, 4);
        // Lets a test see that a table asked for the money flow of its rows.
        Emit("MONEYFLOW " + std::to_string(items));
        return {std::move(answer)};
    }
    if (m_providers.empty() && length >= ANSWER_HEADER_SIZE && GetPacketType(request, length) == PKT_FUND_FLOW_DAYS) {
        // The last day is chosen here because AnswerFundFlowDays knows neither the market tables
        // nor the clock.
        std::vector<uint8_t> answer = AnswerFundFlowDays(request, length, FundFlowLastDay(request, length));
        if (answer.empty())
            return {};
        int32_t days = 0;
        std::memcpy(&days, answer.data() + 16, 4);
        // Lets a test wait until a chart had its stock's fund-flow days.
        Emit("FUNDFLOWDAYS " + std::to_string(days));
        return {std::move(answer)};
    }
    // User feedback is taken without an answer; a test sees the packet's
    // bytes, in hexadecimal.
    if (m_providers.empty() && length >= 20 && GetPacketType(request, length) == kFeedbackRequest) {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        // The high half of each byte comes first, so 0x3C becomes "3c" and the line has two digits
        // for each byte of the packet.
        for (int i = 0; i < length; ++i) {
            hex.push_back(kHex[request[i] >> 4]);
            hex.push_back(kHex[request[i] & 15]);
        }
        Emit("FEEDBACK " + hex);
        return {};
    }
    // The broker queues of the Hong Kong board's stocks; a test sees the
    // seats asked for and the groups sent.
    if (m_providers.empty() && m_data && length >= ANSWER_HEADER_SIZE &&
        GetPacketType(request, length) == PKT_BROKER_QUEUE) {
        // The array holds pointers to stock entries; the queue answer needs just their codes,
        // which are copied out.
        CPtrArray stocks;
        CollectStocks(&stocks, 0x2000);
        std::vector<StockCode> codes;
        for (INT_PTR i = 0; i < stocks.GetSize(); ++i)
            codes.push_back(static_cast<const CStockInfo*>(stocks[i])->m_code);
        std::vector<uint8_t> answer = AnswerBrokerQueue(request, length, codes);
        if (answer.empty())
            return {};
        std::string line = "BROKERS";
        // The seats are four characters each from +20; a rest shorter than four at the end is
        // passed over.
        for (int at = 20; at + 4 <= length; at += 4)
            line += " " + std::string(reinterpret_cast<const char*>(request + at), 4);
        Emit(line);
        return {std::move(answer)};
    }
    if (m_providers.empty() && m_data && length >= ANSWER_HEADER_SIZE &&
        GetPacketType(request, length) == PKT_ALARM_FEED_REQUEST) {
        std::vector<uint8_t> answer = AnswerAlarmFeed(request, length);
        if (answer.empty())
            return {};
        int32_t items = 0;
        std::memcpy(&items, answer.data() + 20, 4);
        // Lets a test see the alarm monitor's bars go out.
        Emit("ALARMFEED " + std::to_string(items));
        return {std::move(answer)};
    }
    if (m_providers.empty() && m_data && length >= ANSWER_HEADER_SIZE && IsSessionRequest(GetPacketType(request, length)))
        return AnswerSessionRequest(request, length);
    // The information service's grade requests: a test sees each function.
    if (m_providers.empty() && m_data && GetPacketType(request, length) == PKT_SERVICE_TABLE) {
        std::vector<uint8_t> answer = AnswerServiceRequest(request, length);
        Emit("SERVICE " + std::to_string(ServiceRequestFunction(request, length)) + " " + ServiceRequestText(request, length));
        if (answer.empty())
            return {};
        return {std::move(answer)};
    }
    // The block-index market is the server's own: its list is made from the
    // blocks' members (the root's market files do not hold it).
    if (m_providers.empty() && m_data && AsksBlockIndexList(request, length)) {
        // The line below goes out even when this answer is empty, so it tells of the request and
        // not of a list sent.
        std::vector<uint8_t> answer = AnswerBlockIndexList(request, length);
        // Lets a test see that a board asked for the block-index list.
        char line[32];
        std::snprintf(line, sizeof line, "BLOCK-INDEX %04X", GetPacketType(request, length));
        Emit(line);
        if (answer.empty())
            return {};
        return {std::move(answer)};
    }
    // What the root has no data for gets no answer: the request's own bytes
    // would read as an answer that says something else.
    if (m_providers.empty() && m_data && length >= ANSWER_HEADER_SIZE &&
        DataRootAnswers::Serves(GetPacketType(request, length))) {
        std::vector<std::vector<uint8_t>> answers = m_data->Answer(request, length);
        for (auto& answer : answers) {
            // Fits the stored answer to the replayed minute. Each step looks at the answer and
            // leaves one it does not apply to as it is. The steps before the last need a replay;
            // the block-index items are filled without one too.
            PutDayBarSoFar(request, length, answer);
            PutStatisticsSoFar(answer);
            CutToReplayMinute(answer);
            if (m_replay)
                PutLatestTradesSoFar(request, length, answer, m_replay->Minute());
            FillBlockIndexItems(answer);
        }
        return answers;
    }
    std::vector<uint8_t> answer;
    if (!AnswerOne(request, length, answer))
        return {};
    return {std::move(answer)};
}

// Overwrites the last bar of a daily K-line answer with the bar as it stands at the replayed
// minute. It needs both packets: the request tells the stock and that the period is a single day,
// the answer holds the bars. Anything that does not fit leaves the answer untouched.
void LoopbackServer::PutDayBarSoFar(const uint8_t* request, int length, std::vector<uint8_t>& answer) const
{
    // The root's day file holds the replayed day's final bar; a quote
    // server answers the day as it stands, as the pushes show it.
    constexpr size_t kCountAt = 16;
    constexpr size_t kItemsAt = 20;
    if (!m_replay || length < KLINE_REQUEST_SIZE || GetPacketType(answer.data(), static_cast<int>(answer.size())) !=
                                                        PKT_HISTORY_KLINE)
        return;
    KLineRequestBody body;
    std::memcpy(&body, request + 20, sizeof body);
    int32_t count = 0;
    if (body.m_wKind != BASE_PERIOD_DAY || body.m_nPeriod != 1 || answer.size() < kItemsAt)
        return;
    std::memcpy(&count, answer.data() + kCountAt, sizeof count);
    // The count leads to the last bar, so it is first compared with the bars that are present.
    // Without this a count too large would place the write below outside the answer.
    if (count <= 0 || (answer.size() - kItemsAt) / KLINE_ITEM_SIZE < static_cast<size_t>(count))
        return;
    KLineRecord today{};
    if (!m_replay->DayBarSoFar(body.m_code, &today))
        return;
    uint8_t* last = answer.data() + kItemsAt + static_cast<size_t>(count - 1) * KLINE_ITEM_SIZE;
    // The bar is replaced only when the dates agree. A range that ends on an earlier day keeps its
    // own last bar.
    int32_t date = 0;
    std::memcpy(&date, last, sizeof date);
    if (date == today.m_nDate)
        std::memcpy(last, &today, KLINE_ITEM_SIZE);
}

// Brings a statistics answer to the replayed minute. The stock is read from the answer itself at
// +8, so the request is not needed, and a stock without a bar so far leaves the answer alone.
void LoopbackServer::PutStatisticsSoFar(std::vector<uint8_t>& answer) const
{
    StockCode code;
    KLineRecord today{};
    if (!m_replay || answer.size() < ANSWER_HEADER_SIZE)
        return;
    std::memcpy(&code, answer.data() + 8, sizeof code);
    if (m_replay->DayBarSoFar(code, &today))
        PutDayStatisticsSoFar(answer, today, m_replay->Minute());
}

// Removes from an intraday answer what lies after the replayed minute, then writes the new count
// and shortens the packet to match. Ticks and snapshots are counted up to the first one that is
// too late, which relies on their being in time order. Other types pass unchanged.
void LoopbackServer::CutToReplayMinute(std::vector<uint8_t>& answer) const
{
    constexpr size_t kCountAt = 16;
    constexpr size_t kItemsAt = 20;
    // Before its first step the replay has a negative minute. It has to be turned away here, as
    // the cast below would make it a huge number and nothing would be cut.
    if (!m_replay || m_replay->Minute() < 0 || answer.size() < kItemsAt)
        return;
    const uint16_t type = GetPacketType(answer.data(), static_cast<int>(answer.size()));
    const auto minute = static_cast<size_t>(m_replay->Minute());
    if (type == 0x0601) {
        // 24-byte ticks, each with its minute index first.
        constexpr size_t kTick = 24;
        int32_t count = 0;
        std::memcpy(&count, answer.data() + kCountAt, sizeof count);
        // The smaller of the announced count and the whole ticks present. A count of 10 with 100
        // bytes behind the head gives 4; a negative count gives 0.
        const size_t whole = std::min<size_t>(static_cast<size_t>(std::max(count, 0)), (answer.size() - kItemsAt) / kTick);
        size_t kept = 0;
        while (kept < whole) {
            uint16_t at = 0;
            std::memcpy(&at, answer.data() + kItemsAt + kept * kTick, sizeof at);
            // At minute 5 the ticks with index 0 to 5 stay and the first with index 6 ends the
            // loop.
            if (at > minute)
                break;
            ++kept;
        }
        const auto n = static_cast<int32_t>(kept);
        std::memcpy(answer.data() + kCountAt, &n, sizeof n);
        answer.resize(kItemsAt + kept * kTick);
    } else if (type == 0x0605) {
        // One 16-byte item per minute from the first.
        constexpr size_t kItem = 16;
        // This count is 16 bits wide, unlike those of the other two types, so just two bytes are
        // read and written back.
        int16_t count = 0;
        std::memcpy(&count, answer.data() + kCountAt, sizeof count);
        const size_t whole = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(count, 0)), (answer.size() - kItemsAt) / kItem);
        // Items carry no index that is looked at here; the position is the minute. Minute 0 keeps
        // one item and minute 30 keeps 31.
        const size_t kept = std::min(whole, minute + 1);
        const auto n = static_cast<int16_t>(kept);
        std::memcpy(answer.data() + kCountAt, &n, sizeof n);
        answer.resize(kItemsAt + kept * kItem);
    } else if (type == 0x0602 && answer.size() >= 28) {
        // Today's bid/ask snapshots: 96 bytes each from +28, counted at +24,
        // the minute index first; a past day stands whole.
        constexpr size_t kRecord = 96;
        constexpr size_t kRecordsAt = 28;
        int32_t date = 0, count = 0;
        std::memcpy(&date, answer.data() + 20, sizeof date);
        std::memcpy(&count, answer.data() + 24, sizeof count);
        StockCode code;
        std::memcpy(&code, answer.data() + 8, sizeof code);
        // The trading date of the stock's own market decides what counts as today. A stock whose
        // market is not in the tables keeps its answer whole.
        const CMarketData* market = GetMarketInfoByType(code.m_wMarket);
        if (!market || date != market->m_nTradeDate)
            return;
        const size_t whole =
            std::min<size_t>(static_cast<size_t>(std::max(count, 0)), (answer.size() - kRecordsAt) / kRecord);
        size_t kept = 0;
        while (kept < whole) {
            uint16_t at = 0;
            std::memcpy(&at, answer.data() + kRecordsAt + kept * kRecord, sizeof at);
            if (at > minute)
                break;
            ++kept;
        }
        const auto n = static_cast<int32_t>(kept);
        std::memcpy(answer.data() + 24, &n, sizeof n);
        answer.resize(kRecordsAt + kept * kRecord);
    }
}

// Opens the data root and loads the replay from it. m_data is set only after opening has worked,
// so after a failure the branches that need the root stay off. The settings text has to be in
// place before clients log in, since it travels in the login answer.
bool LoopbackServer::ServeDataRoot()
{
    auto data = std::make_unique<DataRootAnswers>();
    if (!data->Open())
        return false;
    m_data = std::move(data);
    // A client takes its information paths from the login answer: the
    // root's own, unless the options name a text of their own.
    if (m_options.settingsText == ServerOptions{}.settingsText)
        m_options.settingsText = InfoPathSettingsText() + InfoUserSettingsText(m_options.researchServer);
    m_replay = std::make_unique<QuoteReplay>();
    m_replay->Load();
    // With speed 0 the replay stays before its first minute until a replay command steps it.
    // Otherwise the first minute is applied at once and the next one is scheduled.
    if (m_options.speed > 0 && m_replay->Minutes() > 0) {
        m_replay->StepTo(0);
        m_nextStep = std::chrono::steady_clock::now() + StepInterval();
    }
    return true;
}

// Steps the replay to the minute and sends each logged-in client the pushes for the stocks it
// watches. Both the timer in Run and the replay command come through here. Without a replay, or
// with one that has no minutes, it does nothing.
void LoopbackServer::ReplayTo(int minute)
{
    if (!m_replay || m_replay->Minutes() == 0)
        return;
    // A market going back to an earlier minute (after the close the day
    // starts again) stands on a new trading day.
    const bool newDay = m_replay->Minute() >= 0 && minute < m_replay->Minute();
    // The step changes Minute(), which is why newDay is worked out before it. Going from minute
    // 200 to 0 is a new day; the same minute again, or the first step of all, is not.
    const size_t packets = m_replay->StepTo(minute).size();
    size_t sent = 0;
    for (auto& [fd, client] : m_clients) {
        // A new day's data is the clients' to ask for again, as at the end
        // of their first transfer: the server tells them so.
        if (newDay && client->loggedIn)
            SendPacket(*client, BuildTransferEndNotice());
        // The new-day notice is sent above this test, so a client that watches nothing still gets
        // it.
        if (!client->loggedIn || client->watch.Size() == 0)
            continue;
        const PushWatch& watch = client->watch;
        // The packets are built for each client with its own watches as the filter, so each can be
        // moved into SendPacket.
        for (auto& push : m_replay->Pushes([&](const StockCode& code) { return watch.Watches(code); })) {
            SendPacket(*client, std::move(push));
            ++sent;
        }
        // The quote alarm's watched stocks (registered with 0x0A03) come
        // again in pushes of that type, which is what the alarm reads.
        const std::vector<StockCode> alarmed = watch.Codes(PKT_PUSH_WATCHED);
        // These packets are not added to sent, so the number in the REPLAY line stands for the
        // ordinary quote pushes alone.
        if (!alarmed.empty()) {
            const auto isAlarmed = [&](const StockCode& code) {
                return std::any_of(alarmed.begin(), alarmed.end(), [&](const StockCode& a) { return a == code; });
            };
            for (auto& push : m_replay->Pushes(isAlarmed, PKT_PUSH_WATCHED))
                SendPacket(*client, std::move(push));
        }
        // The status-bar ticker's indices come as ticker answers (not
        // counted: the line tells the quote pushes).
        if (std::vector<uint8_t> ticker = BuildTickerAnswer(watch.Codes(PKT_TICKER)); !ticker.empty())
            SendPacket(*client, std::move(ticker));
    }
    if (newDay)
        Emit("NEWDAY");
    // Comes after the loop, so by the time a test reads this line the step's quote pushes have
    // been written or queued. NEWDAY stands before it and INFOPUSH follows it. The numbers are the
    // minute, the packets of the step and the quote pushes to all clients together.
    Emit("REPLAY " + std::to_string(m_replay->Minute()) + " " + std::to_string(packets) + " " + std::to_string(sent));
    PushInformation(m_replay->Minute());
}

// Sends a commentary at each minute that infoPushEvery divides, and a notice with every second
// one. With 30, minute 0 brings number 1 alone, minute 30 number 2 with a notice and minute 60
// number 3 alone. A value of 0 or less turns these pushes off.
void LoopbackServer::PushInformation(int minute)
{
    const int every = m_options.infoPushEvery;
    if (every <= 0 || minute < 0 || minute % every != 0)
        return;
    // The trading clock: 120 minutes from 9:30, then from 13:00.
    const int hour = minute < 120 ? 9 + (30 + minute) / 60 : 13 + (minute - 120) / 60;
    // Minute 45 gives 75 minutes after nine, so 10:15 and a time of 101500. Minute 150 is 30
    // minutes into the afternoon, so 13:30 and 133000.
    const int minuteOfHour = minute < 120 ? (30 + minute) % 60 : (minute - 120) % 60;
    const int32_t time = hour * 10000 + minuteOfHour * 100;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The date is that of the machine's local clock, while the time above comes from the replayed
    // minute.
    const int32_t date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    const int number = minute / every + 1;
    const bool notice = (minute / every) % 2 == 1;
    for (auto& [fd, client] : m_clients) {
        if (!client->loggedIn)
            continue;
        SendPacket(*client, BuildCommentaryPush(date, time, number));
        if (notice)
            SendPacket(*client, BuildNoticePush(date, time, number));
    }
    Emit("INFOPUSH " + std::to_string(minute) + (notice ? " notice" : ""));
}

// At speed 60 a trading minute lasts one second. The speed is a divisor, so callers have to know
// that it is above 0; ServeDataRoot tests it, and Run gets here only when ReplayWait has.
std::chrono::steady_clock::duration LoopbackServer::StepInterval() const
{
    // A trading minute of the market's clock, sped up.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(60.0 / m_options.speed));
}

// Gives poll its timeout in milliseconds: -1 to wait without limit when there is no timed replay,
// 0 when a step is due. A single minute leaves nothing to step to, hence the test for two.
int LoopbackServer::ReplayWait() const
{
    if (!m_replay || m_options.speed <= 0 || m_replay->Minute() < 0 || m_replay->Minutes() < 2)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_nextStep - std::chrono::steady_clock::now());
    // An overdue step gives 0 rather than a negative number, which poll would take as no limit.
    // The cap of one hour keeps the value within an int.
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60 * 60 * 1000));
}

bool LoopbackServer::IsLoginRequest(uint16_t type) { return type == 0x0102 || (type >= 0x0107 && type <= 0x010B); }

// True for a request that HandleFrame sends back in its own buffer, saving the copy that AnswerOne
// would make. Such a request never reaches Answer, so a type that is to have an answer of its own
// from a data frame has to be excluded here as well as handled in AnswerMember. With a provider
// installed nothing is echoed this way.
bool LoopbackServer::IsEchoed(const uint8_t* request, int length) const
{
    if (!m_providers.empty() || length < ANSWER_HEADER_SIZE)
        return false;
    const uint16_t type = GetPacketType(request, length);
    return type != PKT_BATCH && type != PKT_MARKET_INIT && type != kFeedbackRequest &&
           !(m_data && type == PKT_BROKER_QUEUE) && !IsLoginRequest(type) && !IsPushRegistration(type) &&
           !IsMoneyFlowRequest(type) && type != PKT_FUND_FLOW_DAYS && !ServesDownloads(request, length) && !(type == PKT_EXPRESS_FILE && !m_options.expressFiles.empty()) &&
           !(m_data && (DataRootAnswers::Serves(type) || IsSessionRequest(type) || type == PKT_SERVICE_TABLE));
}

int32_t LoopbackServer::FundFlowLastDay(const uint8_t* request, int length) const
{
    // The data root's trading day of the stock's market, else today.
    if (m_data && length >= 28) {
        // The 28 bytes cover the code at +20. An unknown market or a trade date of 0 falls through
        // to the machine's own date.
        StockCode code;
        std::memcpy(&code, request + 20, sizeof code);
        if (const CMarketData* market = GetMarketInfoByType(code.m_wMarket))
            if (market->GetInfo()->m_nTradeDate > 0)
                return market->GetInfo()->m_nTradeDate;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// IsEchoed keeps all three types from being echoed, while Answer and HandleFrame narrow the test
// to the download list. Without a data root none of them is served.
bool LoopbackServer::ServesDownloads(const uint8_t* request, int length) const
{
    const uint16_t type = GetPacketType(request, length);
    return !m_options.dataRoot.empty() &&
           (type == PKT_DOWNLOAD_LIST || type == PKT_UPDATE_FILE || type == kAttachmentRequest);
}

// Turns one data packet into the packets to send back. A batch is taken apart, its members are
// answered one by one and the answers are packed into a batch again. The two download branches
// come before that, so they act on a packet that arrives by itself and not on a batch member, and
// their answers are sent singly.
std::vector<std::vector<uint8_t>> LoopbackServer::Answer(const uint8_t* request, int length)
{
    std::vector<std::vector<uint8_t>> answers;
    // A bar the server data correction replaces (a 0x0403 block of kind 2)
    // is taken without an answer; a test sees its period, stock and bars.
    if (m_providers.empty() && length >= 308 && GetPacketType(request, length) == PKT_DOWNLOAD_LIST) {
        uint16_t kind = 0;
        std::memcpy(&kind, request + 20, 2);
        if (kind == 2) {
            Emit(DescribeReplacedBars(request, length));
            return {};
        }
    }
    if (ServesDownloads(request, length) && GetPacketType(request, length) == PKT_DOWNLOAD_LIST)
        return AnswerDownloadRequest(request, length, m_options.dataRoot);
    if (GetPacketType(request, length) != PKT_BATCH)
        return AnswerMember(request, length);
    std::vector<std::vector<uint8_t>> members;
    ForEachRequestMember(request, length, [&](const uint8_t* member, int size, bool) {
        for (auto& answer : AnswerMember(member, size))
            members.push_back(std::move(answer));
    });
    // The list holds pointers into members, which therefore must stay unchanged until the batch
    // has been built.
    std::vector<BatchMember> list;
    for (const auto& m : members)
        list.push_back({m.data(), static_cast<int>(m.size())});
    std::vector<uint8_t> batch;
    // When no member had an answer the list is empty, and the other branch then hands back an
    // empty result.
    if (!list.empty() && BuildBatchPacket(list, false, false, 0, batch))
        answers.push_back(std::move(batch));
    else
        answers = std::move(members);  // too large for one batch: one by one
    return answers;
}

// Written at once when nothing waits before it (no copy; a small answer
// leaves in one packet); what the socket does not take waits in outgoing.
void LoopbackServer::SendFrame(Client& client, FrameKind kind, const std::vector<uint8_t>& payload)
{
    // Counts head and payload bytes together. If the socket takes 5000 bytes of a larger frame,
    // the tail from byte 5000 on is queued. While the server is stalled, or without a socket, this
    // stays 0 and the whole frame is queued.
    size_t written = 0;
    if (client.socket >= 0 && client.outgoing.empty() && !m_stalled) {
        written = relaywire::WriteFrame(client.socket, kind, payload.data(), payload.size());
        if (written == sizeof(relaywire::FrameHead) + payload.size())
            return;
    }
    relaywire::AppendFrameTail(client.outgoing, kind, payload.data(), payload.size(), written);
}

// Sends one packet as a data frame, compressed if the option is on and it is longer than 64 bytes.
// When compression yields nothing the packet goes out as it was. The malformed and push commands
// use SendFrame instead, so that their bytes arrive just as they were made.
void LoopbackServer::SendPacket(Client& client, std::vector<uint8_t> packet)
{
    if (m_options.compress && packet.size() > 64) {
        std::vector<uint8_t> packed = CompressPacket(packet.data(), static_cast<int>(packet.size()));
        if (!packed.empty())
            packet = std::move(packed);
    }
    SendFrame(client, FrameKind::Data, packet);
}

// Acts on one frame. False asks the caller to close the connection: for a Hello that is too short,
// for data before a login and for a frame kind not handled here.
bool LoopbackServer::HandleFrame(Client& client, Frame& frame)
{
    switch (frame.kind) {
    case FrameKind::Hello: {
        if (frame.payload.size() < sizeof(relaywire::HelloBody))
            return false;
        relaywire::HelloBody hello;
        std::memcpy(&hello, frame.payload.data(), sizeof(hello));
        if (!m_options.refuseText.empty()) {
            // Servers send their texts in GBK.
            const std::string reason = Utf8ToGbk(m_options.refuseText);
            // A refused client stays connected with loggedIn unset, so it can read the reason; a
            // data frame after that ends the connection.
            SendFrame(client, FrameKind::Refused, std::vector<uint8_t>(reason.begin(), reason.end()));
            return true;
        }
        client.loggedIn = true;
        client.connectKind = static_cast<uint16_t>(hello.connectKind);
        SendFrame(client, FrameKind::Welcome, BuildLoginAnswer(client.connectKind));
        // The user name may fill its field without a terminator, so its length is bounded by the
        // size of the field.
        Emit("LOGIN " + std::to_string(hello.connectKind) + " " +
             std::string(hello.user, strnlen(hello.user, sizeof(hello.user))) + " " +
             std::to_string(hello.loginLength));
        return true;
    }
    case FrameKind::Ping:
        SendFrame(client, FrameKind::Pong, {});
        return true;
    case FrameKind::Pong:
        return true;
    case FrameKind::Data: {
        if (!client.loggedIn)
            return false;
        const int length = static_cast<int>(frame.payload.size());
        // Done before anything is answered or echoed. A push registration gets no answer of its
        // own, so this is where it takes effect for later replay steps.
        client.watch.Take(frame.payload.data(), length);
        if (IsEchoed(frame.payload.data(), length)) {
            // The byte exists, as IsEchoed accepts nothing shorter than an answer header.
            frame.payload[3] = 0;  // answered in place, as AnswerOne would
            SendPacket(client, std::move(frame.payload));
            return true;
        }
        // The notice is sent ahead of the answers to the client's first download list; later lists
        // bring none.
        if (!m_options.downloadNotice.empty() && !client.noticeSent && ServesDownloads(frame.payload.data(), length) &&
            GetPacketType(frame.payload.data(), length) == PKT_DOWNLOAD_LIST) {
            client.noticeSent = true;
            SendPacket(client, BuildServerNotice(m_options.downloadNotice));
            Emit("NOTICE");
        }
        for (auto& answer : Answer(frame.payload.data(), length)) {
            // Held back on a test's word, so that it can act while the
            // attachment travels.
            if (!m_heldAttachment.empty() && PublisherAttachmentOf(answer) == m_heldAttachment) {
                // Kept with the descriptor and not with a pointer, because the client may have
                // been erased by the time the answer is released.
                m_heldAnswers.emplace_back(client.socket, std::move(answer));
                Emit("HELD " + m_heldAttachment);
                continue;
            }
            SendPacket(client, std::move(answer));
        }
        return true;
    }
    default:
        return false;
    }
}

// Takes one waiting connection; if more wait, poll reports the listener again in the next round.
// The socket has to be non-blocking, since one loop serves all clients and must not hang on one of
// them.
void LoopbackServer::Accept()
{
    int s = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0)
        return;
    // Without this option a small answer could be held back until the peer has acknowledged
    // earlier data.
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    auto client = std::make_unique<Client>();
    client->socket = s;
    m_clients[s] = std::move(client);
}

// Reads what the client sent and answers it; false when the client is gone.
bool LoopbackServer::ServeClient(Client& client)
{
    if (!client.protocolKnown) {
        char head[4];
        // The bytes are only peeked at and stay in the socket, so the frame reader or the HTTP
        // reader chosen next gets the stream from its start.
        const ssize_t got = recv(client.socket, head, sizeof head, MSG_PEEK);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        // "GE" may still become a GET, so it is looked at again later; "XY" cannot, and is taken
        // as frames at once.
        if (got < 4 && std::memcmp(head, "GET ", static_cast<size_t>(got)) == 0)
            return true;  // too little yet to tell
        client.protocolKnown = true;
        client.http = IsHttpGet(head, static_cast<size_t>(got));
    }
    if (client.http)
        return ServeHttp(client);
    // Received straight into the reader; a read that fills the space asked
    // for may have left more (a large frame): read on before waiting again.
    constexpr size_t kChunk = 256 * 1024;
    for (;;) {
        // Asks for what the reader still misses, but for no less than 256 KiB and no more than 1
        // MiB at a time.
        const size_t want = std::clamp<size_t>(client.reader.Missing(), kChunk, 4 * kChunk);
        ssize_t got = recv(client.socket, client.reader.Reserve(want), want, 0);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        // Frames are handled after each read and not at the end, so a bad frame ends the
        // connection without reading on.
        client.reader.Commit(static_cast<size_t>(got));
        if (!HandleReceived(client))
            return false;
        // A read shorter than asked for means that the socket is empty for now, and another recv
        // would bring nothing.
        if (static_cast<size_t>(got) < want || m_stalled)
            return true;
    }
}

// Collects the request until the socket has no more and answers it once the blank line after the
// headers is there. Until then it returns true and waits for the next round. The end of the
// stream, a socket error or more than 256 KiB closes the connection.
bool LoopbackServer::ServeHttp(Client& client)
{
    constexpr size_t kLongest = 256 * 1024;
    char buffer[16384];
    for (;;) {
        const ssize_t got = recv(client.socket, buffer, sizeof buffer, 0);
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            break;
        }
        client.httpRequest.append(buffer, static_cast<size_t>(got));
        if (client.httpRequest.size() > kLongest)
            return false;
    }
    const size_t end = client.httpRequest.find("\r\n\r\n");
    // closeWhenSent shows that the answer is already queued; bytes that come after it must not
    // bring a second one.
    if (end == std::string::npos || client.closeWhenSent)
        return true;
    // "GET <target> HTTP/1.1"
    const size_t from = 4;
    // In "GET /a HTTP/1.1" the space is found at 6, so the target is the two characters from 4.
    // Without a second space the target runs to the blank line.
    const size_t to = client.httpRequest.find(' ', from);
    const std::string target = client.httpRequest.substr(from, to == std::string::npos ? end - from : to - from);
    std::string line;
    const std::string answer = AnswerInfoSite(target, line);
    Emit(line);
    // Queued as plain bytes, because an HTTP client does not know the frame head that SendFrame
    // writes. Run sends them in the same round.
    client.outgoing.insert(client.outgoing.end(), answer.begin(), answer.end());
    client.closeWhenSent = true;
    return true;
}

// Handles every complete frame the client's reader holds; false when the
// connection is to be closed.
bool LoopbackServer::HandleReceived(Client& client)
{
    // One object serves all frames. HandleFrame may move the payload out of it, so nothing reads
    // the frame after that call.
    Frame frame;
    for (;;) {
        FrameReader::Result result = client.reader.Next(frame);
        if (result == FrameReader::Result::NeedMore)
            return true;
        if (result == FrameReader::Result::Error || !HandleFrame(client, frame))
            return false;
    }
}

// Runs received bytes through the same handling without a socket and hands back what would have
// been sent. The client lives for this call alone, so the Hello has to be in the same data as the
// requests that need a login. The result is false when the connection would have been closed.
bool LoopbackServer::Serve(const uint8_t* data, size_t length, std::vector<uint8_t>& reply)
{
    Client client;
    client.reader.Feed(data, length);
    const bool alive = HandleReceived(client);
    reply = std::move(client.outgoing);
    return alive;
}

// Makes a broken packet by name, for testing how a client copes with it. A name that is not known
// gives an empty packet.
std::vector<uint8_t> LoopbackServer::MalformedPacket(const std::string& name) const
{
    std::vector<uint8_t> packet;
    // Both helpers write into the packet as it is and do not enlarge it, so each branch has to
    // give it its size first.
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(packet.data() + at, &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(packet.data() + at, &v, 4); };
    if (name == "batch-sizes") {
        // Two members announced as 400 bytes each in a 60-byte packet.
        packet.assign(60, 0);
        put16(0, PKT_BATCH);
        put16(16, 2);
        put16(18, 400);
        put16(20, 400);
    } else if (name == "batch-count") {
        packet.assign(40, 0);
        put16(0, PKT_BATCH);
        put16(16, 0xFFFF);  // -1 members
    } else if (name == "compressed-length") {
        // Starts from a properly compressed packet of 40 bytes, so that the announced length is
        // the one thing wrong with it.
        std::vector<uint8_t> inner(40, 0x11);
        inner[0] = 0x01;
        inner[1] = 0x02;
        packet = CompressPacket(inner.data(), static_cast<int>(inner.size()));
        put32(8, 80);  // announces more than the stream holds
    } else if (name == "truncated") {
        packet.assign(10, 0);
        put16(0, PKT_0201);
    } else if (name == "unknown-type") {
        packet.assign(24, 0);
        put16(0, 0x3412);
    }
    return packet;
}

CStockInfo* LoopbackServer::FindStockByText(const std::string& code)
{
    // The market tables keep a code shorter than six characters blank-padded.
    CStockInfo* stock = FindStock(code.c_str(), 0, 1, FALSE);
    // "700" is looked up again as "700" and three blanks. The code as given is tried first, and a
    // code of six or more characters is not looked up twice.
    if (!stock && !code.empty() && code.size() < 6) {
        std::string padded = code;
        padded.resize(6, ' ');
        stock = FindStock(padded.c_str(), 0, 1, FALSE);
    }
    return stock;
}

// Sends a quote request through AnswerMember and reads the price from the answer, so the text
// shows what a client would be told at this minute. It holds the raw price, the price unit and the
// decimals, or "none" if the stock, the data root or a fitting answer is lacking.
std::string LoopbackServer::QuotedLastPrice(const std::string& code)
{
    CStockInfo* stock = FindStockByText(code);
    if (!stock || !m_data)
        return "none";
    // A quote request of the one stock, as a page sends it.
    std::vector<uint8_t> request(REQUEST_HEADER_SIZE + 2 * sizeof(StockCode), 0);
    const uint16_t type = 0x0201;
    const int16_t count = 1;
    std::memcpy(request.data(), &type, 2);
    std::memcpy(request.data() + 16, &count, 2);
    std::memcpy(request.data() + 20, &stock->m_code, sizeof(StockCode));
    // The sum is 224, so an answer needs at least 228 bytes to hold this price.
    constexpr size_t kLastAt = 20 + 192 + 12;  // the market part's last price
    for (const std::vector<uint8_t>& answer : AnswerMember(request.data(), static_cast<int>(request.size()))) {
        int32_t last = 0;
        if (answer.size() >= kLastAt + 4 && GetPacketType(answer.data(), static_cast<int>(answer.size())) == type) {
            std::memcpy(&last, answer.data() + kLastAt, 4);
            return std::to_string(last) + " " + std::to_string(GetStockPriceUnit(&stock->m_code)) + " " +
                   std::to_string(GetPriceDecimals(&stock->m_code));
        }
    }
    return "none";
}

// Blocks made by reshape-markets stand in for the files from then on. Until that command each call
// reads the files again.
std::vector<std::vector<uint8_t>> LoopbackServer::MarketBlocks() const
{
    return m_reshapedBlocks ? *m_reshapedBlocks : ReadMarketBlocks(m_options.dataRoot);
}

// Carries out one command line, a verb with at most one argument. "OK" and the verb follow the
// command's own lines, so a test can wait for them; this holds for an unknown verb too. Bad hex in
// a push is the one case that returns with an error line and no OK.
void LoopbackServer::Command(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "quit") {
        // Run looks at the flag when its next round begins, so the OK line is still written.
        m_quit = true;
    } else if (verb == "drop") {
        for (auto& [fd, client] : m_clients)
            close(fd);
        m_clients.clear();
    } else if (verb == "stall") {
        // Until resume the loop neither reads nor sends, and frames made meanwhile are queued. The
        // connections stay open, so a client sees a server that has gone silent.
        m_stalled = true;
    } else if (verb == "resume") {
        m_stalled = false;
    } else if (verb == "malformed") {
        std::string name;
        in >> name;
        for (auto& [fd, client] : m_clients) {
            if (!client->loggedIn)
                continue;
            if (name == "frame") {
                // Put into outgoing directly, as SendFrame would set a proper head before these
                // bytes.
                const uint8_t junk[] = {'X', 'Y', 1, 4, 0, 0, 0, 0};
                client->outgoing.insert(client->outgoing.end(), std::begin(junk), std::end(junk));
            } else {
                SendFrame(*client, FrameKind::Data, MalformedPacket(name));
            }
        }
    } else if (verb == "push-init") {
        // No request stands behind this answer, hence the null pointer and the length 0. It is
        // built once and copied for each logged-in client.
        auto answer = BuildMarketInitAnswer(nullptr, 0, MarketBlocks(), 1);
        for (auto& [fd, client] : m_clients) {
            if (client->loggedIn)
                SendPacket(*client, answer);
        }
    } else if (verb == "reshape-markets") {
        std::vector<std::string> added;
        std::vector<std::vector<uint8_t>> blocks;
        // Starts from the files each time, so a second command does not build on the first.
        // Clients see the change with their next market request or a push-init.
        for (const auto& block : ReadMarketBlocks(m_options.dataRoot))
            blocks.push_back(ReshapeMarketBlock(block, &added));
        m_reshapedBlocks = std::move(blocks);
        std::string line = "RESHAPED";
        for (const std::string& code : added)
            line += " " + code;
        Emit(line);
    } else if (verb == "push") {
        std::string hex;
        in >> hex;
        std::vector<uint8_t> packet;
        // Two digits make one byte; a single digit left at the end is ignored, so "0A0B1" sends
        // two bytes.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            char* end = nullptr;
            const std::string pair = hex.substr(i, 2);
            long value = std::strtol(pair.c_str(), &end, 16);
            if (end != pair.c_str() + 2) {
                Emit("ERROR push: not hex");  // a typo in a test must not end the server
                return;
            }
            packet.push_back(static_cast<uint8_t>(value));
        }
        for (auto& [fd, client] : m_clients) {
            if (client->loggedIn)
                SendFrame(*client, FrameKind::Data, packet);
        }
    } else if (verb == "replay") {
        // A step made by command does not move m_nextStep, so a timed replay still makes its next
        // step when it was planned.
        int minute = -1;
        if (in >> minute)
            ReplayTo(minute);
        else
            Emit("ERROR replay: no minute");
    } else if (verb == "hold-attachment") {
        in >> m_heldAttachment;
    } else if (verb == "release-attachment") {
        // Ends the holding for later answers too. Those held for a client that is no longer
        // connected are dropped with the list.
        m_heldAttachment.clear();
        for (auto& [fd, answer] : m_heldAnswers)
            if (auto it = m_clients.find(fd); it != m_clients.end())
                SendPacket(*it->second, std::move(answer));
        m_heldAnswers.clear();
    } else if (verb == "quote") {
        std::string code;
        in >> code;
        Emit("QUOTE " + code + " " + QuotedLastPrice(code));
    } else if (verb == "watching") {
        // How many logged-in clients have the stock registered for pushes.
        std::string code;
        in >> code;
        int watching = 0;
        if (const CStockInfo* stock = FindStockByText(code))
            for (auto& [fd, client] : m_clients)
                watching += client->loggedIn && client->watch.Watches(stock->m_code) ? 1 : 0;
        Emit("WATCHING " + code + " " + std::to_string(watching));
    } else if (verb == "clients") {
        // Connections that have sent no Hello, or that ask the information site, are not counted.
        int logged = 0;
        for (auto& [fd, client] : m_clients)
            logged += client->loggedIn ? 1 : 0;
        Emit("CLIENTS " + std::to_string(logged));
    }
    Emit("OK " + verb);
}

// Serves until a quit command, the end of the control stream or a failure of poll. Each round
// makes a new poll list, takes a due replay step, accepts, carries out commands and then serves
// each client, so what a command queued can leave in the same round.
void LoopbackServer::Run(int controlFd, std::function<void(const std::string&)> output)
{
    m_output = std::move(output);
    std::string control;
    while (!m_quit) {
        std::vector<pollfd> fds;
        // The positions matter: the code below takes entry 0 as the listener, entry 1 as the
        // control stream and the rest as clients.
        fds.push_back({m_listen, POLLIN, 0});
        fds.push_back({controlFd, POLLIN, 0});
        for (auto& [fd, client] : m_clients) {
            // Poll reports hang-ups and errors even when no events are asked for. Room to write is
            // asked for only while bytes wait; otherwise poll would return at once, round after
            // round.
            short events = m_stalled ? 0 : POLLIN;
            if (!client->outgoing.empty() && !m_stalled)
                events |= POLLOUT;
            fds.push_back({fd, events, 0});
        }
        if (poll(fds.data(), fds.size(), ReplayWait()) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Asked again after poll instead of relying on its timeout, so that steady traffic from
        // clients cannot keep a due step from being made.
        if (ReplayWait() == 0) {
            // Counts on from the planned time and not from now. A step that comes late is followed
            // by a shorter wait, and the replay keeps its pace.
            m_nextStep += StepInterval();
            ReplayTo(m_replay->NextMinute());
        }
        // A client accepted here is not in this round's poll list and is first served in the next
        // one.
        if (fds[0].revents & POLLIN)
            Accept();
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            ssize_t got = read(controlFd, buffer, sizeof(buffer));
            if (got <= 0)
                break;  // the controlling test is gone
            // A read may end in the middle of a line or bring several. The unfinished rest stays
            // in the buffer for the next read.
            control.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = control.find('\n')) != std::string::npos;) {
                std::string line = control.substr(0, end);
                control.erase(0, end + 1);
                if (!line.empty())
                    Command(line);
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // A drop command in this round may have removed clients that are still in the poll
            // list, so each is looked up again.
            auto it = m_clients.find(fds[i].fd);
            if (it == m_clients.end())
                continue;
            Client& client = *it->second;
            bool alive = true;
            // A hang-up goes through the reader as well, so data sent before the client closed is
            // still handled.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                alive = ServeClient(client);
            // Tried for each client, even one that poll did not report, so pushes and answers
            // queued in this round need not wait for the next.
            while (alive && !client.outgoing.empty() && !m_stalled) {
                // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
                // SIGPIPE, which by default ends the process.
                ssize_t sent = send(client.socket, client.outgoing.data(), client.outgoing.size(), MSG_NOSIGNAL);
                if (sent < 0) {
                    // A full socket is no failure: the rest stays in outgoing, and poll reports
                    // when there is room again.
                    alive = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
                    break;
                }
                client.outgoing.erase(client.outgoing.begin(), client.outgoing.begin() + sent);
            }
            // An HTTP connection ends only when the socket has taken the whole answer.
            if (alive && client.closeWhenSent && client.outgoing.empty())
                alive = false;
            if (!alive) {
                // The descriptor is closed first, because erasing the entry destroys the Client
                // that it is read from.
                close(client.socket);
                m_clients.erase(it);
            }
        }
    }
}

} // namespace loopback
