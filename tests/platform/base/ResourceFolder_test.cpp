/*
 * Checks how the folder of the program's resources is chosen. ChooseResourceFolder is given
 * made-up search inputs over a temporary tree, so each rule is tried without touching the real
 * environment. ResourceFolder is then called as the program would call it and must find the
 * resources of this source tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/ResourceFolder.h"
#include "tests/support/TempDir.h"

using testing_support::TempDir;
using tidemark::ChooseResourceFolder;
using tidemark::ResourceSearch;

namespace {

TEST(ResourceFolder, FoundFromTheEnvironmentAnInstalledPrefixOrTheSourceTreeOfTheBuild)
{
    TempDir dir;
    // An installed program, a source tree with its build folder elsewhere, and a folder of one's own.
    dir.write("prefix/bin/tidemark", "");
    // The files are empty: the choice is checked by paths alone.
    dir.write("prefix/share/tidemark/bitmaps/1.bmp", "");
    dir.write("source/resources/strings/tidemark.txt", "");
    dir.write("build/bin/tidemark", "");
    dir.write("mine/icons/1.png", "");
    dir.write("elsewhere/bin/tidemark", "");
    const std::string d = dir.path().string();

    // The search lists the environment's folder, the program's path, the source tree and the build
    // folder, in that order. An existing environment folder wins even over an installed prefix.
    // "build2" begins with the text "build" but is another folder, so paths have to be compared by
    // whole elements.
    const struct {
        const char* name;
        ResourceSearch search;
        std::string expected;
    } cases[] = {
        {"installed", {"", d + "/prefix/bin/tidemark", d + "/source", d + "/build"}, d + "/prefix/share/tidemark"},
        {"in a build folder outside the tree", {"", d + "/build/bin/tidemark", d + "/source", d + "/build"},
         d + "/source/resources"},
        {"the environment first", {d + "/mine", d + "/prefix/bin/tidemark", d + "/source", d + "/build"}, d + "/mine"},
        {"a copy outside build and prefix finds none", {"", d + "/elsewhere/bin/tidemark", d + "/source", d + "/build"},
         ""},
        {"a build folder's name is not a prefix of another", {"", d + "/build2/bin/tidemark", d + "/source", d + "/build"},
         ""},
        {"an environment folder that does not exist is passed over",
         {d + "/missing", d + "/build/bin/tidemark", d + "/source", d + "/build"}, d + "/source/resources"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseResourceFolder(c.search), c.expected) << c.name;
}

TEST(ResourceFolder, ThisTestProgramFindsTheSourceTreesResources)
{
    // The test programs run from a build folder of this tree, wherever it lies.
    const std::string folder = tidemark::ResourceFolder();
    // Stops here on an empty result, as the checks below would otherwise look at "/bitmaps" in the
    // root of the file system.
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/bitmaps")) << folder;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/strings/tidemark.txt")) << folder;
}

}  // namespace
