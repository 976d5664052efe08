/*
 * Keeps a series of bars twice: m_rawBars collects what arrives, m_bars is the working copy.
 * AppendRawBars merges into the raw bars and RestoreRawBars copies them over the working ones.
 * Inverting, compressing and aligning then rewrite m_bars in place, so a fresh start goes through
 * RestoreRawBars. After AlignToMain an index means the same date in both holders, with
 * kMissingBarDate marking the holes.
 */
#include "draw/panes/KLineDataHolder.h"

#include <algorithm>
#include <iterator>

KLineDataHolder::KLineDataHolder(uint16_t number, const StockCode* stock) : m_wNumber(number)
{
    if (stock != nullptr)
        m_stock = *stock;
}

void KLineDataHolder::FreeBuffers()
{
    m_bars.clear();
    m_rawBars.clear();
}

void KLineDataHolder::SaveRawBars()
{
    // An empty working set does not wipe the saved copy.
    if (!m_bars.empty())
        m_rawBars = m_bars;
}

void KLineDataHolder::RestoreRawBars()
{
    if (!m_rawBars.empty())
        m_bars = m_rawBars;
}

void KLineDataHolder::AppendOrReplaceBar(const KLineRecord& bar)
{
    // Only the last bar is compared, so bars have to come in date order; an older date would be
    // appended at the end.
    if (!m_bars.empty() && m_bars.back().m_nDate == bar.m_nDate)
        m_bars.back() = bar;
    else
        m_bars.push_back(bar);
}

// The number and the stock are kept, so the holder can be filled again for the same series.
void KLineDataHolder::Reset()
{
    FreeBuffers();
    m_nState = 0;
    m_nRequested = 0;
    m_live.lastQuoteVolume = 0;
}

void KLineDataHolder::AppendRawBars(std::span<const KLineRecord> records, bool minuteDates)
{
    if (records.empty())
        return;
    auto valid = [minuteDates](const KLineRecord& b) {
        // Packed minute dates can pass 2^31 and look negative here, so a test for greater than
        // zero would drop them.
        const bool dated = minuteDates ? b.MinuteTime() != 0 : b.m_nDate > 0;
        return dated && b.m_nOpen > 0 && b.m_nHigh > 0 && b.m_nLow > 0 && b.m_nClose > 0;
    };
    if (m_rawBars.empty()) {
        // The first batch is filtered but neither sorted nor cleared of repeated dates, so it must
        // arrive in order.
        std::copy_if(records.begin(), records.end(), std::back_inserter(m_rawBars), valid);
        return;
    }
    std::vector<KLineRecord> all = m_rawBars;
    all.insert(all.end(), records.begin(), records.end());
    // The sort is stable, so at equal times the bars already held come before the new ones and the
    // new ones can replace them below.
    std::stable_sort(all.begin(), all.end(), [](const KLineRecord& a, const KLineRecord& b) {
        return a.MinuteTime() < b.MinuteTime();
    });
    std::vector<KLineRecord> taken;
    for (const KLineRecord& b : all) {
        if (!valid(b))
            continue;
        if (!taken.empty() && taken.back().m_nDate == b.m_nDate) {
            // A later bar of the same date wins unless it carries flag 0x0800; a flagged one
            // counts only when it is the first of its date.
            if ((b.m_wFlags & 0x0800) == 0)
                taken.back() = b;
            continue;
        }
        taken.push_back(b);
    }
    // When no bar is valid the raw bars stay as they were.
    if (!taken.empty())
        m_rawBars = std::move(taken);
}

void KLineDataHolder::InvertPrices(int scale)
{
    const double s = scale;
    auto invert = [s](int32_t& price) {
        // With a scale of 1000 a price of 8000, meaning 8.0, becomes 125, meaning 0.125. Zero is
        // left alone as it has no inverse.
        if (price != 0)
            price = static_cast<int32_t>(s * (1.0 / (price / s)));
    };
    for (KLineRecord& bar : m_bars) {
        if (bar.m_nDate == kMissingBarDate)
            continue;
        invert(bar.m_nOpen);
        invert(bar.m_nHigh);
        invert(bar.m_nLow);
        invert(bar.m_nClose);
    }
}

BOOL KLineDataHolder::IsUpBar(int index) const
{
    if (index < 0 || index >= BarCount())
        return FALSE;
    const KLineRecord& bar = m_bars[static_cast<size_t>(index)];
    if (bar.m_nClose != bar.m_nOpen)
        return bar.m_nClose > bar.m_nOpen;
    // A bar that closes where it opened is judged against the previous close; the first bar then
    // counts as up.
    return index == 0 || bar.m_nClose >= m_bars[static_cast<size_t>(index) - 1].m_nClose;
}

void KLineDataHolder::CompressBarsByDirection()
{
    if (m_bars.empty())
        return;
    std::vector<KLineRecord> out;
    KLineRecord run{};
    bool open = false;
    int lastDirection = 0;
    for (size_t i = 0; i < m_bars.size(); ++i) {
        const KLineRecord& bar = m_bars[i];
        // The first bar, or one after a zero close, is compared with itself and so has no
        // direction.
        int32_t p = i > 0 ? m_bars[i - 1].m_nClose : 0;
        if (p == 0)
            p = bar.m_nClose;
        const int32_t c = bar.m_nClose;
        const int direction = (c == 0 || c == p) ? 0 : (c > p ? 1 : -1);
        // Only a turn closes a run; bars without direction join it. Closes of 10, 11, 12, 11, 11,
        // 12 give four bars: 10, then 11 to 12, then 11 to 11, then 12.
        if (open && direction != 0 && direction != lastDirection) {
            out.push_back(run);
            open = false;
        }
        if (direction != 0)
            lastDirection = direction;
        if (!open) {
            run = bar;
            open = true;
            continue;
        }
        // The run keeps the open of its first bar and takes date and close from its latest.
        run.m_nDate = bar.m_nDate;
        run.m_nClose = bar.m_nClose;
        run.m_nHigh = std::max(run.m_nHigh, bar.m_nHigh);
        run.m_nLow = std::min(run.m_nLow, bar.m_nLow);
        run.m_nAmount += bar.m_nAmount;
        run.m_nVolume += bar.m_nVolume;
    }
    if (open)
        out.push_back(run);
    m_bars = std::move(out);
}

void KLineDataHolder::AlignToMain(const KLineDataHolder& main)
{
    if (m_bars.empty() || main.m_bars.empty())
        return;
    // The result has one bar for each main bar. Bars whose date the main series lacks are dropped,
    // and m_bars must be sorted by date for the search.
    std::vector<KLineRecord> aligned;
    aligned.reserve(main.m_bars.size());
    for (const KLineRecord& m : main.m_bars) {
        // Compared unsigned: packed minute dates pass 2^31 and day dates never do.
        auto it = std::lower_bound(m_bars.begin(), m_bars.end(), static_cast<uint32_t>(m.m_nDate),
                                   [](const KLineRecord& b, uint32_t date) { return static_cast<uint32_t>(b.m_nDate) < date; });
        if (it != m_bars.end() && it->m_nDate == m.m_nDate) {
            aligned.push_back(*it);
        } else {
            KLineRecord gap{};
            gap.m_nDate = kMissingBarDate;
            aligned.push_back(gap);
        }
    }
    m_bars = std::move(aligned);
}

void KLineDataHolder::AlignTailToMain(const KLineDataHolder& main, size_t from)
{
    if (m_bars.empty() || main.m_bars.empty())
        return;
    // Bars before from are kept unchecked. From there on bars are compared position by position
    // without a search, so a bar at another index than its main date becomes a gap.
    const size_t kept = std::min(m_bars.size(), from);
    // Taken before the resize, so that slots it adds are not mistaken for bars.
    const size_t old = m_bars.size();
    m_bars.resize(main.m_bars.size());
    for (size_t k = kept; k < m_bars.size(); ++k) {
        if (k < old && m_bars[k].m_nDate == main.m_bars[k].m_nDate)
            continue;
        m_bars[k] = KLineRecord{};
        m_bars[k].m_nDate = kMissingBarDate;
    }
}

uint16_t NextOverlayNumber(std::span<const KLineDataHolder* const> holders)
{
    for (uint16_t n = 1;; ++n) {
        // The first holder is left out of the test and null entries are ignored. Overlays numbered
        // 1, 2 and 4 give 3.
        const bool used = std::any_of(holders.begin() + (holders.empty() ? 0 : 1), holders.end(),
                                      [n](const KLineDataHolder* h) { return h != nullptr && h->m_wNumber == n; });
        if (!used)
            return n;
    }
}
