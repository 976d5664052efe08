/*
 * BuildZip turns a list of members into one archive in memory. For each member it writes a local
 * header and the payload to one buffer and a matching entry to a second, the central directory,
 * which is appended after the last payload and closed by the end record. Deflate supplies the
 * compressed payloads, and Le16 and Le32 write the fields low byte first on any host.
 */
#pragma once
// Builds small ZIP archives for the tests of the unpacking and of the data
// installation: stored or deflated entries, with a way to break one.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zip_test {

struct ZipMember {
    std::string name;
    std::string data;
    bool deflate = true;
    bool badCrc = false;
};

inline void Le16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Le32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> Deflate(const std::string& data)
{
    z_stream z{};
    // Negative window bits give a raw deflate stream without the zlib header and trailer, the form
    // ZIP entries carry. The buffer is sized from deflateBound so that one Z_FINISH call completes
    // the stream.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::vector<uint8_t> BuildZip(const std::vector<ZipMember>& entries)
{
    std::vector<uint8_t> file, directory;
    for (const ZipMember& e : entries) {
        std::vector<uint8_t> payload = e.deflate ? Deflate(e.data) : std::vector<uint8_t>(e.data.begin(), e.data.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                   static_cast<uInt>(e.data.size())));
        // Flipping one bit leaves the payload intact while the stored checksum, in both headers,
        // no longer matches the data, so a CRC mismatch is the only defect.
        if (e.badCrc)
            crc ^= 1;
        // Taken before the local header is written, because the directory entry must point to that
        // header, not to the payload.
        uint32_t offset = static_cast<uint32_t>(file.size());
        uint16_t method = e.deflate ? 8 : 0;
        Le32(file, 0x04034B50);
        Le16(file, 20);
        Le16(file, 0x0800);
        Le16(file, method);
        Le32(file, 0);
        Le32(file, crc);
        Le32(file, static_cast<uint32_t>(payload.size()));
        Le32(file, static_cast<uint32_t>(e.data.size()));
        Le16(file, static_cast<uint16_t>(e.name.size()));
        Le16(file, 0);
        file.insert(file.end(), e.name.begin(), e.name.end());
        file.insert(file.end(), payload.begin(), payload.end());

        Le32(directory, 0x02014B50);
        Le16(directory, 20);
        Le16(directory, 20);
        Le16(directory, 0x0800);
        Le16(directory, method);
        Le32(directory, 0);
        Le32(directory, crc);
        Le32(directory, static_cast<uint32_t>(payload.size()));
        Le32(directory, static_cast<uint32_t>(e.data.size()));
        Le16(directory, static_cast<uint16_t>(e.name.size()));
        Le16(directory, 0);
        Le16(directory, 0);
        Le16(directory, 0);
        Le16(directory, 0);
        Le32(directory, 0);
        Le32(directory, offset);
        directory.insert(directory.end(), e.name.begin(), e.name.end());
    }
    uint32_t directoryOffset = static_cast<uint32_t>(file.size());
    file.insert(file.end(), directory.begin(), directory.end());
    Le32(file, 0x06054B50);
    Le16(file, 0);
    Le16(file, 0);
    // Both entry counts are 16-bit fields, so the list must stay within 65535 members.
    Le16(file, static_cast<uint16_t>(entries.size()));
    Le16(file, static_cast<uint16_t>(entries.size()));
    Le32(file, static_cast<uint32_t>(directory.size()));
    Le32(file, directoryOffset);
    Le16(file, 0);
    return file;
}

}  // namespace zip_test
