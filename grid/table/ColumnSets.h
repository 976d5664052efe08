#pragma once
// Named column sets of the report tabs ("TableColGroup.cfg": a section per
// set, its entries the column ids in order), the order identity columns
// take among the fixed columns, and the header captions a market or a list
// gets from "TableColMap.cfg".

#include <cstdint>
#include <map>
#include <vector>

#include "platform/base/CString.h"

class CMenu;

inline constexpr UINT kColumnSetFirstCommand = 27448;
inline constexpr int kColumnSetMenuLimit = 20;

CString ColumnSetFilePath();  // settings folder + "TableColGroup.cfg"
CString ColumnMapFilePath();  // settings folder + "TableColMap.cfg"

// The set names in file order.
std::vector<CString> ReadColumnSetNames();
// The column ids of a set: each entry's first number, in file order.
std::vector<int> ReadColumnSet(const CString& name);
// The set's section rewritten: key = position, value = column id.
void WriteColumnSet(const CString& name, const std::vector<int>& ids);
// The captions of the set's first three columns joined by ",", and "..."
// when it has more.
CString ColumnSetMenuText(const CString& name);
// "name:text" items with commands 27448 + i for the first 20 sets, the
// current one radio-checked. The number of items.
int AppendColumnSetItems(CMenu& menu, const CString& current);

// The columns a report shows when no set is chosen ("缺省").
const std::vector<int>& DefaultColumnSet();

// Identity columns (序, 雷, 代码, 名称, ... ) stay at the left as fixed
// columns, each in its place relative to the others; the rest keep their
// order after them. Repeated ids count once.
struct ArrangedColumns {
    std::vector<int> ids;
    int fixedCount = 0;
};
bool IsIdentityColumn(int id);
ArrangedColumns ArrangeColumns(const std::vector<int>& ids);

// The section of "TableColMap.cfg" serving a market type (exact "1101",
// then "110*", then "1***") or, failing that, a list name ("*" pieces as
// wildcards). Empty when none.
CString ChooseColumnMapSection(uint16_t marketType, const CString& listName, const std::vector<CString>& sections);
// Column id -> caption from the chosen section; the first caption of an id
// stays.
std::map<int, CString> ReadColumnCaptionMap(uint16_t marketType, const CString& listName);
