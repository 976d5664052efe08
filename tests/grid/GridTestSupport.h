#pragma once
// What the grid tests share: a parent window, stock records, quote items in
// the layout of the real-time answers, and a catalogue settings file of the
// test's own.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "grid/columns/CellValues.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"

namespace grid_test {

// A plain visible top-level window to hold a grid.
class HostWnd : public CWnd {
public:
    BOOL CreateHost(int width, int height)
    {
        return CreateEx(0, nullptr, "grid host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    }
};

// Shanghai A-shares: codes 600000 upward, names 股票0000 ...
std::vector<std::unique_ptr<CStockInfo>> MakeStocks(int count, int32_t previousClose = 10000);
std::vector<const CStockInfo*> Pointers(const std::vector<std::unique_ptr<CStockInfo>>& stocks);
// The same stocks in the market tables (sub-market 0x1101, price unit 1000,
// two decimals), in place of every other market; the records it holds.
// FreeAllMarkets ends it.
std::vector<const CStockInfo*> InstallMarketStocks(int count, int32_t previousClose = 10000);

// One real-time item of a Shanghai or Shenzhen stock: the common part, then
// the stock quote part.
struct QuoteItem {
    std::array<uint8_t, kQuoteCommonSize + kStockQuoteSize> bytes{};

    template <typename T>
    void Put(int offset, T value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof(T));
    }
    void Quote(int offset, int32_t value) { Put(kQuoteCommonSize + offset, value); }
    void QuoteFloat(int offset, float value) { Put(kQuoteCommonSize + offset, value); }
    void Common(int offset, int32_t value) { Put(offset, value); }
    void MinuteIndex(uint16_t minute) { Put(8, minute); }
    const uint8_t* common() const { return bytes.data(); }
    const uint8_t* quote() const { return bytes.data() + kQuoteCommonSize; }
};

// Quote offsets of the stock part.
enum QuoteField : int {
    kOpen = 0, kHigh = 4, kLow = 8, kPrice = 12, kVolume = 16, kAmount = 20,
    kBid1Price = 24, kBid1Volume = 28, kAsk1Price = 64, kAsk1Volume = 68, kLotSize = 104,
};

// An application object for one test, its profile an ini file of the test's
// own; the process is left without one again when it goes.
class ScopedProfileApp : public CWinApp {
public:
    explicit ScopedProfileApp(const std::string& ini);
};

// The catalogue settings file the tests' catalogue reads and writes.
std::string CatalogueFile();

}  // namespace grid_test
