// Loopback quote server for the channel tests and benchmarks.
//
//   loopback_server [--port N] [--root DIR] [--mask HEX] [--server-id N]
//                   [--settings TEXT] [--refuse TEXT] [--compress] [--quiet]
//                   [--speed X] [--system-blocks DIR] [--express DIR]
//                   [--download-notice TEXT] [--info-pushes N] [--screening DIR]
//                   [--research-server URL]
//
// With --info-pushes N the replay pushes a real-time commentary every N
// replayed minutes and a notice for the user's department every 2N; the
// line "INFOPUSH <minute> [notice]" tells each.
//
// With a data root it answers the pages' data requests from it and replays
// its trading day as pushed quotes: --speed X runs the day X times as fast
// as the market's clock (60: a trading minute a second; 0, the default, only
// on the "replay" command), starting the day again after the close. Each
// client is pushed only the stocks its push registrations name. The line
// "REPLAY <minute> <packets of the whole market> <packets sent>" tells each
// step. A step back to an earlier minute (the day starting again, or a
// "replay" command going back) is a new trading day: the line "NEWDAY" goes
// before its REPLAY line, and each client is sent the end-of-transfer notice
// (0x0103), upon which it asks for its pages' data again.
//
// With --system-blocks it serves the folder's block files as the system
// blocks (0x0806), an empty file to a client already at the trading date,
// and tells each request with "SYSBLOCK <requests so far> <archive bytes>".
//
// With --express it serves the folder's files as the express files
// (0x0708) and tells each request with "EXPRESS <name> <version asked>
// <bytes sent>"; every transfer window's connection mark is told with
// "TRANSFER-MARK".
//
// A minute chart's request for its fund lines is not answered (the root
// holds no such data); the line "ETF-LINES <words of the request>" tells it.
//
// With --screening the ready-made screenings (0x0408) select the stocks
// of the folder's block files, one per condition, each request told by
// "SCREENING <condition> <stocks>".
//
// With --download-notice a server notice (0x0104) with the text goes ahead
// of the answers to each connection's first download request, told with
// "NOTICE".
//
// The same port answers an HTTP GET as the information site: the web
// dialog's add-user request that an address carries is answered with a
// page, told with "INFO-SITE ADDUSER <user> <department> <limit> <overtime>".
// The publishing dialog's item lists, item texts and attachments of the
// category section are answered from the demo publisher's items, told with
// "PUBLISHER LIST|TEXT|ATTACHMENT ..."; after hold-attachment <id> the
// answers to that attachment are held ("HELD <id>") until
// release-attachment.
//
// Prints "PORT <n>" once it listens, event lines (LOGIN, MARKET-INIT, REPLAY,
// NO-DATA, ...) unless quiet, then reads commands from standard input,
// one per line, and acknowledges each with "OK <command>": drop, stall,
// resume, malformed <batch-sizes|batch-count|compressed-length|truncated|
// unknown-type|frame>, push-init, reshape-markets (the market tables answered
// from then on have stocks removed, added and reordered, told with
// "RESHAPED <new codes>"), push <hex>, replay <minute>, clients,
// quote <code> (told with "QUOTE <code> <last price> <price unit>
// <decimals>"), watching <code> (told with "WATCHING <code> <clients
// registered for its pushes>"), hold-attachment <id>,
// release-attachment, quit.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>

#include "apps/loopback_server/LoopbackServer.h"
#include "platform/base/DataRoot.h"

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    loopback::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--port")
            options.port = static_cast<uint16_t>(std::atoi(next().c_str()));
        else if (arg == "--root")
            options.dataRoot = next();
        else if (arg == "--mask")
            options.classMask = static_cast<uint16_t>(std::strtoul(next().c_str(), nullptr, 16));
        else if (arg == "--server-id")
            options.serverId = static_cast<uint32_t>(std::strtoul(next().c_str(), nullptr, 0));
        else if (arg == "--settings")
            options.settingsText = next();
        else if (arg == "--refuse")
            options.refuseText = next();
        else if (arg == "--compress")
            options.compress = true;
        else if (arg == "--system-blocks")
            options.systemBlocks = next();
        else if (arg == "--express")
            options.expressFiles = next();
        else if (arg == "--screening")
            options.screening = next();
        else if (arg == "--download-notice")
            options.downloadNotice = next();
        else if (arg == "--info-pushes")
            options.infoPushEvery = std::atoi(next().c_str());
        else if (arg == "--research-server")
            options.researchServer = next();
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--speed") {
            const std::string text = next();
            char* end = nullptr;
            options.speed = std::strtod(text.c_str(), &end);
            if (text.empty() || *end || !std::isfinite(options.speed) || options.speed < 0 || options.speed > 1e6) {
                std::fprintf(stderr, "--speed takes a number from 0 to 1000000\n");
                return 2;
            }
        }
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    loopback::LoopbackServer server(options);
    uint16_t port = server.Listen();
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on port %u\n", options.port);
        return 1;
    }
    std::printf("PORT %u\n", port);
    std::fflush(stdout);
    // Loaded once listening: a client that comes meanwhile waits to be accepted.
    if (!options.dataRoot.empty()) {
        SetDataRoot(options.dataRoot);
        if (!server.ServeDataRoot() && !options.quiet)
            std::printf("NO-DATA %s\n", options.dataRoot.c_str());
        std::fflush(stdout);
    }
    const bool quiet = options.quiet;
    server.Run(STDIN_FILENO, [quiet](const std::string& line) {
        if (quiet && line.rfind("OK ", 0) != 0 && line.rfind("CLIENTS", 0) != 0)
            return;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    return 0;
}
