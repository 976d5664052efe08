#include "views/StockMenuItems.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/SplitString.h"
#include "core/IniAccess.h"

namespace views {

namespace {

constexpr const char* kSection = "新增菜单";

}  // namespace

CString StockMenuPath() { return GetFolderPath(4) + "STockMenu.ini"; }

std::vector<CString> StockMenuLinks(const char* iniPath, int code, const CString& stockCode)
{
    std::vector<CString> links;
    for (const auto& [key, value] : ReadIniSectionPairs(kSection, iniPath)) {
        const std::vector<CString> fields = SplitFields(value, ',');
        // The code field converts like atoi: leading blanks and trailing letters do not matter.
        if (fields.size() < 3 || std::atoi(fields[1].GetString()) != code)
            continue;
        links.push_back(fields[2] + "/" + stockCode + ".html?;urlnotbar");
    }
    return links;
}

}  // namespace views
