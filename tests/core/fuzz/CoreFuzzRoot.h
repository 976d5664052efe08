#pragma once
// The data root of the core fuzz entries: a fresh temporary folder, set up
// once per process, so that whatever the entries write lands there and never
// in a user's folder. Also a listing of the files below it, for entries that
// check where a parser writes.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/base/DataRoot.h"

namespace fuzz_support {

inline const std::string& SetUpCoreFuzzRoot()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/tidemark-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
            std::abort();  // never fall back to a user's data root
        static std::string made = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        SetDataRoot(made);
        return made + "/";
    }();
    return folder;
}

// Every file below the folder, as paths relative to it.
inline std::set<std::string> FilesBelow(const std::string& folder)
{
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file())
            files.insert(std::filesystem::relative(it->path(), folder).string());
    }
    return files;
}

}  // namespace fuzz_support
