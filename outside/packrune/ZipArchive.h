#pragma once
// A reader of ZIP archives (stored and deflated entries, no encryption, no
// ZIP64) that unpacks an archive below a folder. Entry names are checked
// before anything is written: an absolute name, a drive, a ".." element or
// a character a file name cannot hold refuses the whole archive, so nothing
// is ever written outside the folder.

#include <cstdint>
#include <string>
#include <vector>

namespace packrune {

struct ZipEntry {
    std::string name;  // UTF-8, '/' separators; ends in '/' for a folder
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localHeaderOffset = 0;
};

// Reads the central directory; false for a file that is not a readable ZIP
// archive.
bool ReadZipDirectory(const char* archive, std::vector<ZipEntry>& entries);
// True for a name that stays below the folder it is unpacked into.
bool IsSafeEntryName(const std::string& name);
// Unpacks every entry into the existing folder (Windows-style paths are
// taken as the platform's file functions take them). 1 when every entry was
// unpacked and checked (CRC and size), else 0; a file that failed is removed.
int UnzipToFolder(const char* archive, const char* folder);

}  // namespace packrune
