#pragma once
// AlarmCondition: one formula alarm as the alarm manager keeps it (its
// name, its condition, the stocks or the block it watches, its options and
// sound), and the program-wide pass period of the monitor. The alarm and
// hit files hold them in archive form (AlarmFiles.h).

#include <cstdint>
#include <functional>
#include <memory>

#include "core/StockCode.h"
#include "formula/engine/ConditionRecords.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CArchive;
class CStockInfo;

namespace alarm_flags {
inline constexpr uint16_t kWatchBlock = 0x0001;
inline constexpr uint16_t kSound = 0x0002;
inline constexpr uint16_t kPopUp = 0x0004;
inline constexpr uint16_t kKeepAfterHit = 0x0008;
inline constexpr uint16_t kActivated = 0x4000;
inline constexpr uint16_t kMonitored = 0x8000;
inline constexpr uint16_t kDefault = 0xC04E;
}  // namespace alarm_flags

// The kinds of an alarm's condition.
inline constexpr int32_t kAlarmCombined = 0;
inline constexpr int32_t kAlarmSingle = 1;

// Turns a stored stock into the host's record (a placeholder for a code the
// host does not hold); null only when there is no host to ask.
using AlarmStockResolver = std::function<CStockInfo*(const StockCode&)>;

struct AlarmCondition {
    AlarmCondition();
    AlarmCondition(const AlarmCondition&) = delete;
    AlarmCondition& operator=(const AlarmCondition&) = delete;

    // The archive form; loading resolves each stock through `resolve` and
    // sets the program-wide period from the record.
    void Serialize(CArchive& ar, const AlarmStockResolver& resolve = {});

    // Copies of the stock list (pointers only); 0 for a null array.
    int GetStocks(CPtrArray* out) const;
    int SetStocks(const CPtrArray* in);
    // Take ownership of a new condition, freeing the old one; 0 for null.
    int SetUnion(std::unique_ptr<ConditionUnionList> list);
    int SetItem(std::unique_ptr<ConditionItem> item);

    // The formula name of a single condition, "组合条件" for unions, else
    // "不可知的类型".
    CString KindText() const;
    bool HasStock(const StockCode& code) const;

    CString name;
    CPtrArray stocks;  // CStockInfo* of the host's tables, never freed here
    CString blockName;
    uint16_t flags = alarm_flags::kDefault;
    int32_t hitCount = 0;
    CString soundFile;
    std::unique_ptr<ConditionUnionList> unions;
    std::unique_ptr<ConditionItem> item;
    int32_t kind = kAlarmSingle;
};

// The monitor's pass period in seconds, 5 at start; the alarm parameters and
// every loaded alarm set it.
int32_t& AlarmCalcPeriod();

// The time of a hit as "MM-DD hh:mm".
CString FormatAlarmTime(uint32_t time);
