#pragma once
// Where the program's resources (bitmaps, icons, cursors, dialogs, menus,
// tool bars, string tables) are found at run time. In this order:
//
//  1. the folder the environment variable TIDEMARK_RESOURCES names;
//  2. an installed program: "<prefix>/share/tidemark", the prefix being the
//     folder above the executable's folder (bin/);
//  3. a program run from a build folder: the "resources" folder of the source
//     tree that build folder was configured from (recorded at configure time).
//
// A candidate counts only when it holds at least one resource kind's folder.
// Where the build folder or the source tree lie does not matter, and nothing
// is guessed by walking up from the executable.

#include <string>
#include <string_view>

namespace tidemark {

// The resource folder of this process (no trailing '/'), fixed at first use;
// empty when there is none.
std::string ResourceFolder();

// The facts the choice is made from, so that tests can give their own.
struct ResourceSearch {
    std::string environment;     // TIDEMARK_RESOURCES, or empty
    std::string executablePath;  // the running executable
    std::string sourceDir;       // the source tree of the build, as configured
    std::string binaryDir;       // the build folder, as configured
};
std::string ChooseResourceFolder(const ResourceSearch& search);

// The facts of this process.
ResourceSearch ProcessResourceSearch();

}  // namespace tidemark
