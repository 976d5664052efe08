#include "platform/base/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/base/ProfileBurst.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/detail/FileChangeHub.h"

namespace {

// ---------------------------------------------------------------------------
// Text helpers

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view TrimLeft(std::string_view s)
{
    const size_t first = s.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::string_view TrimRight(std::string_view s)
{
    const size_t last = s.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// A name or value the caller gives ends at its first line break, so that what
// is written can never turn into further lines of the file. A lone '\r' is
// no line break to the reader, and the names it lists may hold one: cut
// there, a write would land on another section or key.
std::string_view FirstLine(std::string_view s)
{
    s = s.substr(0, s.find('\n'));
    if (!s.empty() && s.back() == '\r')
        s.remove_suffix(1);
    return s;
}

// The value as the reader returns it: enclosing matching quotes dropped.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept
    {
        uint64_t h = 14695981039346656037ull;
        for (unsigned char c : s)
            h = (h ^ FoldAscii(c)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsNoCaseAscii(a, b); }
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class V>
using NoCaseMap = std::unordered_map<std::string, V, NoCaseHash, NoCaseEqual>;

// ---------------------------------------------------------------------------
// One ini file: its lines as stored, and an index of sections and keys.

enum class Eol : uint8_t { None, Lf, CrLf };

std::string_view EolText(Eol eol)
{
    switch (eol) {
    case Eol::Lf: return "\n";
    case Eol::CrLf: return "\r\n";
    case Eol::None: break;
    }
    return {};
}

struct Line {
    std::string text;  // raw text without its line break
    Eol eol = Eol::None;
};

enum class LineKind { Blank, Comment, Section, Key, Other };

struct LineMeaning {
    LineKind kind = LineKind::Blank;
    std::string_view name;   // section name or key
    std::string_view value;  // value of a key line, trimmed
};

LineMeaning Classify(std::string_view raw)
{
    // A NUL byte ends what the line says; the bytes stay in the file.
    const std::string_view line = Trim(raw.substr(0, raw.find('\0')));
    if (line.empty())
        return {};
    if (line.front() == ';')
        return {LineKind::Comment, {}, {}};
    if (line.front() == '[') {
        std::string_view name = line.substr(1);
        name = name.substr(0, name.find(']'));
        return {LineKind::Section, Trim(name), {}};
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return {LineKind::Other, {}, {}};
    const std::string_view key = TrimRight(line.substr(0, eq));
    if (key.empty())
        return {LineKind::Other, {}, {}};
    return {LineKind::Key, key, TrimLeft(line.substr(eq + 1))};
}

struct KeyEntry {
    std::string name;
    std::string value;  // trimmed, quotes kept
    size_t line = 0;
};

struct Section {
    std::string name;
    size_t header = 0;                // line of "[name]"
    size_t end = 0;                   // one past the last line of the body
    std::vector<KeyEntry> keys;       // every key line, in file order
    NoCaseMap<size_t> firstKey;       // key -> index into keys of its first line

    const KeyEntry* Find(std::string_view key) const
    {
        const auto it = firstKey.find(key);
        return it == firstKey.end() ? nullptr : &keys[it->second];
    }
    bool IsFirstOfItsName(size_t keyIndex) const
    {
        const auto it = firstKey.find(keys[keyIndex].name);
        return it != firstKey.end() && it->second == keyIndex;
    }
};

class IniDocument {
public:
    IniDocument() = default;

    static IniDocument FromText(std::string_view text)
    {
        IniDocument doc;
        bool eolSeen = false;
        while (!text.empty()) {
            const size_t nl = text.find('\n');
            Line line;
            if (nl == std::string_view::npos) {
                line.text.assign(text);
                text = {};
            } else {
                std::string_view body = text.substr(0, nl);
                line.eol = Eol::Lf;
                if (!body.empty() && body.back() == '\r') {
                    body.remove_suffix(1);
                    line.eol = Eol::CrLf;
                }
                line.text.assign(body);
                text.remove_prefix(nl + 1);
                if (!eolSeen) {
                    doc.eol_ = line.eol;
                    eolSeen = true;
                }
            }
            doc.lines_.push_back(std::move(line));
        }
        doc.Reindex();
        return doc;
    }

    std::string ToText() const
    {
        size_t total = 0;
        for (const Line& line : lines_)
            total += line.text.size() + 2;
        std::string out;
        out.reserve(total);
        for (const Line& line : lines_) {
            out += line.text;
            out += EolText(line.eol);
        }
        return out;
    }

    const Section* FindSection(std::string_view name) const
    {
        const auto it = firstSection_.find(name);
        return it == firstSection_.end() ? nullptr : &sections_[it->second];
    }

    // Section names in file order, each once, as a list of zero-terminated names.
    std::string SectionNameList() const
    {
        std::string list;
        for (size_t i = 0; i < sections_.size(); ++i) {
            const Section& s = sections_[i];
            // An empty name would end the list early; such a section is found but not listed.
            if (!s.name.empty() && firstSection_.find(s.name)->second == i) {
                list += s.name;
                list += '\0';
            }
        }
        return list;
    }

    // Keys of the section in file order, each once; withValues gives "key=value".
    static std::string KeyList(const Section& s, bool withValues)
    {
        std::string list;
        for (size_t i = 0; i < s.keys.size(); ++i) {
            if (!s.IsFirstOfItsName(i))
                continue;
            list += s.keys[i].name;
            if (withValues) {
                list += '=';
                list += s.keys[i].value;
            }
            list += '\0';
        }
        return list;
    }

    // --- edits; each returns true when the text changed -------------------

    bool SetValue(std::string_view section, std::string_view key, std::string_view value)
    {
        const Section* s = FindSection(section);
        if (!s) {
            AppendLine(SectionHeader(section));
            AppendLine(KeyLine(key, value));
            Reindex();
            return true;
        }
        if (const KeyEntry* k = s->Find(key)) {
            std::string text = KeyLine(k->name, value);  // keep the key's spelling in the file
            if (lines_[k->line].text == text)
                return false;
            lines_[k->line].text = std::move(text);
        } else {
            // Behind the last key line, so blank lines and comments that lead
            // into the next section stay in front of it.
            InsertLine(s->keys.empty() ? s->header + 1 : s->keys.back().line + 1, KeyLine(key, value));
        }
        Reindex();
        return true;
    }

    bool DeleteKey(std::string_view section, std::string_view key)
    {
        std::vector<size_t> doomed;
        for (const Section& s : sections_) {
            if (!EqualsNoCaseAscii(s.name, section))
                continue;
            for (const KeyEntry& k : s.keys)
                if (EqualsNoCaseAscii(k.name, key))
                    doomed.push_back(k.line);
        }
        return EraseLines(doomed);
    }

    bool DeleteSection(std::string_view section)
    {
        std::vector<size_t> doomed;
        for (const Section& s : sections_)
            if (EqualsNoCaseAscii(s.name, section))
                for (size_t i = s.header; i < s.end; ++i)
                    doomed.push_back(i);
        return EraseLines(doomed);
    }

    // Replaces every key line of the section with the given lines, placed
    // where the first key line stood.
    bool ReplaceKeys(std::string_view section, const std::vector<std::string_view>& newLines)
    {
        const Section* s = FindSection(section);
        if (!s) {
            AppendLine(SectionHeader(section));
            for (std::string_view text : newLines)
                AppendLine(std::string(text));
            Reindex();
            return true;
        }
        std::vector<size_t> old;
        for (const KeyEntry& k : s->keys)
            old.push_back(k.line);
        const bool same = old.size() == newLines.size() &&
                          std::equal(old.begin(), old.end(), newLines.begin(),
                                     [&](size_t line, std::string_view text) { return lines_[line].text == text; });
        if (same)
            return false;
        // One pass over the file, however many keys: every line moves once.
        const size_t at = old.empty() ? s->header + 1 : old.front();
        std::vector<Line> result;
        result.reserve(lines_.size() - old.size() + newLines.size());
        auto doomed = old.begin();
        for (size_t i = 0; i <= lines_.size(); ++i) {
            if (i == at) {
                if (!result.empty() && result.back().eol == Eol::None)
                    result.back().eol = eol_;
                for (std::string_view text : newLines)
                    result.push_back(Line{std::string(text), eol_});
            }
            if (i == lines_.size())
                break;
            if (doomed != old.end() && *doomed == i)
                ++doomed;
            else
                result.push_back(std::move(lines_[i]));
        }
        lines_ = std::move(result);
        Reindex();
        return true;
    }

private:
    static std::string SectionHeader(std::string_view name)
    {
        std::string text;
        text.reserve(name.size() + 2);
        text += '[';
        text += name;
        text += ']';
        return text;
    }

    static std::string KeyLine(std::string_view key, std::string_view value)
    {
        std::string text;
        text.reserve(key.size() + value.size() + 1);
        text += key;
        text += '=';
        text += value;
        return text;
    }

    void AppendLine(std::string text) { InsertLine(lines_.size(), std::move(text)); }

    void InsertLine(size_t at, std::string text)
    {
        if (at > 0 && lines_[at - 1].eol == Eol::None)
            lines_[at - 1].eol = eol_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol_});
    }

    bool EraseLines(std::vector<size_t> doomed)
    {
        if (doomed.empty())
            return false;
        std::sort(doomed.begin(), doomed.end());
        // One pass: each kept line moves once, however many go.
        auto next = doomed.begin();
        size_t kept = 0;
        for (size_t i = 0; i < lines_.size(); ++i) {
            while (next != doomed.end() && *next < i)
                ++next;
            if (next != doomed.end() && *next == i)
                continue;
            if (kept != i)
                lines_[kept] = std::move(lines_[i]);
            ++kept;
        }
        lines_.resize(kept);
        Reindex();
        return true;
    }

    void Reindex()
    {
        sections_.clear();
        firstSection_.clear();
        for (size_t i = 0; i < lines_.size(); ++i) {
            const LineMeaning m = Classify(lines_[i].text);
            if (m.kind == LineKind::Section) {
                if (!sections_.empty())
                    sections_.back().end = i;
                Section s;
                s.name.assign(m.name);
                s.header = i;
                s.end = i + 1;
                sections_.push_back(std::move(s));
            } else if (m.kind == LineKind::Key && !sections_.empty()) {
                // Keys in front of the first section belong to none and are never read.
                Section& s = sections_.back();
                s.keys.push_back(KeyEntry{std::string(m.name), std::string(m.value), i});
                s.firstKey.try_emplace(s.keys.back().name, s.keys.size() - 1);
            }
        }
        if (!sections_.empty())
            sections_.back().end = lines_.size();
        for (size_t i = 0; i < sections_.size(); ++i)
            firstSection_.try_emplace(sections_[i].name, i);
    }

    std::vector<Line> lines_;
    Eol eol_ = Eol::CrLf;  // line break of new lines: the file's own, "\r\n" for a new file
    std::vector<Section> sections_;
    NoCaseMap<size_t> firstSection_;
};

// ---------------------------------------------------------------------------
// Files on disk

// What tells one state of a file from another without reading it.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileStamp Of(const struct stat& st)
    {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The whole file, or false when it cannot be read as a regular file.
bool ReadWholeFile(const std::string& path, std::string& bytes, FileStamp& stamp)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        stamp = FileStamp::Of(st);
        bytes.clear();
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        for (;;) {
            if (got == bytes.size())
                bytes.resize(bytes.size() + 4096);  // the file grew since fstat
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------------------
// The process-wide cache of parsed files
//
// Each file name, as callers give it, leads to one entry. An entry whose
// folder is watched is trusted without looking at the disk until news of a
// change (FileChangeHub.h) marks it stale: our own file functions report
// their changes before they return, and the folder watcher's news of changes
// made outside is taken in before each read. An entry whose folder cannot be
// watched, whose file is a link, or whose path is relative or holds "." or
// ".." elements has its file's status checked on every read instead.

using tidemark::detail::FileChange;

// One change a writer asked for, kept with its own copies of the texts while
// a burst holds it back (see ProfileWriteBurst): a file that changed on disk
// meanwhile is read again and the held-back changes are made over it.
struct ProfileEdit {
    enum class Kind : uint8_t { SetKey, DeleteKey, DeleteSection, ReplaceKeys };
    Kind kind = Kind::SetKey;
    std::string section;
    std::string key;
    std::string value;
    std::vector<std::string> lines;

    // True when the text changed.
    bool Apply(IniDocument& doc) const
    {
        switch (kind) {
        case Kind::SetKey: return doc.SetValue(section, key, value);
        case Kind::DeleteKey: return doc.DeleteKey(section, key);
        case Kind::DeleteSection: return doc.DeleteSection(section);
        case Kind::ReplaceKeys: {
            const std::vector<std::string_view> views(lines.begin(), lines.end());
            return doc.ReplaceKeys(section, views);
        }
        }
        return false;
    }
};

// Bursts standing on this thread: its writes are held back while one stands.
thread_local int t_burstDepth = 0;
// Files with held-back changes: the file functions' check before they touch
// a file costs one load while there are none.
std::atomic<size_t> g_heldFiles{0};

class ProfileStore {
public:
    ProfileStore()
    {
        tidemark::detail::SubscribeFileChanges(
            [this](FileChange what, std::string_view path) { OnFileChange(what, path); });
    }

    // Calls read(const IniDocument* or null when the file is missing) under the lock.
    template <class Fn>
    auto Read(LPCSTR fileName, Fn&& read)
    {
        // News the watcher has not passed on yet is taken first (the listener
        // needs the lock), so a change another program completed before this
        // call is never answered from the parsed copy.
        tidemark::detail::TakePendingFileChanges();
        std::lock_guard lock(mutex_);
        if (!fileName)
            return read(nullptr);
        const CachedFile& file = Current(fileName);
        return read(file.exists ? &file.doc : nullptr);
    }

    // Makes the change to the file's current content and writes the result
    // when it changed; inside a burst the parsed copy takes it at once and
    // the file is written when the burst ends. A missing file starts empty
    // and is created only when the change changes something.
    BOOL Edit(LPCSTR fileName, ProfileEdit edit)
    {
        std::vector<std::string> written;
        {
            std::lock_guard lock(mutex_);
            // Checked against the disk even when trusted: an outside change
            // whose news is still on its way must not be written over.
            CachedFile& file = Refresh(Entry(fileName), fileName);
            // Held back only for a file already there that can be written:
            // a write that is to fail fails now, to its caller.
            if (t_burstDepth > 0 && file.onDisk && ::access(file.native.c_str(), W_OK) == 0) {
                if (!edit.Apply(file.doc))
                    return TRUE;
                HoldBack(file, std::move(edit));
                SetLastError(ERROR_SUCCESS);
                return TRUE;
            }
            IniDocument doc = file.exists ? file.doc : IniDocument();
            if (!edit.Apply(doc))
                return TRUE;
            if (!WriteLocked(file, std::move(doc), written))
                return FALSE;
        }
        Announce(written);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    // Writes the held-back changes of every file (of the one native path
    // when given); false when a file could not be written, whose changes
    // stay held back for the next flush.
    bool Flush(const std::string* nativePath)
    {
        if (g_heldFiles.load(std::memory_order_acquire) == 0)
            return true;
        bool ok = true;
        std::vector<std::string> written;
        {
            std::lock_guard lock(mutex_);
            std::vector<std::string> keys;
            if (nativePath) {
                if (held_.count(IndexKey(*nativePath)))
                    keys.push_back(IndexKey(*nativePath));
            } else {
                for (const auto& [key, held] : held_)
                    keys.push_back(key);
            }
            for (const std::string& key : keys) {
                const auto it = held_.find(key);
                if (it == held_.end())
                    continue;
                CachedFile& file = Refresh(*it->second.writer, it->second.writerName);
                if (WriteLocked(file, IniDocument(file.doc), written))
                    continue;
                ok = false;
            }
        }
        Announce(written);
        return ok;
    }

private:
    struct CachedFile {
        std::string native;    // where the name led when it was last looked up
        std::string folder;    // its folder, watched when possible; empty: never watched
        std::string indexKey;  // IndexKey of the native path; empty when not watched
        bool watched = false;  // news of changes arrives; otherwise the status is checked on each read
        bool stale = true;
        bool exists = false;   // on disk, or made by held-back changes
        bool onDisk = false;   // stamp and doc are the disk's (before held-back changes)
        FileStamp stamp;
        IniDocument doc;
        uint64_t heldSeen = 0; // the held-back generation doc includes; 0: none
    };

    // The changes held back for one file, by IndexKey of its native path, so
    // every spelling of the file's name reads them.
    struct HeldFile {
        std::vector<ProfileEdit> edits;
        uint64_t generation = 0;      // of the last change; unique in the process
        CachedFile* writer = nullptr; // the entry whose doc holds them all
        std::string writerName;
    };

    static std::string HeldKeyOf(const CachedFile& file) { return IndexKey(file.native); }

    uint64_t HeldGeneration(const CachedFile& file) const
    {
        if (held_.empty())
            return 0;
        const auto it = held_.find(HeldKeyOf(file));
        return it == held_.end() ? 0 : it->second.generation;
    }

    void HoldBack(CachedFile& file, ProfileEdit edit)
    {
        const std::string key = HeldKeyOf(file);
        auto [it, added] = held_.try_emplace(key);
        if (added)
            g_heldFiles.fetch_add(1, std::memory_order_release);
        // A program that ends from inside a handler still writes them.
        static const bool flushAtExit = (std::atexit([] { tidemark::FlushProfileWrites(); }), true);
        (void)flushAtExit;
        HeldFile& held = it->second;
        held.edits.push_back(std::move(edit));
        held.generation = ++heldGeneration_;
        held.writer = &file;
        held.writerName = NameOf(file);
        file.exists = true;
        file.heldSeen = held.generation;
        // Other spellings of the name read the file again, with the change.
        const auto [first, last] = byKey_.equal_range(key);
        for (auto other = first; other != last; ++other)
            if (other->second != &file)
                other->second->stale = true;
    }

    // Writes doc as the file's content; the held-back changes of the file
    // are then on disk. The paths to announce go to written.
    bool WriteLocked(CachedFile& file, IniDocument doc, std::vector<std::string>& written)
    {
        std::string replaced;
        if (!tidemark::ReplaceNativeFile(file.native, doc.ToText(), replaced))
            return false;
        struct stat st {};
        if (::stat(file.native.c_str(), &st) == 0) {
            file.stamp = FileStamp::Of(st);
            file.doc = std::move(doc);
            file.exists = true;
            file.onDisk = true;
        } else {
            file.stale = true;
            file.onDisk = false;
        }
        if (const auto it = held_.find(HeldKeyOf(file)); it != held_.end()) {
            held_.erase(it);
            g_heldFiles.fetch_sub(1, std::memory_order_release);
        }
        file.heldSeen = 0;
        written.push_back(file.native);
        if (replaced != file.native)
            written.push_back(replaced);
        return true;
    }

    // Tells the entries of other spellings of the name; outside the lock,
    // as the news comes back to this store.
    static void Announce(const std::vector<std::string>& written)
    {
        for (const std::string& path : written)
            tidemark::detail::NotifyFileChanged(path);
    }

    std::string NameOf(const CachedFile& file) const
    {
        for (const auto& [name, entry] : byName_)
            if (entry.get() == &file)
                return name;
        return file.native;
    }

    static constexpr size_t kMaxFiles = 256;

    // The folder as given and the file name folded: names differing in case
    // alone lead to one file for callers.
    static std::string IndexKey(std::string_view path)
    {
        std::string key(path);
        for (size_t i = key.rfind('/') + 1; i < key.size(); ++i)
            key[i] = static_cast<char>(FoldAscii(static_cast<unsigned char>(key[i])));
        return key;
    }

    // The entry of the name, up to date.
    CachedFile& Current(std::string_view name)
    {
        const auto it = byName_.find(name);
        if (it == byName_.end())
            return Refresh(Add(name), name);
        CachedFile& file = *it->second;
        if (file.watched && !file.stale)
            return file;
        return Refresh(file, name);
    }

    CachedFile& Entry(std::string_view name)
    {
        const auto it = byName_.find(name);
        return it != byName_.end() ? *it->second : Add(name);
    }

    CachedFile& Add(std::string_view name)
    {
        if (byName_.size() >= kMaxFiles && held_.empty()) {
            byName_.clear();
            byKey_.clear();
        }
        return *byName_.emplace(std::string(name), std::make_unique<CachedFile>()).first->second;
    }

    CachedFile& Refresh(CachedFile& file, std::string_view name)
    {
        // Resolving a Windows path matches each element against the folder's
        // entries: a name that found its file keeps leading there while the
        // file is there. A missing file is looked up afresh every time, as it
        // may since have appeared in another spelling.
        bool lookedUp = false;
        if (!file.exists || file.native.empty()) {
            Relocate(file, ToNativePath(name));
            lookedUp = true;
        }
        for (;;) {
            // The watch first, the stale mark cleared next and the file looked
            // at last: a change made from here on marks the entry again.
            file.watched = !file.folder.empty() && tidemark::detail::WatchFolder(file.folder);
            file.stale = false;
            if (Load(file) || lookedUp)
                return file;
            Relocate(file, ToNativePath(name));
            lookedUp = true;
        }
    }

    void Relocate(CachedFile& file, std::string native)
    {
        if (native == file.native && !native.empty())
            return;
        Unindex(file);
        file.native = std::move(native);
        file.folder.clear();
        // Only a plain absolute path names its folder for sure; "..", links
        // on the way aside.
        if (!file.native.empty() && tidemark::detail::AbsolutePath(file.native) == file.native) {
            const size_t slash = file.native.rfind('/');
            file.folder = slash == 0 ? std::string("/") : file.native.substr(0, slash);
            file.indexKey = IndexKey(file.native);
            byKey_.emplace(file.indexKey, &file);
        }
    }

    void Unindex(CachedFile& file)
    {
        if (file.indexKey.empty())
            return;
        const auto [first, last] = byKey_.equal_range(file.indexKey);
        for (auto it = first; it != last; ++it) {
            if (it->second == &file) {
                byKey_.erase(it);
                break;
            }
        }
        file.indexKey.clear();
    }

    // Re-reads the file when its status differs from the parsed copy's, and
    // makes the changes held back for it over what it read; false when it is
    // missing and no held-back change makes it.
    bool Load(CachedFile& file)
    {
        struct stat st {};
        bool found = ::lstat(file.native.c_str(), &st) == 0;
        if (found && S_ISLNK(st.st_mode)) {
            // Changes to the file behind a link happen in another folder.
            file.watched = false;
            found = ::stat(file.native.c_str(), &st) == 0;
        }
        const uint64_t held = HeldGeneration(file);
        if (file.heldSeen == held) {
            if (found && S_ISREG(st.st_mode) && file.onDisk && file.stamp == FileStamp::Of(st))
                return true;
            if (!found && !file.onDisk && held != 0)
                return true;  // still only what the held-back changes made
        }
        std::string bytes;
        FileStamp stamp;
        if (!found || !S_ISREG(st.st_mode) || !ReadWholeFile(file.native, bytes, stamp)) {
            file.onDisk = false;
            file.stamp = FileStamp{};
            file.doc = IniDocument();
        } else {
            file.stamp = stamp;
            file.doc = IniDocument::FromText(DecodeFileText(bytes));
            file.onDisk = true;
        }
        file.heldSeen = 0;
        if (held != 0) {
            for (const ProfileEdit& edit : held_.find(HeldKeyOf(file))->second.edits)
                edit.Apply(file.doc);
            file.heldSeen = held;
        }
        file.exists = file.onDisk || held != 0;
        return file.exists;
    }

    void OnFileChange(FileChange what, std::string_view path)
    {
        std::lock_guard lock(mutex_);
        if (what == FileChange::File) {
            const auto [first, last] = byKey_.equal_range(IndexKey(path));
            for (auto it = first; it != last; ++it)
                it->second->stale = true;
            return;
        }
        for (auto& [name, file] : byName_)
            if (what == FileChange::Anything || file->folder == path)
                file->stale = true;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, HeldFile> held_;
    uint64_t heldGeneration_ = 0;
    std::unordered_map<std::string, std::unique_ptr<CachedFile>, StringHash, std::equal_to<>> byName_;
    std::unordered_multimap<std::string, CachedFile*> byKey_;  // IndexKey -> entries, for news of changes
};

// Never destroyed: static objects of the program read and write settings
// from their destructors at exit.
ProfileStore& Store()
{
    static ProfileStore& store = *new ProfileStore;
    return store;
}

// ---------------------------------------------------------------------------
// Copying results into the caller's buffer

DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size)
{
    const size_t n = std::min<size_t>(text.size(), size - 1);
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// A list of zero-terminated names followed by one more zero; a list that does
// not fit is cut to size - 2 characters and ends in two zeros.
DWORD CopyList(std::string_view list, LPSTR buffer, DWORD size)
{
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t cut = size - 2;
    std::memcpy(buffer, list.data(), cut);
    buffer[cut] = '\0';
    buffer[cut + 1] = '\0';
    return static_cast<DWORD>(cut);
}

// The key's value as read (quotes dropped), or false when it is absent.
template <class Fn>
auto WithValue(LPCSTR section, LPCSTR key, LPCSTR fileName, Fn&& use)
{
    return Store().Read(fileName, [&](const IniDocument* doc) {
        const Section* s = doc ? doc->FindSection(Trim(section)) : nullptr;
        const KeyEntry* k = s ? s->Find(Trim(key)) : nullptr;
        SetLastError(k ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        return k ? use(true, Unquote(k->value)) : use(false, std::string_view{});
    });
}

// Decimal digits with an optional sign, wrapping at 32 bits as the reader does.
UINT ParseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return negative ? 0u - value : value;
}

std::vector<std::string_view> SplitZeroList(LPCSTR data)
{
    std::vector<std::string_view> items;
    for (LPCSTR p = data; *p; p += std::strlen(p) + 1) {
        const std::string_view item = FirstLine(p);
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

} // namespace

// ---------------------------------------------------------------------------

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    if (!section) {
        return Store().Read(fileName, [&](const IniDocument* doc) {
            SetLastError(doc ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
            return CopyList(doc ? doc->SectionNameList() : std::string(), buffer, size);
        });
    }
    if (!key) {
        return Store().Read(fileName, [&](const IniDocument* doc) {
            const Section* s = doc ? doc->FindSection(Trim(section)) : nullptr;
            SetLastError(s ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
            return CopyList(s ? IniDocument::KeyList(*s, false) : std::string(), buffer, size);
        });
    }
    return WithValue(section, key, fileName, [&](bool found, std::string_view value) {
        return CopyText(found ? value : TrimRight(defaultValue ? defaultValue : ""), buffer, size);
    });
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    return WithValue(section, key, fileName, [&](bool found, std::string_view value) {
        return found && !value.empty() ? ParseDecimal(value) : static_cast<UINT>(defaultValue);
    });
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    if (!section) {
        buffer[0] = '\0';
        return 0;
    }
    return Store().Read(fileName, [&](const IniDocument* doc) {
        const Section* s = doc ? doc->FindSection(Trim(section)) : nullptr;
        SetLastError(s ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        return CopyList(s ? IniDocument::KeyList(*s, true) : std::string(), buffer, size);
    });
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section && !key && !value) {
        // A request to flush: what a burst holds back for the file goes now.
        if (!fileName)
            return Store().Flush(nullptr) ? TRUE : FALSE;
        const std::string native = ToNativePath(fileName);
        return Store().Flush(&native) ? TRUE : FALSE;
    }
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ProfileEdit edit;
    edit.section.assign(Trim(FirstLine(section)));
    if (!key) {
        edit.kind = ProfileEdit::Kind::DeleteSection;
    } else if (!value) {
        edit.kind = ProfileEdit::Kind::DeleteKey;
        edit.key.assign(Trim(FirstLine(key)));
    } else {
        edit.key.assign(Trim(FirstLine(key)));
        edit.value.assign(FirstLine(value));
    }
    return Store().Edit(fileName, std::move(edit));
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR data, LPCSTR fileName)
{
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ProfileEdit edit;
    edit.section.assign(Trim(FirstLine(section)));
    if (!data) {
        edit.kind = ProfileEdit::Kind::DeleteSection;
    } else {
        edit.kind = ProfileEdit::Kind::ReplaceKeys;
        for (std::string_view line : SplitZeroList(data))
            edit.lines.emplace_back(line);
    }
    return Store().Edit(fileName, std::move(edit));
}

namespace tidemark {

ProfileWriteBurst::ProfileWriteBurst() { ++t_burstDepth; }

ProfileWriteBurst::~ProfileWriteBurst()
{
    // Every burst's end writes what is held back, a nested one's too: the
    // writes of a dialog run inside a handler reach the disk as the dialog's
    // own messages end, not when the handler that opened it returns.
    --t_burstDepth;
    Store().Flush(nullptr);
}

bool FlushProfileWrites() { return Store().Flush(nullptr); }

void FlushProfileWritesOf(const std::string& nativePath)
{
    if (g_heldFiles.load(std::memory_order_acquire) != 0)
        Store().Flush(&nativePath);
}

}  // namespace tidemark
