// The URL history store (see UrlHistory.h).

#include "platform/frame/UrlHistory.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/BackslashEscapes.h"
#include "platform/base/FileReplace.h"
#include "platform/base/KnownFolders.h"
#include "platform/base/Time.h"

using tidemark::com::RefCounted;
using tidemark::com::Utf16ToUtf8;
using tidemark::com::WideView;

namespace {

// 864,000,000,000 ticks of 100 nanoseconds. The ull on the first factor makes the whole product
// 64-bit; it would not fit 32 bits.
constexpr uint64_t kTicksPerDay = 24ull * 3600 * 10000000;
constexpr uint64_t kKeepFor = 20 * kTicksPerDay;

// One line of the file in memory: texts are UTF-8 with the escapes already resolved, times are
// FILETIME values joined into one number so that they compare and add directly.
struct Entry {
    std::string url;
    std::string title;
    uint64_t visited = 0;
    uint64_t updated = 0;
    uint64_t expires = 0;
};

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
// The first cast keeps just the low 32 bits, which makes this the exact reverse of Ticks.
FILETIME FileTime(uint64_t ticks) { return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

uint64_t Now()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

// Keeps tabs and line ends in a text from being taken for the file's own separators. The backslash
// is escaped too, so a real tab (written \t) stays distinct from a typed backslash and t (written
// \\t). UnescapeBackslashes in ParseLine has to undo whatever is added here.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        // Read strips a carriage return from the end of a line, so a title that ends in one would
        // lose it if it were written raw.
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Accepts a text only when all of it is a decimal number that fits 64 bits. "12x" stops before the
// x and fails, as do an empty text, a sign and an overflowing value.
std::optional<uint64_t> Number(std::string_view text)
{
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits at raw tabs first and resolves the escapes afterwards; the other way round, a tab inside
// a title would add a field. The fields are views into the caller's line and get copied when they
// are unescaped.
std::optional<Entry> ParseLine(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        const size_t tab = line.find('\t');
        // Without a further tab, substr takes the rest of the line, so the last field is stored
        // before the loop ends.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    // An empty title still counts, because the tab before it yields an empty fifth field.
    if (fields.size() != 5)
        return std::nullopt;
    Entry entry;
    auto visited = Number(fields[0]), updated = Number(fields[1]), expires = Number(fields[2]);
    auto url = UnescapeBackslashes(fields[3]), title = UnescapeBackslashes(fields[4]);
    if (!visited || !updated || !expires || !url || url->empty() || !title)
        return std::nullopt;
    return Entry{*url, *title, *visited, *updated, *expires};
}

// The store of this data root. One lock for the process; the file is read
// for every operation, so other processes' changes are seen.
class Store {
public:
    // A std::mutex must not be locked twice by one thread. Read and Write do not take it
    // themselves; their callers hold it around the whole operation.
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }

    static std::string File()
    {
        const std::string folder = tidemark::KnownFolderPath(CSIDL_HISTORY);
        return folder.empty() ? std::string() : folder + "/urlhistory.txt";
    }

    // Returns the entries still valid, in file order. Expired and unreadable lines are left out
    // only of the result; they leave the file with the next Write. A file that cannot be opened
    // gives an empty list.
    static std::vector<Entry> Read()
    {
        std::vector<Entry> entries;
        std::ifstream in(File(), std::ios::binary);
        std::string line;
        const uint64_t now = Now();
        while (std::getline(in, line)) {
            // Binary mode leaves line ends alone, so a file saved with CR LF would otherwise carry
            // the CR into the title.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (auto entry = ParseLine(line); entry && entry->expires > now)
                entries.push_back(std::move(*entry));
        }
        return entries;
    }

    // Replaces the whole file, so the caller must pass every entry that is to remain, not just the
    // changed one.
    static bool Write(const std::vector<Entry>& entries)
    {
        const std::string file = File();
        if (file.empty())
            return false;
        std::error_code ec;
        // Passing ec keeps a failure from throwing; a folder that already exists is no error.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
        std::ostringstream out;
        for (const Entry& e : entries)
            out << e.visited << '\t' << e.updated << '\t' << e.expires << '\t' << Escape(e.url) << '\t'
                << Escape(e.title) << '\n';
        std::string replaced;
        return tidemark::ReplaceNativeFile(file, out.str(), replaced);  // whole or not at all
    }
};

// Overwrites each field without freeing what was there, so free the texts of a used STATURL before
// filling it again. The NOURL and NOTITLE flags spare the allocation and leave a null pointer.
void Fill(const Entry& entry, LPSTATURL out, DWORD flags)
{
    out->cbSize = sizeof(STATURL);
    out->pwcsUrl = (flags & STATURL_QUERYFLAG_NOURL) ? nullptr : tidemark::com::TaskWideString(entry.url);
    out->pwcsTitle = (flags & STATURL_QUERYFLAG_NOTITLE) || entry.title.empty()
                         ? nullptr
                         : tidemark::com::TaskWideString(entry.title);
    out->ftLastVisited = FileTime(entry.visited);
    out->ftLastUpdated = FileTime(entry.updated);
    out->ftExpires = FileTime(entry.expires);
    out->dwFlags = STATURLFLAG_ISTOPLEVEL;
}

// Walks a copy of the entries taken when it was made. It therefore needs no lock, and later
// additions or deletions do not show up in it.
class EnumStatUrl final : public IEnumSTATURL, public RefCounted {
public:
    explicit EnumStatUrl(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumSTATURL) {
            *ppv = static_cast<IEnumSTATURL*>(this);
            AddRefCount();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }

    // Hands out up to celt matching entries with both texts. With three left and celt 5 it fills
    // three and returns S_FALSE; the next call fills none and returns S_FALSE again.
    HRESULT Next(ULONG celt, LPSTATURL rgelt, ULONG* pceltFetched) override
    {
        if (!rgelt)
            return E_POINTER;
        ULONG fetched = 0;
        // The count is tested before Advance, so m_next does not move once the array is full.
        // After a true Advance it points at a matching entry.
        while (fetched < celt && Advance())
            Fill(m_entries[m_next++], &rgelt[fetched++], 0);
        if (pceltFetched)
            *pceltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
    }
    // Counts only entries the filter lets through, as Next does.
    HRESULT Skip(ULONG celt) override
    {
        ULONG skipped = 0;
        for (; skipped < celt && Advance(); ++skipped)
            ++m_next;
        return skipped == celt ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        // The filter stays in force; just the position goes back.
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATURL** ppenum) override
    {
        if (!ppenum)
            return E_POINTER;
        // Handed out without AddRef: a new object already carries the one reference that the
        // caller receives.
        auto* copy = new EnumStatUrl(m_entries);
        copy->m_next = m_next;
        copy->m_filter = m_filter;
        *ppenum = copy;
        return S_OK;
    }
    HRESULT SetFilter(LPCOLESTR poszFilter, DWORD) override
    {
        // Takes effect from the current position on; entries already passed come back only after
        // Reset. The comparison is an exact, case-sensitive prefix.
        m_filter = Utf16ToUtf8(WideView(poszFilter));
        return S_OK;
    }

private:
    // Moves to the next entry the filter lets through; false at the end.
    bool Advance()
    {
        while (m_next < m_entries.size() && !m_entries[m_next].url.starts_with(m_filter))
            ++m_next;
        return m_next < m_entries.size();
    }

    std::vector<Entry> m_entries;
    size_t m_next = 0;
    std::string m_filter;
};

// Holds no data of its own, so several objects work on the same history: each call goes to the
// file through Store.
class UrlHistory final : public IUrlHistoryStg2, public RefCounted {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IUrlHistoryStg || riid == IID_IUrlHistoryStg2) {
            *ppv = static_cast<IUrlHistoryStg2*>(this);
            AddRefCount();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }

    HRESULT AddUrl(LPCOLESTR pocsUrl, LPCOLESTR pocsTitle, DWORD) override
    {
        const std::string url = Utf16ToUtf8(WideView(pocsUrl));
        if (url.empty())
            return E_INVALIDARG;
        // Held from the read to the write. Otherwise two threads could start from the same list,
        // and the second write would drop the first one's entry.
        std::lock_guard guard(Store::Lock());
        auto entries = Store::Read();
        const uint64_t now = Now();
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.url == url; });
        // Appending keeps the order of first addition. The insert may move the vector's memory, so
        // found is taken anew from its result.
        if (found == entries.end())
            found = entries.insert(entries.end(), Entry{url, {}, 0, 0, 0});
        // A null title keeps the one already stored; an empty one clears it.
        if (pocsTitle)
            found->title = Utf16ToUtf8(WideView(pocsTitle));
        found->visited = found->updated = now;
        // Each visit starts the 20 days again, also for an entry that was about to expire.
        found->expires = now + kKeepFor;
        return Store::Write(entries) ? S_OK : E_FAIL;
    }
    HRESULT DeleteUrl(LPCOLESTR pocsUrl, DWORD) override
    {
        const std::string url = Utf16ToUtf8(WideView(pocsUrl));
        std::lock_guard guard(Store::Lock());
        auto entries = Store::Read();
        // When nothing matched, the file is left untouched and the caller gets E_FAIL.
        if (!std::erase_if(entries, [&](const Entry& e) { return e.url == url; }))
            return E_FAIL;
        return Store::Write(entries) ? S_OK : E_FAIL;
    }
    HRESULT QueryUrl(LPCOLESTR pocsUrl, DWORD dwFlags, LPSTATURL lpSTATURL) override
    {
        const std::string url = Utf16ToUtf8(WideView(pocsUrl));
        std::lock_guard guard(Store::Lock());
        for (const Entry& entry : Store::Read()) {
            if (entry.url != url)
                continue;
            // A null lpSTATURL turns the call into a plain test of whether the address is known.
            if (lpSTATURL)
                Fill(entry, lpSTATURL, dwFlags);
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT BindToObject(LPCOLESTR, REFIID, void** ppvOut) override
    {
        if (ppvOut)
            *ppvOut = nullptr;
        return E_NOTIMPL;
    }
    HRESULT EnumUrls(IEnumSTATURL** ppEnum) override
    {
        if (!ppEnum)
            return E_POINTER;
        std::lock_guard guard(Store::Lock());
        *ppEnum = new EnumStatUrl(Store::Read());
        return S_OK;
    }
    HRESULT AddUrlAndNotify(LPCOLESTR pocsUrl, LPCOLESTR pocsTitle, DWORD dwFlags, BOOL fWriteHistory, IUnknown*,
                            IUnknown*) override
    {
        // Without fWriteHistory nothing is stored and the call still succeeds. The lock is not
        // taken here because AddUrl takes it.
        return fWriteHistory ? AddUrl(pocsUrl, pocsTitle, dwFlags) : S_OK;
    }
    HRESULT ClearHistory() override
    {
        std::lock_guard guard(Store::Lock());
        return Store::Write({}) ? S_OK : E_FAIL;
    }
};

HRESULT CreateUrlHistory(REFIID riid, void** ppv)
{
    auto* history = new UrlHistory;
    // QueryInterface adds the caller's reference and the Release below gives up the one from new.
    // If the interface is unknown, that Release destroys the object, so nothing is left behind.
    const HRESULT hr = history->QueryInterface(riid, ppv);
    history->Release();
    return hr;
}

// Exists for its initialiser, which registers the factory while the program's static objects are
// set up, before CoCreateInstance is needed.
const bool g_registered = [] {
    tidemark::com::RegisterClass(CLSID_CUrlHistory, &CreateUrlHistory);
    return true;
}();

}  // namespace
