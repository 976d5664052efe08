// Replays every file of the corpus folders given on the command line through
// the fuzz entry, so a saved corpus runs as an ordinary test where no fuzzing
// compiler is installed.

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
        std::fprintf(stderr, "usage: %s <corpus folder>...\n", argv[0]);
        return 2;
    }
    // A data root of its own, so nothing an entry writes touches a user's files.
    const auto root = std::filesystem::temp_directory_path() / ("tidemark-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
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
