#pragma once
// The loopback quote server (test support): listens on 127.0.0.1, speaks the
// transport stand-in's framing, answers the login with a login answer, the
// market initialisation from a data root's market cache files, the download
// and update requests from its history and update files (DownloadAnswers.h),
// once told to serve its data root the pages' data requests from it
// (DataRootAnswers.h) and the initial transfer's and ticker's requests as a
// quote server does (SessionAnswers.h) while replaying the root's trading day
// as pushed quotes (QuoteReplay.h), and every other request with an echo of
// its body; batches come back as batches.
// Commands on its control stream let a test drop the connections, stall,
// push packets or send malformed ones.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outside/relaywire/RelaywireFrame.h"

class CStockInfo;

namespace loopback {

struct ServerOptions {
    uint16_t port = 0;              // 0: any free port
    std::string dataRoot;           // market cache files for 0x0101, history files for 0x0403
    uint32_t serverId = 0x00012345;
    // Flag word of the login answer: the securities class, and 0x4000 (its
    // quote items carry each stock's reference price, as the block-index
    // pseudo-stocks need).
    uint16_t classMask = 0x4001;
    std::string settingsText = "loopback";
    std::string refuseText;         // non-empty: refuse every login with it
    bool compress = false;          // send answers as 0x8001
    bool quiet = false;             // no event lines on the output
    // Replay speed over the market's own clock (60: a trading minute a
    // second); 0 replays only when the control stream says so.
    double speed = 0;
    // A folder of block files: served as the system blocks (SystemBlocks.h),
    // each request told by a line "SYSBLOCK <requests so far> <archive bytes>".
    std::string systemBlocks;
    // A folder of express files (ExpressFiles.h), each request told by a line
    // "EXPRESS <name> <version asked> <data bytes sent>".
    std::string expressFiles;
    // A folder of block files: each answers the screening condition of its
    // name (ScreeningAnswer.h), told by "SCREENING <condition> <stocks>".
    std::string screening;
    // Non-empty: a server notice (0x0104) with this text goes ahead of the
    // answers to a connection's first download request, as a server tells
    // the download channel's users of its state.
    std::string downloadNotice;
    // Non-zero: every so many replayed minutes a real-time commentary is
    // pushed to every client logged in, and every second time a notice too.
    int infoPushEvery = 0;
    // Non-empty: the research server the login names for the
    // information-service user (its base address).
    std::string researchServer;
};

// Answers one request; false leaves it to the next provider (or unanswered).
using AnswerProvider = std::function<bool(const uint8_t* request, int length, std::vector<uint8_t>& answer)>;

class DataRootAnswers;
class QuoteReplay;

class LoopbackServer {
public:
    explicit LoopbackServer(ServerOptions options);
    ~LoopbackServer();

    // Binds and listens; the port actually used, 0 on failure.
    uint16_t Listen();
    // Serves the pages' data requests from the process's data root (which
    // must be the options' root) and readies the replay of its trading day,
    // at the day's first minute when a speed is set; false when the root
    // holds no market tables.
    bool ServeDataRoot();
    // Serves until "quit" arrives on the control stream (or it ends).
    void Run(int controlFd, std::function<void(const std::string&)> output);

    // Providers tried before the built-in answers, in order.
    void AddProvider(AnswerProvider provider) { m_providers.push_back(std::move(provider)); }

    // The login answer the server sends for a connection kind.
    std::vector<uint8_t> BuildLoginAnswer(uint16_t connectKind) const;
    // Answers to one request packet (a batch yields a batch of answers).
    std::vector<std::vector<uint8_t>> Answer(const uint8_t* request, int length);
    // Handles bytes as the whole input of one connection, as the socket loop
    // would, without a socket: reply receives what the server would send;
    // false where the server would close the connection.
    bool Serve(const uint8_t* data, size_t length, std::vector<uint8_t>& reply);

private:
    struct Client;

    void Accept();
    bool ServeClient(Client& client);
    bool HandleReceived(Client& client);
    // The information site's side of a connection (an HTTP GET).
    bool ServeHttp(Client& client);
    bool HandleFrame(Client& client, relaywire::Frame& frame);
    void SendFrame(Client& client, relaywire::FrameKind kind, const std::vector<uint8_t>& payload);
    void SendPacket(Client& client, std::vector<uint8_t> packet);
    void Command(const std::string& line);
    // "<last> <price unit> <decimals>": the last price the quote answer of
    // the stock of the code gives, and how the stock's prices are shown;
    // "none" for an unknown stock or no answer.
    std::string QuotedLastPrice(const std::string& code);
    // The stock of a code as a test types it; null when unknown.
    static CStockInfo* FindStockByText(const std::string& code);
    void Emit(const std::string& line);
    std::vector<uint8_t> MalformedPacket(const std::string& name) const;
    bool AnswerOne(const uint8_t* request, int length, std::vector<uint8_t>& answer);
    // The answers of one request (not a batch): the data root's, else AnswerOne's.
    std::vector<std::vector<uint8_t>> AnswerMember(const uint8_t* request, int length);
    // A day-bar answer's last bar, when it is the replayed day's, as it
    // stands at the replay's minute.
    void PutDayBarSoFar(const uint8_t* request, int length, std::vector<uint8_t>& answer) const;
    // The day's statistics (0x0606) as they stand at the replay's minute.
    void PutStatisticsSoFar(std::vector<uint8_t>& answer) const;
    // The day's ticks (0x0601) and index minutes (0x0605) as they stand at
    // the replay's minute: the later ones have not happened yet (the latest
    // trades, 0x0603, are made anew: LatestTrades.h).
    void CutToReplayMinute(std::vector<uint8_t>& answer) const;
    // Moves the replayed market to the minute and pushes it to every client logged in.
    void ReplayTo(int minute);
    // The replay's information pushes due at the minute (infoPushEvery).
    void PushInformation(int minute);
    // Real time between two replayed minutes at the options' speed.
    std::chrono::steady_clock::duration StepInterval() const;
    // Milliseconds until the next replay step is due, -1 for none.
    int ReplayWait() const;
    // The market blocks the market-initialisation answers carry: the data
    // root's, or what "reshape-markets" made of them.
    std::vector<std::vector<uint8_t>> MarketBlocks() const;
    static bool IsLoginRequest(uint16_t type);
    // A request answered with its own bytes (AnswerOne's last case).
    bool IsEchoed(const uint8_t* request, int length) const;
    // A download, update or attachment request while there is a data root to serve it from.
    // The last day of the fund-flow days a request asks for.
    int32_t FundFlowLastDay(const uint8_t* request, int length) const;
    bool ServesDownloads(const uint8_t* request, int length) const;

    ServerOptions m_options;
    int m_listen = -1;
    std::map<int, std::unique_ptr<Client>> m_clients;
    std::vector<AnswerProvider> m_providers;
    std::function<void(const std::string&)> m_output;
    bool m_stalled = false;
    bool m_quit = false;
    std::unique_ptr<DataRootAnswers> m_data;
    std::unique_ptr<QuoteReplay> m_replay;
    std::chrono::steady_clock::time_point m_nextStep;
    int m_systemBlockRequests = 0;
    // Answers to a publisher attachment held until "release-attachment",
    // with the connection each goes to.
    std::string m_heldAttachment;
    std::vector<std::pair<int, std::vector<uint8_t>>> m_heldAnswers;
    // Set by "reshape-markets": kept, so the program's own cache files in
    // the root (it writes what it was sent) are not reshaped again.
    std::optional<std::vector<std::vector<uint8_t>>> m_reshapedBlocks;
};

} // namespace loopback
