#pragma once
// The quote alarm's engine: the watched stocks with their break prices, the
// condition mask and thresholds, and the alarms fired by the quote answers
// (0x0201 and the pushed 0x0A03) handed to it. It keeps its settings in
// "Setting\HqAlarm.Dat". No window, timer or thread: the alarm list window
// owns it and calls it on the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"

class CArchive;

// Condition bits of the mask, each with the reason text it fires.
namespace alarm_bits {
constexpr int32_t kNewHigh = 0x001;
constexpr int32_t kNewLow = 0x002;
constexpr int32_t kLimitStop = 0x004;
constexpr int32_t kRise = 0x008;
constexpr int32_t kVolumeRatio = 0x010;
constexpr int32_t kSingleTrade = 0x020;
constexpr int32_t kBigOrderLimit = 0x040;
constexpr int32_t kBigOrderShare = 0x080;
constexpr int32_t kOrderDifference = 0x100;
constexpr int32_t kFall = 0x200;
constexpr int32_t kOrderRatio = 0x400;
}  // namespace alarm_bits

constexpr int32_t kDefaultAlarmMask = 2043;  // everything but the limit stop

// The thresholds, in their file order.
enum AlarmThreshold : int {
    kThresholdRise,
    kThresholdFall,
    kThresholdVolumeRatio,
    kThresholdSingleTrade,
    kThresholdBigOrderLimit,  // 10,000 yuan
    kThresholdBigOrderShare,
    kThresholdOrderRatio,
    kThresholdOrderDifference,
    kThresholdCount
};
double DefaultAlarmThreshold(int index);

// One watched stock. Prices seen are raw (the market's integer price).
struct HQAlarmStock {
    HQAlarmStock() { Clear(); }
    // From the base price in yuan and a band: up-break base x (1 + band),
    // down-break base - base x band, highest and lowest the base in the
    // market's raw price unit.
    HQAlarmStock(const StockCode& code, int32_t lastVolume, double basePrice, double band);

    void Clear();
    double GetUpBreak() const { return upBreak; }
    double GetDownBreak() const { return downBreak; }
    void SetUpBreak(double value) { upBreak = value; }
    void SetDownBreak(double value) { downBreak = value; }
    // Store: the code text, market type, break prices, highest, lowest and
    // last total volume; load: the same (throws the archive's exception).
    void Serialize(CArchive& ar);

    StockCode code;
    double upBreak = 0.0;
    double downBreak = 0.0;
    int32_t highest = 0;
    int32_t lowest = 0;
    int32_t lastTotalVolume = -1;
};

// One fired alarm.
struct HQAlarmRecord {
    void CopyFrom(const HQAlarmRecord* other);
    bool Equals(const HQAlarmRecord& other) const;
    // "hh:mm" of the hhmm time.
    CString GetTimeText() const;
    // The stock table's name, "___" when the table has no record.
    CString GetStockName() const;
    CString GetCodeText() const;

    StockCode code;
    int32_t time = 0;  // hhmm
    double price = 0.0;
    int32_t hands = 0;
    CString reason;
};

// Raw price scale of a market type: 10 to the number of decimals its price
// unit gives (1000 gives 3 decimals).
int GetUnitDecimals(uint16_t marketType);
int GetUnitScale(uint16_t marketType);
// The stock table's previous close of the code, raw or in yuan; -1 for a
// stock the table does not have.
double GetPreviousClosePrice(const StockCode* code, bool scaled);

// Every character a digit, '.' or '-', at most one '.', '-' only first; an
// empty text passes.
bool IsNumericText(const CString& text);
// The program folder, ending in a separator.
CString GetModuleFolder();
// "<program folder>Setting\HqAlarm.Dat".
CString GetAlarmSettingsPath();

class CHQAlarmManager {
public:
    // Defaults, then the settings file.
    CHQAlarmManager();
    // With an explicit settings path (empty: load nothing, save nothing).
    explicit CHQAlarmManager(const CString& settingsPath);
    // Saves the settings file, unless it could not be read and nothing was
    // saved since: a damaged file stays on disk for the user.
    ~CHQAlarmManager();
    CHQAlarmManager(const CHQAlarmManager&) = delete;
    CHQAlarmManager& operator=(const CHQAlarmManager&) = delete;

    // 1 read whole; 0 missing or damaged (the file is kept, a run-log line
    // says why; what was read before the damage stays).
    int Load(const CString& path);
    int LoadBytes(const uint8_t* data, size_t size);
    // 1 written, 0 when the file cannot be written (the old one stays).
    int Save(const CString& path);
    // The file's bytes as Save writes them.
    std::vector<uint8_t> SaveBytes();

    // The records of a quote answer of the given length: 1 when a new alarm
    // was listed, 0 when none. Records that do not fit the answer, and a
    // market with no known record layout, end the walk.
    int CheckQuotePacket(const uint8_t* packet, size_t length);
    // One quote record with its market part of partLength bytes.
    int EvaluateStock(const uint8_t* record, size_t partLength, HQAlarmRecord* out);
    // 1 appended (owned now), 0 when an equal record is already listed.
    int AddRecord(std::unique_ptr<HQAlarmRecord> record);

    // Appends the watched codes while the alarm runs; returns how many.
    int GetWatchedStocks(std::vector<StockCode>* codes) const;
    int FindStock(const StockCode& code) const;
    HQAlarmStock* GetStock(const StockCode& code);
    void ClearStocks() { stocks.clear(); }
    void ClearRecords() { m_records.clear(); }
    const std::vector<std::unique_ptr<HQAlarmRecord>>& GetRecords() const { return m_records; }
    const CString& GetSettingsPath() const { return m_settingsPath; }

    // Edited directly by the settings sheet.
    std::vector<std::unique_ptr<HQAlarmStock>> stocks;
    int32_t mask = kDefaultAlarmMask;
    double thresholds[kThresholdCount] = {};

private:
    void ReadFrom(CArchive& ar);
    void WriteTo(CArchive& ar);

    std::vector<std::unique_ptr<HQAlarmRecord>> m_records;
    CString m_settingsPath;
    bool m_keepDamagedFile = false;
};

// The alarm's program-wide state: 1 running, -1 stopped (the start).
int32_t& AlarmRunningState();
// Show the list when an alarm fires (0/1), kept in the settings file.
int32_t& AlarmShowListFlag();
