/*
 * Answers the Win32 registry calls from one process-wide store in memory, backed by a text file.
 * The Reg functions at the end pass their arguments to Store(), whose public methods take the
 * mutex, have Prepare() load the file where keys are needed, and turn the handle into a path and
 * the path into a Key. Reads copy straight out of that Key. Changes take a snapshot of the keys,
 * edit them in memory and rewrite the whole file; a failed write brings the snapshot back. Handles
 * stand for paths, not for Key objects, so they outlast reloads and rollbacks. The private helpers
 * expect the mutex to be held already.
 */
#include "platform/base/Registry.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/base/PercentDecode.h"
#include "platform/base/KnownFolders.h"

namespace {

constexpr std::string_view kFileName = "registry.ini";

struct RootName {
    ULONG_PTR handle;
    std::string_view name;
};
// The handle values must equal the HKEY_ macros of Registry.h. The names are the first element of
// every stored path, so renaming one here would make Prepare() skip the sections already saved
// under the old name.
constexpr RootName kRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"},
    {0x80000001u, "HKEY_CURRENT_USER"},
    {0x80000002u, "HKEY_LOCAL_MACHINE"},
};

ULONG_PTR HandleValue(HKEY key) { return reinterpret_cast<ULONG_PTR>(key); }

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Gives the form under which keys_ is sorted and searched. Only A to Z change, by adding 32 ('S'
// is 83, 's' is 115); bytes outside ASCII stay, so two names that differ in the case of an
// accented letter are two keys.
std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// ---------------------------------------------------------------------------
// Escapes of the file form

bool NeedsEscape(unsigned char c, bool inName)
{
    // '%' is escaped in names and texts alike, or a literal "%41" would be read back as "A".
    // Control characters include line feed and carriage return, which would otherwise break the
    // one-line form.
    if (c < 0x20 || c == 0x7F || c == '%')
        return true;
    // These characters carry the syntax of a line in front of the data: '=' ends the name,
    // brackets frame a section, ';' starts a comment and a lone '@' is the unnamed value. After
    // the type's colon they are harmless, so texts keep them.
    return inName && (c == '=' || c == '[' || c == ']' || c == ';' || c == '@');
}

// The name "a=b " becomes "a%3Db%20", while the same characters as a text stay as they are.
// PercentDecode() reverses it on reading.
std::string Escape(std::string_view text, bool inName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A blank counts as an edge when it is the first or last character, so a name of a single
        // blank is escaped too. Blanks inside a name stay readable.
        const bool edgeBlank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == text.size());
        if (NeedsEscape(c, inName) || (inName && edgeBlank)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string ToHex(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Gives nothing for an odd number of digits or a character that is no hex digit, so a damaged line
// is dropped whole rather than read in part. Empty input is valid and gives empty bytes, as an
// empty binary value needs.
std::optional<std::string> FromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigitValue(hex[i]);
        const int lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Little-endian integer of n bytes as n*2 hex digits, most significant first.
std::string IntegerText(std::string_view bytes)
{
    // The stored bytes 2A 00 00 00 (42) are turned round to 00 00 00 2A and written as "0000002a".
    std::string reversed(bytes.rbegin(), bytes.rend());
    return ToHex(reversed);
}

// Reverses IntegerText(). The text must have exactly two digits per byte, so a dword of "2a" is
// refused and "0000002a" gives four bytes; readers of the value can thus rely on its width.
std::optional<std::string> IntegerBytes(std::string_view text, size_t width)
{
    if (text.size() != width * 2)
        return std::nullopt;
    auto bytes = FromHex(text);
    if (bytes)
        std::reverse(bytes->begin(), bytes->end());
    return bytes;
}

// ---------------------------------------------------------------------------
// The keys and their values

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;  // texts without their terminating zero

    // Compares name, type and data byte for byte. Change() relies on this to tell whether anything
    // has to be written, so a new field has to take part in it.
    bool operator==(const Value&) const = default;
};

struct Key {
    // Keeps the spelling for the file and for enumeration; lookups go through the folded map key
    // instead.
    std::string path;  // as first created: "HKEY_CURRENT_USER\\Software\\..."
    std::vector<Value> values;

    bool operator==(const Key&) const = default;

    // The pointer leads into the vector and is void once a value is added or removed or keys_ is
    // assigned anew.
    Value* Find(std::string_view name)
    {
        const auto it = std::find_if(values.begin(), values.end(),
                                     [&](const Value& v) { return EqualsNoCaseAscii(v.name, name); });
        return it == values.end() ? nullptr : &*it;
    }
};

// Writes what ParseValueLine() reads, and the two must change together. A type without a case of
// its own, or an integer of the wrong size, falls to the last form with its number: a REG_DWORD of
// two bytes 01 02 becomes "hex(4):0102". No data is lost that way, and REG_MULTI_SZ (7) keeps its
// inner zeros.
std::string ValueLine(const Value& v)
{
    std::string line = v.name.empty() ? std::string("@") : Escape(v.name, true);
    line += '=';
    if (v.type == REG_SZ)
        line += "sz:" + Escape(v.data, false);
    else if (v.type == REG_EXPAND_SZ)
        line += "expand_sz:" + Escape(v.data, false);
    else if (v.type == REG_DWORD && v.data.size() == 4)
        line += "dword:" + IntegerText(v.data);
    else if (v.type == REG_QWORD && v.data.size() == 8)
        line += "qword:" + IntegerText(v.data);
    else if (v.type == REG_BINARY)
        line += "binary:" + ToHex(v.data);
    else
        line += "hex(" + std::to_string(v.type) + "):" + ToHex(v.data);
    return line;
}

// Splits at the first '=' and then at the first ':' after it. Names have their '=' escaped and the
// type holds no colon, so further colons belong to the data: "Url=sz:a:b" gives the text "a:b".
std::optional<Value> ParseValueLine(std::string_view line)
{
    const size_t eq = line.find('=');
    const size_t colon = eq == std::string_view::npos ? eq : line.find(':', eq);
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = line.substr(0, eq);
    const std::string_view type = line.substr(eq + 1, colon - eq - 1);
    const std::string_view data = line.substr(colon + 1);
    Value v;
    // The test comes before decoding: a value really named "@" stands in the file as "%40" and so
    // isn't taken for the unnamed one.
    v.name = name == "@" ? std::string() : PercentDecode(name);
    std::optional<std::string> bytes;
    if (type == "sz" || type == "expand_sz") {
        v.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
        bytes = PercentDecode(data);
    } else if (type == "dword") {
        v.type = REG_DWORD;
        bytes = IntegerBytes(data, 4);
    } else if (type == "qword") {
        v.type = REG_QWORD;
        bytes = IntegerBytes(data, 8);
    } else if (type == "binary") {
        v.type = REG_BINARY;
        bytes = FromHex(data);
    } else if (type.size() > 5 && type.substr(0, 4) == "hex(" && type.back() == ')') {
        // The substring starts after "hex(", so for "hex(7)" strtoul sees "7)" and stops at the
        // bracket.
        v.type = static_cast<DWORD>(std::strtoul(std::string(type.substr(4)).c_str(), nullptr, 10));
        bytes = FromHex(data);
    }
    // Reached with no bytes for an unknown type word as well as for data that does not fit its
    // type.
    if (!bytes)
        return std::nullopt;
    v.data = std::move(*bytes);
    return v;
}

// ---------------------------------------------------------------------------

class RegistryStore {
public:
    // An empty file_ differs from the path Prepare() works out, which makes the next call read
    // again. Open handles stay valid, since they are looked up by path.
    void Reload()
    {
        std::lock_guard lock(mutex_);
        file_.clear();
        keys_.clear();
    }

    // Serves both opening and creating. The base must still exist; a key deleted under an open
    // handle gives ERROR_KEY_DELETED. A null or empty subKey yields a second handle to the base
    // itself, to be closed on its own.
    LSTATUS Open(HKEY base, LPCSTR subKey, PHKEY result, bool create, LPDWORD disposition)
    {
        if (!result)
            return ERROR_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        Prepare();
        const auto basePath = PathOf(base);
        if (!basePath)
            return ERROR_INVALID_HANDLE;
        if (!Exists(*basePath))
            return ERROR_KEY_DELETED;
        const std::string path = Join(*basePath, subKey ? subKey : "");
        const bool existed = Exists(path);
        if (!existed) {
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            // Creating may add several parent keys at once, so the whole map is kept for the
            // rollback. Result and disposition are set after the write succeeds, and a failed
            // create hands out no handle.
            const auto before = keys_;
            CreatePath(path);
            if (const LSTATUS rc = Save(); rc != ERROR_SUCCESS) {
                keys_ = before;
                return rc;
            }
        }
        if (disposition)
            *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        // Numbers go up by 4 and a closed one isn't handed out again, so a stale handle is refused
        // instead of reaching some other key.
        const ULONG_PTR handle = nextHandle_;
        nextHandle_ += 4;
        handles_[handle] = path;
        *result = reinterpret_cast<HKEY>(handle);
        return ERROR_SUCCESS;
    }

    LSTATUS Close(HKEY key)
    {
        std::lock_guard lock(mutex_);
        // Predefined roots are not in handles_; closing one succeeds and it stays usable.
        if (RootOf(key))
            return ERROR_SUCCESS;
        return handles_.erase(HandleValue(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    // An empty subKey names the key of the handle itself. Other handles to the deleted key remain
    // in handles_ and report ERROR_KEY_DELETED until a key of that path is created again.
    LSTATUS DeleteKey(HKEY base, LPCSTR subKey)
    {
        if (!subKey)
            return ERROR_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        Prepare();
        const auto basePath = PathOf(base);
        if (!basePath)
            return ERROR_INVALID_HANDLE;
        const std::string path = Join(*basePath, subKey);
        const std::string folded = Fold(path);
        if (IsRootPath(path))
            return ERROR_ACCESS_DENIED;
        const auto it = keys_.find(folded);
        if (it == keys_.end())
            return ERROR_FILE_NOT_FOUND;
        // Refusing keys with children keeps the rule that every key below a root has its parents
        // in keys_, which CreatePath() sets up and enumeration needs to reach it.
        if (!Children(folded).empty())
            return ERROR_ACCESS_DENIED;
        return Change([&] { keys_.erase(folded); });
    }

    // The type is filled in before the data is copied, so a caller whose buffer is too small still
    // learns it.
    LSTATUS Query(HKEY key, LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size)
    {
        std::lock_guard lock(mutex_);
        Key* k = nullptr;
        if (const LSTATUS rc = KeyOf(key, k); rc != ERROR_SUCCESS)
            return rc;
        const Value* v = k ? k->Find(name ? name : "") : nullptr;
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        return CopyData(*v, data, size);
    }

    LSTATUS Set(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size)
    {
        if (!data && size > 0)
            return ERROR_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        Key* k = nullptr;
        if (const LSTATUS rc = KeyOf(key, k); rc != ERROR_SUCCESS)
            return rc;
        std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
        // With no zero in the bytes, find() gives npos and the minimum keeps the full size. For
        // "ab", zero, "cd" (size 5) the text "ab" is stored. Other types keep their zeros.
        if (IsTextType(type))
            bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        const std::string valueName = name ? name : "";
        // KeyOf() has just resolved this handle under the same lock, so value() cannot fail here.
        const std::string path = PathOf(key).value();
        return Change([&] {
            // Looks the key up by path because k is null for a root that has no values yet; such a
            // root gets its Key here, at its first value.
            Key& target = keys_.try_emplace(Fold(path), Key{path, {}}).first->second;
            // An existing value keeps its place and the spelling of its name; only type and data
            // change. A new one goes to the end, which gives the order of enumeration.
            if (Value* v = target.Find(valueName)) {
                v->type = type;
                v->data = bytes;
            } else {
                target.values.push_back(Value{valueName, type, bytes});
            }
        });
    }

    LSTATUS DeleteValue(HKEY key, LPCSTR name)
    {
        std::lock_guard lock(mutex_);
        Key* k = nullptr;
        if (const LSTATUS rc = KeyOf(key, k); rc != ERROR_SUCCESS)
            return rc;
        const std::string valueName = name ? name : "";
        if (!k || !k->Find(valueName))
            return ERROR_FILE_NOT_FOUND;
        // Copied before the change, so that the edit does not depend on k.
        const std::string folded = Fold(k->path);
        return Change([&] {
            auto& values = keys_[folded].values;
            values.erase(std::remove_if(values.begin(), values.end(),
                                        [&](const Value& v) { return EqualsNoCaseAscii(v.name, valueName); }),
                         values.end());
        });
    }

    // The child list is worked out anew at each call. Deleting a subkey between calls moves the
    // later ones down by one index, so a loop that deletes should keep asking for the same index.
    LSTATUS EnumKey(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPSTR keyClass, LPDWORD classLength,
                    FILETIME* lastWriteTime)
    {
        if (!name || !nameLength)
            return ERROR_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        Key* k = nullptr;
        if (const LSTATUS rc = KeyOf(key, k); rc != ERROR_SUCCESS)
            return rc;
        const std::vector<std::string> children = Children(Fold(PathOf(key).value()));
        if (index >= children.size())
            return ERROR_NO_MORE_ITEMS;
        const std::string& child = keys_.at(children[index]).path;
        // The leaf is taken from the path as first created, so the caller sees the original
        // capitals although the order comes from the folded form.
        const std::string_view leaf = std::string_view(child).substr(child.rfind('\\') + 1);
        // One more character is needed for the zero: "Maker" needs a length of at least 6, and 5
        // is reported back. On ERROR_MORE_DATA the length is left as it was.
        if (leaf.size() + 1 > *nameLength)
            return ERROR_MORE_DATA;
        std::memcpy(name, leaf.data(), leaf.size());
        name[leaf.size()] = '\0';
        *nameLength = static_cast<DWORD>(leaf.size());
        // Classes and write times are not stored, so an empty class and a zero time are reported.
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = '\0';
        if (classLength)
            *classLength = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME{};
        return ERROR_SUCCESS;
    }

    LSTATUS EnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD type, LPBYTE data,
                      LPDWORD size)
    {
        if (!name || !nameLength)
            return ERROR_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        Key* k = nullptr;
        if (const LSTATUS rc = KeyOf(key, k); rc != ERROR_SUCCESS)
            return rc;
        if (!k || index >= k->values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& v = k->values[index];
        if (v.name.size() + 1 > *nameLength)
            return ERROR_MORE_DATA;
        // Name and length are written before the data is copied. If the data then gives
        // ERROR_MORE_DATA, nameLength already holds the name's length and must be set to the
        // buffer size again before a retry.
        std::memcpy(name, v.name.data(), v.name.size());
        name[v.name.size()] = '\0';
        *nameLength = static_cast<DWORD>(v.name.size());
        if (type)
            *type = v.type;
        return CopyData(v, data, size);
    }

private:
    // --- handles and paths --------------------------------------------------

    static std::optional<std::string_view> RootOf(HKEY key)
    {
        for (const RootName& root : kRoots)
            if (root.handle == HandleValue(key))
                return root.name;
        return std::nullopt;
    }

    // Paths hold no trailing separator (Join() drops empty elements), so a path without a
    // backslash is a bare root.
    static bool IsRootPath(std::string_view path) { return path.find('\\') == std::string_view::npos; }

    std::optional<std::string> PathOf(HKEY key) const
    {
        if (const auto root = RootOf(key))
            return std::string(*root);
        const auto it = handles_.find(HandleValue(key));
        if (it == handles_.end())
            return std::nullopt;
        return it->second;
    }

    // Empty elements are skipped, so "Software\\Maker\\" names "Software\\Maker".
    static std::string Join(std::string path, std::string_view subKey)
    {
        while (!subKey.empty()) {
            const size_t sep = subKey.find('\\');
            const std::string_view element = subKey.substr(0, sep);
            if (!element.empty()) {
                path += '\\';
                path += element;
            }
            if (sep == std::string_view::npos)
                break;
            subKey.remove_prefix(sep + 1);
        }
        return path;
    }

    // Roots exist even without an entry in keys_.
    bool Exists(const std::string& path) const { return IsRootPath(path) || keys_.count(Fold(path)) > 0; }

    // Adds the key and its missing parents, but not the root: for "HKEY_CURRENT_USER\A\B" the
    // prefixes are "HKEY_CURRENT_USER\A" and then the full path. try_emplace leaves existing keys
    // with their values and spelling.
    void CreatePath(const std::string& path)
    {
        for (size_t sep = path.find('\\'); sep != std::string::npos; sep = path.find('\\', sep + 1)) {
            const size_t end = path.find('\\', sep + 1);
            const std::string prefix = path.substr(0, end);
            keys_.try_emplace(Fold(prefix), Key{prefix, {}});
        }
    }

    // Folded paths of the direct subkeys, in folded name order.
    std::vector<std::string> Children(const std::string& folded) const
    {
        std::vector<std::string> out;
        // The closing backslash keeps "software2" from passing as a child of "software". Paths
        // with this prefix stand together in the sorted map, so the loop can stop at the first
        // that lacks it; a further backslash marks a deeper key, which is skipped.
        const std::string prefix = folded + '\\';
        for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it)
            if (it->first.find('\\', prefix.size()) == std::string::npos)
                out.push_back(it->first);
        return out;
    }

    // The key a handle names; k stays null for a root without values.
    LSTATUS KeyOf(HKEY key, Key*& k)
    {
        // Must run before the lookup, since it may clear keys_ and void pointers taken earlier.
        // Callers therefore use k only within the same locked call.
        Prepare();
        const auto path = PathOf(key);
        if (!path)
            return ERROR_INVALID_HANDLE;
        const auto it = keys_.find(Fold(*path));
        if (it != keys_.end())
            k = &it->second;
        else if (!IsRootPath(*path))
            return ERROR_KEY_DELETED;
        return ERROR_SUCCESS;
    }

    // The Win32 size protocol shared by Query() and EnumValue(). Texts are stored without their
    // zero, so "abc" needs 4 bytes and the zero is added while copying. With neither buffer nor
    // size pointer the call merely confirms that the value exists.
    static LSTATUS CopyData(const Value& v, LPBYTE data, LPDWORD size)
    {
        const size_t needed = v.data.size() + (IsTextType(v.type) ? 1 : 0);
        if (!data) {
            if (size)
                *size = static_cast<DWORD>(needed);
            return ERROR_SUCCESS;
        }
        if (!size)
            return ERROR_INVALID_PARAMETER;
        if (*size < needed) {
            *size = static_cast<DWORD>(needed);
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, v.data.data(), v.data.size());
        if (IsTextType(v.type))
            data[v.data.size()] = 0;
        *size = static_cast<DWORD>(needed);
        return ERROR_SUCCESS;
    }

    // --- the file -------------------------------------------------------------

    // Applies a change and writes the file; a failed write undoes the change.
    // A change that leaves every key as it was writes nothing: programs set
    // the same values at every start, and each write waits for the disk.
    template <class Fn>
    LSTATUS Change(Fn&& change)
    {
        // Copies all keys, which allows any edit to be compared and undone. After a rollback,
        // pointers into keys_ must not be used, so the functions passed in look up their key
        // themselves.
        const auto before = keys_;
        change();
        if (keys_ == before)
            return ERROR_SUCCESS;
        const LSTATUS rc = Save();
        if (rc != ERROR_SUCCESS)
            keys_ = before;
        return rc;
    }

    // Reads the file when it was never read or the data root moved.
    void Prepare()
    {
        std::string file = DataRoot() + std::string(kFileName);
        // The common case: the path is compared at each call, the file itself is not looked at. An
        // edit from outside stays unseen until ReloadRegistry().
        if (file == file_)
            return;
        file_ = std::move(file);
        keys_.clear();
        // A file that doesn't exist yet just gives no lines, and the store starts with the shell
        // folders alone.
        std::ifstream in(file_, std::ios::binary);
        std::string line;
        Key* current = nullptr;
        while (std::getline(in, line)) {
            // Accepts files with Windows line ends. A carriage return that belongs to a text is
            // escaped as %0D and isn't touched.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                const size_t close = line.rfind(']');
                // Cleared before the checks, so values below a malformed or unknown section are
                // skipped instead of landing in the section before it.
                current = nullptr;
                if (close == std::string::npos)
                    continue;
                // Empty elements are dropped as from any subkey: a key of an
                // empty name would list itself as its own subkey.
                const std::string raw = PercentDecode(line.substr(1, close - 1));
                const size_t sep = raw.find('\\');
                const std::string_view rest =
                    sep == std::string::npos ? std::string_view() : std::string_view(raw).substr(sep + 1);
                const std::string path = Join(raw.substr(0, sep), rest);
                if (!RootForName(path.substr(0, path.find('\\'))))
                    continue;  // not below a root we know: ignored
                CreatePath(path);
                // Finds the key CreatePath() has just made, or makes the entry for a bare root,
                // which CreatePath() leaves out. A section that appears twice adds its values to
                // the same key.
                current = &keys_.try_emplace(Fold(path), Key{path, {}}).first->second;
            } else if (current) {
                auto v = ParseValueLine(line);
                // Of two values with the same name, the first in the file wins.
                if (v && !current->Find(v->name))
                    current->values.push_back(std::move(*v));
            }
        }
        // Has to follow the reading: it fills in just the names the file did not set.
        AddShellFolders();
    }

    // The shell folders of this data root, where Windows keeps them
    // (KnownFolders.h); values the file holds stay as they are. They are
    // made anew from the data root each time, never saved, so a data root
    // moved elsewhere reports its own folders.
    static constexpr std::string_view kShellFolderKeys[] = {"User Shell Folders", "Shell Folders"};
    static std::string ShellFolderKeyPath(std::string_view name)
    {
        return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\" + std::string(name);
    }

    void AddShellFolders()
    {
        for (std::string_view name : kShellFolderKeys) {
            const std::string path = ShellFolderKeyPath(name);
            CreatePath(path);
            Key& key = keys_.try_emplace(Fold(path), Key{path, {}}).first->second;
            for (size_t i = 0; i < tidemark::kShellFolderNameCount; ++i) {
                const auto& folder = tidemark::kShellFolderNames[i];
                if (!key.Find(folder.registryName))
                    key.values.push_back(Value{folder.registryName, REG_SZ, tidemark::KnownFolderPath(folder.csidl)});
            }
        }
    }

    // True for a value that AddShellFolders() would make again just as it is. A folder the program
    // set to some other path, or stored with another type, fails the test and is saved.
    static bool IsShellFolderDefault(const Key& key, const Value& value)
    {
        if (value.type != REG_SZ)
            return false;
        for (std::string_view name : kShellFolderKeys) {
            if (!EqualsNoCaseAscii(key.path, ShellFolderKeyPath(name)))
                continue;
            for (size_t i = 0; i < tidemark::kShellFolderNameCount; ++i) {
                const auto& folder = tidemark::kShellFolderNames[i];
                if (EqualsNoCaseAscii(value.name, folder.registryName))
                    return value.data == tidemark::KnownFolderPath(folder.csidl);
            }
        }
        return false;
    }

    static bool RootForName(std::string_view name)
    {
        return std::any_of(std::begin(kRoots), std::end(kRoots),
                           [&](const RootName& r) { return EqualsNoCaseAscii(r.name, name); });
    }

    // Builds the file from keys_ alone, sorted by folded path, and hands it over as one text. Keys
    // without values still get their section line, or they would be gone after the next load.
    LSTATUS Save()
    {
        std::ostringstream out;
        out << "; Registry values of Tidemark, one section per key.\n";
        for (const auto& [folded, key] : keys_) {
            out << '[' << EscapePath(key.path) << "]\n";
            for (const Value& v : key.values)
                if (!IsShellFolderDefault(key, v))
                    out << ValueLine(v) << '\n';
        }
        std::string replaced;
        return tidemark::ReplaceNativeFile(file_, out.str(), replaced) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }

    // Escapes element by element, so a blank at the edge of any key name is kept as %20 and the
    // separators stay plain.
    static std::string EscapePath(std::string_view path)
    {
        std::string out;
        for (;;) {
            const size_t sep = path.find('\\');
            out += Escape(path.substr(0, sep), true);
            if (sep == std::string_view::npos)
                return out;
            out += '\\';
            path.remove_prefix(sep + 1);
        }
    }

    // Not recursive: code that runs under the lock must not call the Reg functions, or it would
    // block on itself.
    std::mutex mutex_;
    std::string file_;                      // the file keys_ was read from
    // The sort order matters: Children() depends on it, so an unordered map would not do.
    std::map<std::string, Key> keys_;       // folded path -> key
    std::unordered_map<ULONG_PTR, std::string> handles_;  // open handle -> path
    ULONG_PTR nextHandle_ = 0x1000;
};

// Never destroyed: static objects of the program write values from their
// destructors at exit.
RegistryStore& Store()
{
    // The language makes this first initialization thread-safe, so calls from several threads or
    // from static constructors need no setup.
    static RegistryStore& store = *new RegistryStore;
    return store;
}

} // namespace

// Opening and creating share RegistryStore::Open(); the flag decides whether a missing key is an
// error or is made.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return Store().Open(key, subKey, result, false, nullptr);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition)
{
    return Store().Open(key, subKey, result, true, disposition);
}

LSTATUS RegCloseKey(HKEY key) { return Store().Close(key); }

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) { return Store().DeleteKey(key, subKey); }

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return Store().Query(key, name, type, data, size);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    return Store().Set(key, name, type, data, size);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) { return Store().DeleteValue(key, name); }

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime)
{
    return Store().EnumKey(key, index, name, nameLength, keyClass, classLength, lastWriteTime);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD size)
{
    return Store().EnumValue(key, index, name, nameLength, type, data, size);
}

void ReloadRegistry() { Store().Reload(); }
