/*
 * Decides which tabs the right panel offers and in what order. RightPanelTabIds settles web-only
 * and index pages first, then lays down the basic tabs by display kind, and AddMarketTail puts
 * those of the market class after them. Every tab passes through TabList, so positions are
 * requests rather than guarantees.
 */
#include "views/RightPanelTabs.h"

#include <algorithm>

#include "pages/RightTableNames.h"

namespace {

constexpr uint16_t kClassDomestic = 0x1000;
constexpr uint16_t kClassHongKong = 0x2000;
constexpr uint16_t kClassFutures = 0x4000;
constexpr uint16_t kClassOptions = 0x5000;
constexpr uint16_t kClassForex = 0x8000;

// The strip under construction: insertion at an index, an id at most once.
class TabList {
public:
    void Add(UINT id, int index)
    {
        // An id without a short name is dropped as well, so callers needn't check for it.
        if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end() || GetRightPanelName(id, TRUE).IsEmpty())
            return;
        // An index past the end appends, so a dropped tab leaves no gap: index 4 in a list of two
        // becomes the third entry.
        if (index < 0 || index > static_cast<int>(m_ids.size()))
            m_ids.push_back(id);
        else
            m_ids.insert(m_ids.begin() + index, id);
    }
    std::vector<UINT> Take() { return std::move(m_ids); }

private:
    std::vector<UINT> m_ids;
};

bool IsBranchB(int kind)
{
    return kind == 3 || kind == 6 || kind == 7 || kind == 15;
}

// The tabs that follow the basic ones, by market class, from index n.
void AddMarketTail(TabList& tabs, uint16_t marketType, int n)
{
    switch (marketType & 0xF000) {
    case kClassHongKong:
        tabs.Add(40014, n);
        tabs.Add(40015, n + 1);
        tabs.Add(40018, n + 2);
        // 0x2003 gets 40023, 0x2001 gets 40020.
        tabs.Add((marketType & 0xF) == 3 ? 40023 : 40020, n + 3);
        break;
    case kClassDomestic:
        tabs.Add(kPanelPlacing, n);
        tabs.Add(kPanelFinance, n + 1);
        tabs.Add(kPanelValue, n + 2);
        break;
    case kClassOptions:
        tabs.Add(40024, n);
        break;
    default:
        break;
    }
}

}  // namespace

CString GetRightPanelName(UINT panelId, BOOL shortName)
{
    CString name;
    GetRightTableName(&name, panelId, shortName);
    return name;
}

std::vector<UINT> RightPanelTabIds(const RightTabContext& context)
{
    TabList tabs;
    if (context.webOnly) {
        tabs.Add(kPanelWeb, 0);
        return tabs.Take();
    }
    if (context.isIndex) {
        const int kind = context.displayKind;
        if (kind != 3 && kind != 6 && kind != 7 && kind != 9)
            tabs.Add(40003, 0);
        return tabs.Take();
    }
    const uint16_t cls = context.marketType & 0xF000;
    int n = 0;
    if (IsBranchB(context.displayKind)) {
        tabs.Add(cls == kClassFutures || cls == kClassOptions ? 40025 : 40001, 0);
        if (cls == kClassForex)
            return tabs.Take();
        tabs.Add(40002, 1);
        n = 2;
        // n moves on only when this tab is asked for, so the tail starts at 3 for domestic stocks
        // and at 2 for others.
        if (cls == kClassDomestic)
            tabs.Add(40004, n++);
    } else {
        if (cls == kClassForex) {
            tabs.Add(40001, 0);
            tabs.Add(40003, 1);
            return tabs.Take();
        }
        // Added to the empty list, this tab is pushed right by each insertion below, the market
        // tail included, and so ends up last.
        if (!context.costInChart && cls == kClassDomestic)
            tabs.Add(kPanelCost, -1);
        tabs.Add(cls == kClassFutures ? 40025 : 40001, 0);
        tabs.Add(40002, 1);
        tabs.Add(40003, 2);
        n = 3;
        if (cls == kClassDomestic)
            tabs.Add(40004, n++);
    }
    AddMarketTail(tabs, context.marketType, n);
    return tabs.Take();
}

bool SameRightTabSet(int kindA, uint16_t marketA, int kindB, uint16_t marketB)
{
    // Only the top four bits of the market count: 0x1100 and 0x1200 match, 0x1100 and 0x2100
    // don't.
    return kindA == kindB && (marketA & 0xF000) == (marketB & 0xF000);
}
