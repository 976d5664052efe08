/*
 * Reads string table files into maps from id to text, one per module, and answers look-ups from
 * them. Loading parses the whole file before taking the exclusive lock, then puts the finished map
 * in place; look-ups run under the shared lock. A map never changes after that, and a replaced or
 * unloaded one moves to a retired list, so pointers LoadStringA gave out stay good. The Afx
 * functions at the end build on FindString or work on plain text alone.
 */
#include "platform/base/StringTable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include "platform/base/BackslashEscapes.h"
#include "platform/base/Library.h"
#include "platform/base/ResourceFolder.h"
#include "platform/base/ResourceHandle.h"
#include "platform/base/TextEncoding.h"

namespace tidemark {
namespace {

// A table larger than this is not a string table.
constexpr std::streamoff kMaxTableBytes = 16 << 20;

// The lock guards all three containers. A module stands in order exactly when byModule has an
// entry for it, so Install and UnloadStringTable change both under one exclusive lock.
struct Tables {
    std::shared_mutex lock;
    // Each table is immutable once loaded; replacing one keeps the old alive
    // for LoadStringA's read-only pointers.
    std::map<HINSTANCE, std::shared_ptr<const std::map<UINT, std::string>>> byModule;
    std::vector<HINSTANCE> order;  // load order
    // Grows by one map with each replacement or unload and is never emptied, since a caller may
    // still hold a pointer into an old map.
    std::vector<std::shared_ptr<const std::map<UINT, std::string>>> retired;
};

Tables& AllTables()
{
    // Never deleted, so code that runs during static destruction can still look up strings.
    static auto* tables = new Tables;
    return *tables;
}

// The whole text must be the number: from_chars skips no spaces, and the end check refuses
// trailing characters. "0x1F4" gives 500, while "0", "12a" and "70000" give nothing.
std::optional<UINT> ParseId(std::string_view text)
{
    int base = 10;
    // from_chars knows no 0x prefix, so it is cut off here. A bare "0x" stays decimal and fails at
    // the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<UINT>(value);
}

HINSTANCE ModuleOrProgram(HINSTANCE module) { return module ? module : GetModuleHandleA(nullptr); }

void Install(HINSTANCE module, std::map<UINT, std::string> strings)
{
    auto table = std::make_shared<const std::map<UINT, std::string>>(std::move(strings));
    Tables& tables = AllTables();
    std::unique_lock guard(tables.lock);
    auto& slot = tables.byModule[module];
    // A replaced table keeps its module's place in the load order; only a module without a table
    // joins at the end.
    if (slot)
        tables.retired.push_back(slot);
    else
        tables.order.push_back(module);
    slot = std::move(table);
}

// The caller must hold the lock. The result points into the map itself, so FindString and
// FindModuleString copy the text before releasing it.
const std::string* Lookup(const Tables& tables, HINSTANCE module, UINT id)
{
    auto table = tables.byModule.find(module);
    if (table == tables.byModule.end())
        return nullptr;
    auto entry = table->second->find(id);
    return entry == table->second->end() ? nullptr : &entry->second;
}

// The string for the id in the search order of FindString; null when none.
const std::string* Search(const Tables& tables, UINT id)
{
    // Read once, so the loop skips the same handle that was tried first even if another thread
    // sets a new one meanwhile.
    const HINSTANCE first = AfxGetResourceHandle();
    if (const std::string* text = Lookup(tables, first, id))
        return text;
    for (HINSTANCE module : tables.order)
        if (module != first)
            if (const std::string* text = Lookup(tables, module, id))
                return text;
    return nullptr;
}

}  // namespace

ParsedStringTable ParseStringTable(std::string_view text)
{
    ParsedStringTable parsed;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the reported number matches the
        // line in the file.
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed gives npos; the rest is then consumed whole and the loop
        // ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        auto problem = [&](const char* what) {
            parsed.problems.push_back("line " + std::to_string(number) + ": " + what);
        };
        // Only the first tab separates; later ones belong to the text.
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            problem("no tab between the id and the text");
            continue;
        }
        const auto id = ParseId(line.substr(0, tab));
        if (!id) {
            problem("the id is not a number from 1 to 65535");
            continue;
        }
        const std::string_view raw = line.substr(tab + 1);
        if (!IsValidUtf8(raw)) {
            problem("the text is not UTF-8");
            continue;
        }
        auto value = UnescapeBackslashes(raw);
        if (!value) {
            problem("unknown escape (only \\n \\t \\r \\\\)");
            continue;
        }
        if (value->empty()) {
            problem("empty text");
            continue;
        }
        // emplace leaves an existing entry alone, so the first line with a given id wins.
        if (!parsed.strings.emplace(*id, std::move(*value)).second)
            problem("the id was given before");
    }
    return parsed;
}

BOOL LoadStringTableFile(HINSTANCE module, const std::string& path)
{
    module = ModuleOrProgram(module);
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    // A failed open or seek becomes -1, so the check below refuses it before any buffer is
    // allocated.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (!in || size < 0 || size > kMaxTableBytes) {
        std::fprintf(stderr, "strings: cannot read the string table %s\n", path.c_str());
        // A failed load also drops the table the module had, and with it the module's place in the
        // load order.
        UnloadStringTable(module);
        return FALSE;
    }
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    if (!in) {
        std::fprintf(stderr, "strings: cannot read the string table %s\n", path.c_str());
        UnloadStringTable(module);
        return FALSE;
    }
    ParsedStringTable parsed = ParseStringTable(bytes);
    for (const std::string& problem : parsed.problems)
        std::fprintf(stderr, "strings: %s, %s (line left out)\n", path.c_str(), problem.c_str());
    // Lines left out do not fail the load; a file with no usable line still installs an empty
    // table.
    Install(module, std::move(parsed.strings));
    return TRUE;
}

BOOL LoadStringTable(HINSTANCE module, std::string_view tableName)
{
    const std::string folder = ResourceFolder();
    // The name must be a single file name within the strings folder, so one with a slash fails
    // like an empty name.
    if (folder.empty() || tableName.empty() || tableName.find('/') != std::string_view::npos) {
        std::fprintf(stderr, "strings: no resource folder holds the string table \"%.*s\"\n",
                     static_cast<int>(tableName.size()), tableName.data());
        UnloadStringTable(ModuleOrProgram(module));
        return FALSE;
    }
    return LoadStringTableFile(module, folder + "/strings/" + std::string(tableName) + ".txt");
}

void UnloadStringTable(HINSTANCE module)
{
    module = ModuleOrProgram(module);
    Tables& tables = AllTables();
    std::unique_lock guard(tables.lock);
    auto slot = tables.byModule.find(module);
    if (slot == tables.byModule.end())
        return;
    // Retired before the erase, which would otherwise free the map if this slot held the last
    // reference.
    tables.retired.push_back(slot->second);
    tables.byModule.erase(slot);
    std::erase(tables.order, module);
}

std::optional<std::string> FindModuleString(HINSTANCE module, UINT id)
{
    Tables& tables = AllTables();
    std::shared_lock guard(tables.lock);
    if (const std::string* text = Lookup(tables, ModuleOrProgram(module), id))
        return *text;
    return std::nullopt;
}

std::optional<std::string> FindString(UINT id)
{
    Tables& tables = AllTables();
    std::shared_lock guard(tables.lock);
    if (const std::string* text = Search(tables, id))
        return *text;
    return std::nullopt;
}

}  // namespace tidemark

namespace {

// The longest head of the text that fits the bytes without splitting a UTF-8 character.
size_t FittingLength(const std::string& text, size_t room)
{
    if (text.size() <= room)
        return text.size();
    // text[n] is the first byte cut off. While it is a continuation byte (10xxxxxx) the cut lies
    // inside a character, so it moves back: for bytes 61 C3 A9 and room 2, n goes from 2 to 1 and
    // only 61 is kept.
    size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

}  // namespace

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax)
{
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& tables = tidemark::AllTables();
    std::shared_lock guard(tables.lock);
    // Reads the one module's table only, without falling back to others as FindString does.
    const std::string* text = tidemark::Lookup(tables, tidemark::ModuleOrProgram(instance), id);
    if (!text) {
        // With bufferMax 0 nothing is written, so the caller's pointer keeps its old value and
        // only the result 0 tells of the failure.
        if (bufferMax > 0)
            buffer[0] = '\0';
        SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
        return 0;
    }
    if (bufferMax == 0) {
        // The tables are never changed in place, so the pointer stays good.
        const char* start = text->c_str();
        // Here buffer is the address of the caller's pointer variable and must have room for a
        // pointer, not for text.
        std::memcpy(buffer, &start, sizeof start);
        return static_cast<int>(text->size());
    }
    if (bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One byte is kept for the terminator, so bufferMax 1 yields an empty text and 0 even when the
    // string exists.
    const size_t n = FittingLength(*text, static_cast<size_t>(bufferMax - 1));
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Makes one pass over the format and never rescans inserted text, so a "%2" inside an argument
// stays literal. Only one digit is read: "%10" is argument 1 followed by "0".
void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString)
{
    std::string out;
    const std::string_view format = lpszFormat ? lpszFormat : "";
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
            const int index = format[i + 1] - '1';
            if (index < nString && rglpsz) {
                // A null argument counts as empty text, and its marker still disappears.
                out += rglpsz[index] ? rglpsz[index] : "";
                ++i;
                continue;
            }
        }
        // Also reached by a marker beyond the arguments: with nString 2, "%3" is copied as it
        // stands.
        out += c;
    }
    rString = out.c_str();
}

void AfxFormatStrings(CString& rString, UINT nIDS, LPCSTR const* rglpsz, int nString)
{
    const auto format = tidemark::FindString(nIDS);
    if (!format) {
        rString.Empty();
        return;
    }
    AfxFormatStrings(rString, format->c_str(), rglpsz, nString);
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) { AfxFormatStrings(rString, nIDS, &lpsz1, 1); }

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2)
{
    const LPCSTR texts[] = {lpsz1, lpsz2};
    AfxFormatStrings(rString, nIDS, texts, 2);
}

// Each round drops one piece and its separator. "a\nb" gives "b" for 1 and FALSE for 2, while
// "a\n" gives TRUE and an empty text for 1, so only the result tells an empty piece from a missing
// one.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep)
{
    rString.Empty();
    if (!lpszFullString || iSubString < 0)
        return FALSE;
    std::string_view rest = lpszFullString;
    for (int i = 0; i < iSubString; ++i) {
        const size_t sep = rest.find(chSep);
        if (sep == std::string_view::npos)
            return FALSE;
        rest.remove_prefix(sep + 1);
    }
    // For the last piece find gives npos, and substr then takes all that remains.
    rString = std::string(rest.substr(0, rest.find(chSep))).c_str();
    return TRUE;
}
