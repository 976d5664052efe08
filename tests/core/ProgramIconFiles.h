/*
 * Builds two kinds of file in memory, byte by byte: a minimal program whose resource section holds
 * a group icon and its images, and an icon file. Both take the same list of images, so a test can
 * pair a program with an icon file whose count or sizes match or differ. The little-endian helpers
 * write every number field at a fixed offset, and they never grow the buffer, so it must be large
 * enough beforehand.
 */
#pragma once
// Small program files with a resource section holding the main icon, and
// icon files, for the tests of the icon replacement.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ProgramIcon.h"

namespace program_icon_files {

using Bytes = std::vector<uint8_t>;

// Low byte first, higher bits dropped: 0x12345 is stored as 45 23.
inline void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline uint32_t Get32(const Bytes& b, size_t at)
{
    // The top byte is widened to unsigned before the shift, because as an int a value of 0x80 or
    // more would run into the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct Image {
    uint8_t side;
    uint32_t size;
    uint8_t fill;
};

// A program file with a section table entry ".rsrc" and a resource section
// holding group icons {10111 (the images given), 200 (none)} and the images.
inline Bytes MakeProgram(const std::vector<Image>& images, uint16_t groupId = kMainIconId)
{
    constexpr uint32_t kSectionPos = 0x200;
    constexpr uint32_t kSectionVa = 0x5000;
    // Filler, so that a reader looking at the wrong header place meets 0xCC and not a harmless
    // zero.
    Bytes b(kSectionPos, 0xCC);
    const std::string name = ".rsrc";
    std::copy(name.begin(), name.end(), b.begin() + 0x100);
    Put32(b, 0x100 + 12, kSectionVa);
    Put32(b, 0x100 + 20, kSectionPos);

    // Directories are laid out in one block; offsets are section-relative.
    Bytes s(0x400, 0);
    // A directory is a 16-byte header, with the entry count at 14, followed by 8-byte entries of
    // id and offset.
    auto dir = [&](size_t at, std::vector<std::pair<uint32_t, uint32_t>> entries) {
        Put16(s, at + 14, static_cast<uint32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            Put32(s, at + 16 + i * 8, entries[i].first);
            Put32(s, at + 20 + i * 8, entries[i].second);
        }
    };
    // The high bit marks an offset that leads to another directory; without it the offset leads to
    // a data entry.
    const uint32_t sub = 0x80000000u;
    // The top level goes by resource type: 3 for single icon images, 14 for icon groups. The next
    // level is the id, the last the language.
    dir(0x00, {{3, 0x40 | sub}, {14, 0x80 | sub}});
    std::vector<std::pair<uint32_t, uint32_t>> imageIds;
    for (size_t i = 0; i < images.size(); ++i)
        imageIds.emplace_back(static_cast<uint32_t>(i + 1), static_cast<uint32_t>(0x100 + i * 0x20) | sub);
    // The next directory starts at 0x80, so this one has 64 bytes: 16 plus 8 for each image,
    // enough for six.
    dir(0x40, imageIds);
    dir(0x80, {{groupId, 0xC0 | sub}});
    dir(0xC0, {{0x804, 0xE0}});
    // Data: the group directory at 0x200, the images from 0x280.
    const uint32_t groupSize = static_cast<uint32_t>(6 + 14 * images.size());
    // Data entries hold memory addresses, not file positions. 0x5200 minus 0x5000 plus 0x200 gives
    // 0x400 in the file.
    Put32(s, 0xE0, kSectionVa + 0x200);
    Put32(s, 0xE4, groupSize);
    Put16(s, 0x200 + 2, 1);
    Put16(s, 0x200 + 4, static_cast<uint32_t>(images.size()));
    // Images are packed without gaps: sizes 64 and 40 stand at 0x280 and 0x2C0. The data entries
    // begin at 0x380, which leaves 0x100 bytes for the images.
    uint32_t data = 0x280;
    for (size_t i = 0; i < images.size(); ++i) {
        const size_t langDir = 0x100 + i * 0x20;
        const size_t entry = 0x380 + i * 0x10;
        dir(langDir, {{0x804, static_cast<uint32_t>(entry)}});
        Put32(s, entry, kSectionVa + data);
        Put32(s, entry + 4, images[i].size);
        const size_t g = 0x200 + 6 + i * 14;
        s[g] = s[g + 1] = images[i].side;
        Put16(s, g + 4, 1);
        Put16(s, g + 6, 32);
        Put32(s, g + 8, images[i].size);
        // The id ties this group entry to its image in the type 3 directory, where ids also count
        // from 1.
        Put16(s, g + 12, static_cast<uint32_t>(i + 1));
        if (s.size() < data + images[i].size)
            s.resize(data + images[i].size);
        std::fill_n(s.begin() + data, images[i].size, images[i].fill);
        data += images[i].size;
    }
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

inline Bytes MakeIconFile(const std::vector<Image>& images)
{
    Bytes b(6 + 16 * images.size(), 0);
    Put16(b, 2, 1);
    Put16(b, 4, static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(b.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const size_t e = 6 + i * 16;
        b[e] = b[e + 1] = images[i].side;
        Put16(b, e + 4, 1);
        Put16(b, e + 6, 32);
        Put32(b, e + 8, images[i].size);
        // Here an entry ends in a 32-bit file offset where the group entry has a 16-bit id, hence
        // 16 bytes and not 14. With two images the first offset is 6 + 32 = 38.
        Put32(b, e + 12, offset);
        offset += images[i].size;
    }
    // A second pass, since all entries come before the first image; the order must be that of the
    // offsets.
    for (const Image& image : images)
        b.insert(b.end(), image.size, image.fill);
    return b;
}

}  // namespace program_icon_files
