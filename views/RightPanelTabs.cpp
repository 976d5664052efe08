#include "views/RightPanelTabs.h"

#include <algorithm>
#include <initializer_list>

namespace {

struct PanelName {
    std::initializer_list<UINT> ids;
    const char* tab;
    const char* name;
};

const PanelName kPanelNames[] = {
    {{40000, 40012, 40021, 40026, 40027}, "报", "报价"},
    {{40001, 40010, 40025}, "笔", "分笔明细"},
    {{40002}, "价", "分价表"},
    {{40003}, "势", "走势"},
    {{40004}, "指", "指数"},
    {{40007}, "网", "网"},
    {{40008}, "成", "成本分布"},
    {{40013, 40031}, "盘", "买卖盘"},
    {{40014}, "买", "买-号"},
    {{40015}, "卖", "卖-号"},
    {{40016}, "买", "买-名"},
    {{40017}, "卖", "卖-名"},
    {{40018}, "关", "相关证券"},
    {{40019, 40022}, "静", "静态数据"},
    {{40020, 40023, 40024}, "值", "值"},
    {{40028}, "多", "多空统计表"},
    {{40030}, "财", "财务指标"},
    {{40032}, "配", "配股"},
    {{40033}, "单", "大单"},
    {{40034}, "值", "值"},
    {{40039}, "ETF", "ETF"},
    {{40040}, "标题", "标题"},
    {{40041}, "庄", "庄"},
    {{40045}, "龙", ""},
    {{40046}, "解", "解"},
    {{40047}, "仓", ""},
};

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
        if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end() || GetRightPanelName(id, TRUE).IsEmpty())
            return;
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
    for (const PanelName& entry : kPanelNames)
        if (std::find(entry.ids.begin(), entry.ids.end(), panelId) != entry.ids.end())
            return shortName ? entry.tab : entry.name;
    return {};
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
        if (cls == kClassDomestic)
            tabs.Add(40004, n++);
    } else {
        if (cls == kClassForex) {
            tabs.Add(40001, 0);
            tabs.Add(40003, 1);
            return tabs.Take();
        }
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
    return kindA == kindB && (marketA & 0xF000) == (marketB & 0xF000);
}
