#pragma once
// The status bar's ticker: four index fields on each of six pages, each
// entry a stock and its last quote, and the file "UserDefineIndex.dat" that
// keeps the stocks and the rotation interval.

#include <array>
#include <cstdint>

#include "core/StockInfo.h"
#include "platform/base/CString.h"

// The quote of a ticker entry as the page frame hands it over.
struct TickerQuote {
    int32_t price = 0;
    int32_t second = 0;
    float amount = 0.0f;
    int32_t rest[3] = {};
};
static_assert(sizeof(TickerQuote) == 24);

class IndexTickerSet {
public:
    static constexpr int kPages = 6;
    static constexpr int kFields = 4;
    static constexpr int kDefaultIntervalMs = 5000;

    struct Entry {
        CStockInfo stock;
        TickerQuote quote;
        bool IsEmpty() const { return stock.m_code.m_wMarket == 0; }
    };

    Entry& At(int page, int field) { return m_entries[static_cast<size_t>(page)][static_cast<size_t>(field)]; }
    // The first entry of the stock (field 1 to 4 within a page, pages in
    // order); false when no entry holds it.
    bool Find(const StockCode& code, int& page, int& field);
    void Clear();

    // Reads the file; a missing file leaves the set empty, a damaged one
    // leaves it empty too and stays on disk (with a run-log line). The show
    // flags come from the program profile.
    bool Load(const char* path);
    // Writes a temporary file first and copies it over the ticker file, so a
    // failed write leaves the old file.
    bool Save(const char* path) const;

    int m_nCurrentPage = 0;
    int m_nIntervalMs = kDefaultIntervalMs;
    uint8_t m_bShowThird = 0;
    uint8_t m_bShowFourth = 0;
    // The last load met a damaged file; it stays until the user saves a
    // set of their own.
    bool m_bDamagedSource = false;

private:
    std::array<std::array<Entry, kFields>, kPages> m_entries;
};

// Folder id 17: "UserDefineIndex\UserDefineIndex.dat".
CString GetIndexTickerPath();
