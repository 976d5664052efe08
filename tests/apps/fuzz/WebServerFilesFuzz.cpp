// Fuzz entry of the web dialog's files from the server: whatever the packet
// holds, every file lands inside the folder given, and no more files than
// whole items fit in the packet.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/FuzzCheck.h"
#include "web/HtmlDlgRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("web-server-files-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::vector<CString> stored = StoreServerFiles(data, size, (folder.string() + "/").c_str());
    FUZZ_CHECK(stored.size() <= (size < 20 ? 0 : (size - 20) / 264));
    for (const CString& path : stored)
        FUZZ_CHECK(std::filesystem::path(path.GetString()).parent_path() == folder);
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        FUZZ_CHECK(entry.path().parent_path() == folder);
        ++files;
    }
    FUZZ_CHECK(files == stored.size());
    std::filesystem::remove_all(folder);
    return 0;
}
