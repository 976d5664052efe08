#include "outside/packrune/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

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

// Copies the entry's data into out, inflating a deflated entry; the CRC and
// size are checked.
bool CopyEntry(CFile& archive, const ZipEntry& entry, uint64_t dataOffset, CFile& out)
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
                out.Write(in.data(), n);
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
                out.Write(buffer.data(), static_cast<UINT>(produced));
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

bool CreateFolders(const std::string& folder, const std::string& relative)
{
    size_t at = 0;
    while ((at = relative.find('/', at)) != std::string::npos) {
        std::string path = folder + relative.substr(0, at);
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(path.c_str(), nullptr))
            return false;
        ++at;
    }
    return true;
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
    for (const ZipEntry& entry : entries)
        if (!IsSafeEntryName(entry.name) || (entry.flags & kFlagEncrypted) ||
            (entry.method != kMethodStored && entry.method != kMethodDeflated))
            return 0;
    std::string folder = folderPath;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    CFile archive;
    if (!archive.Open(archivePath, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return 0;
    const uint64_t archiveSize = archive.GetLength();
    for (const ZipEntry& entry : entries) {
        if (!CreateFolders(folder, entry.name))
            return 0;
        if (entry.name.back() == '/')
            continue;  // a folder entry: made above
        uint8_t local[kLocalSize];
        if (!ReadAt(archive, entry.localHeaderOffset, local, sizeof(local)) || Le<uint32_t>(local) != kLocalSignature)
            return 0;
        const uint64_t dataOffset =
            uint64_t{entry.localHeaderOffset} + kLocalSize + Le<uint16_t>(local + 26) + Le<uint16_t>(local + 28);
        if (dataOffset + entry.compressedSize > archiveSize)
            return 0;
        const std::string target = folder + entry.name;
        CFile out;
        if (!out.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
            return 0;
        bool copied = CopyEntry(archive, entry, dataOffset, out);
        try {
            out.Close();
        } catch (const CException&) {
            copied = false;
        }
        if (!copied) {
            DeleteFileA(target.c_str());
            return 0;
        }
    }
    return 1;
}

}  // namespace packrune
