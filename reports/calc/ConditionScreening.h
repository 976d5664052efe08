#pragma once
// Condition screening: the default scan. Every stock of the list is tested
// against groups of conditions (all at once, or any one), the groups chained
// by dates; each stock is reported selected (4) or not (99), then the end (5).

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "reports/calc/BatchCalc.h"
#include "reports/calc/ConditionEvaluation.h"

struct ConditionGroup {
    int32_t days = 0;
    int32_t endDate = 0;   // YYYYMMDD
    int32_t mode = 0;      // non-zero: all conditions at once
    // A union's day window, in days before the first group's signal; 0 and 0: none.
    int32_t fromDays = 0;
    int32_t toDays = 0;
    std::vector<std::unique_ptr<ConditionItemState>> items;
    SignalArray signals;
};

// A union's group without its items: its mode, the request's end date and
// days, and the union's day window (its first two values, in days back).
std::unique_ptr<ConditionGroup> MakeUnionGroup(const ConditionUnion& entry, const ScreeningRequest& request);
// One group per union of the request, each with an item per condition made
// by makeItem (how a scan reads the bars is its own); empty entries skipped.
void AddUnionGroups(const ScreeningRequest& request, std::vector<std::unique_ptr<ConditionGroup>>& groups,
                    const std::function<std::unique_ptr<ConditionItemState>(ConditionItem*)>& makeItem);

// Whether a later group's signal pairs with a signal of the first group:
// with a day window, from its from-days to its to-days before the first
// group's signal; else on or after the group's end date and at least the
// group's days before it (dates taken as local midnight).
bool MatchGroupSignal(const ConditionGroup& group, const ConditionSignal& first, const ConditionSignal& signal);
// The name a condition's description gives its formula's type: "技术指标",
// "条件选股", "交易系统", "五彩Ｋ线", else empty.
const char* FormulaTypeName(int32_t type);

// The worker of a condition screening (the status word's address as parameter).
DWORD ConditionScreeningThread(LPVOID status);

// Starts a lane a core (never more lanes than items), each running work;
// fewer when the system refuses a thread, an exception when it refuses all.
std::vector<std::thread> StartLanes(int items, const std::function<void()>& work);

// The readable text of the groups ("1.下列条件同时成立" and one line per item).
CString BuildConditionText(const std::vector<std::unique_ptr<ConditionGroup>>& groups);
