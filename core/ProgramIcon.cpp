/*
 * Reads a program file into memory, finds the main icon in its resource section, and either
 * overwrites that icon with an .ico file's images or writes it out as an .ico file.
 * FindIconResources does the shared work: it locates the section, walks the type, id and language
 * directories, and returns file positions for the icon groups and images. Replacing patches the
 * memory copy at these positions, while exporting rebuilds an icon file from them. When the
 * running program yields no icon, a PNG from the resource folder is wrapped as one instead.
 * Results reach the disk through ReplaceFileContent.
 */
#include "core/ProgramIcon.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ResourceFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kGroupIconType = 14;
constexpr uint32_t kIconImageType = 3;
// Set in a directory entry's offset when it leads to another directory, clear when it leads to a
// data entry. The remaining bits count from the start of the section.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr size_t kDirectoryHeader = 6;
// Group and file entries agree in their first 12 bytes. A group entry then ends in a 2-byte image
// id, a file entry in a 4-byte position of the image data.
constexpr size_t kGroupEntry = 14;
constexpr size_t kFileEntry = 16;

// The little-endian readers and PutU32 check no bounds; callers establish the range first, mostly
// with Fits.
uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Subtracting after the first test avoids the overflow that at + length could have with values
// taken from a file.
bool Fits(const Bytes& b, size_t at, size_t length) { return at <= b.size() && length <= b.size() - at; }

std::optional<Bytes> ReadWholeFile(const char* name)
{
    CFile file;
    if (!file.Open(name, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return std::nullopt;
    // An empty file gives an empty vector, which differs from the nullopt of a file that cannot be
    // opened or fully read.
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        return std::nullopt;
    return bytes;
}

// One resource of a type: its id and where its data lies in the file.
struct Resource {
    uint16_t id = 0;
    size_t filePos = 0;
    uint32_t size = 0;
};

struct IconResources {
    std::vector<Resource> groups;
    std::vector<Resource> images;
    Resource mainGroup;
};

// The directory entries at a directory's file position, bounded by the file.
std::optional<std::vector<std::pair<uint32_t, uint32_t>>> DirectoryEntries(const Bytes& b, size_t at)
{
    if (!Fits(b, at, 16))
        return std::nullopt;
    // The 16-byte header holds the number of named entries at 12 and of numbered ones at 14. One
    // named and two numbered make three entries of 8 bytes, so 24 bytes must follow.
    const size_t count = size_t{U16(b, at + 12)} + U16(b, at + 14);
    if (!Fits(b, at + 16, count * 8))
        return std::nullopt;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (size_t i = 0; i < count; ++i)
        entries.emplace_back(U32(b, at + 16 + i * 8), U32(b, at + 20 + i * 8));
    return entries;
}

// The resources below a type directory: each id's first language entry.
std::vector<Resource> ListResources(const Bytes& b, size_t sectionPos, uint32_t sectionVa, uint32_t typeOffset)
{
    std::vector<Resource> list;
    // An unreadable directory gives an empty list, and a malformed entry below is skipped, so one
    // bad resource does not hide the others.
    const auto ids = DirectoryEntries(b, sectionPos + (typeOffset & ~kSubdirectoryBit));
    if (!ids)
        return list;
    for (const auto& [name, offset] : *ids) {
        if (!(offset & kSubdirectoryBit))
            continue;
        const auto languages = DirectoryEntries(b, sectionPos + (offset & ~kSubdirectoryBit));
        if (!languages || languages->empty() || (languages->front().second & kSubdirectoryBit))
            continue;
        const size_t dataEntry = sectionPos + languages->front().second;
        if (!Fits(b, dataEntry, 16))
            continue;
        const uint32_t rva = U32(b, dataEntry);
        const uint32_t size = U32(b, dataEntry + 4);
        // A smaller address would wrap around in the subtraction below.
        if (rva < sectionVa)
            continue;
        // Turns a memory address into a file position: with the section at address 0x5000 and file
        // position 0x3000, data at 0x5120 lies at 0x3120.
        const size_t filePos = sectionPos + (rva - sectionVa);
        if (!Fits(b, filePos, size))
            continue;  // a data entry pointing outside the file is malformed
        list.push_back({static_cast<uint16_t>(name & 0xFFFF), filePos, size});
    }
    return list;
}

int FindIconResources(const Bytes& b, IconResources& out)
{
    static constexpr std::string_view kSectionName = ".rsrc";
    // The section is found by its name's first occurrence in the file, which is taken as the start
    // of its section header. That header has the memory address at 12 and the file position at 20,
    // hence the 24 bytes required.
    const auto hit = std::search(b.begin(), b.end(), kSectionName.begin(), kSectionName.end());
    if (hit == b.end())
        return REPLACE_ICON_NO_RESOURCES;
    const size_t header = static_cast<size_t>(hit - b.begin());
    if (!Fits(b, header, 24))
        return REPLACE_ICON_NO_RESOURCES;
    const uint32_t sectionVa = U32(b, header + 12);
    const size_t sectionPos = U32(b, header + 20);
    const auto types = DirectoryEntries(b, sectionPos);
    if (!types)
        return REPLACE_ICON_NO_GROUP_ICONS;
    const auto type = [&](uint32_t id) -> std::optional<uint32_t> {
        // The whole 32-bit name is compared, so a type named by a string, whose high bit is set,
        // does not pass for a number.
        for (const auto& [name, offset] : *types)
            if (name == id && (offset & kSubdirectoryBit))
                return offset;
        return std::nullopt;
    };
    const auto groups = type(kGroupIconType);
    if (!groups)
        return REPLACE_ICON_NO_GROUP_ICONS;
    const auto images = type(kIconImageType);
    if (!images)
        return REPLACE_ICON_NO_ICON_IMAGES;
    out.groups = ListResources(b, sectionPos, sectionVa, *groups);
    out.images = ListResources(b, sectionPos, sectionVa, *images);
    const auto main = std::find_if(out.groups.begin(), out.groups.end(),
                                   [](const Resource& r) { return r.id == kMainIconId; });
    if (main == out.groups.end())
        return REPLACE_ICON_NO_MAIN_ICON;
    // A copy, so it does not depend on the groups vector staying unchanged.
    out.mainGroup = *main;
    // The group directory must hold its header and every entry it counts.
    if (main->size < kDirectoryHeader || main->size < kDirectoryHeader + U16(b, main->filePos + 4) * kGroupEntry)
        return REPLACE_ICON_NO_MAIN_ICON;
    // On this result callers may read the main group's header and all its counted entries without
    // further bounds checks.
    return REPLACE_ICON_OK;
}

// The pointer leads into r.images and holds as long as that vector is not changed; nullptr when no
// image has the id.
const Resource* FindImage(const IconResources& r, uint16_t id)
{
    const auto it = std::find_if(r.images.begin(), r.images.end(), [id](const Resource& i) { return i.id == id; });
    return it == r.images.end() ? nullptr : &*it;
}

void CreateFoldersOf(const std::string& path)
{
    // Creates each folder from the outermost inwards, because CreateDirectoryA makes one level at
    // a time. The part after the last separator is the file name and is left out: "C:\a\b.ico"
    // creates just "C:\a\". Results are ignored, as an existing folder also counts as a failure.
    for (size_t slash = path.find_first_of("\\/"); slash != std::string::npos;
         slash = path.find_first_of("\\/", slash + 1)) {
        const std::string prefix = path.substr(0, slash + 1);
        if (prefix.size() == 1 || (prefix.size() == 3 && prefix[1] == ':'))
            continue;  // the root or a bare drive
        ::CreateDirectoryA(prefix.c_str(), nullptr);
    }
}

// An .ico of one PNG image, the form the resource folder keeps icons in.
std::optional<Bytes> IconFileOfPng(const std::string& pngPath)
{
    std::ifstream in(pngPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    const Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 24 bytes reach to the end of the height, so both side reads below stay inside.
    if (png.size() < 24)
        return std::nullopt;
    // PNG width and height are big-endian at 16 and 20; 256 is written as 0.
    const auto side = [&](size_t at) {
        const uint32_t v = static_cast<uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        // The icon directory has one byte per side: 48 stays 48, while 256 and above become 0.
        return static_cast<uint8_t>(v >= 256 ? 0 : v);
    };
    Bytes ico(kDirectoryHeader + kFileEntry, 0);
    ico[2] = 1;  // type: icon
    ico[4] = 1;  // one image
    ico[6] = side(16);
    ico[7] = side(20);
    ico[10] = 1;   // planes
    ico[12] = 32;  // bits per pixel
    PutU32(ico, 14, static_cast<uint32_t>(png.size()));
    // Must be taken before the PNG is appended: the size is still 6 + 16 = 22, which is where the
    // image starts.
    PutU32(ico, 18, static_cast<uint32_t>(ico.size()));
    ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

}  // namespace

int ReplaceMainIcon(const char* programFile, const char* iconFile)
{
    if (!programFile || !*programFile || !iconFile || !*iconFile)
        return REPLACE_ICON_NO_NAME;
    auto program = ReadWholeFile(programFile);
    if (!program)
        return REPLACE_ICON_NO_PROGRAM;
    IconResources resources;
    if (const int found = FindIconResources(*program, resources); found != REPLACE_ICON_OK)
        return found;
    const auto icon = ReadWholeFile(iconFile);
    if (!icon || icon->size() < kDirectoryHeader)
        return REPLACE_ICON_NO_ICON_FILE;

    // Bytes are overwritten in place and none inserted, so the positions found in resources stay
    // valid throughout.
    Bytes& b = *program;
    const size_t group = resources.mainGroup.filePos;
    const uint16_t count = U16(b, group + 4);
    // The kind and number of images must agree, because the existing entries and image resources
    // are reused one for one.
    if (U16(*icon, 2) != U16(b, group + 2) || U16(*icon, 4) != count)
        return REPLACE_ICON_SHAPE_DIFFERS;
    if (!Fits(*icon, kDirectoryHeader, count * kFileEntry))
        return REPLACE_ICON_NO_ICON_FILE;
    std::copy_n(icon->begin(), kDirectoryHeader, b.begin() + static_cast<ptrdiff_t>(group));

    for (size_t i = 0; i < count; ++i) {
        const size_t from = kDirectoryHeader + i * kFileEntry;
        const size_t to = group + kDirectoryHeader + i * kGroupEntry;
        const uint32_t size = U32(*icon, from + 8);
        // Compares with the old size still in the group entry, so this must come before PutU32
        // overwrites it. Where the entry says 4264, an image of 2440 bytes passes and one of 5000
        // is refused.
        if (size > U32(b, to + 8))
            return REPLACE_ICON_IMAGE_TOO_LARGE;
        // Takes over the first four bytes, including width and height. The image id at 12 is left
        // alone, so the entry goes on naming the same image resource.
        std::copy_n(icon->begin() + static_cast<ptrdiff_t>(from), 4, b.begin() + static_cast<ptrdiff_t>(to));
        PutU32(b, to + 8, size);
    }
    // The images follow the icon file's directory one after another.
    size_t next = kDirectoryHeader + count * kFileEntry;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = group + kDirectoryHeader + i * kGroupEntry;
        // This is the new size, written by the first loop.
        const uint32_t size = U32(b, entry + 8);
        const Resource* image = FindImage(resources, U16(b, entry + 12));
        // The group entry's former size was only a claim; the resource's own size is the real room
        // for the copy.
        if (!image || size > image->size)
            return REPLACE_ICON_NO_ICON_IMAGES;  // a group naming an image the file lacks is malformed
        if (!Fits(*icon, next, size))
            return REPLACE_ICON_NO_ICON_FILE;
        // A shorter image leaves the old one's tail behind it; the group entry's size tells how
        // much counts.
        std::copy_n(icon->begin() + static_cast<ptrdiff_t>(next), size,
                    b.begin() + static_cast<ptrdiff_t>(image->filePos));
        next += size;
    }
    // The patched program takes the old one's place whole: a failed write
    // must not leave a program file cut short.
    return ReplaceFileContent(programFile, b.data(), b.size()) ? REPLACE_ICON_OK : REPLACE_ICON_NO_PROGRAM;
}

int ExportMainIconFrom(const char* programFile, const char* iconFile)
{
    if (!programFile || !iconFile || !*iconFile)
        return 0;
    // Done before the program is read, so the folders exist even when the export fails.
    // ExportMainIcon's fallback writes into them.
    CreateFoldersOf(iconFile);
    const auto program = ReadWholeFile(programFile);
    IconResources resources;
    if (!program || FindIconResources(*program, resources) != REPLACE_ICON_OK)
        return 0;
    const Bytes& b = *program;
    const size_t group = resources.mainGroup.filePos;
    const uint16_t count = U16(b, group + 4);
    // The group's 6-byte header has the same layout as an icon file's and starts the new file
    // unchanged.
    Bytes ico(b.begin() + static_cast<ptrdiff_t>(group), b.begin() + static_cast<ptrdiff_t>(group + kDirectoryHeader));
    // Image data begins behind the complete directory. For two images of 1000 and 400 bytes the
    // stored positions are 38 and 1038.
    uint32_t offset = static_cast<uint32_t>(kDirectoryHeader + count * kFileEntry);
    Bytes images;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = group + kDirectoryHeader + i * kGroupEntry;
        const uint32_t size = U32(b, entry + 8);
        const Resource* image = FindImage(resources, U16(b, entry + 12));
        if (!image || size > image->size)
            return 0;
        // Copies the 12 shared bytes and puts the 4-byte position where the group entry has its
        // image id, which makes a 16-byte file entry.
        ico.insert(ico.end(), b.begin() + static_cast<ptrdiff_t>(entry), b.begin() + static_cast<ptrdiff_t>(entry + 12));
        ico.resize(ico.size() + 4);
        PutU32(ico, ico.size() - 4, offset);
        // Image data is gathered apart and appended last, since all directory entries must come
        // before it.
        images.insert(images.end(), b.begin() + static_cast<ptrdiff_t>(image->filePos),
                      b.begin() + static_cast<ptrdiff_t>(image->filePos + size));
        offset += size;
    }
    ico.insert(ico.end(), images.begin(), images.end());
    return ReplaceFileContent(iconFile, ico.data(), ico.size()) ? 1 : 0;
}

int ExportMainIcon(const char* iconFile)
{
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, sizeof program);
    if (ExportMainIconFrom(program, iconFile))
        return 1;
    // The first attempt also returns 0 for a missing target name, so it is checked again before
    // the fallback uses it.
    if (!iconFile || !*iconFile)
        return 0;
    const std::string folder = tidemark::ResourceFolder();
    if (folder.empty())
        return 0;
    const auto ico = IconFileOfPng(folder + "/icons/" + std::to_string(kMainIconId) + ".png");
    return ico && ReplaceFileContent(iconFile, ico->data(), ico->size()) ? 1 : 0;
}
