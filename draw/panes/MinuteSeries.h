#pragma once
// The minute data of one day (or of several days) kept by the minute-trend
// pane: the price, volume, average price and volume ratio of each point,
// built from the cumulative volumes of full answers and extended by pushed
// quotes.

#include <cstdint>
#include <span>
#include <vector>

namespace minute_series {

constexpr uint16_t kClassSecurities = 0x1000;
constexpr uint16_t kClassHongKong = 0x2000;
constexpr uint16_t kClassFutures = 0x4000;
constexpr uint16_t kClassForeignIndex = 0x5000;
constexpr uint16_t kClassForex = 0x8000;

// One item of a full-day answer.
struct Item {
    int32_t price = 0;
    uint32_t cumulativeVolume = 0;
};

// What the accumulation reads of the stock and its quote.
struct StockFacts {
    uint16_t marketClass = kClassSecurities;
    int32_t previousClose = 0;
    int32_t quoteOpen = 0;     // opening price of the answer's quote block
    int32_t fiveDayVolume = 0; // the stock's five-day volume
};

class MinuteSeries {
public:
    // Capacity is the points of the chart (trading minutes + 1, or several days).
    void Resize(int capacity);
    // A full-day answer (0x0301); fullDayRules adds its exceptions for Shanghai
    // and Shenzhen securities.
    void AccumulateFullDay(std::span<const Item> items, const StockFacts& facts, bool fullDayRules = true);
    // A pushed quote for the minute index; offset moves it into today's part
    // of a multi-day chart. False when the minute lies outside.
    bool ApplyPush(int minute, int32_t price, uint32_t cumulativeVolume, const StockFacts& facts, int offset = 0);

    // A past or today's day of a multi-day chart: past days stand oldest
    // first, pointsPerDay points each, today after them. A day already held
    // is filled again; a new past day takes its place in date order, and
    // when extraDays are held the oldest goes. The points of the day come
    // from its cumulative volumes.
    void InsertHistoryDay(int32_t date, int32_t marketDate, std::span<const Item> items, int32_t previousClose,
                          int extraDays, int pointsPerDay);
    // The oldest past days go with their points; today and the newer past
    // days keep theirs.
    void DropOldestDays(int days, int pointsPerDay);
    // The dates of the past days held, oldest first.
    const std::vector<int32_t>& PastDays() const { return m_pastDays; }

    int Capacity() const { return m_capacity; }
    int Count() const { return m_count; }
    double CumulativeVolume() const { return m_u; }
    std::span<const int32_t> Prices() const { return m_prices; }
    std::span<const int32_t> Volumes() const { return m_volumes; }
    std::span<const int32_t> Averages() const { return m_averages; }
    std::span<const int32_t> VolumeRatios() const { return m_ratios; }

    // Volume ratio x 100 of point k: (capacity - 1) x U x 100 / ((k + 1) x f).
    static int32_t VolumeRatio(int capacity, double cumulativeVolume, int k, int32_t fiveDayVolume);

private:
    // Volume of an item from its cumulative volume; moves the running sum.
    uint32_t VolumeOf(uint32_t c, uint16_t cls);
    int32_t AverageOrFallback(const StockFacts& facts) const;
    void FillGapTo(int a, const StockFacts& facts);
    // add zeroed points at the index in every series.
    void GrowAt(int at, int add);
    // The day's points from its cumulative volumes; the day's amount traded.
    double FillDay(int at, std::span<const Item> items, int32_t previousClose, int pointsPerDay);

    int m_capacity = 0;
    int m_count = 0;
    double m_u = 0.0;  // cumulative volume
    double m_v = 0.0;  // cumulative amount (volume x price)
    std::vector<int32_t> m_prices;
    std::vector<int32_t> m_volumes;
    std::vector<int32_t> m_averages;
    std::vector<int32_t> m_ratios;
    std::vector<int32_t> m_pastDays;
};

}  // namespace minute_series
