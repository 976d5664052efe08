// Fuzz entry of the ZIP reader, through the compression library's exported
// UnZip: any archive is unpacked into a fresh folder several levels below
// the scratch folder. Nothing may appear outside that folder, and the bytes
// written stay within what the archive's own bytes can inflate to.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tests/platform/fuzz/FuzzScratch.h"

extern "C" int UnZip(const char* archive, const char* folder);

namespace {

namespace fs = std::filesystem;

// The most one byte of a deflate stream can grow into.
constexpr uintmax_t kMaxInflateRatio = 1032;

bool IsBelow(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const fs::path scratch = fuzz_support::ScratchFolder();
    const fs::path work = scratch / "zip";
    std::error_code ec;
    fs::remove_all(work, ec);
    const fs::path target = work / "a" / "b" / "c" / "d" / "e" / "f" / "out";
    fs::create_directories(target);
    const fs::path archive = work / "in.zip";
    fuzz_support::WriteBytes(archive, data, size);

    UnZip(archive.c_str(), target.c_str());

    uintmax_t written = 0;
    for (auto it = fs::recursive_directory_iterator(scratch); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (IsBelow(path, target)) {
            if (it->is_regular_file())
                written += it->file_size();
            continue;
        }
        const bool expected = path == archive || path == scratch / "root" || path == target ||
                              (it->is_directory() && IsBelow(target, path));
        if (!expected)
            std::fprintf(stderr, "written outside the folder: %s\n", path.c_str());
        FUZZ_CHECK(expected);
    }
    FUZZ_CHECK(written <= kMaxInflateRatio * size);
    return 0;
}
