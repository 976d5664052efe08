#pragma once
// The data root of the frames' fuzz entries: unless TIDEMARK_ROOT names
// one, a folder of this process's own, named after the entry, so that what
// the entries write never lands in a user's folder.

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fuzz_support {

inline void UseOwnDataRoot(const char* entry)
{
    static const bool set = [entry] {
        if (!std::getenv("TIDEMARK_ROOT")) {
            static std::string root = std::string("/tmp/tidemark-fuzz-") + entry + "-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        return true;
    }();
    (void)set;
}

}  // namespace fuzz_support
