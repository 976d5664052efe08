// Replays every file of a corpus folder through the fuzz entry, so the
// corpus runs as an ordinary test where no fuzzing compiler is installed.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // A data root of its own, so help-file lookups never touch a user's files.
    const auto root = std::filesystem::temp_directory_path() / ("formula-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("TIDEMARK_ROOT", root.c_str(), 1);

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::printf("replayed %zu inputs\n", files.size());
    return files.empty() ? 1 : 0;
}
