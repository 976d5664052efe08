/*
 * Finds the tab text or menu name of a right-side table by a linear search through one constant
 * list, where several table ids can share an entry.
 */
#include "pages/RightTableNames.h"

#include <algorithm>
#include <initializer_list>

namespace {

struct PanelName {
    // Keep each id in one entry only, because the search ends at the first match.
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

}  // namespace

void GetRightTableName(CString* out, UINT tableId, BOOL shortName)
{
    if (!out)
        return;
    // Clearing first keeps the caller's old text from surviving an unknown id. An empty long name
    // does not prove the id unknown: 40045 and 40047 have only a tab text.
    out->Empty();
    for (const PanelName& entry : kPanelNames)
        if (std::find(entry.ids.begin(), entry.ids.end(), tableId) != entry.ids.end()) {
            *out = shortName ? entry.tab : entry.name;
            return;
        }
}
