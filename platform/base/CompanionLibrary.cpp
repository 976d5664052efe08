/*
 * Opens a library with dlopen and returns the address of one export. The folder is the one given
 * to SetCompanionFolderForTesting, or, while that is empty, the folder of the binary that contains
 * this code.
 */
#include "platform/base/CompanionLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace tidemark::base {
namespace {

std::mutex g_folderLock;
std::string g_folder;

// The folder of the library that holds this function, with its slash; empty
// when the loader does not know it (the layer linked statically).
std::string OwnFolder()
{
    dl_find_object found{};
    if (_dl_find_object(reinterpret_cast<void*>(&OwnFolder), &found) != 0 || !found.dlfo_link_map ||
        !found.dlfo_link_map->l_name)
        return {};
    const std::string self = found.dlfo_link_map->l_name;
    const auto slash = self.rfind('/');
    // With an empty folder dlopen gets a bare file name and falls back to its usual library
    // search.
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

std::string Folder()
{
    {
        std::lock_guard guard(g_folderLock);
        if (!g_folder.empty())
            return g_folder.back() == '/' ? g_folder : g_folder + '/';
    }
    return OwnFolder();
}

}  // namespace

void* CompanionEntry(const char* file, const char* entry)
{
    const std::string path = Folder() + file;
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. The handle is not
    // closed, so the returned address stays valid.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s did not load: %s\n", file, ::dlerror());
        return nullptr;
    }
    void* found = ::dlsym(library, entry);
    if (!found)
        std::fprintf(stderr, "%s has no %s\n", file, entry);
    return found;
}

void SetCompanionFolderForTesting(std::string folder)
{
    std::lock_guard guard(g_folderLock);
    g_folder = std::move(folder);
}

}  // namespace tidemark::base
