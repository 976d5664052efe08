/*
 * Turns a day's share samples into one flat binary answer. A table pairs each ranking's value
 * function with its sort direction; the builder walks that table and scores, sorts and writes one
 * block of rows per entry. The table's length also sets the buffer size and the kind bits, so
 * adding, removing or reordering an entry changes the answer's format.
 */
#include "apps/datagen/RankingAnswer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr size_t kHeaderSize = 24;
constexpr size_t kItemSize = 16;

// A zero whole, such as a missing previous close or average volume, gives 0 instead of a division
// by zero. The clamp keeps the rounded result within int32_t. Part 500, whole 10000 and scale
// 100000 give 5000, a rise of 5.000 percent.
int32_t Ratio(double part, double whole, double scale)
{
    if (whole == 0.0)
        return 0;
    return static_cast<int32_t>(std::llround(std::clamp(part / whole * scale, -2.0e9, 2.0e9)));
}

struct Ranking {
    // The ranking value of a share (given the minutes of the short-term
    // rankings) and whether the highest values come first.
    std::function<int32_t(const RankingSample&, int)> value;
    bool descending;
};

int32_t ShortChange(const RankingSample& s, int minutes)
{
    // The caller passes 1 to 5, so the index stays within 4 to 0; five minutes reads
    // closingMinutes[0].
    const int32_t before = s.closingMinutes[5 - minutes];
    return Ratio(s.last - before, before, 10000.0);
}

// In the order of the answer's kind bits 0x001 .. 0x100.
const Ranking kRankings[] = {
    {[](const RankingSample& s, int) { return Ratio(s.last - s.previousClose, s.previousClose, 100000.0); }, true},
    {[](const RankingSample& s, int) { return Ratio(s.last - s.previousClose, s.previousClose, 100000.0); }, false},
    {ShortChange, true},
    {ShortChange, false},
    {[](const RankingSample& s, int) {
         // Bids of 300 lots against asks of 100 give 200 / 400 * 10000 = 5000; an empty book gives
         // 0.
         return Ratio(static_cast<double>(s.bidVolume - s.askVolume), static_cast<double>(s.bidVolume + s.askVolume),
                      10000.0);
     },
     true},
    {[](const RankingSample& s, int) {
         return Ratio(static_cast<double>(s.bidVolume - s.askVolume), static_cast<double>(s.bidVolume + s.askVolume),
                      10000.0);
     },
     false},
    {[](const RankingSample& s, int) { return Ratio(s.high - s.low, s.previousClose, 10000.0); }, true},
    {[](const RankingSample& s, int) {
         return Ratio(static_cast<double>(s.volume), static_cast<double>(s.averageVolume), 100.0);
     },
     true},
    {[](const RankingSample& s, int) { return static_cast<int32_t>(std::min(s.amount / 100.0, 2.0e9)); }, true},
};

template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof(value));
}

}  // namespace

std::vector<uint8_t> BuildRankingAnswer(uint16_t market, const std::vector<RankingSample>& samples, int rows,
                                        int minutes)
{
    rows = std::max(rows, 1);
    minutes = std::clamp(minutes, 0, 5);
    constexpr size_t kinds = std::size(kRankings);
    std::vector<uint8_t> answer(kHeaderSize + kinds * static_cast<size_t>(rows) * kItemSize, 0);
    Put<uint16_t>(answer, 0, 0x0205);
    StockCode header;
    header.Set(market, "");
    Put(answer, 8, header);
    Put<uint16_t>(answer, 16, static_cast<uint16_t>((1u << kinds) - 1));
    Put<int16_t>(answer, 18, static_cast<int16_t>(rows));
    Put<int16_t>(answer, 22, static_cast<int16_t>(minutes));
    // The header keeps the 0, but the value functions need a real span: 0 would make ShortChange
    // compare the last price with the close itself.
    const int span = minutes == 0 ? 5 : minutes;

    std::vector<std::pair<int32_t, const RankingSample*>> ranked;
    size_t at = kHeaderSize;
    for (const Ranking& ranking : kRankings) {
        ranked.clear();
        for (const RankingSample& s : samples)
            ranked.emplace_back(ranking.value(s, span), &s);
        // Equal values keep the listing order, so the same day always ranks alike.
        std::stable_sort(ranked.begin(), ranked.end(), [&ranking](const auto& a, const auto& b) {
            // Both comparisons are strict because std::stable_sort needs a strict weak ordering.
            return ranking.descending ? a.first > b.first : a.first < b.first;
        });
        // The offset advances in the loop header, so a skipped row still takes its 16 zeroed bytes
        // and the next ranking starts in its place.
        for (int k = 0; k < rows; ++k, at += kItemSize) {
            if (static_cast<size_t>(k) >= ranked.size())
                continue;  // an empty item: market type 0
            Put(answer, at, ranked[static_cast<size_t>(k)].second->code);
            Put(answer, at + 8, ranked[static_cast<size_t>(k)].second->last);
            Put(answer, at + 12, ranked[static_cast<size_t>(k)].first);
        }
    }
    return answer;
}
