/*
 * Maps GBK characters to the letters their pinyin readings begin with, and turns stock names into
 * letter groups for lookup. Loading and freeing take the table's lock exclusively; name building
 * and the size query share it. A name is first split into a list of readings per character under
 * the lock, and the groups are then built from that list without it. Before a load the table is
 * empty, and names simply yield no letters.
 */
#include "core/PinyinTable.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

namespace {

// GBK bytes of one character -> its initial letters, in the order read.
struct PinyinMap {
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::string> letters;
};

PinyinMap& Table()
{
    // The map is never deleted, so code running in static destructors at exit can still use it.
    static PinyinMap* table = new PinyinMap;
    return *table;
}

constexpr int kFieldSize = 16;

}  // namespace

void LoadPinyinTable()
{
    PinyinMap& t = Table();
    // Held until the whole file is read, so readers wait and never see a half-filled table.
    std::unique_lock lock(t.mutex);
    // Cleared before the file check: a missing file leaves an empty table, not the former one.
    t.letters.clear();
    CString path = GetFolderPath(FOLDER_SETTING) + "pyjc.dat";
    if (_access(path, 0) != 0)
        return;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[2] = {letter, 0};
        CString list;
        ReadIniString(name, name, list, path);
        CStringArray chars;
        SplitString(list, ",", chars);
        for (CString c : chars) {
            c.Trim();
            if (c.IsEmpty())
                continue;
            std::string& entry = t.letters[Utf8ToGbk(c.str())];
            // Letters come in from A to Z, so a character listed under Z and C is stored as "C,Z";
            // a repeat within one list adds nothing.
            if (entry.empty())
                entry = name;
            else if (entry.find(letter) == std::string::npos)
                entry += std::string(",") + letter;
        }
    }
}

void FreePinyinTable()
{
    PinyinMap& t = Table();
    std::unique_lock lock(t.mutex);
    t.letters.clear();
}

int GetPinyinTableSize()
{
    PinyinMap& t = Table();
    std::shared_lock lock(t.mutex);
    return static_cast<int>(t.letters.size());
}

void BuildPinyinInitials(const char* gbkName, char* out, int size)
{
    if (!out)
        return;
    // Clears all 16 bytes whatever size is, since size limits the input alone. Slots not filled
    // below stay zero.
    std::memset(out, 0, kFieldSize);
    if (!gbkName || size <= 0)
        return;

    // The readings (initial letters) of each character of the name.
    std::vector<std::string> readings;
    {
        PinyinMap& t = Table();
        std::shared_lock lock(t.mutex);
        auto* p = reinterpret_cast<const unsigned char*>(gbkName);
        for (int i = 0; i < size && p[i] != 0;) {
            // A high byte at the very end of the field is taken alone, so the pair test does not
            // read past size.
            int len = (p[i] >= 0x80 && i + 1 < size && p[i + 1] >= 0x80) ? 2 : 1;
            auto it = t.letters.find(std::string(gbkName + i, static_cast<size_t>(len)));
            std::string letters;
            if (it != t.letters.end()) {
                for (char c : it->second)
                    if (c != ',')
                        letters += c;
            }
            // Unknown characters are kept as empty readings; the groups skip them, so later
            // letters move up.
            readings.push_back(letters);
            i += len;
        }
    }

    // Group 1: first reading of each character; counts the characters of
    // several readings met on the way.
    int pos = 0, several = 0;
    // For readings CZ, A, HX the four groups become CAH, ZAX, CAX and ZAH.
    for (const std::string& r : readings) {
        if (pos >= 4)
            break;
        if (r.size() >= 2)
            ++several;
        if (!r.empty())
            out[pos++] = r.front();
    }
    if (several == 0)
        return;
    // Group 2: last reading of each character.
    pos = 4;
    for (const std::string& r : readings) {
        if (pos >= 8)
            break;
        if (!r.empty())
            out[pos++] = r.back();
    }
    // With one such character of two readings, groups 3 and 4 would merely repeat 1 and 2.
    if (several < 2)
        return;
    // Group 3: the first character of several readings its first, every
    // later one its second. Group 4: the first one its second, all others
    // their first.
    auto fill = [&](int start, auto pick) {
        int p = start;
        bool seenSeveral = false;
        for (const std::string& r : readings) {
            if (p >= start + 4)
                break;
            if (r.empty())
                continue;
            bool isSeveral = r.size() >= 2;
            out[p++] = pick(r, isSeveral, seenSeveral);
            seenSeveral = seenSeveral || isSeveral;
        }
    };
    fill(8, [](const std::string& r, bool isSeveral, bool seen) { return isSeveral && seen ? r[1] : r[0]; });
    fill(12, [](const std::string& r, bool isSeveral, bool seen) { return isSeveral && !seen ? r[1] : r[0]; });
}
