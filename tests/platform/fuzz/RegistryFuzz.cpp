// Fuzz entry of the registry file: any "registry.ini" in the data root is
// read, and every key and value is listed through the enumeration and query
// functions, whose buffer rules are checked at the edges (a buffer one short
// gets ERROR_MORE_DATA, the size needed and no byte written). Then a value
// taken from the input is set. Properties: reading the same file twice gives
// the same keys; what is set reads back; the file written reads back to
// exactly the keys and values that were held, and setting the same value
// again leaves its bytes as they are.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Registry.h"
#include "tests/platform/fuzz/FuzzScratch.h"

namespace {

struct ValueSnapshot {
    std::string name;
    DWORD type = 0;
    std::string data;
    bool operator==(const ValueSnapshot&) const = default;
};

struct KeySnapshot {
    std::string path;
    std::vector<ValueSnapshot> values;
    bool operator==(const KeySnapshot&) const = default;
};

using Tree = std::vector<KeySnapshot>;

constexpr DWORD kNameRoom = 1 << 15;  // longer than any line of an input
constexpr char kSentinel = 0x5A;

// The name of value or subkey `index`, checking that a buffer one short is
// refused and a buffer that fits gets the name and its zero.
// Only the first listing of each input checks the edges; the others compare.
bool g_checkEdges = true;

template <class Enum>
bool EnumName(Enum&& enumerate, std::string& name)
{
    static std::vector<char> buffer(kNameRoom);
    DWORD length = kNameRoom;
    const LSTATUS rc = enumerate(buffer.data(), &length);
    if (rc == ERROR_NO_MORE_ITEMS)
        return false;
    FUZZ_CHECK(rc == ERROR_SUCCESS);
    FUZZ_CHECK(length < kNameRoom && buffer[length] == '\0');
    name.assign(buffer.data(), length);
    if (!g_checkEdges)
        return true;

    std::vector<char> tight(length + 1, kSentinel);
    DWORD shortLength = length;
    FUZZ_CHECK(enumerate(tight.data(), &shortLength) == ERROR_MORE_DATA);
    DWORD exact = length + 1;
    FUZZ_CHECK(enumerate(tight.data(), &exact) == ERROR_SUCCESS);
    FUZZ_CHECK(exact == length && std::memcmp(tight.data(), name.data(), length) == 0 && tight[length] == '\0');
    return true;
}

// The data of a value through RegQueryValueExA, with the size rules checked.
ValueSnapshot QueryValue(HKEY key, const std::string& name)
{
    ValueSnapshot v;
    v.name = name;
    DWORD size = 0;
    FUZZ_CHECK(RegQueryValueExA(key, name.c_str(), nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS);
    std::vector<BYTE> data(size + 1, kSentinel);
    if (size > 0 && g_checkEdges) {
        DWORD shortSize = size - 1;
        FUZZ_CHECK(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, data.data(), &shortSize) == ERROR_MORE_DATA);
        FUZZ_CHECK(shortSize == size);
        for (BYTE b : data)
            FUZZ_CHECK(b == static_cast<BYTE>(kSentinel));
    }
    DWORD exact = size;
    FUZZ_CHECK(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, data.data(), &exact) == ERROR_SUCCESS);
    FUZZ_CHECK(exact == size && data[size] == static_cast<BYTE>(kSentinel));
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        FUZZ_CHECK(size > 0 && data[size - 1] == 0);
        --size;  // texts are held without their zero
    }
    v.data.assign(reinterpret_cast<const char*>(data.data()), size);
    return v;
}

void Walk(HKEY key, const std::string& path, Tree& tree, int depth)
{
    FUZZ_CHECK(depth < 10000);
    KeySnapshot snapshot{path, {}};
    for (DWORD i = 0;; ++i) {
        std::string name;
        DWORD type = 0;
        const bool more = EnumName(
            [&](char* buffer, DWORD* length) {
                return RegEnumValueA(key, i, buffer, length, nullptr, &type, nullptr, nullptr);
            },
            name);
        if (!more)
            break;
        // A name holding a zero cannot be asked for by name.
        if (name.find('\0') != std::string::npos) {
            snapshot.values.push_back({name, type, "?"});
            continue;
        }
        ValueSnapshot v = QueryValue(key, name);
        FUZZ_CHECK(v.type == type);
        snapshot.values.push_back(std::move(v));
    }
    tree.push_back(std::move(snapshot));
    for (DWORD i = 0;; ++i) {
        std::string name;
        const bool more = EnumName(
            [&](char* buffer, DWORD* length) {
                return RegEnumKeyExA(key, i, buffer, length, nullptr, nullptr, nullptr, nullptr);
            },
            name);
        if (!more)
            break;
        if (name.find('\0') != std::string::npos) {
            tree.push_back({path + "\\" + name, {}});
            continue;
        }
        HKEY child = nullptr;
        FUZZ_CHECK(RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS);
        Walk(child, path + "\\" + name, tree, depth + 1);
        FUZZ_CHECK(RegCloseKey(child) == ERROR_SUCCESS);
    }
}

Tree Snapshot(bool checkEdges = false)
{
    g_checkEdges = checkEdges;
    Tree tree;
    Walk(HKEY_CLASSES_ROOT, "HKCR", tree, 0);
    Walk(HKEY_CURRENT_USER, "HKCU", tree, 0);
    Walk(HKEY_LOCAL_MACHINE, "HKLM", tree, 0);
    return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    fuzz_support::ScratchFolder();
    const std::string file = DataRoot() + "registry.ini";
    fuzz_support::WriteBytes(file, data, size);
    ReloadRegistry();
    const Tree read = Snapshot(true);
    ReloadRegistry();
    FUZZ_CHECK(Snapshot() == read);

    // A value made of the input: its first bytes name it, its type and data.
    const std::string subKey = size % 3 ? "Software\\Fuzz" : "Software\\Fuzz\\Deeper";
    const std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8));
    const DWORD type = size ? data[0] % 12 : REG_SZ;
    const DWORD length = static_cast<DWORD>(std::min<size_t>(size, 40));
    HKEY key = nullptr;
    FUZZ_CHECK(RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr) == ERROR_SUCCESS);
    FUZZ_CHECK(RegSetValueExA(key, name.c_str(), 0, type, data, length) == ERROR_SUCCESS);
    const ValueSnapshot set = QueryValue(key, name.c_str());
    std::string expected(reinterpret_cast<const char*>(data), length);
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        expected.resize(std::min(expected.size(), expected.find('\0')));
    FUZZ_CHECK(set.type == type && set.data == expected);

    const Tree held = Snapshot();
    const std::string written = fuzz_support::ReadBytes(file);
    ReloadRegistry();
    FUZZ_CHECK(Snapshot() == held);
    FUZZ_CHECK(RegSetValueExA(key, name.c_str(), 0, type, data, length) == ERROR_SUCCESS);
    FUZZ_CHECK(fuzz_support::ReadBytes(file) == written);
    RegCloseKey(key);
    ReloadRegistry();  // nothing held over to the next input
    return 0;
}
