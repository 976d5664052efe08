/*
 * Gives a test a fresh folder, with helpers to write and read files in it as raw bytes, and
 * removes it with everything inside on destruction.
 */
#include "tests/support/TempDir.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir()
{
    static std::atomic<int> serial{0};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto name = "tidemark-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        path_ = base / name;
        // False means the name already exists, perhaps left by an earlier process with this id, so
        // the next serial is tried.
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir()
{
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    auto full = path_ / name;
    // Lets name carry subfolders, as in "a/b.txt".
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

std::string TempDir::read(const std::string& name) const
{
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testing_support
