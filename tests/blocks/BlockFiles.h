#pragma once
// The block files the block tests read back: where a block's file lies and
// the codes it holds.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"

namespace blocks_test {

inline std::string Native(const CString& path) { return ToNativePath(path.GetString()); }

inline CString BlockFile(const char* name) { return GetFolderPath(FOLDER_BLOCK) + name + ".blk"; }

// The codes of a block file (888, then 8-byte codes), in file order.
inline std::vector<std::string> BlockCodes(const char* name)
{
    std::ifstream in(Native(BlockFile(name)), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> codes;
    for (size_t at = 4; at + 8 <= bytes.size(); at += 8)
        codes.push_back(bytes.substr(at + 2, 6));
    return codes;
}

}  // namespace blocks_test
