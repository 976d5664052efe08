#pragma once
// The loopback server's live market: replays the trading day of the data
// root's markets minute by minute from each stock's one-minute bars. Each
// step writes the stocks' quote images and minute records into the markets'
// intraday files, so the data requests answered from the root agree with
// what was pushed, and gives the pushed quote packets (0x0A01) in the layout
// of the quote answers.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"

namespace loopback {

class QuoteReplay {
public:
    // Records of one pushed packet at most (about 60 KB for stocks).
    static constexpr int kRecordsPerPush = 200;

    // Reads the day of every stock of the loaded markets (their trading
    // date, else the newest day of the file); the stocks found.
    int Load();
    // Minutes of the longest day; 0 before Load or without stocks.
    int Minutes() const { return m_minutes; }
    // The minute the market stands at, -1 before the first step.
    int Minute() const { return m_minute; }

    // Moves the market to the minute (0 is the day's first bar; later
    // minutes are held at each stock's last bar) and returns the pushes of
    // every stock.
    std::vector<std::vector<uint8_t>> StepTo(int minute);
    // The pushes of the minute the market stands at, of the stocks wanted.
    std::vector<std::vector<uint8_t>> Pushes(const std::function<bool(const StockCode&)>& wanted,
                                            uint16_t type = 0x0A01) const;
    // The stock's day bar as it stands at the minute the market stands at
    // (YYYYMMDD date, the day's open, high and low so far, the last price,
    // volume and amount so far); false before the first step or for a
    // stock the replay does not know.
    bool DayBarSoFar(const StockCode& code, KLineRecord* bar) const;
    // The minute after this one; after the close the day starts again.
    int NextMinute() const { return m_minutes == 0 ? 0 : (m_minute + 1) % m_minutes; }

private:
    struct Stock {
        StockCode code;
        int32_t previousClose = 0;
        std::vector<KLineRecord> bars;
    };

    // One stock's pushed record of the current minute.
    struct Record {
        StockCode code;
        std::vector<uint8_t> bytes;
    };

    std::vector<Stock> m_stocks;
    std::vector<Record> m_records;
    int m_minutes = 0;
    int m_minute = -1;
};

// The bars of one trading day (YYYYMMDD) in a one-minute bar file's records;
// the newest day present when that day is missing.
std::vector<KLineRecord> BarsOfDay(const std::vector<KLineRecord>& file, int32_t date);

}  // namespace loopback
