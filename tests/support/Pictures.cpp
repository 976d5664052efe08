/*
 * Builds file names for pictures from the running test, the process id and the caller's name,
 * inside a folder that is either kept or temporary.
 */
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace testing_support {
namespace {

std::filesystem::path PictureFolder()
{
    // An empty value counts as unset.
    if (const char* kept = std::getenv("TIDEMARK_TEST_PICTURES"); kept && *kept) {
        std::error_code ec;
        std::filesystem::create_directories(kept, ec);
        return kept;
    }
    // Static, so all pictures of one process share the folder.
    static const TempDir own;  // goes with the process
    return own.path();
}

}  // namespace

std::string PicturePath(const std::string& name)
{
    std::string test = "no-test";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    // "Sizes/Grab.Draws/0" becomes "Sizes_Grab.Draws_0"; a slash would name a subfolder nobody
    // created.
    for (char& c : test)
        if (c == '/')
            c = '_';  // parameterised names
    return (PictureFolder() / (test + "-" + std::to_string(::getpid()) + "-" + name)).string();
}

}  // namespace testing_support
