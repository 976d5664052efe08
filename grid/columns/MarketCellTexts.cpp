/*
 * Keeps a table of replacement cell texts for each market group, read from an ini section on the
 * first load and served from memory afterwards. LoadMarketCellTexts has to run for a group before
 * GetMarketCellText can find anything, because the lookup does not read the file itself. Both
 * reduce the market type to its group first, so types that differ only in the low four bits share
 * one table. Changing the folder drops the tables, and each group must then be loaded again.
 */
#include "grid/columns/MarketCellTexts.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "platform/base/Profile.h"

namespace {

using TextTable = std::map<std::string, std::string, std::less<>>;

struct Groups {
    CString folder;                     // empty: the settings folder
    std::map<uint16_t, TextTable> loaded;  // group type -> its texts
};

Groups& State()
{
    static Groups groups;
    return groups;
}

// For example 0x1101 gives 0x1100, whose name is "1100".
uint16_t GroupOf(uint16_t marketType) { return static_cast<uint16_t>(marketType & 0xFFF0); }

// The whole section: the profile call reports a full buffer as its size - 2.
std::vector<char> ReadSection(const CString& section, const CString& path)
{
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        const DWORD n = ::GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path);
        // A first read that returns 16382 filled the 16384-byte buffer, so it is repeated with
        // 65536. Growth ends at 64 MB, where the text read so far is taken as it is.
        if (n + 2 < buffer.size() || buffer.size() >= (64u << 20)) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 4);
    }
}

TextTable ReadGroup(uint16_t group)
{
    TextTable table;
    const std::vector<char> section = ReadSection(MarketCellTextGroupName(group), MarketCellTextPath(group));
    // "key=text" entries, each ending in a zero byte.
    for (size_t at = 0; at < section.size();) {
        const std::string entry(section.data() + at);
        at += entry.size() + 1;
        const size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        // Splits at the first equals sign, so "600000-10049=a=b" keeps "a=b". When a key is
        // repeated, emplace keeps the first text.
        table.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return table;
}

}  // namespace

CString MarketCellTextGroupName(uint16_t marketType)
{
    char name[8];
    std::snprintf(name, sizeof(name), "%X", static_cast<unsigned>(GroupOf(marketType)));
    return name;
}

CString MarketCellTextPath(uint16_t marketType)
{
    const CString folder = State().folder.IsEmpty() ? GetFolderPath(FOLDER_SETTING) : State().folder;
    return folder + MarketCellTextGroupName(marketType) + ".ini";
}

void SetMarketCellTextFolder(const CString& folder)
{
    State().folder = folder;
    State().loaded.clear();
}

int LoadMarketCellTexts(uint16_t marketType, int)
{
    const uint16_t group = GroupOf(marketType);
    auto found = State().loaded.find(group);
    if (found == State().loaded.end())
        found = State().loaded.emplace(group, ReadGroup(group)).first;
    return found->second.empty() ? 0 : 1;
}

void GetMarketCellText(const char* key, uint16_t marketType, CString* text)
{
    if (!text)
        return;
    text->Empty();
    if (!key)
        return;
    const auto group = State().loaded.find(GroupOf(marketType));
    if (group == State().loaded.end())
        return;
    if (const auto found = group->second.find(std::string_view(key)); found != group->second.end())
        *text = found->second.c_str();
}
