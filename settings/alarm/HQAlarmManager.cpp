/*
 * Tests quote records against a list of watched stocks, collects the alarms that fire and keeps
 * the watch settings in a file between runs. CheckQuotePacket walks a packet; for each record it
 * reaches, EvaluateStock looks up the stock, has Measure derive the trade and order figures and
 * compares them with the mask and thresholds, and AddRecord drops repeats. Constructing a manager
 * loads the settings and destroying it saves them, with ReadFrom and WriteTo bound to one field
 * order. The running state and the show-list flag are function statics, shared by all managers in
 * the process.
 */
#include "settings/alarm/HQAlarmManager.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RecordHelpers.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/MemFile.h"

namespace {

// Positions follow the AlarmThreshold enum, which is also the file order, so a new value has to be
// placed in step with both.
constexpr double kDefaultThresholds[kThresholdCount] = {5.0, 5.0, 5.0, 0.1, 50.0, 0.1, 50.0, 500.0};

// The quote record's fields (record offsets; the market part starts at 192).
constexpr size_t kCommonPart = 192;
constexpr size_t kMinuteIndex = 8;
constexpr size_t kCurrentVolume = 12;
constexpr size_t kOpen = 192;
constexpr size_t kLow = 200;
constexpr size_t kLast = 204;
constexpr size_t kTotalVolume = 208;
constexpr size_t kAmount = 212;
// Each side holds five levels of 8 bytes, 40 in all, so the asks start at 216 + 40 = 256 and the
// hand size at 256 + 40 = 296. Measure reads the volume 4 bytes into each level.
constexpr size_t kBids = 216;
constexpr size_t kAsks = 256;
constexpr size_t kSharesPerHand = 296;
// Only the Shanghai and Shenzhen stock part carries the order book and the
// hand size; the shorter parts of other markets share the leading prices.
constexpr size_t kStockPart = 112;

// A field of the record that exists in its market part; 0 otherwise.
class RecordFields {
public:
    // Keeps the caller's pointer without copying, so the record must outlive this object and
    // really hold the common part plus partLength bytes.
    RecordFields(const uint8_t* record, size_t partLength) : m_record(record), m_part(partLength) {}

    uint32_t U32(size_t offset) const
    {
        if (!Present(offset))
            return 0;
        uint32_t value;
        // Record offsets carry no alignment guarantee for the host, so values are copied out
        // rather than read through a cast pointer.
        std::memcpy(&value, m_record + offset, sizeof value);
        return value;
    }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float F32(size_t offset) const
    {
        const uint32_t bits = U32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Makes no presence check, unlike U32, so it is meant for offsets inside the common part, such
    // as the minute index.
    uint16_t U16(size_t offset) const
    {
        uint16_t value;
        std::memcpy(&value, m_record + offset, sizeof value);
        return value;
    }

private:
    // Offsets in the common part pass at once. Later ones must fit with all 4 bytes: the amount at
    // 212 ends at 216 and so needs a market part of at least 24 bytes. Order book and hand size
    // also require the exact stock part length, since other layouts may use those bytes
    // differently.
    bool Present(size_t offset) const
    {
        if (offset < kCommonPart)
            return true;
        if (offset + 4 > kCommonPart + m_part)
            return false;
        return m_part == kStockPart || offset < kBids;
    }

    const uint8_t* m_record;
    size_t m_part;
};

// Bytes of the market part that follows the common part; 0 when the market
// has no known layout.
size_t MarketPartLength(const StockCode& code, const uint8_t* record)
{
    auto* base = const_cast<uint8_t*>(record);
    auto* part = static_cast<uint8_t*>(QuoteRecordMarketPart(&code, base));
    return part ? static_cast<size_t>(part - base) : 0;
}

void AppendReason(CString& text, const char* reason)
{
    // The separator goes in only between reasons. The joined text is part of what
    // HQAlarmRecord::Equals compares, so changing the order of the tests changes which alarms
    // count as repeats.
    if (!text.IsEmpty())
        text += "|";
    text += reason;
}

// A figure keeps its 0 when its divisor or source field is missing, so with a threshold of 0 or
// more it cannot fire.
struct Quantities {
    double bigOrderAmount = 0.0;  // 10,000 yuan
    double bigOrderShare = 0.0;
    int64_t volumeRatio = 0;
    double orderRatio = 0.0;
    int32_t orderDifference = 0;
    uint32_t hands = 0;
};

Quantities Measure(const RecordFields& r, const StockCode& code, int32_t last)
{
    Quantities q;
    // A missing or non-positive hand size becomes 100, which also keeps the divisions below away
    // from zero.
    const int32_t perHand = r.I32(kSharesPerHand) > 0 ? r.I32(kSharesPerHand) : 100;
    const uint32_t current = r.U32(kCurrentVolume);
    const uint32_t total = r.U32(kTotalVolume);
    // Whole hands only: 250 shares at 100 a hand count as 2, and a trade below one hand leaves the
    // big order figures at 0.
    q.hands = current / static_cast<uint32_t>(perHand);
    // The product is formed in 64 bits before the scaling. With last 12340, scale 1000, 500 hands
    // and 100 shares a hand: 6,170,000 / 1000 * 100 * 0.0001 = 61.7, which is over the default
    // limit of 50.
    if (q.hands > 0)
        q.bigOrderAmount = static_cast<double>(static_cast<int64_t>(last) * q.hands) / GetUnitScale(code.m_wMarket) *
                           perHand * 0.0001;
    const uint32_t currentHands = current / static_cast<uint32_t>(perHand);
    const uint32_t totalHands = total / static_cast<uint32_t>(perHand);
    // A percentage of the day's hands: 20 out of 10,000 gives 0.2, over the default of 0.1.
    if (currentHands > 0 && totalHands > 0)
        q.bigOrderShare = currentHands * 100.0 / totalHands;
    if (const CStockInfo* stock = FindStockByCode(&code, TRUE)) {
        const auto reference = static_cast<uint32_t>(stock->m_nAvgVolume5);
        if (reference != 0) {
            const double minutes = GetMinutesPerDay(stock->m_code.m_wMarket);
            // Scales the volume so far to a full trading day before comparing it with the
            // reference. The 1 added to the minute index keeps the first minute, index 0, from
            // dividing by zero.
            const double ratio = static_cast<double>(total) * minutes * 100.0 /
                                 ((r.U16(kMinuteIndex) + 1.0) * static_cast<double>(reference));
            // The fraction is cut off, so 5.9 becomes 5 and does not exceed a threshold of 5.0;
            // the default first fires at 6.
            q.volumeRatio = static_cast<int64_t>(ratio);
        }
    }
    // Five volumes a side from the server: summed wide, they cannot overflow.
    int64_t bid = 0;
    int64_t ask = 0;
    for (size_t k = 0; k < 5; ++k) {
        bid += r.I32(kBids + 8 * k + 4);
        ask += r.I32(kAsks + 8 * k + 4);
    }
    // Signed, so only a surplus of bids can exceed a positive threshold. Bids of 300 against asks
    // of 100 give 200 * 100 / 400 = 50, which does not pass the default of 50 because the test is
    // strict.
    if (bid + ask > 0)
        q.orderRatio = static_cast<double>(bid - ask) * 100.0 / static_cast<double>(bid + ask);
    // In hands, unlike the sums: a surplus of 55,000 shares at 100 a hand is 550. The clamp keeps
    // the narrowing to 32 bits from wrapping.
    q.orderDifference = static_cast<int32_t>(std::clamp<int64_t>((bid - ask) / perHand, INT32_MIN, INT32_MAX));
    return q;
}

}  // namespace

double DefaultAlarmThreshold(int index)
{
    return index >= 0 && index < kThresholdCount ? kDefaultThresholds[index] : 0.0;
}

int32_t& AlarmRunningState()
{
    static int32_t state = -1;
    return state;
}

// Loading settings through any manager overwrites this one flag, and saving writes its current
// value.
int32_t& AlarmShowListFlag()
{
    static int32_t flag = 0;
    return flag;
}

int GetUnitDecimals(uint16_t marketType)
{
    int decimals = 0;
    // Counts how often the unit divides by ten before reaching zero, after a first division: 1000
    // gives 100, 10, 1 and so 3 decimals, while a unit below 10 gives none.
    for (int unit = GetPriceUnit(marketType) / 10; unit > 0; unit /= 10)
        ++decimals;
    return decimals;
}

int GetUnitScale(uint16_t marketType)
{
    // Starts at 1 and only grows, so callers can divide by the result.
    int scale = 1;
    for (int i = GetUnitDecimals(marketType); i > 0; --i)
        scale *= 10;
    return scale;
}

double GetPreviousClosePrice(const StockCode* code, bool scaled)
{
    const CStockInfo* stock = code ? FindStockByCode(code, TRUE) : nullptr;
    // The -1 covers a null code as well as an unknown stock. Callers that divide by the close must
    // test for more than 0, as EvaluateStock does, because a known stock may hold 0.
    if (!stock)
        return -1;
    return scaled ? static_cast<double>(stock->m_nRefPrice) / GetUnitScale(code->m_wMarket) : stock->m_nRefPrice;
}

// Checks characters, not a complete number: "-" and "." pass as well as the empty text, so the
// caller still has to handle those.
bool IsNumericText(const CString& text)
{
    int points = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (++points > 1)
                return false;
        } else if (c == '-') {
            if (i != 0)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

CString GetModuleFolder() { return GetProgramFolder(); }

CString GetAlarmSettingsPath() { return GetModuleFolder() + "Setting\\HqAlarm.Dat"; }

// --- HQAlarmStock -----------------------------------------------------------------

HQAlarmStock::HQAlarmStock(const StockCode& stockCode, int32_t lastVolume, double basePrice, double band)
    : code(stockCode),
      upBreak(basePrice * (1.0 + band)),
      downBreak(basePrice - basePrice * band),
      lastTotalVolume(lastVolume)
{
    // The seen prices are compared with raw last prices: the market's unit.
    highest = lowest = static_cast<int32_t>(std::lround(basePrice * GetUnitScale(stockCode.m_wMarket)));
}

// Zero break prices mean "not set" to EvaluateStock, so a cleared entry fires no break alarm.
void HQAlarmStock::Clear()
{
    code = StockCode{};
    upBreak = downBreak = 0.0;
    highest = lowest = 0;
    lastTotalVolume = 0;
}

void HQAlarmStock::Serialize(CArchive& ar)
{
    // Both branches must list the same fields in the same order, since the archive holds no field
    // names.
    if (ar.IsStoring()) {
        ar << code.GetCode();
        ar << code.m_wMarket << upBreak << downBreak << highest << lowest << lastTotalVolume;
        return;
    }
    CString text;
    ar >> text;
    // Zero-filled so that a shorter code is padded, while a longer text is cut to six characters.
    // A full six-character code leaves no terminator here.
    char chars[6] = {};
    std::memcpy(chars, text.GetString(), std::min<size_t>(text.GetLength(), sizeof chars));
    // A code is ASCII: other bytes of a damaged file become '?', so that the
    // code is written back as it was read, not cut inside a character.
    for (char& c : chars)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    std::memcpy(code.m_szCode, chars, sizeof chars);
    ar >> code.m_wMarket >> upBreak >> downBreak >> highest >> lowest >> lastTotalVolume;
}

// --- HQAlarmRecord ----------------------------------------------------------------

void HQAlarmRecord::CopyFrom(const HQAlarmRecord* other)
{
    if (!other) {
        *this = HQAlarmRecord{};
        return;
    }
    *this = *other;
}

bool HQAlarmRecord::Equals(const HQAlarmRecord& other) const
{
    // Prices are compared exactly, which works because equal raw prices on the same market scale
    // divide to the same double.
    return time == other.time && code == other.code && price == other.price && hands == other.hands &&
           reason == other.reason;
}

CString HQAlarmRecord::GetTimeText() const
{
    CString text;
    // The time is decimal hhmm, not minutes: 935 splits into 9 and 35 and shows as "09:35".
    text.Format("%02d:%02d", (time / 100) % 100, time % 100);
    return text;
}

CString HQAlarmRecord::GetStockName() const
{
    const CStockInfo* stock = FindStockByCode(&code, TRUE);
    return stock ? stock->GetName() : CString("___");
}

CString HQAlarmRecord::GetCodeText() const { return GetCodeString(&code); }

// --- CHQAlarmManager --------------------------------------------------------------

CHQAlarmManager::CHQAlarmManager() : CHQAlarmManager(GetAlarmSettingsPath()) {}

CHQAlarmManager::CHQAlarmManager(const CString& settingsPath) : m_settingsPath(settingsPath)
{
    // Defaults go in before the load, so a missing file leaves them in force and a damaged one
    // replaces only the values read before the damage.
    std::copy(std::begin(kDefaultThresholds), std::end(kDefaultThresholds), thresholds);
    if (!m_settingsPath.IsEmpty())
        Load(m_settingsPath);
}

CHQAlarmManager::~CHQAlarmManager()
{
    // A missing file does not set the flag, so the first run creates the settings file here.
    if (!m_settingsPath.IsEmpty() && !m_keepDamagedFile)
        Save(m_settingsPath);
}

void CHQAlarmManager::ReadFrom(CArchive& ar)
{
    for (double& value : thresholds)
        ar >> value;
    int32_t count = 0;
    // Read and dropped, and written back as 0; the slot must stay to keep the fields after it
    // aligned with existing files.
    int32_t reserved = 0;
    ar >> count >> mask >> reserved;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex);
    // Entries are appended to the stocks already held, so loading into a manager in use needs
    // ClearStocks first or the list doubles.
    for (int32_t i = 0; i < count; ++i) {
        // Owned locally until it is fully read, so an exception in the middle of an entry discards
        // that entry and keeps the ones before it.
        auto stock = std::make_unique<HQAlarmStock>();
        stock->Serialize(ar);
        stocks.push_back(std::move(stock));
    }
    int32_t showList = 0;
    ar >> showList;
    AlarmShowListFlag() = showList;
}

void CHQAlarmManager::WriteTo(CArchive& ar)
{
    for (const double value : thresholds)
        ar << value;
    ar << static_cast<int32_t>(stocks.size()) << mask << int32_t{0};
    for (const auto& stock : stocks)
        stock->Serialize(ar);
    ar << AlarmShowListFlag();
}

std::vector<uint8_t> CHQAlarmManager::SaveBytes()
{
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        WriteTo(ar);
        // Closing flushes the archive's buffer into the memory file; without it the bytes taken
        // below could be incomplete.
        ar.Close();
    }
    const BYTE* data = memory.GetData();
    return std::vector<uint8_t>(data, data + memory.GetLength());
}

int CHQAlarmManager::LoadBytes(const uint8_t* data, size_t size)
{
    // The memory file takes a writable buffer, so it gets a private copy instead of the caller's
    // const data.
    std::vector<uint8_t> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    try {
        CArchive ar(&file, CArchive::load);
        ReadFrom(ar);
        return 1;
    } catch (CException&) {
    } catch (std::exception&) {
    }
    return 0;
}

int CHQAlarmManager::Load(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    const UINT read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
    if (read == bytes.size() && LoadBytes(bytes.data(), bytes.size()) == 1)
        return 1;
    // A damaged file is the user's watch list: leave it for them and do not
    // write over it on the way out.
    m_keepDamagedFile = true;
    WriteErrorLog(MODULE_PROGRAM, ".\\HQAlarmManager", __LINE__,
                  ("预警设置文件损坏, 已保留: " + ShownPath(path)).GetString());
    return 0;
}

int CHQAlarmManager::Save(const CString& path)
{
    if (!ReplaceFileWithArchive(path.GetString(), [this](CArchive& ar) { WriteTo(ar); }))
        return 0;
    // Once the settings file itself has been written whole, the destructor may save again. Saving
    // a copy to another path does not lift the protection.
    if (path == m_settingsPath)
        m_keepDamagedFile = false;
    return 1;
}

int CHQAlarmManager::FindStock(const StockCode& code) const
{
    for (size_t i = 0; i < stocks.size(); ++i)
        if (stocks[i] && stocks[i]->code == code)
            return static_cast<int>(i);
    return -1;
}

// The pointer belongs to the stocks list and is valid only until that entry is removed or the list
// is cleared.
HQAlarmStock* CHQAlarmManager::GetStock(const StockCode& code)
{
    const int index = FindStock(code);
    return index < 0 ? nullptr : stocks[index].get();
}

int CHQAlarmManager::GetWatchedStocks(std::vector<StockCode>* codes) const
{
    // Only state 1 counts as running. The caller's vector is appended to and not emptied first.
    if (!codes || AlarmRunningState() != 1)
        return 0;
    int added = 0;
    for (const auto& stock : stocks) {
        if (!stock)
            continue;
        codes->push_back(stock->code);
        ++added;
    }
    return added;
}

// Writes to out only when an alarm fires, but may change the watched entry: a new high or low
// moves the stored extreme, so the same record evaluated twice can give different reasons.
int CHQAlarmManager::EvaluateStock(const uint8_t* record, size_t partLength, HQAlarmRecord* out)
{
    if (!record || !out)
        return 0;
    StockCode code;
    std::memcpy(&code, record, sizeof code);
    HQAlarmStock* watched = GetStock(code);
    if (!watched)
        return 0;
    const RecordFields r(record, partLength);
    const int32_t last = r.I32(kLast);
    const uint32_t total = r.U32(kTotalVolume);
    const int scale = GetUnitScale(code.m_wMarket);
    const Quantities q = Measure(r, code, last);
    CString reason;

    // This reason stands alone: when it matches, the other tests are skipped. The bit is off in
    // the default mask, and a wholly empty record then goes through the other branch as not
    // traded.
    if ((mask & alarm_bits::kLimitStop) && r.I32(kOpen) == 0 && r.I32(kLow) == 0 && last == 0 && total == 0 &&
        r.F32(kAmount) == 0.0f) {
        reason = "停板预警";
    } else {
        // A last price of 0 is a stock that has not traded yet: no price test.
        const bool traded = last > 0;
        const double price = static_cast<double>(last) / scale;
        // A break price of 0 is one the user has not set.
        if (traded && watched->upBreak > 0.0 && price > watched->upBreak)
            AppendReason(reason, "冲破上破价预警");
        else if (traded && watched->downBreak > 0.0 && price < watched->downBreak)
            AppendReason(reason, "冲破下破价预警");
        if ((mask & alarm_bits::kBigOrderLimit) && q.bigOrderAmount > thresholds[kThresholdBigOrderLimit])
            AppendReason(reason, "大笔限值预警");
        if ((mask & alarm_bits::kBigOrderShare) && q.bigOrderShare > thresholds[kThresholdBigOrderShare])
            AppendReason(reason, "大笔份额预警");
        // Needs both a large order and a high volume ratio, so it shares the big order limit even
        // when that limit's own bit is off.
        if ((mask & alarm_bits::kSingleTrade) && q.bigOrderAmount > thresholds[kThresholdBigOrderLimit] &&
            q.volumeRatio > thresholds[kThresholdSingleTrade])
            AppendReason(reason, "单笔升跌预警");
        if ((mask & alarm_bits::kOrderDifference) && q.orderDifference > thresholds[kThresholdOrderDifference])
            AppendReason(reason, "委差预警");
        if ((mask & alarm_bits::kOrderRatio) && q.orderRatio > thresholds[kThresholdOrderRatio])
            AppendReason(reason, "委比预警");
        if ((mask & alarm_bits::kVolumeRatio) && q.volumeRatio > thresholds[kThresholdVolumeRatio])
            AppendReason(reason, "量比预警");
        // A previous close of 0 (or none) gives no change to measure.
        const double close = GetPreviousClosePrice(&code, false);
        if (traded && close > 0) {
            // Both prices are raw, so the scale cancels out: close 10000 and last 10600 give 600 *
            // 100 / 10000 = 6 percent, over the default of 5.
            const double diff = last - close;
            const double percent = std::fabs(diff) * 100.0 / close;
            if ((mask & alarm_bits::kRise) && diff >= 0 && percent > thresholds[kThresholdRise])
                AppendReason(reason, "涨幅预警");
            if ((mask & alarm_bits::kFall) && diff < 0 && percent > thresholds[kThresholdFall])
                AppendReason(reason, "跌幅预警");
        }
        if (traded && (mask & alarm_bits::kNewHigh) && last > watched->highest) {
            AppendReason(reason, "创新高预警");
            // Raising the mark makes the next alarm need a still higher price. With the bit off
            // the mark stays put, so switching it on later compares against the old high.
            watched->highest = last;
        }
        if (traded && (mask & alarm_bits::kNewLow) && last <= watched->highest && last < watched->lowest) {
            AppendReason(reason, "创新低预警");
            watched->lowest = last;
        }
    }

    const bool fired = !reason.IsEmpty();
    if (fired) {
        out->reason = reason;
        out->price = static_cast<double>(last) / scale;
        out->hands = static_cast<int32_t>(q.hands);
        const int minute = MinuteIndexToTime(code.m_wMarket, r.U16(kMinuteIndex), nullptr);
        // Turns minutes of the day into hhmm: 575 gives 9 * 100 + 35 = 935.
        out->time = (minute / 60) * 100 + minute % 60;
        out->code = code;
    }
    watched->lastTotalVolume = static_cast<int32_t>(total);
    return fired ? 1 : 0;
}

int CHQAlarmManager::AddRecord(std::unique_ptr<HQAlarmRecord> record)
{
    if (!record)
        return 0;
    // Searches from the newest, where a repeat is likeliest. A repeat is destroyed with its
    // unique_ptr, and the caller no longer owns it either way.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if ((*it)->Equals(*record))
            return 0;
    m_records.push_back(std::move(record));
    return 1;
}

int CHQAlarmManager::CheckQuotePacket(const uint8_t* packet, size_t length)
{
    if (!packet || length < 20)
        return 0;
    // The count sits after 16 header bytes and the records start at 20, hence the minimum length
    // above. A zero or negative count runs no pass of the loop.
    int32_t count;
    std::memcpy(&count, packet + 16, sizeof count);
    bool added = false;
    HQAlarmRecord fired;
    size_t at = 20;
    for (int32_t i = 0; i < count; ++i) {
        // The subtraction is unsigned; it cannot wrap because at only advances by amounts already
        // checked against length.
        if (length - at < kCommonPart)
            break;
        const uint8_t* record = packet + at;
        StockCode code;
        std::memcpy(&code, record, sizeof code);
        const size_t part = MarketPartLength(code, record);
        // Without a known layout the next record cannot be found.
        if (part == 0 || length - at - kCommonPart < part)
            break;
        // The scratch record is copied for the list, so reusing it for the next stock does not
        // alter alarms already stored.
        if (EvaluateStock(record, part, &fired) == 1 && AddRecord(std::make_unique<HQAlarmRecord>(fired)) == 1)
            added = true;
        at += kCommonPart + part;
    }
    return added ? 1 : 0;
}
