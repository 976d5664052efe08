/*
 * Keeps one process-wide table of display texts, grouped by market and filled in stages.
 * LoadMarketTextConfig reads which markets have a text file, LoadMarketTexts parses one market's
 * file on request, and GetMarketText looks only in what is already loaded. The shared record marks
 * each listed market: "1" means its file may still be read, "0" that it has been. The
 * configuration must be loaded first, since an unlisted market is neither loaded nor looked up.
 */
#include "core/MarketTextTable.h"

#include <map>
#include <string>
#include <unordered_map>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "platform/base/FileSystem.h"

namespace {

struct MarketTexts {
    std::map<std::string, std::string> listed;  // market key -> "1" listed, "0" loaded
    std::map<std::string, std::string> files;   // market key -> file name
    std::map<std::string, std::unordered_map<std::string, std::string>> texts;
};

MarketTexts& State()
{
    // Never deleted, so a lookup made while static objects are being destroyed still finds it.
    static MarketTexts* state = new MarketTexts;
    return *state;
}

void Unload(MarketTexts& s, const std::string& key)
{
    if (s.listed.empty() || !s.listed.count(key))
        return;
    auto it = s.texts.find(key);
    if (it == s.texts.end())
        return;
    s.texts.erase(it);
    // Back to "1", or LoadMarketTexts would turn the market away as already read.
    s.listed[key] = "1";
}

}  // namespace

CString GetMarketTextKey(uint16_t type)
{
    CString key;
    // The zero flag has no width here, so short values are not padded: 0x1105 gives "1100", 0x0105
    // gives "100".
    key.Format("%0x", type & 0xFFF0);
    key = key.Right(4);
    key.MakeUpper();
    return key;
}

void LoadMarketTextConfig()
{
    MarketTexts& s = State();
    s.listed.clear();
    s.files.clear();
    CString path = GetFolderPath(FOLDER_SETTING) + "NegativeIndex.ini";
    if (_access(path, 0) == 0) {
        CStringArray keys;
        ReadIniSectionKeys("SHOWVALUE", keys, path);
        for (const CString& key : keys) {
            CString file;
            if (!ReadIniString("SHOWVALUE", key, file, path))
                file = key + ".ini";
            s.listed[key.str()] = "1";
            s.files[key.str()] = file.str();
        }
    }
    // Done even without the configuration file, so no texts outlive the list they were loaded
    // under.
    s.texts.clear();
}

int LoadMarketTexts(uint16_t type, BOOL load)
{
    MarketTexts& s = State();
    std::string key = GetMarketTextKey(type).str();
    if (!load) {
        Unload(s, key);
        return static_cast<int>(s.texts.size());
    }
    auto listed = s.listed.find(key);
    if (listed == s.listed.end() || listed->second == "0")
        return 0;
    auto file = s.files.find(key);
    std::string name = file != s.files.end() ? file->second : key + ".ini";
    Unload(s, key);
    CString path = GetFolderPath(FOLDER_SETTING) + name.c_str();
    if (_access(path, 0) != 0)
        return 0;  // stays listed
    CStringArray keys;
    ReadIniSectionKeys("INFO", keys, path);
    if (keys.GetSize() > 0) {
        auto& map = s.texts[key];
        map.reserve(static_cast<size_t>(keys.GetSize()));
        for (const CString& k : keys) {
            CString value = ReadIniStringAnyLength("INFO", k, "", path);
            if (value.IsEmpty())
                continue;
            CStringArray pieces;
            SplitString(value, "\x02", pieces);
            for (const CString& piece : pieces) {
                int eq = piece.Find('=');
                if (eq < 1)
                    continue;
                // Only the first '=' splits: key "5" with piece "1=a=b" stores "a=b" under "5-1".
                // A repeated key keeps the last text.
                map[(k + "-" + piece.Left(eq)).str()] = piece.Mid(eq + 1).str();
            }
        }
    }
    // Set even when the section had no keys, so an empty file is not read again at the next call.
    s.listed[key] = "0";
    return static_cast<int>(s.texts.size());
}

void GetMarketText(const char* lookup, uint16_t type, CString* out)
{
    if (!out)
        return;
    out->Empty();
    MarketTexts& s = State();
    std::string key = GetMarketTextKey(type).str();
    if (!lookup || s.listed.empty() || !s.listed.count(key))
        return;
    auto market = s.texts.find(key);
    if (market == s.texts.end() || market->second.empty())
        return;
    auto it = market->second.find(lookup);
    if (it != market->second.end())
        *out = it->second;
}
