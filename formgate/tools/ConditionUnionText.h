#pragma once
// The texts of screening conditions and combined conditions as the screening
// and alarm dialogs show them: a union's headline, a condition's line with
// the prefix of its kind, and the numbered description of a whole list.

#include <cstdint>
#include <utility>
#include <vector>

#include "formula/engine/ConditionRecords.h"
#include "platform/base/CString.h"

inline constexpr const char* kAllConditionsText = "下列条件同时成立";
inline constexpr const char* kAnyConditionText = "下列条件之一成立";
// A union's mode: all of its conditions hold, or any one of them.
inline constexpr uint8_t kUnionAny = 0;
inline constexpr uint8_t kUnionAll = 1;
// Tree images of a union by mode, and of a saved list.
inline constexpr int kUnionAllImage = 44;
inline constexpr int kUnionAnyImage = 45;
inline constexpr int kUnionListImage = 9;
// The condition kinds beyond the formula types.
inline constexpr int32_t kConditionCombined = 17;
inline constexpr int32_t kConditionField = 18;

// The headline of a union from its mode and day window (from and to days
// back; 0 and 0 = no window). The mode names the same meaning with or
// without a window, as the calculation reads it.
CString UnionText(const ConditionUnion& entry);
// Sets the mode and renews the text to match.
void SetUnionMode(ConditionUnion& entry, uint8_t mode);
// Sets the day window (days back, from <= to) and renews the text.
void SetUnionWindow(ConditionUnion& entry, int32_t fromDays, int32_t toDays);
int UnionImage(const ConditionUnion& entry);

// "技术指标", "条件选股", "交易系统", "五彩Ｋ线" for kinds 1, 2, 4, 8; empty otherwise.
CString ConditionKindPrefix(int32_t kind);
// The caption of a field id of kind-18 conditions from the host's catalogue:
// its entry in "财务数据", else in "股本数据", else empty.
CString FieldCaption(int32_t id);
// The ids and captions of one group of that catalogue ("股本数据", "财务数据",
// "股票行情字段"), by id; empty without the group.
std::vector<std::pair<uint32_t, CString>> FieldCatalogue(const char* group);
// A condition's line: with its kind's prefix; a field condition with the
// field's caption in place of its id (the id stays in the condition).
CString ConditionText(const ConditionItem& item);

// A list counts when one of its unions holds a condition.
bool HasConditions(const ConditionUnionList& list);
// "1.<union text>\r\n1.1<condition>\r\n..."; empty for a null list.
CString DescribeUnionList(const ConditionUnionList* list);
