#pragma once
// Writes a complete, realistic data root for demonstrations, tests and
// benchmarks through the program's own file writers: the market tables of
// Shanghai and Shenzhen (well-known listed stocks and indices by their public
// codes and names, the rest synthetic), years of day bars and recent minute
// bars from a seeded random walk with realistic volatility, volumes and limit
// moves, week and month files merged from them, ex-rights events, finance
// records, the day databases of the best-known stocks, mass data and today's
// intraday file. The same options always give the same files.

#include <cstdint>
#include <functional>
#include <string>

// The site name of the loopback quote server (the kind word first).
inline constexpr const char* kLoopbackQuoteSite = "行情本机";

struct DataGenOptions {
    uint32_t seed = 20240510;
    int stocks = 60;            // A shares over both markets (indices come on top)
    int years = 10;             // of day bars
    int32_t date = 20240510;    // the trading date of "today", a weekday
    int oneMinuteDays = 5;      // newest days kept as 1-minute bars
    int fiveMinuteDays = 20;    // newest days kept as 5-, 15-, 30- and 60-minute bars
    int databaseDays = 5;       // days of trend, tick and detail databases
    int databaseStocks = 40;    // stocks (first of the list) given day databases
    // Port of the loopback quote server the root's "Communication.ini" names
    // as its quote site; 0 writes no site (a root that only the local data
    // server serves).
    uint16_t quotePort = 0;
    // A futures market (股指期货, 0x4500) with one contract whose minutes
    // carry its open interest.
    bool futures = false;
    // The Hong Kong main board (香港主板, 0x2100) with the H shares of the
    // linked A/B/H companies, so a connected program knows their names.
    bool hongKong = false;
    // The board's tab strip with its 排名 item and the rankings of its menu.
    bool ranking = false;
    // After-hours information titles for every stock (off by default: the
    // charts would mark their days).
    bool afterHoursInfo = false;
    // Told after each stock's files are written: stocks written, of the total.
    std::function<void(int written, int total)> progress;
};

struct DataGenReport {
    int markets = 0;
    int stocks = 0;             // every stock written, indices included
    long long dayBars = 0;
    long long minuteBars = 0;
    int exRightsEvents = 0;
};

// Generates into the current data root (the program folder). Returns false
// with a reason when the options are unusable or a file cannot be written.
bool GenerateDataRoot(const DataGenOptions& options, DataGenReport* report, std::string* error);

// The demo's trading day for a calendar date (YYYYMMDD): the last weekday
// before it that is no holiday of the generated calendar.
int32_t LastTradingDayBefore(int32_t today);

// Names the loopback quote server on 127.0.0.1:port as a quote site in the
// current data root's "Communication.ini": the site is written (its port
// renewed), becomes the current quote site only when none is chosen, and the
// quote channel is switched on when no channel is; other sites are kept.
// A non-empty user becomes the site's login user.
bool WriteLoopbackQuoteSite(uint16_t port, std::string* error, const std::string& user = {});
