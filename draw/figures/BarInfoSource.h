#pragma once
// What the pane knows about its bars beyond their prices: the information
// list behind a bar (news titles, ex-rights record, selection signal), the
// pane's memos and the screening code's signal name. The pane fills it; the
// K-line figure reads it for its information-mine tips.

#include <cstdint>
#include <vector>

#include "core/ExRightsTable.h"
#include "platform/base/CString.h"

class IBarInfoSource {
public:
    virtual ~IBarInfoSource() = default;
    // Whether the bar has an information list at all.
    virtual bool HasInfoList(int bar) const = 0;
    // Titles of the bar's information items; empty when none.
    virtual std::vector<CString> InformationTitles(int bar) const = 0;
    // The bar's ex-rights record; nullptr when the list holds none.
    virtual const ExRightsEvent* ExRights(int bar) const = 0;
    // The date (YYYYMMDD) of the bar's selection signal; 0 when none.
    virtual int32_t SignalDate(int bar) const = 0;
    // Titles of the pane's memos of the date, in the pane's order.
    virtual std::vector<CString> MemoTitles(int32_t date) const = 0;
    // The name of the selection the signals come from.
    virtual CString SignalName() const = 0;
};
