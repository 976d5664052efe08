/*
 * Answers yes/no switches per market from an ini file and remembers each answer, zeros included,
 * for the whole process. ReadMarketListFlag compares the current path with the one the cache was
 * filled from, drops the answers if it differs, and goes to the file only for a section and market
 * type not yet kept. An edit to the file is therefore not seen while its answer is cached.
 */
#include "grid/columns/MarketListFlag.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "core/FolderTable.h"
#include "platform/base/Profile.h"

namespace {

CString& OverridePath()
{
    static CString path;
    return path;
}

// The row fills ask for every futures row: each market's answer is read
// from the file once. Another file (a new path) starts afresh.
struct FlagCache {
    std::string path;
    std::map<std::pair<std::string, int>, int> values;  // (section, market type) -> flag
};

FlagCache& Cache()
{
    static FlagCache cache;
    return cache;
}

int ReadFlagFromFile(int marketType, const char* section, const CString& path)
{
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%0x", static_cast<uint32_t>(marketType));
    std::string key = hex;
    // Keeps the low 16 bits: 0x11100 becomes "1100". Shorter numbers are not padded, so 0x50 stays
    // "50".
    if (key.size() > 4)
        key = key.substr(key.size() - 4);
    for (char& c : key)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    const int value = static_cast<int>(::GetPrivateProfileIntA(section, key.c_str(), 0, path));
    return value > 0 ? 1 : 0;
}

}  // namespace

CString GetMarketListPath()
{
    if (!OverridePath().IsEmpty())
        return OverridePath();
    return GetProgramFolder() + "Setting\\NegativeIndex.ini";
}

void SetMarketListPath(const CString& path)
{
    OverridePath() = path;
    Cache().values.clear();
}

int ReadMarketListFlag(int marketType, const char* section)
{
    const CString path = GetMarketListPath();
    FlagCache& cache = Cache();
    if (cache.path != path.GetString()) {
        cache.path = path.GetString();
        cache.values.clear();
    }
    // The full market type is the key, so two types with the same last four digits are read
    // separately.
    const auto key = std::make_pair(std::string(section ? section : ""), marketType);
    if (const auto found = cache.values.find(key); found != cache.values.end())
        return found->second;
    const int value = ReadFlagFromFile(marketType, section, path);
    cache.values.emplace(key, value);
    return value;
}
