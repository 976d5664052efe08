#pragma once
// A scratch folder of its own for a fuzz entry: made once per process below
// the temporary folder, removed at exit, and made the data root, so that
// whatever an entry writes lands there and never in a user's folder.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/base/DataRoot.h"

namespace fuzz_support {

// The scratch folder, absolute, without a trailing '/'; the data root is
// "<scratch>/root/".
inline const std::filesystem::path& ScratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tidemark-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();  // never fall back to a user's folder
        std::filesystem::path made = pattern;
        std::filesystem::create_directories(made / "root");
        SetDataRoot((made / "root").string());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return made;
    }();
    return folder;
}

inline void WriteBytes(const std::filesystem::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stops the run with the input that broke a property.
#define FUZZ_CHECK(condition)                                                                                  \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);              \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (0)

}  // namespace fuzz_support
