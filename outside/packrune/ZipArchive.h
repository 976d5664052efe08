#pragma once
// A reader of ZIP archives (stored and deflated entries, no encryption, no
// ZIP64) that unpacks an archive below a folder. Before anything is written
// the whole archive is refused for an entry name that could leave the folder
// (an absolute name, a drive, a ".." element) or that a file name cannot
// hold, for entries that share bytes of their headers and data (a small
// archive could write the same data over and over), and for entry sizes
// adding up to more than its compressed data may expand to (a bounded ratio,
// an allowance for small archives and a ceiling) or than the folder's disk
// has free. While unpacking, a link (or a file) in the folder where an
// entry's folder or file would go stops it, so nothing is ever written
// outside the folder.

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
// An archive refused as a whole writes nothing.
int UnzipToFolder(const char* archive, const char* folder);

}  // namespace packrune
