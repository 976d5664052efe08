/*
 * Finds the folder the program's resources are read from. ProcessResourceSearch() gathers the
 * candidates from the process and the build, ChooseResourceFolder() tries them in a fixed order
 * using nothing but what it is given, and ResourceFolder() keeps the first answer for the life of
 * the process.
 */
#include "platform/base/ResourceFolder.h"

#include <cstdlib>
#include <filesystem>

#include "platform/base/DataRoot.h"

// The build system records where this build's source tree and build folder
// lie; an installed or copied library simply never matches the build folder.
#ifndef TIDEMARK_CONFIGURED_SOURCE_DIR
#define TIDEMARK_CONFIGURED_SOURCE_DIR ""
#endif
#ifndef TIDEMARK_CONFIGURED_BINARY_DIR
#define TIDEMARK_CONFIGURED_BINARY_DIR ""
#endif

namespace fs = std::filesystem;

namespace tidemark {
namespace {

// The error_code overload makes a missing or unreadable path count as no folder instead of
// throwing.
bool IsFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A folder holding at least one kind of resource.
bool HoldsResources(const fs::path& folder)
{
    for (const char* kind : {"bitmaps", "icons", "cursors", "dialogs", "menus", "strings", "toolbars"})
        if (IsFolder(folder / kind))
            return true;
    return false;
}

// Resolves links where the path exists and accepts a missing tail. Trailing slashes go, as
// LiesIn() expects.
std::string Normal(const fs::path& p)
{
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(p, ec);
    std::string text = (ec ? p.lexically_normal() : canonical).string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Whether the path lies inside the folder (both made absolute and normal).
bool LiesIn(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const std::string f = Normal(folder);
    const std::string p = Normal(path);
    // The slash test keeps "/b/output/x" from lying in "/b/out".
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

}  // namespace

std::string ChooseResourceFolder(const ResourceSearch& search)
{
    // An explicit choice wins without a look at its contents.
    if (!search.environment.empty() && IsFolder(search.environment))
        return Normal(search.environment);
    if (!search.executablePath.empty()) {
        // "/usr/bin/app" gives "/usr", hence "/usr/share/tidemark".
        const fs::path prefix = fs::path(search.executablePath).parent_path().parent_path();
        const fs::path installed = prefix / "share" / "tidemark";
        if (HoldsResources(installed))
            return Normal(installed);
    }
    if (LiesIn(search.executablePath, search.binaryDir)) {
        const fs::path tree = fs::path(search.sourceDir) / "resources";
        if (HoldsResources(tree))
            return Normal(tree);
    }
    // Empty means that no candidate fitted.
    return {};
}

ResourceSearch ProcessResourceSearch()
{
    ResourceSearch search;
    if (const char* env = std::getenv("TIDEMARK_RESOURCES"); env && *env)
        search.environment = env;
    search.executablePath = ExecutablePath();
    search.sourceDir = TIDEMARK_CONFIGURED_SOURCE_DIR;
    search.binaryDir = TIDEMARK_CONFIGURED_BINARY_DIR;
    return search;
}

std::string ResourceFolder()
{
    // Later changes to the environment have no effect.
    static const std::string folder = ChooseResourceFolder(ProcessResourceSearch());
    return folder;
}

}  // namespace tidemark
