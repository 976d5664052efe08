#include "platform/base/PathMap.h"
#include "platform/base/ShownPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string FoldName(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
    return folded;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entries of a folder by folded name; among spellings that differ only
// in case the first in byte order is the one found.
class Listing {
public:
    void Add(std::string_view name)
    {
        auto [first, last] = names_.equal_range(FoldName(name));
        for (auto it = first; it != last; ++it)
            if (it->second == name)
                return;
        names_.emplace(FoldName(name), std::string(name));
    }

    void Remove(std::string_view name)
    {
        auto [first, last] = names_.equal_range(FoldName(name));
        for (auto it = first; it != last; ++it)
            if (it->second == name) {
                names_.erase(it);
                return;
            }
    }

    std::string Find(const std::string& folded) const
    {
        auto [first, last] = names_.equal_range(folded);
        const std::string* best = nullptr;
        for (auto it = first; it != last; ++it)
            if (!best || it->second < *best)
                best = &it->second;
        return best ? *best : std::string();
    }

private:
    std::unordered_multimap<std::string, std::string> names_;
};

Listing ReadListing(const std::string& dir)
{
    Listing listing;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return listing;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name != "." && name != "..")
            listing.Add(name);
    }
    ::closedir(d);
    return listing;
}

bool SameStamp(const struct stat& st, dev_t dev, ino_t ino, const timespec& ctime)
{
    return st.st_dev == dev && st.st_ino == ino && st.st_ctim.tv_sec == ctime.tv_sec &&
           st.st_ctim.tv_nsec == ctime.tv_nsec;
}

// Folder listings stamped with the folder's status-change time, which moves
// whenever an entry is added, removed or renamed and cannot be set back.
//
// A change inside the clock tick of the stamp would not move the time, so:
// - a listing read while the folder's last change lies safely in the past
//   (settled) is valid while the stamp holds;
// - a listing read just after a change is only kept as the base for
//   OwnEntryChange, and read afresh for each lookup until ours update it;
// - a listing brought up to date by our own changes is valid while the stamp
//   holds, and read once more in full when the folder has settled, which
//   finds whatever another process did in the same tick as one of ours.
class ListingCache {
public:
    std::string Find(const std::string& dir, std::string_view name)
    {
        struct stat st;
        if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {};
        std::string folded = FoldName(name);
        bool settled = Settled(st);
        if (dir.empty() || dir[0] != '/')
            return ReadListing(dir).Find(folded);

        std::lock_guard lock(mutex_);
        auto it = entries_.find(dir);
        if (it != entries_.end() && SameStamp(st, it->second.dev, it->second.ino, it->second.ctime) &&
            (it->second.kind == Kind::Settled || (it->second.kind == Kind::Updated && !settled)))
            return it->second.listing.Find(folded);
        if (it == entries_.end() && entries_.size() >= kMaxFolders)
            entries_.clear();
        Entry& entry = entries_[dir];
        entry = Entry{st.st_dev, st.st_ino, st.st_ctim, settled ? Kind::Settled : Kind::Fresh, ReadListing(dir)};
        return entry.listing.Find(folded);
    }

    void Before(tidemark::detail::OwnEntryChange::Before& before)
    {
        if (before.name.empty() || before.folder.empty() || before.folder[0] != '/')
            return;
        {
            std::lock_guard lock(mutex_);
            if (!entries_.contains(before.folder))
                return;
        }
        struct stat st;
        if (::stat(before.folder.c_str(), &st) != 0)
            return;
        before.known = true;
        before.dev = st.st_dev;
        before.ino = st.st_ino;
        before.ctimeSec = st.st_ctim.tv_sec;
        before.ctimeNsec = st.st_ctim.tv_nsec;
    }

    // The entries named have been changed by us, all in the folder of the first.
    void After(const tidemark::detail::OwnEntryChange::Before* changes, size_t count)
    {
        const auto& first = changes[0];
        if (!first.known)
            return;
        struct stat st;
        bool folderThere = ::stat(first.folder.c_str(), &st) == 0;
        std::vector<std::pair<std::string_view, bool>> exists;
        for (size_t i = 0; i < count; ++i) {
            struct stat entry;
            std::string path = Join(first.folder, changes[i].name);
            exists.emplace_back(changes[i].name, ::lstat(path.c_str(), &entry) == 0);
        }

        std::lock_guard lock(mutex_);
        auto it = entries_.find(first.folder);
        if (it == entries_.end())
            return;
        Entry& entry = it->second;
        timespec ctimeBefore{static_cast<time_t>(first.ctimeSec), static_cast<long>(first.ctimeNsec)};
        bool currentBefore = entry.dev == static_cast<dev_t>(first.dev) && entry.ino == static_cast<ino_t>(first.ino) &&
                             entry.ctime.tv_sec == ctimeBefore.tv_sec && entry.ctime.tv_nsec == ctimeBefore.tv_nsec;
        if (!folderThere || !currentBefore || st.st_dev != entry.dev || st.st_ino != entry.ino) {
            // Someone else got there in between: read it again when asked.
            entries_.erase(it);
            return;
        }
        if (SameStamp(st, entry.dev, entry.ino, entry.ctime))
            return;  // no entry came or went (an existing file opened)
        for (const auto& [name, there] : exists) {
            if (there)
                entry.listing.Add(name);
            else
                entry.listing.Remove(name);
        }
        entry.ctime = st.st_ctim;
        entry.kind = Kind::Updated;
    }

private:
    static constexpr time_t kSettleSeconds = 2;
    static constexpr size_t kMaxFolders = 256;

    enum class Kind {
        Settled,  // read in full after the folder's last change had settled
        Fresh,    // read in full soon after a change: a base for our own updates only
        Updated,  // brought up to date by our own changes
    };

    struct Entry {
        dev_t dev;
        ino_t ino;
        timespec ctime;
        Kind kind;
        Listing listing;
    };

    static bool Settled(const struct stat& st) { return st.st_ctim.tv_sec + kSettleSeconds < std::time(nullptr); }

    static std::string Join(const std::string& base, std::string_view element)
    {
        std::string path = base;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += element;
        return path;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

ListingCache& Cache()
{
    static ListingCache& cache = *new ListingCache;  // used by file functions until the very end
    return cache;
}

// Splits a slash path into its elements, dropping empty ones.
std::vector<std::string_view> Elements(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string_view::npos)
            next = path.size();
        if (next > pos)
            parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    return parts;
}

std::string Join(const std::string& base, std::string_view element)
{
    if (base.empty())
        return std::string(element);
    if (base.back() == '/')
        return base + std::string(element);
    return base + "/" + std::string(element);
}

// Backslashes to slashes, drive prefix dropped, separator runs collapsed.
std::string Normalise(std::string_view path)
{
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    bool drive = p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    if (drive) {
        p.erase(0, 2);
        // "C:" alone is the drive's root; "C:a" stays relative.
        if (p.empty())
            p.assign(1, '/');
    }
    std::string out;
    out.reserve(p.size());
    for (char c : p)
        if (c != '/' || out.empty() || out.back() != '/')
            out += c;
    return out;
}

} // namespace

bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string ToNativePath(std::string_view path)
{
    std::optional<struct stat> status;
    return ToNativePath(path, status);
}

std::string ToNativePath(std::string_view path, std::optional<struct stat>& status)
{
    status.reset();
    std::string p = Normalise(path);
    if (p.empty())
        return p;
    if (struct stat st; ::lstat(p.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            status = st;
        return p;
    }

    bool absolute = p[0] == '/';
    bool trailingSlash = p.size() > 1 && p.back() == '/';
    std::vector<std::string_view> parts = Elements(p);

    std::string resolved = absolute ? "/" : "";
    size_t i = 0;
    // When the parent exists as written, only the last element needs matching.
    if (parts.size() > 1) {
        std::string parent = resolved;
        for (size_t k = 0; k + 1 < parts.size(); ++k)
            parent = Join(parent, parts[k]);
        if (Exists(parent)) {
            resolved = parent;
            i = parts.size() - 1;
        }
    }
    bool missing = false;
    for (; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        if (!missing && part != "." && part != "..") {
            std::string exact = Join(resolved, part);
            // The whole path was tried first: a last element matched as written is known missing.
            bool last = i + 1 == parts.size() && !trailingSlash;
            if (!(last && exact == p) && Exists(exact)) {
                resolved = std::move(exact);
                continue;
            }
            std::string onDisk = Cache().Find(resolved, part);
            if (!onDisk.empty()) {
                resolved = Join(resolved, onDisk);
                continue;
            }
            missing = true; // nothing below a missing element can exist
        }
        resolved = Join(resolved, part);
    }
    if (trailingSlash && (resolved.empty() || resolved.back() != '/'))
        resolved += '/';
    return resolved;
}

namespace tidemark::detail {

namespace {

// Splits a native path into its folder and last element ("" folder when relative with one element).
void SplitEntry(std::string_view path, OwnEntryChange::Before& out)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return;
    out.name = std::string(name);
    out.folder = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash == 0 ? 1 : slash));
}

} // namespace

OwnEntryChange::OwnEntryChange(std::string_view nativePath, std::string_view otherPath)
{
    SplitEntry(nativePath, before_[0]);
    if (!otherPath.empty())
        SplitEntry(otherPath, before_[1]);
    Cache().Before(before_[0]);
    if (before_[1].folder != before_[0].folder)
        Cache().Before(before_[1]);
}

OwnEntryChange::~OwnEntryChange()
{
    const int savedErrno = errno;  // callers report the change's own failure after this
    try {
        if (!before_[1].name.empty() && before_[1].folder == before_[0].folder) {
            Cache().After(before_, 2);  // one change of the folder's time covers both
        } else {
            for (const Before& before : before_)
                if (before.known)
                    Cache().After(&before, 1);
        }
    } catch (...) {
        // Out of memory while noting the change: the listing goes stale by its
        // stamp and is read again.
    }
    errno = savedErrno;
}

} // namespace tidemark::detail

CString ShownPath(const CString& path) { return path.IsEmpty() ? CString() : CString(ToNativePath(path.str())); }

bool IsNameInside(const CString& name)
{
    const std::string_view text(name.GetString(), static_cast<size_t>(name.GetLength()));
    if (text.empty() || text.front() == '\\' || text.front() == '/' || (text.size() >= 2 && text[1] == ':'))
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (text.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

CString PathInside(const CString& folder, const CString& name) { return IsNameInside(name) ? folder + name : CString(); }
