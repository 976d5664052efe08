#include "platform/base/PathMap.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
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

// Folded name -> the spelling on disk (first in byte order among equals).
using Listing = std::map<std::string, std::string>;

Listing ReadListing(const std::string& dir)
{
    Listing listing;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return listing;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        auto [it, inserted] = listing.try_emplace(FoldName(name), name);
        if (!inserted && std::string_view(it->second) > name)
            it->second = name;
    }
    ::closedir(d);
    return listing;
}

// Listings of folders whose last change lies safely in the past: a folder's
// status-change time moves whenever an entry is added, removed or renamed (and
// cannot be set back by anyone), so a listing stays valid while that time and
// the inode are unchanged. Folders changed within the last seconds are read
// afresh each time, because a change inside the same clock tick would not
// move the time.
class ListingCache {
public:
    std::string Find(const std::string& dir, std::string_view name)
    {
        struct stat st;
        if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {};
        std::string folded = FoldName(name);
        bool settled = st.st_ctim.tv_sec + kSettleSeconds < std::time(nullptr);
        if (!settled || dir.empty() || dir[0] != '/')
            return Lookup(ReadListing(dir), folded);

        std::lock_guard lock(mutex_);
        auto it = entries_.find(dir);
        if (it == entries_.end() || it->second.ino != st.st_ino || it->second.dev != st.st_dev ||
            it->second.ctime.tv_sec != st.st_ctim.tv_sec || it->second.ctime.tv_nsec != st.st_ctim.tv_nsec) {
            if (entries_.size() >= kMaxFolders)
                entries_.clear();
            it = entries_.insert_or_assign(dir, Entry{st.st_dev, st.st_ino, st.st_ctim, ReadListing(dir)}).first;
        }
        return Lookup(it->second.listing, folded);
    }

private:
    static constexpr time_t kSettleSeconds = 2;
    static constexpr size_t kMaxFolders = 256;

    struct Entry {
        dev_t dev;
        ino_t ino;
        timespec ctime;
        Listing listing;
    };

    static std::string Lookup(const Listing& listing, const std::string& folded)
    {
        auto it = listing.find(folded);
        return it == listing.end() ? std::string() : it->second;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

ListingCache& Cache()
{
    static ListingCache cache;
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
            p = "/";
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
    std::string p = Normalise(path);
    if (p.empty() || Exists(p))
        return p;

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
            if (Exists(exact)) {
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
