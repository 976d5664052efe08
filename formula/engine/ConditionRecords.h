#pragma once
// Combined screening and alarm conditions: one condition, a combination of
// conditions, and a named list of combinations, with their archive forms
// (the payload of Union.exp and of the alarm condition file).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CArchive;

// The comparison of a condition: an operator code and two value texts.
struct ConditionOperator {
    uint8_t code = 255;  // 0 大于, 1 小于, 2 等于, 3 介于, 4 上穿, 5 下破
    CString value1;
    CString value2;

    void Serialize(CArchive& ar);
};

struct ConditionItem {
    ConditionItem() = default;
    virtual ~ConditionItem() = default;
    ConditionItem(const ConditionItem&) = default;
    ConditionItem& operator=(const ConditionItem&) = default;

    // The one-line text of the condition (see ConditionText.cpp).
    virtual void Describe(CString* out, const CString* categoryLabel) const;
    virtual int Reserved() const { return 0; }

    void CopyFrom(const ConditionItem& other) { *this = other; }
    void Serialize(CArchive& ar);

    CString formulaName;
    int32_t type = INT32_MIN;  // formula type in the low byte; 18 a line condition
    int16_t period = 64;
    CString lineName;
    ConditionOperator op;
};

struct ConditionUnion {
    ConditionUnion() = default;
    ConditionUnion(const ConditionUnion&) = delete;
    ConditionUnion& operator=(const ConditionUnion&) = delete;

    void ClearItems() { items.clear(); }
    // Name, the first two values, the mode and deep copies of the items.
    void CopyFrom(const ConditionUnion& other);
    // Loading appends to the items already held.
    void Serialize(CArchive& ar);

    CString name;
    int32_t values[4] = {0, 0, 0, 0};
    uint8_t mode = 0;
    std::vector<std::unique_ptr<ConditionItem>> items;
};

struct ConditionUnionList {
    ConditionUnionList() = default;
    ConditionUnionList(const ConditionUnionList&) = delete;
    ConditionUnionList& operator=(const ConditionUnionList&) = delete;

    void Clear() { unions.clear(); }
    void CopyFrom(const ConditionUnionList& other);
    // Loading appends to the unions already held.
    void Serialize(CArchive& ar);

    CString name;
    std::vector<std::unique_ptr<ConditionUnion>> unions;
};

// Screening condition texts.
CString DescribeConditionOperator(const ConditionOperator& op);
CString PeriodName(int code, int* index);
int PeriodCodeOf(const CString& name);
// Adds the nine period names to a combo box in code order.
void FillPeriodList(HWND comboBox);
// The six operator names.
const char* const* ConditionOperatorNames(int* count);
