#include "outside/packrune/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/detail/FileChangeHub.h"

namespace packrune {

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr size_t kChunk = 64 * 1024;

// What one archive may write in all. An entry never writes more than the size
// the directory gives it (more is refused while unpacking), so bounding the
// sum of those sizes bounds the output. Deflate can expand about a
// thousandfold; the data files that travel in archives come nowhere near the
// ratio below, and a small archive may always fill the allowance.
constexpr uint64_t kMaxExpansion = 256;
constexpr uint64_t kSmallArchiveAllowance = uint64_t{16} << 20;
constexpr uint64_t kMaxTotalSize = uint64_t{4} << 30;

template <class T>
T Le(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

bool ReadAt(CFile& file, uint64_t offset, void* buffer, size_t size)
{
    try {
        file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        return file.Read(buffer, static_cast<UINT>(size)) == size;
    } catch (const CException&) {
        return false;
    }
}

std::string EntryName(const uint8_t* bytes, size_t length, uint16_t flags)
{
    std::string raw(reinterpret_cast<const char*>(bytes), length);
    std::string name = (flags & kFlagUtf8) ? raw : DecodeFileText(raw);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool IsFolder(const ZipEntry& entry) { return entry.name.back() == '/'; }

bool IsSupported(const ZipEntry& entry)
{
    return IsSafeEntryName(entry.name) && !(entry.flags & kFlagEncrypted) &&
           (entry.method == kMethodStored || entry.method == kMethodDeflated);
}

// Where a file entry's local header and data lie in the archive.
struct Located {
    const ZipEntry* entry = nullptr;
    uint64_t header = 0;
    uint64_t data = 0;
    uint64_t end = 0;  // one past the data
};

// Finds the data of every file entry, in directory order. Each local header
// and its data must lie inside the archive, and no byte of them may belong to
// another entry: entries that share data let a small archive write it over
// and over.
bool LocateEntries(CFile& archive, const std::vector<ZipEntry>& entries, std::vector<Located>& out)
{
    uint64_t archiveSize = 0;
    try {
        archiveSize = archive.GetLength();
    } catch (const CException&) {
        return false;
    }
    for (const ZipEntry& entry : entries) {
        if (IsFolder(entry))
            continue;
        uint8_t local[kLocalSize];
        if (!ReadAt(archive, entry.localHeaderOffset, local, sizeof(local)) || Le<uint32_t>(local) != kLocalSignature)
            return false;
        Located where;
        where.entry = &entry;
        where.header = entry.localHeaderOffset;
        where.data = where.header + kLocalSize + Le<uint16_t>(local + 26) + Le<uint16_t>(local + 28);
        where.end = where.data + entry.compressedSize;
        if (where.end > archiveSize)
            return false;
        out.push_back(where);
    }
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(out.size());
    for (const Located& where : out)
        ranges.emplace_back(where.header, where.end);
    std::sort(ranges.begin(), ranges.end());
    return std::adjacent_find(ranges.begin(), ranges.end(),
                              [](const auto& a, const auto& b) { return b.first < a.second; }) == ranges.end();
}

// True when the sizes the entries declare fit what this archive may write and
// the free space of the folder.
bool FitsLimits(const std::vector<Located>& located, const std::string& nativeFolder)
{
    uint64_t packed = 0;
    uint64_t total = 0;
    for (const Located& where : located) {
        packed += where.entry->compressedSize;
        total += where.entry->size;
    }
    const uint64_t limit = std::min(kMaxTotalSize, std::max(kSmallArchiveAllowance, packed * kMaxExpansion));
    if (total > limit)
        return false;
    // A folder whose free space cannot be told is refused: the bound above
    // is not all that keeps an archive from filling the disk.
    struct statvfs disk {};
    return ::statvfs(nativeFolder.c_str(), &disk) == 0 && total <= uint64_t{disk.f_bavail} * disk.f_frsize;
}

// A file written through its descriptor, closed when the object goes.
class OutputFile {
public:
    explicit OutputFile(int fd) : m_fd(fd) {}
    ~OutputFile() { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    bool Write(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::write(m_fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // False when the last of the data could not be written.
    bool Close()
    {
        if (m_fd < 0)
            return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd = -1;
};

// Copies the entry's data into out, inflating a deflated entry; the CRC and
// size are checked.
bool CopyEntry(CFile& archive, const ZipEntry& entry, uint64_t dataOffset, OutputFile& out)
{
    uint32_t crc = crc32(0, nullptr, 0);
    uint64_t written = 0;
    std::vector<uint8_t> in(kChunk);
    std::vector<uint8_t> buffer(kChunk);
    uint64_t remaining = entry.compressedSize;
    try {
        archive.Seek(static_cast<LONGLONG>(dataOffset), CFile::begin);
        if (entry.method == kMethodStored) {
            if (entry.compressedSize != entry.size)
                return false;
            while (remaining > 0) {
                UINT n = static_cast<UINT>(std::min<uint64_t>(remaining, kChunk));
                if (archive.Read(in.data(), n) != n)
                    return false;
                crc = crc32(crc, in.data(), n);
                if (!out.Write(in.data(), n))
                    return false;
                written += n;
                remaining -= n;
            }
        } else {
            z_stream z{};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                return false;
            int status = Z_OK;
            while (status != Z_STREAM_END) {
                if (z.avail_in == 0) {
                    if (remaining == 0)
                        break;
                    UINT n = static_cast<UINT>(std::min<uint64_t>(remaining, kChunk));
                    if (archive.Read(in.data(), n) != n)
                        break;
                    remaining -= n;
                    z.next_in = in.data();
                    z.avail_in = n;
                }
                z.next_out = buffer.data();
                z.avail_out = static_cast<uInt>(buffer.size());
                status = inflate(&z, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END)
                    break;
                size_t produced = buffer.size() - z.avail_out;
                written += produced;
                if (written > entry.size)
                    break;  // more than the directory promised
                crc = crc32(crc, buffer.data(), static_cast<uInt>(produced));
                if (!out.Write(buffer.data(), produced))
                    break;
            }
            inflateEnd(&z);
            if (status != Z_STREAM_END)
                return false;
        }
    } catch (const CException&) {
        return false;
    }
    return written == entry.size && crc == entry.crc;
}

// Makes the folders on the way to the entry. A link or a file where a folder
// belongs refuses the entry: the folder's own sub-folders are the only way
// down, so nothing lands outside it.
bool MakeFolders(const std::string& folder, const std::string& relative)
{
    size_t at = 0;
    while ((at = relative.find('/', at)) != std::string::npos) {
        const std::string path = folder + relative.substr(0, at);
        struct stat st {};
        if (::lstat(ToNativePath(path).c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
        } else if (!CreateDirectoryA(path.c_str(), nullptr)) {
            return false;
        }
        ++at;
    }
    return true;
}

// Writes one file entry; a file that failed is removed. The target is
// opened without following a link and then looked at through the open file,
// so nothing can be swapped in between: a link, a file with other names
// (whose other names may lie outside the folder) or anything but a plain
// file in its place is refused, before a byte of it changes.
bool WriteEntry(CFile& archive, const Located& where, const std::string& target)
{
    const std::string native = ToNativePath(target);
    OutputFile out(::open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!out.IsOpen())
        return false;
    struct stat st {};
    if (::fstat(out.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return false;
    bool copied = ::ftruncate(out.Descriptor(), 0) == 0 && CopyEntry(archive, *where.entry, where.data, out);
    copied = out.Close() && copied;
    // The program's readers of the file (a settings file's cache) hear of it.
    tidemark::detail::NotifyFileChanged(native);
    if (!copied)
        DeleteFileA(target.c_str());
    return copied;
}

}  // namespace

bool ReadZipDirectory(const char* path, std::vector<ZipEntry>& entries)
{
    entries.clear();
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    const uint64_t size = file.GetLength();
    if (size < kEndSize)
        return false;
    const size_t tail = static_cast<size_t>(std::min<uint64_t>(size, kEndSize + kMaxComment));
    std::vector<uint8_t> end(tail);
    if (!ReadAt(file, size - tail, end.data(), tail))
        return false;
    // The end record is the last signature that leaves room for its comment.
    const uint8_t* record = nullptr;
    for (size_t i = tail - kEndSize + 1; i-- > 0;) {
        if (Le<uint32_t>(&end[i]) == kEndSignature && i + kEndSize + Le<uint16_t>(&end[i + 20]) <= tail) {
            record = &end[i];
            break;
        }
    }
    if (!record)
        return false;
    const uint16_t count = Le<uint16_t>(record + 10);
    const uint32_t directorySize = Le<uint32_t>(record + 12);
    const uint32_t directoryOffset = Le<uint32_t>(record + 16);
    if (static_cast<uint64_t>(directoryOffset) + directorySize > size)
        return false;
    std::vector<uint8_t> directory(directorySize);
    if (directorySize > 0 && !ReadAt(file, directoryOffset, directory.data(), directorySize))
        return false;
    size_t at = 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (at + kCentralSize > directory.size() || Le<uint32_t>(&directory[at]) != kCentralSignature)
            return false;
        const uint8_t* c = &directory[at];
        ZipEntry entry;
        entry.flags = Le<uint16_t>(c + 8);
        entry.method = Le<uint16_t>(c + 10);
        entry.crc = Le<uint32_t>(c + 16);
        entry.compressedSize = Le<uint32_t>(c + 20);
        entry.size = Le<uint32_t>(c + 24);
        const uint16_t nameLength = Le<uint16_t>(c + 28);
        const uint16_t extraLength = Le<uint16_t>(c + 30);
        const uint16_t commentLength = Le<uint16_t>(c + 32);
        entry.localHeaderOffset = Le<uint32_t>(c + 42);
        if (at + kCentralSize + nameLength > directory.size())
            return false;
        entry.name = EntryName(c + kCentralSize, nameLength, entry.flags);
        at += kCentralSize + nameLength + extraLength + commentLength;
        entries.push_back(std::move(entry));
    }
    return true;
}

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        std::string element = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (element.empty() || element == "." || element == "..")
            return false;
        for (unsigned char ch : element)
            if (ch < 0x20 || std::strchr("*?\"<>|", ch))
                return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

int UnzipToFolder(const char* archivePath, const char* folderPath)
{
    std::vector<ZipEntry> entries;
    if (!folderPath || !ReadZipDirectory(archivePath, entries))
        return 0;
    if (!std::all_of(entries.begin(), entries.end(), IsSupported))
        return 0;
    std::string folder = folderPath;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    CFile archive;
    if (!archive.Open(archivePath, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return 0;
    // Everything is checked before the first byte is written.
    std::vector<Located> located;
    if (!LocateEntries(archive, entries, located) || !FitsLimits(located, ToNativePath(folder)))
        return 0;
    auto next = located.begin();
    for (const ZipEntry& entry : entries) {
        if (!MakeFolders(folder, entry.name))
            return 0;
        if (IsFolder(entry))
            continue;  // made above
        if (!WriteEntry(archive, *next++, folder + entry.name))
            return 0;
    }
    return 1;
}

}  // namespace packrune
