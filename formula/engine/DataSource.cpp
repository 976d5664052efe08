/*
 * Turns packed bar records into one series of doubles per field, and asks the host window for
 * ex-rights lists, finance words, quotes and other stocks' bars. LoadBars stores the divisors and
 * the bar pointer, then either converts the fields at once or marks them pending; GetSeries
 * converts a pending field when it is first read. The bars are borrowed, so they must live until
 * the pending fields have been read. Ex-rights and finance answers can be remembered per stock in
 * a memo that a scope object sets for the calling thread.
 */
#include "formula/engine/DataSource.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "core/StockInfo.h"
#include "formula/engine/HostAnswerMemo.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/HostWindow.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/StatementBuffer.h"

IMPLEMENT_DYNCREATE(CQKDataSource, CObject)

namespace {

// Borrowed from the innermost HostAnswerMemoScope on this thread; while it is null, each load asks
// the host anew.
thread_local HostAnswerMemo* t_answerMemo = nullptr;

// The finance loader copies whole blocks between the memo and the source, so the memo's array must
// have exactly the block's length.
static_assert(std::tuple_size_v<decltype(HostAnswerMemo::Stock::finance)> == kFinanceBlockWords);

// The calling thread's memo entry of the stock; null without a memo.
HostAnswerMemo::Stock* MemoOf(const StockCode* stock)
{
    if (!t_answerMemo || !stock)
        return nullptr;
    uint64_t key = 0;
    // The key is made of the first bytes of the stock record, at most eight. It starts at zero so
    // that a shorter record leaves no undefined bytes in it.
    std::memcpy(&key, stock, std::min(sizeof key, sizeof *stock));
    return &t_answerMemo->stocks[key];
}


// Field offsets of the 40-byte bar record.
constexpr int kBarDate = 0;
constexpr int kBarOpen = 4;
constexpr int kBarHigh = 8;
constexpr int kBarLow = 12;
constexpr int kBarClose = 16;
constexpr int kBarAmount = 20;
constexpr int kBarVolume = 24;
constexpr int kBarNetValue = 28;

int32_t ReadInt(const uint8_t* bar, int offset)
{
    // Copied bytewise because the bars arrive as plain bytes, with no promise of alignment for a
    // 32-bit read.
    int32_t v;
    std::memcpy(&v, bar + offset, sizeof v);
    return v;
}

uint32_t ReadUInt(const uint8_t* bar, int offset)
{
    uint32_t v;
    std::memcpy(&v, bar + offset, sizeof v);
    return v;
}

const uint8_t* BarAt(const KLineRecord* bars, int32_t i)
{
    // The index is widened before the multiplication: bar 60,000,000 lies 2,400,000,000 bytes in,
    // which a signed 32-bit product could not hold.
    return reinterpret_cast<const uint8_t*>(bars) + static_cast<size_t>(i) * kBarRecordSize;
}

DynaFieldFn g_dynaField = nullptr;

// Item ids of the finance block: 11151-11159 are words 3-11, 11172-11199
// words 12-39.
int FinanceWordOf(int32_t itemId)
{
    if (itemId >= 11151 && itemId <= 11159)
        return itemId - 11148;
    if (itemId >= 11172 && itemId <= 11199)
        return itemId - 11160;
    return -1;
}

}  // namespace

void SetDynaFieldFunction(DynaFieldFn fn)
{
    g_dynaField = fn;
}

CQKDataSource::CQKDataSource(const OneStockRequest* request, uint32_t flags)
{
    // The source owns a copy of the request and has one even when none is given, so later code can
    // write into it without touching the caller's.
    m_request = new OneStockRequest;
    if (request)
        *m_request = *request;
    m_flags |= flags;
}

CQKDataSource::~CQKDataSource()
{
    delete m_request;
    m_request = nullptr;
    delete m_statements;
    ClearSeriesCache();
}

StatementBuffer& CQKDataSource::GetStatementBuffer()
{
    // Made on first use and owned by the source until its destructor.
    if (!m_statements)
        m_statements = new StatementBuffer;
    return *m_statements;
}

void CQKDataSource::ClearSeriesCache()
{
    // The cache entries hold raw pointers, so each array is freed by hand before the map forgets
    // it.
    for (auto& [type, series] : m_cache)
        DeleteCalcValueArray(series.data);
    m_cache.clear();
    // With the pending marks gone too, GetSeries returns nullptr for the fields until the next
    // load; it does not convert them again from the old bars.
    m_pendingFields = 0;
}

void CQKDataSource::SetStock(const OneStockRequest* request, int32_t periodCode)
{
    // Only the period and the request change here. Series, pending marks and the finance block
    // stay as they are until something loads them again.
    m_periodCode = periodCode;
    if (request)
        *m_request = *request;
    else
        *m_request = OneStockRequest{};
}

// The flags asked for are those of the topmost source, not of this one, so an option set at the
// root governs the whole chain. The walk stops after 64 links.
uint32_t CQKDataSource::TestRootFlags(uint32_t mask) const
{
    const CQKDataSource* root = this;
    // The parent links form a chain set by the owners; a cycle would never end.
    for (int guard = 0; root->m_parent && guard < 64; ++guard)
        root = root->m_parent;
    return root->m_flags & mask;
}

LRESULT CQKDataSource::SendHostRequest(const void* lparam, int32_t code)
{
    // Without a target window the result is 0, which callers expecting a pointer read as no
    // answer. Depending on the code, the result is an address or a plain number.
    HWND target = GetDataRequestTarget();
    if (!EngineIsWindow(target))
        return 0;
    return EngineSendMessage(target, GetFormulaMessages().compileData, static_cast<WPARAM>(code),
                             reinterpret_cast<LPARAM>(lparam));
}

// ---- series ----

CalcValue* CQKDataSource::GetSeries(int32_t fieldType) const
{
    // Types outside 0 to 31 get an empty mask and so are never pending; shifting by such an amount
    // would be undefined.
    const uint32_t bit = fieldType >= 0 && fieldType < 32 ? 1u << fieldType : 0u;
    if (m_pendingFields & bit) {
        // Its array (an earlier one kept when long enough) and its values now.
        m_pendingFields &= ~bit;
        // Both counts are the present one and nothing is kept, since a pending field has no valid
        // prefix: the conversion starts at bar 0.
        if (const CalcSeries* series = PrepareSeries(fieldType, m_barCount, m_barCount, false);
            series != nullptr && series->data != nullptr)
            ConvertSeries(fieldType, *series, 0);
    }
    auto it = m_cache.find(fieldType);
    if (it == m_cache.end() || !it->second.data || it->second.count <= 0)
        return nullptr;
    return it->second.data;
}

namespace {
constexpr int64_t kMaxSeriesLength = 0x7FFFFFFF;
}  // namespace

CalcSeries* CQKDataSource::PrepareSeries(int32_t fieldType, int32_t count, int32_t previousCount,
                                         bool incremental) const
{
    // Creates the entry when it is missing. LoadBars holds pointers to several entries while it
    // adds more, so the map must not move its elements.
    CalcSeries& series = m_cache[fieldType];
    // No bars: the array is freed and the entry reset, and the null result tells the caller to
    // skip the conversion.
    if (count <= 0) {
        DeleteCalcValueArray(series.data);
        series = CalcSeries{};
        return nullptr;
    }
    // An array long enough is kept: the load writes every element it uses,
    // and stocks of a scan differ a little in their bar counts. Bars added
    // to a loaded array (a chart's pushed quotes) fill the room it keeps.
    if (series.data && count <= series.capacity) {
        series.count = count;
        return &series;
    }
    // Room for the bars a session adds after the load, so a chart's new
    // bar moves no array (a move costs the whole array, fresh memory too).
    const auto capacity =
        static_cast<int32_t>(std::min<int64_t>(int64_t{count} + 256 + count / 16, kMaxSeriesLength));
    // For 1000 bars the capacity is 1000 + 256 + 62 = 1318, so 318 more bars fit before the next
    // move. The sum is formed in 64 bits and capped, so it cannot wrap.
    CalcValue* fresh = NewCalcValueArray(capacity);
    // The old array has not been touched yet, so a failed allocation leaves the entry as it was.
    if (!fresh)
        return nullptr;
    if (incremental && series.data && series.count < count) {
        // Keep the computed prefix; the element after it is recomputed.
        std::memcpy(static_cast<void*>(fresh), series.data, sizeof(CalcValue) * static_cast<size_t>(series.count));
        // The old array's attachments now belong to the new one.
        for (int32_t i = 0; i < series.count; ++i)
            series.data[i].extra = nullptr;
    }
    // This must follow the clearing above: deleting an array releases the attachments its elements
    // still carry, and the new array would be left with dangling ones.
    DeleteCalcValueArray(series.data);
    series.data = fresh;
    series.count = count;
    series.capacity = capacity;
    (void)previousCount;
    return &series;
}

uint32_t CQKDataSource::VolumeDivisor() const
{
    // Integer division by the divisor as a whole number (at least 1).
    const double d = m_volumeDivisor.value;
    // 100.9 becomes 100; 0.5, a negative number or NaN becomes 1. The upper bound keeps the cast
    // within 32 bits, and the result can always be divided by.
    return d >= 1.0 && d < 4294967296.0 ? static_cast<uint32_t>(d) : 1u;
}

double CQKDataSource::ConvertField(int32_t fieldType, const uint8_t* bar) const
{
    switch (fieldType) {
    case kFieldOpen:
    case kFieldHigh:
    case kFieldLow:
    case kFieldClose: {
        // The four price types must stay consecutive and in record order. Close is three after
        // open, so its offset is 4 + 3 * 4 = 16.
        const int32_t v = ReadInt(bar, kBarOpen + (fieldType - kFieldOpen) * 4);
        // The mark is tested on the raw integer, because dividing it would give an
        // ordinary-looking number that no longer equals kInvalidValue. A raw 12345 with divisor
        // 1000 becomes 12.345.
        return v == kInvalidInt ? kInvalidValue : v / m_priceDivisor.value;
    }
    case kFieldVolume: {
        // Read unsigned, so volumes above 2^31 stay positive. The division drops the remainder:
        // 1250 with divisor 100 gives 12, not 12.5.
        const uint32_t v = ReadUInt(bar, kBarVolume);
        if (v == static_cast<uint32_t>(kInvalidInt))
            return kInvalidValue;
        return static_cast<double>(v / VolumeDivisor());
    }
    case kFieldAmount: {
        const int32_t v = ReadInt(bar, kBarAmount);
        return v == kInvalidInt ? kInvalidValue : v / m_amountDivisor.value;
    }
    case kFieldDate: {
        // Minute codes from 2012 on are above 2^31: the word is unsigned.
        const uint32_t v = ReadUInt(bar, kBarDate);
        return v == static_cast<uint32_t>(kInvalidInt) ? kInvalidValue : static_cast<double>(v);
    }
    case kFieldNetValue: {
        const int32_t v = ReadInt(bar, kBarNetValue);
        // Zero and negative net values count as missing; LoadReferenceBars relies on this for
        // dates without a bar.
        if (v == kInvalidInt || v <= 0)
            return kInvalidValue;
        return v / m_netValueDivisor.value;
    }
    default:
        return kInvalidValue;
    }
}

int CQKDataSource::LoadBars(const KLineRecord* bars, int32_t count, int32_t volumeDivisor, int32_t amountDivisor,
                            int16_t optionWord, int32_t priceDivisor, int16_t decimals, int16_t fieldType,
                            int32_t incremental)
{
    // A divisor of 0 or a negative option word or decimals value means no change, so a caller
    // passes only what it knows and the rest stays from the previous load.
    if (volumeDivisor != 0)
        m_volumeDivisor.value = volumeDivisor;
    if (amountDivisor != 0)
        m_amountDivisor.value = amountDivisor;
    if (optionWord >= 0)
        m_optionWord = optionWord;
    if (priceDivisor != 0)
        m_priceDivisor.value = priceDivisor;
    if (decimals >= 0)
        m_decimals = decimals;
    if (!bars)
        count = 0;

    // Taken before m_barCount is replaced below, because the prepared arrays and the start index
    // both depend on the old length.
    const int32_t previousCount = m_barCount;
    std::vector<std::pair<int32_t, CalcSeries*>> targets;
    const bool onDemand = fieldType == kFieldAllOnDemand;
    const bool deferred = onDemand && !(incremental && previousCount < count);
    if (fieldType == kFieldAll || onDemand) {
        // Fields loaded on demand afresh take no array before they are read.
        for (int32_t type = kFieldOpen; type <= kFieldNetValue; ++type)
            targets.emplace_back(type, deferred ? nullptr : PrepareSeries(type, count, previousCount, incremental != 0));
    } else {
        targets.emplace_back(fieldType, PrepareSeries(fieldType, count, previousCount, incremental != 0));
    }

    if (TestRootFlags(kSourceExRights)) {
        // The list is emptied before it is filled, so a reload replaces the entries instead of
        // adding them twice.
        const auto take = [this](void* const* data, int32_t count) {
            m_exRights.RemoveAll();
            for (int32_t i = 0; data && i < count; ++i)
                m_exRights.Add(data[i]);
        };
        // A stock already asked about on this thread sends no message, even when the host had no
        // answer then.
        HostAnswerMemo::Stock* kept = MemoOf(&m_request->stock);
        if (kept && kept->exRightsAsked) {
            // No answer leaves the list as it was, as when asked.
            if (kept->exRightsAnswered)
                take(kept->exRights.data(), static_cast<int32_t>(kept->exRights.size()));
        } else {
            // Held to the end of this block, because the host's list is read here twice: into the
            // source and into the memo.
            const HostAnswerTurn turn;
            const auto* list = reinterpret_cast<const HostPointerList*>(SendHostRequest(&m_request->stock, COMPILE_DATA_INT_LIST));
            if (list)
                take(list->data, list->count);
            if (kept) {
                kept->exRightsAsked = true;
                kept->exRightsAnswered = list != nullptr;
                kept->exRights.clear();
                for (int32_t i = 0; list && list->data && i < list->count; ++i)
                    kept->exRights.push_back(list->data[i]);
            }
        }
    }
    if (TestRootFlags(kSourceFinance))
        LoadFinanceBlock(&m_request->stock);

    // Growing from 100 to 105 bars converts elements 100 to 104 only. The same or a smaller count
    // starts again at 0, as does a load that is not incremental.
    const int32_t start = incremental && previousCount < count ? previousCount : 0;
    // The count and the bar pointer must be set before the loop below, since ConvertSeries reads
    // both from the source.
    m_barCount = std::max(count, 0);
    m_bars = bars;
    // A load of all fields drops every old pending mark; a load of one field clears only its own,
    // and the others stay pending against the new bars.
    if (fieldType == kFieldAll || onDemand)
        m_pendingFields = 0;
    for (auto& [type, series] : targets) {
        const uint32_t bit = 1u << type;
        m_pendingFields &= ~bit;
        if (deferred) {
            if (m_barCount > 0)
                m_pendingFields |= bit;
            continue;
        }
        if (!series || !series->data)
            continue;
        ConvertSeries(type, *series, start);
    }
    return 1;
}

void CQKDataSource::ReloadFrom(const KLineRecord* bars, int32_t count, int32_t from)
{
    // The old count limits the starting point, since elements beyond it were never converted.
    // Going from 100 to 102 bars, a start of 98 stays 98, but 101 becomes 100. Shrinking to 95
    // starts at 0.
    const int32_t previousCount = m_barCount;
    m_bars = bars;
    m_barCount = bars ? std::max(count, 0) : 0;
    // A shorter array keeps no prefix: all of it again.
    from = m_barCount < previousCount ? 0 : std::clamp(std::min(from, previousCount), 0, m_barCount);
    for (int32_t type = kFieldOpen; type <= kFieldNetValue; ++type) {
        // A field not read yet takes its array and the bar count when it
        // is first read.
        const uint32_t bit = 1u << type;
        if (m_pendingFields & bit)
            continue;
        // Asking for an incremental array keeps the values before the starting point when the
        // array has to move.
        CalcSeries* series = PrepareSeries(type, m_barCount, previousCount, true);
        if (series && series->data)
            ConvertSeries(type, *series, from);
    }
}

// Converts from start up to the shorter of the bar count and the series count, and writes only the
// numbers; attachments stay untouched. Without bars it does nothing, so values converted earlier
// survive a null bar pointer.
void CQKDataSource::ConvertSeries(int32_t fieldType, const CalcSeries& series, int32_t start) const
{
    // One field at a time: each loop converts the same way at every bar.
    const int32_t last = std::min(m_barCount, series.count);
    CalcValue* out = series.data;
    if (!m_bars || !out)
        return;
    if (fieldType == kFieldVolume && VolumeDivisor() == 1u) {
        // No division for the common divisor of 1.
        for (int32_t i = start; i < last; ++i) {
            const uint32_t v = ReadUInt(BarAt(m_bars, i), kBarVolume);
            out[i].value = v == static_cast<uint32_t>(kInvalidInt) ? kInvalidValue : static_cast<double>(v);
        }
        return;
    }
    if (fieldType >= kFieldOpen && fieldType <= kFieldClose) {
        // Prices, the fields every formula reads: one loop of its own.
        const int offset = kBarOpen + (fieldType - kFieldOpen) * 4;
        // Held in a local, so the loop need not read the member again after each double it writes.
        const double divisor = m_priceDivisor.value;
        for (int32_t i = start; i < last; ++i) {
            const int32_t v = ReadInt(BarAt(m_bars, i), offset);
            out[i].value = v == kInvalidInt ? kInvalidValue : v / divisor;
        }
        return;
    }
    // The remaining fields, and volume with a real divisor, go through ConvertField, which gives
    // invalid values for a type it does not know.
    for (int32_t i = start; i < last; ++i)
        out[i].value = ConvertField(fieldType, BarAt(m_bars, i));
}

// Loads another stock's bars onto the dates of the base source, so that both series share one
// index. Returns 1 when loaded, 0 when the host does not know the stock, -1 without base bars or a
// host window, -2 without a request and -3 when the host has no bars.
int32_t CQKDataSource::LoadReferenceBars(const CString& code)
{
    if (!m_base || !m_base->m_bars || m_base->m_barCount <= 0 || !EngineIsWindow(GetDataRequestTarget()))
        return -1;
    if (!m_request)
        return -2;
    if (!code.IsEmpty()) {
        // The field is zeroed first so that a shorter code leaves no tail of the old one. A code
        // that fills the field has no terminator. An empty argument keeps the present code.
        std::memset(m_request->stock.m_szCode, 0, sizeof m_request->stock.m_szCode);
        std::memcpy(m_request->stock.m_szCode, code.GetString(),
                    std::min<size_t>(static_cast<size_t>(code.GetLength()), sizeof m_request->stock.m_szCode));
    }
    // The host's bar list lasts until its next answer: read it in this turn.
    const HostAnswerTurn turn;
    const auto* info = reinterpret_cast<const CStockInfo*>(SendHostRequest(&m_request->stock, COMPILE_DATA_CODE_INFO));
    if (!info)
        return 0;
    // Copied out because the info belongs to the host and further requests follow.
    const StockCode answered = info->m_code;
    // The caller gives only a code, so the market comes from the host's answer and must be in the
    // request before the bars are asked for.
    m_request->stock.m_wMarket = answered.m_wMarket;

    const auto* answer = reinterpret_cast<const HostBarList*>(SendHostRequest(m_request, COMPILE_DATA_BARS));
    if (!answer || !answer->data || answer->count <= 0)
        return -3;
    const int16_t decimals = static_cast<int16_t>(SendHostRequest(&answered, COMPILE_DATA_DECIMALS));
    const int32_t priceUnit = static_cast<int32_t>(SendHostRequest(&answered, COMPILE_DATA_PRICE_UNIT));

    // The other stock's bars, aligned to the dates of the base source; a date
    // it lacks gets invalid prices, volume, amount and date.
    const int32_t baseCount = m_base->m_barCount;
    // Starts as zeros: a date without a bar gets the invalid mark in its first seven words, and
    // its net value, the eighth, stays 0, which also converts to invalid.
    std::vector<uint8_t> aligned(static_cast<size_t>(baseCount) * kBarRecordSize, 0);
    const int32_t hostCount = answer->count;
    // Dates compare as unsigned words, so minute codes stay in order across 2012.
    std::vector<uint32_t> hostDates(static_cast<size_t>(hostCount));
    for (int32_t i = 0; i < hostCount; ++i)
        hostDates[static_cast<size_t>(i)] = ReadUInt(BarAt(answer->data, i), kBarDate);
    for (int32_t i = 0; i < baseCount; ++i) {
        uint8_t* out = aligned.data() + static_cast<size_t>(i) * kBarRecordSize;
        const uint32_t date = ReadUInt(BarAt(m_base->m_bars, i), kBarDate);
        // The search needs the host's dates in ascending order. With base dates 1, 2, 3 and host
        // dates 1, 3, 4, the result is bar 1, a gap and bar 3; host date 4 is dropped.
        auto it = std::lower_bound(hostDates.begin(), hostDates.end(), date);
        if (it != hostDates.end() && *it == date) {
            std::memcpy(out, BarAt(answer->data, static_cast<int32_t>(it - hostDates.begin())), kBarRecordSize);
        } else {
            for (int w = 0; w < 7; ++w)
                std::memcpy(out + w * 4, &kInvalidInt, sizeof kInvalidInt);
        }
    }
    // The fields must be converted at once, not on demand, because the aligned bars are a local
    // buffer. The amount divisor of 0 keeps the present one.
    LoadBars(reinterpret_cast<const KLineRecord*>(aligned.data()), baseCount, 1, 0, 0, priceUnit, decimals,
             kFieldAll, 0);
    // The buffer ends with this call, so the pointer to it is dropped; the converted series
    // remain.
    m_bars = nullptr;
    return 1;
}

void CQKDataSource::AttachIndexSource(CQKDataSource* base)
{
    m_base = base;
    if (!base || !base->m_request || !m_request)
        return;
    // The low four bits are masked off, so 0x1201 and 0x120E both compare as 0x1200.
    const uint16_t baseMarket = base->m_request->stock.m_wMarket & 0xFFF0;
    char current[7] = {};
    // The stored code may use all six characters without a terminator; the seventh byte here
    // supplies it.
    std::memcpy(current, m_request->stock.m_szCode, 6);
    const CString code(current);
    const char* replacement = nullptr;
    if (code.CompareNoCase("1A0001") == 0 && baseMarket == 0x1200)
        replacement = "2A01";
    else if (code.CompareNoCase("2A01") == 0 && baseMarket == 0x1100)
        replacement = "1A0001";
    if (replacement) {
        // Needed because the two codes differ in length: 2A01 written over 1A0001 would otherwise
        // read 2A0101.
        std::memset(m_request->stock.m_szCode, 0, sizeof m_request->stock.m_szCode);
        std::memcpy(m_request->stock.m_szCode, replacement, std::strlen(replacement));
    }
}

// ---- finance and real-time values ----

void CQKDataSource::LoadFinanceBlock(const StockCode* stock)
{
    HostAnswerMemo::Stock* kept = MemoOf(stock);
    // A remembered refusal zeroes the block, so the values of a previously loaded stock cannot be
    // taken for this one's.
    if (kept && kept->financeAsked) {
        if (kept->financeAnswered)
            std::memcpy(m_finance, kept->finance.data(), sizeof m_finance);
        else
            std::memset(m_finance, 0, sizeof m_finance);
        return;
    }
    const HostAnswerTurn turn;
    const auto* answer = reinterpret_cast<const void*>(SendHostRequest(stock, COMPILE_DATA_FINANCE));
    // Copies the full size of m_finance, so the host's block must be at least that long.
    if (answer)
        std::memcpy(m_finance, answer, sizeof m_finance);
    else
        std::memset(m_finance, 0, sizeof m_finance);
    if (kept) {
        kept->financeAsked = true;
        kept->financeAnswered = answer != nullptr;
        std::memcpy(kept->finance.data(), m_finance, sizeof m_finance);
    }
}

void CQKDataSource::EnsureFinanceBlock()
{
    uint32_t first;
    // A zero first word stands for a block not loaded. Without a memo, a stock that has no finance
    // data is therefore asked for again at each read.
    std::memcpy(&first, m_finance, sizeof first);
    if (first == 0 && m_request)
        LoadFinanceBlock(&m_request->stock);
}

CalcValue CQKDataSource::GetFinanceItem(int32_t itemId)
{
    EnsureFinanceBlock();
    uint32_t first;
    std::memcpy(&first, m_finance, sizeof first);
    const int word = FinanceWordOf(itemId);
    if (first == 0 || word < 0)
        return CalcValue(kNoValue);
    return CalcValue(static_cast<double>(m_finance[word]));
}

CalcValue CQKDataSource::GetFinanceValue(int32_t n)
{
    EnsureFinanceBlock();
    uint32_t first;
    std::memcpy(&first, m_finance, sizeof first);
    // Items 1 to 37 are words 3 to 39; the header words are not values.
    if (first == 0 || n < 1 || n > 37)
        return CalcValue(kNoValue);
    return CalcValue(static_cast<double>(m_finance[n + 2]));
}

CalcValue CQKDataSource::GetTradableCapital()
{
    if (!m_request)
        return CalcValue(0.0);
    const uint16_t m = m_request->stock.m_wMarket;
    CalcValue v;
    // The low digit is tested first, so market 0x1102 uses item 11155. 0x1100 and 0x120E give 0;
    // 0x1101, and 0x1000 with its empty second digit, use item 11157.
    if ((m & 0xF) == 2)
        v = GetFinanceItem(11155);
    else if ((m & 0xF000) == 0x1000 && (m & 0x0F00) != 0 && ((m & 0xF) == 0 || (m & 0xF) == 0xE))
        return CalcValue(0.0);
    else
        v = GetFinanceItem(11157);
    // The no-value mark must pass unscaled, or callers comparing with kNoValue would take it for a
    // number.
    if (v.value != kNoValue)
        v.value *= 100.0;
    return v;
}

CalcValue CQKDataSource::GetDynaValue(int32_t fieldNumber, int32_t extra, const char* code)
{
    // Seven zeroed bytes and a copy of at most six keep the text terminated. A code passed in
    // takes precedence over the request's own.
    char text[7] = {};
    if (code)
        std::strncpy(text, code, 6);
    else if (m_request)
        std::memcpy(text, m_request->stock.m_szCode, 6);
    if (!EngineIsWindow(GetDataRequestTarget()))
        return CalcValue(kNoValue);
    // Held until the return, because the field function reads the host's quote record last.
    const HostAnswerTurn turn;
    const auto* quote = reinterpret_cast<const uint8_t*>(SendHostRequest(text, COMPILE_DATA_QUOTE));
    if (!quote)
        return CalcValue(kNoValue);
    // The quote record begins with a 32-bit word followed by the stock's code.
    StockCode answered;
    // Copied bytewise since the code sits at an offset inside a byte record. The price unit is
    // then asked for the stock the host answered with, not for the text sent.
    std::memcpy(&answered, quote + 4, sizeof answered);
    const double priceUnit = static_cast<double>(SendHostRequest(&answered, COMPILE_DATA_PRICE_UNIT));
    if (!g_dynaField)
        return CalcValue(kNoValue);
    return g_dynaField(quote, fieldNumber, priceUnit, extra);
}

// The previous memo is kept and put back by the destructor, so scopes can nest. They must end in
// reverse order on the thread that opened them, and the memo must outlive its scope.
HostAnswerMemoScope::HostAnswerMemoScope(HostAnswerMemo& memo) : m_previous(std::exchange(t_answerMemo, &memo)) {}

HostAnswerMemoScope::~HostAnswerMemoScope() { t_answerMemo = m_previous; }
