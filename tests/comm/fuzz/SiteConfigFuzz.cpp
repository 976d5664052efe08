// Fuzz entry of "Communication.ini": any file is read as the site file (the
// sites of every kind, the common record, server entries, accounts and proxy
// keys) and through the private-profile functions, whose results keep the
// truncation rules at every buffer size around the edge: a value is cut to
// size - 1 characters, a list to size - 2 and two zeros, and nothing is
// written past the buffer. Then a site record, the current site and plain
// values are written. Properties: each record reads back byte for byte,
// each value as written, every other section and key reads as before, and
// the file on disk parses to exactly what the reader holds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "comm/CommSiteConfig.h"
#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "tests/platform/fuzz/FuzzScratch.h"

namespace {

constexpr DWORD kRoom = 1 << 18;
constexpr char kSentinel = 0x5A;
constexpr size_t kGuard = 8;

std::vector<char>& Room()
{
    static std::vector<char> room(kRoom);
    return room;
}

struct Entry {
    std::string key;
    std::string value;
    bool operator==(const Entry&) const = default;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
    bool operator==(const Section&) const = default;
};

using Snapshot = std::vector<Section>;

std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> items;
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find('\0', at);
        items.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return items;
}

// A list fetched whole, then again into buffers around its length.
template <class Fetch>
std::string CheckedList(Fetch&& fetch)
{
    const DWORD whole = fetch(Room().data(), kRoom);
    FUZZ_CHECK(whole + 2 < kRoom && Room()[whole] == '\0');
    const std::string list(Room().data(), whole);
    FUZZ_CHECK(list.empty() || list.back() == '\0');
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, list.size() - 1, list.size(), list.size() + 1}) {
        if (n > list.size() + 1)
            continue;
        std::vector<char> buffer(n + kGuard, kSentinel);
        const DWORD got = fetch(buffer.data(), static_cast<DWORD>(n));
        if (n == 0) {
            FUZZ_CHECK(got == 0);
        } else if (list.size() + 1 <= n) {
            FUZZ_CHECK(got == list.size() && std::memcmp(buffer.data(), list.data(), list.size()) == 0 &&
                       buffer[got] == '\0');
        } else if (n < 2) {
            FUZZ_CHECK(got == 0 && buffer[0] == '\0');
        } else {
            FUZZ_CHECK(got == n - 2 && std::memcmp(buffer.data(), list.data(), n - 2) == 0 && buffer[n - 2] == '\0' &&
                       buffer[n - 1] == '\0');
        }
        for (size_t i = n; i < buffer.size(); ++i)
            FUZZ_CHECK(buffer[i] == kSentinel);
    }
    return list;
}

std::string CheckedValue(const char* section, const char* key, const char* path)
{
    const DWORD whole = GetPrivateProfileStringA(section, key, "", Room().data(), kRoom, path);
    FUZZ_CHECK(whole + 1 < kRoom && Room()[whole] == '\0');
    const std::string value(Room().data(), whole);
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, value.size(), value.size() + 1}) {
        std::vector<char> buffer(n + kGuard, kSentinel);
        const DWORD got = GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(n), path);
        if (n == 0) {
            FUZZ_CHECK(got == 0);
        } else {
            FUZZ_CHECK(got == std::min(value.size(), n - 1));
            FUZZ_CHECK(std::memcmp(buffer.data(), value.data(), got) == 0 && buffer[got] == '\0');
        }
        for (size_t i = n; i < buffer.size(); ++i)
            FUZZ_CHECK(buffer[i] == kSentinel);
    }
    return value;
}

Snapshot Read(const char* path)
{
    Snapshot snapshot;
    const std::string names = CheckedList([&](char* b, DWORD n) { return GetPrivateProfileSectionNamesA(b, n, path); });
    for (const std::string& name : SplitList(names)) {
        Section section{name, {}};
        const std::string keys =
            CheckedList([&](char* b, DWORD n) { return GetPrivateProfileStringA(name.c_str(), nullptr, nullptr, b, n, path); });
        const std::string lines =
            CheckedList([&](char* b, DWORD n) { return GetPrivateProfileSectionA(name.c_str(), b, n, path); });
        const std::vector<std::string> keyList = SplitList(keys);
        const std::vector<std::string> lineList = SplitList(lines);
        FUZZ_CHECK(keyList.size() == lineList.size());
        for (size_t i = 0; i < keyList.size(); ++i) {
            FUZZ_CHECK(lineList[i].compare(0, keyList[i].size() + 1, keyList[i] + "=") == 0);
            section.entries.push_back({keyList[i], CheckedValue(name.c_str(), keyList[i].c_str(), path)});
        }
        snapshot.push_back(std::move(section));
    }
    return snapshot;
}

// What a write of the value does to the snapshot.
void Apply(Snapshot& snapshot, const std::string& section, const std::string& key, const std::string& value)
{
    for (Section& s : snapshot) {
        if (!EqualsNoCaseAscii(s.name, section))
            continue;
        for (Entry& e : s.entries) {
            if (EqualsNoCaseAscii(e.key, key)) {
                e.value = value;
                return;
            }
        }
        s.entries.push_back({key, value});
        return;
    }
    snapshot.push_back({section, {{key, value}}});
}

void WriteFile(const std::string& path, const void* data, size_t size)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    file.Write(data, static_cast<UINT>(size));
    file.Close();
}

std::string ReadFile(const std::string& path)
{
    return fuzz_support::ReadBytes(ToNativePath(path));
}

// The readers of the site file, for what they may trip over.
void ReadSites(const Snapshot& snapshot, const char* path)
{
    CommonSiteInfo common{};
    ReadCommonSiteInfo(&common, path);
    for (int kind : {1, 2, 3, 4, 5, 6, 7, SITE_KIND_ANY}) {
        CStringArray sites;
        const int count = ListSites(&sites, kind, path);
        FUZZ_CHECK(count == sites.GetSize());
        for (INT_PTR i = 0; i < sites.GetSize(); ++i) {
            SiteRecord site{};
            FUZZ_CHECK(ReadSiteRecord(sites[i], &site, kind, path));
        }
        SiteRecord out{};
        ReadSiteForKind(&out, kind, nullptr, path);
        if (count > 0)
            FUZZ_CHECK(PickNextSite(sites[0], &out, kind, path));
    }
    CCommSiteConfig config(path);
    for (size_t i = 0; i < snapshot.size() && i < 4; ++i) {
        const char* section = snapshot[i].name.c_str();
        ServerEntry server;
        config.ReadServerEntry(section, server, -1);
        config.ReadServerEntry(section, server, 1);
        AccountEntry account;
        config.ReadAccount(section, account, -1);
        ProxySettings proxy;
        config.ReadProxySettings(section, proxy);
        if (!snapshot[i].entries.empty()) {
            std::vector<BYTE> bytes;
            config.GetProfileBinary(section, snapshot[i].entries[0].key.c_str(), bytes);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    fuzz_support::ScratchFolder();
    static const std::string path = GetCommunicationIniPath().str();
    static const std::string check = GetFolderPath(FOLDER_SETTING).str() + "check.ini";
    WriteFile(path, data, size);

    Snapshot expected = Read(path.c_str());
    ReadSites(expected, path.c_str());

    // A plain value over the first key, a new key and a new section.
    const std::string value = "v" + std::to_string(size);
    if (!expected.empty()) {
        const std::string section = expected[0].name;
        if (!expected[0].entries.empty()) {
            const std::string key = expected[0].entries[0].key;
            FUZZ_CHECK(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()));
            Apply(expected, section, key, value);
        }
        FUZZ_CHECK(WritePrivateProfileStringA(section.c_str(), "FuzzKey", "'quoted'", path.c_str()));
        Apply(expected, section, "FuzzKey", "quoted");
    }
    FUZZ_CHECK(WritePrivateProfileStringA("FuzzSection", "k", " 1 ", path.c_str()));
    Apply(expected, "FuzzSection", "k", "1");

    // The first site's record written back over itself, and made the current site.
    CStringArray sites;
    if (ListSites(&sites, SITE_KIND_ANY, path.c_str()) > 0) {
        const CString name = sites[0];
        SiteRecord site{};
        FUZZ_CHECK(ReadSiteRecord(name, &site, SITE_KIND_ANY, path.c_str()));
        FUZZ_CHECK(WriteSiteRecord(name, &site, path.c_str()));
        SiteRecord back{};
        FUZZ_CHECK(ReadSiteRecord(name, &back, SITE_KIND_ANY, path.c_str()));
        FUZZ_CHECK(std::memcmp(&site, &back, sizeof site) == 0);
        Apply(expected, name.str(), name.str(), CheckedValue(name, name, path.c_str()));

        CommonSiteInfo before{};
        const BOOL hadCommon = ReadCommonSiteInfo(&before, path.c_str());
        FUZZ_CHECK(WriteCurrentSite(name, 2, path.c_str()));
        CommonSiteInfo after{};
        FUZZ_CHECK(ReadCommonSiteInfo(&after, path.c_str()));
        const std::string gbk = Utf8ToGbk(name.str());
        if (gbk.size() < sizeof after.m_szCurrentSite[1] && GbkToUtf8(gbk) == name.str())
            FUZZ_CHECK(after.GetCurrentSite(2) == name);
        if (hadCommon) {
            std::memcpy(before.m_szCurrentSite[1], after.m_szCurrentSite[1], sizeof after.m_szCurrentSite[1]);
            FUZZ_CHECK(std::memcmp(&before, &after, sizeof before) == 0);
        }
        Apply(expected, COMMON_SITE_SECTION, COMMON_SITE_SECTION,
              CheckedValue(COMMON_SITE_SECTION, COMMON_SITE_SECTION, path.c_str()));
    }

    FUZZ_CHECK(Read(path.c_str()) == expected);
    // The bytes written parse, read afresh as another file, to the same.
    const std::string written = ReadFile(path);
    WriteFile(check, written.data(), written.size());
    FUZZ_CHECK(Read(check.c_str()) == expected);
    return 0;
}
