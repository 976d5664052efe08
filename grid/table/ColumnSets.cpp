/*
 * Reads and writes column sets in one settings file, builds the menu that offers them, and works
 * out column order and header captions. No set is kept between calls: the menu text and a set's
 * ids come from the file again, so a set written by WriteColumnSet shows in the next menu.
 * ArrangeColumns works on ids alone and needs no file. Captions take two steps:
 * ChooseColumnMapSection picks a section by its name, market first and list name second, then
 * ReadColumnCaptionMap reads that section's pairs.
 */
#include "grid/table/ColumnSets.h"

#include <algorithm>
#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"

CString ColumnSetFilePath() { return GetFolderPath(FOLDER_SETTING) + "TableColGroup.cfg"; }
CString ColumnMapFilePath() { return GetFolderPath(FOLDER_SETTING) + "TableColMap.cfg"; }

namespace {

std::vector<CString> SectionNames(const CString& path)
{
    // The null section asks for the names of the sections instead of the keys inside one.
    CStringArray names;
    ReadIniSectionKeys(nullptr, names, path);
    std::vector<CString> out;
    for (int i = 0; i < names.GetSize(); ++i)
        out.push_back(names[i]);
    return out;
}

// strtol stops at the first character that is no digit, so "10049,80" gives 10049. Text without a
// leading number gives 0, which the callers drop with their id > 0 test.
int FirstNumber(const CString& text)
{
    return static_cast<int>(std::strtol(text.GetString(), nullptr, 10));
}

// The mark that places an identity column: after or before another one.
struct Placement {
    int id;
    std::vector<std::pair<int, bool>> anchors;  // (anchor id, after)
};
// Anchors are tried from left to right and the first one already placed decides. So 10047 goes
// right behind 10058 if that is there, else behind 10075, else behind 10073. Identity ids without
// an entry, such as 10073 or 11000, go to the front.
const Placement kPlacements[] = {
    {10047, {{10058, true}, {10075, true}, {10073, true}}},
    {10058, {{10047, false}, {10075, true}, {10073, true}}},
    {10075, {{10073, true}, {10047, false}, {10058, false}}},
    {10076, {{10047, true}, {10058, false}, {10073, false}}},
};

}  // namespace

std::vector<CString> ReadColumnSetNames() { return SectionNames(ColumnSetFilePath()); }

std::vector<int> ReadColumnSet(const CString& name)
{
    std::vector<int> ids;
    for (const auto& [key, value] : ReadIniSectionPairs(name, ColumnSetFilePath())) {
        const int id = FirstNumber(value);
        if (id > 0)
            ids.push_back(id);
    }
    return ids;
}

void WriteColumnSet(const CString& name, const std::vector<int>& ids)
{
    const CString path = ColumnSetFilePath();
    // A null key removes the whole section first. Without this, writing three ids over a set of
    // five would leave the old keys 3 and 4 behind, and ReadColumnSet would return them too.
    WriteIniString(name, nullptr, nullptr, path);
    for (size_t i = 0; i < ids.size(); ++i) {
        CString key;
        key.Format("%i", static_cast<int>(i));
        WriteIniInt(name, key, ids[i], path);
    }
}

CString ColumnSetMenuText(const CString& name)
{
    const std::vector<int> ids = ReadColumnSet(name);
    CString text;
    for (size_t i = 0; i < ids.size() && i < 3; ++i) {
        if (i > 0)
            text += ",";
        text += GetColumnCaption(ids[i]);
    }
    if (ids.size() > 3)
        text += "...";
    return text;
}

// The command of an item is its position in the file, 27448 for the first and at most 27467.
// Whoever handles the command must look the name up in the same order, before the file changes.
int AppendColumnSetItems(CMenu& menu, const CString& current)
{
    const std::vector<CString> names = ReadColumnSetNames();
    const int count = std::min<int>(static_cast<int>(names.size()), kColumnSetMenuLimit);
    int checked = -1;
    for (int i = 0; i < count; ++i) {
        menu.AppendMenu(MF_STRING, kColumnSetFirstCommand + static_cast<UINT>(i),
                        names[static_cast<size_t>(i)] + ":" + ColumnSetMenuText(names[static_cast<size_t>(i)]));
        // Case is ignored; if two names differ only in case, the later one gets the mark. With no
        // match checked stays -1 and no item is marked.
        if (names[static_cast<size_t>(i)].CompareNoCase(current) == 0)
            checked = i;
    }
    if (checked >= 0)
        menu.CheckMenuRadioItem(kColumnSetFirstCommand, kColumnSetFirstCommand + static_cast<UINT>(count - 1),
                                kColumnSetFirstCommand + static_cast<UINT>(checked), MF_BYCOMMAND);
    return count;
}

// ArrangeColumns leaves this order unchanged: the first four ids become the fixed columns and the
// other fifteen follow.
const std::vector<int>& DefaultColumnSet()
{
    static const std::vector<int> ids = {10073, 10075, 10058, 10047, 10048, 10049, 10050, 10051, 10052, 10053,
                                         10054, 10055, 10056, 10057, 10067, 10122, 10070, 10059, 10060};
    return ids;
}

bool IsIdentityColumn(int id)
{
    switch (id) {
    case 10047: case 10058: case 10073: case 10075: case 10076:
    case 11000: case 11020: case 11040: case 11066: case 11082:
        return true;
    default:
        return false;
    }
}

// Ids are placed one at a time, so a position depends on what is already there. For {10047, 10049,
// 10058, 10073}: 10047 starts the fixed list, 10049 goes to the rest, 10058 is put before 10047,
// and 10073 goes to the front. The result is 10073, 10058, 10047, 10049 with fixedCount 3.
ArrangedColumns ArrangeColumns(const std::vector<int>& ids)
{
    std::vector<int> fixed;
    std::vector<int> rest;
    const auto present = [&](int id) {
        return std::find(fixed.begin(), fixed.end(), id) != fixed.end() ||
               std::find(rest.begin(), rest.end(), id) != rest.end();
    };
    for (int id : ids) {
        if (present(id))
            continue;
        if (!IsIdentityColumn(id)) {
            rest.push_back(id);
            continue;
        }
        size_t at = 0;  // 序 and the detail time columns go first
        for (const Placement& placement : kPlacements) {
            if (placement.id != id)
                continue;
            for (const auto& [anchor, after] : placement.anchors) {
                const auto found = std::find(fixed.begin(), fixed.end(), anchor);
                if (found != fixed.end()) {
                    at = static_cast<size_t>(found - fixed.begin()) + (after ? 1 : 0);
                    // Ends the anchor search only; a later anchor must not override the first one
                    // found.
                    break;
                }
            }
        }
        fixed.insert(fixed.begin() + static_cast<std::ptrdiff_t>(at), id);
    }
    ArrangedColumns arranged;
    arranged.fixedCount = static_cast<int>(fixed.size());
    arranged.ids = fixed;
    arranged.ids.insert(arranged.ids.end(), rest.begin(), rest.end());
    return arranged;
}

CString ChooseColumnMapSection(uint16_t marketType, const CString& listName, const std::vector<CString>& sections)
{
    CString market;
    // The sign extension makes 0x9101 print as "ffff9101", and Right(4) cuts it back to "9101".
    // Small values are not padded: 0x0101 prints as "101", fails the length test and goes straight
    // to the list name.
    market.Format("%0x", static_cast<unsigned>(static_cast<int16_t>(marketType)) & 0xFFFFFFFFu);
    market = market.Right(4);
    if (market.GetLength() == 4) {
        market.MakeUpper();
        // An exact market wins at once; "110*" replaces an earlier choice,
        // "1***" only fills an empty one.
        CString chosen;
        // The market is searched for anywhere in the name, so one section can serve several, as in
        // "1101,120*". The search minds case, so hex letters in section names must be capitals.
        for (const CString& section : sections) {
            if (section.Find(market) >= 0)
                return section;
            if (section.Find(market.Left(3) + "*") >= 0)
                chosen = section;
            else if (section.Find(market.Left(1) + "***") >= 0 && chosen.IsEmpty())
                chosen = section;
        }
        if (!chosen.IsEmpty())
            return chosen;
    }
    if (listName.IsEmpty())
        return CString();
    CString list = listName;
    list.MakeUpper();
    // A section name is split at its commas, and the first section with a matching piece wins. The
    // list name is in capitals here but the pieces are compared as written.
    for (const CString& section : sections) {
        int start = 0;
        for (;;) {
            const int comma = section.Find(',', start);
            CString piece = comma < 0 ? section.Mid(start) : section.Mid(start, comma - start);
            const bool leading = piece.Left(1) == "*";
            const bool trailing = piece.GetLength() > 0 && piece.Right(1) == "*";
            if (leading)
                piece = piece.Mid(1);
            // For a bare "*" both flags come from the same character, which the leading cut has
            // already removed, so nothing is left to cut here.
            if (trailing && piece.GetLength() > 0 && piece.Right(1) == "*")
                piece = piece.Left(piece.GetLength() - 1);
            // A leading "*" needs something before the rest, a trailing one
            // something after it; a bare "*" takes any list.
            bool matches = piece.IsEmpty() && (leading || trailing);
            if (!piece.IsEmpty()) {
                // For the list "ABCD", "*CD" is found at 2 and matches, "AB*" matches because 0 +
                // 2 < 4, and "ABCD*" fails because 0 + 4 is not below 4. A piece without stars
                // matches anywhere in the name, so "BC" matches as well.
                const int found = list.Find(piece, leading ? 1 : 0);
                matches = found >= 0 && (!trailing || found + piece.GetLength() < list.GetLength());
            }
            if (matches)
                return section;
            if (comma < 0)
                break;
            start = comma + 1;
        }
    }
    return CString();
}

std::map<int, CString> ReadColumnCaptionMap(uint16_t marketType, const CString& listName)
{
    std::map<int, CString> captions;
    const CString path = ColumnMapFilePath();
    const CString section = ChooseColumnMapSection(marketType, listName, SectionNames(path));
    if (section.IsEmpty())
        return captions;
    for (const auto& [key, value] : ReadIniSectionPairs(section, path)) {
        const int id = FirstNumber(key);
        // An entry without text is skipped, so it does not take the id away from a later entry
        // that has a caption.
        if (id > 0 && !value.IsEmpty())
            captions.emplace(id, value);
    }
    return captions;
}
