#include "grid/columns/MarketListFlag.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/FolderTable.h"
#include "platform/base/Profile.h"

namespace {

CString& OverridePath()
{
    static CString path;
    return path;
}

}  // namespace

CString GetMarketListPath()
{
    if (!OverridePath().IsEmpty())
        return OverridePath();
    return GetProgramFolder() + "Setting\\NegativeIndex.ini";
}

void SetMarketListPath(const CString& path) { OverridePath() = path; }

int ReadMarketListFlag(int marketType, const char* section)
{
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%0x", static_cast<uint32_t>(marketType));
    std::string key = hex;
    if (key.size() > 4)
        key = key.substr(key.size() - 4);
    for (char& c : key)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    const int value = static_cast<int>(::GetPrivateProfileIntA(section, key.c_str(), 0, GetMarketListPath()));
    return value > 0 ? 1 : 0;
}
