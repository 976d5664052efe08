/*
 * Offers the Windows calls for loading libraries on top of the dynamic loader, with dlopen handles
 * serving as HMODULEs. LoadLibraryA and GetModuleHandleA both turn a Windows name into candidates
 * through CandidatesFor, so a library loaded by name is looked up again in the same places; the
 * first loads, the second only finds what is already in memory. GetProcAddress and the look-up by
 * address compare link maps to tell which loaded object a symbol or address belongs to. Only
 * LoadLibraryA leaves the caller a reference, which FreeLibrary gives back.
 */
#include "platform/base/Library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"

namespace {

// RTLD_NOW makes a library with unresolved symbols fail here rather than at a later call;
// RTLD_LOCAL keeps its symbols from resolving references in libraries loaded afterwards.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// "Relaywire.dll" and "Relaywire" name "libRelaywire.so"; a shared-object
// name ("libz.so", "libz.so.1") stays as it is.
std::string SharedObjectName(std::string_view fileName)
{
    if (fileName.ends_with(".so") || fileName.find(".so.") != std::string_view::npos)
        return std::string(fileName);
    if (EndsWithNoCase(fileName, ".dll"))
        fileName.remove_suffix(4);
    return "lib" + std::string(fileName) + ".so";
}

// The system libraries the layer stands in for.
bool IsSystemLibrary(std::string_view fileName)
{
    if (EndsWithNoCase(fileName, ".dll"))
        fileName.remove_suffix(4);
    for (std::string_view name : {"kernel32", "user32", "gdi32", "psapi", "shell32", "advapi32", "comctl32", "riched20",
                                  "shdocvw"})
        if (EqualsNoCaseAscii(fileName, name))
            return true;
    return false;
}

// The file of the platform layer's own library.
std::string PlatformLibraryFile()
{
    // The address of a function in this file leads the loader to the file that contains this code,
    // wherever it is installed.
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&IsSystemLibrary), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

struct Candidate {
    std::string path;
    bool searchPath; // a bare file name for the system's library search
};

// The places a library name stands for, in search order.
std::vector<Candidate> CandidatesFor(std::string_view name)
{
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    // A name with a folder stands for one place only: "plugins\Relaywire.dll" gives
    // "plugins/libRelaywire.so" and no search.
    auto slash = path.rfind('/');
    if (slash != std::string::npos)
        return {{path.substr(0, slash + 1) + SharedObjectName(std::string_view(path).substr(slash + 1)), false}};

    if (IsSystemLibrary(path))
        return {{PlatformLibraryFile(), false}};
    std::string file = SharedObjectName(path);
    std::vector<Candidate> candidates{{ExecutableFolder() + file, false},
                                      {ExecutableFolder() + "../lib/" + file, false},
                                      {DataRoot() + file, false},
                                      {file, true}};
    // The system's search is case-sensitive, unlike ExistingFile, so "libRelaywire.so" is also
    // tried as "librelaywire.so".
    if (std::string lower = LowerAscii(file); lower != file)
        candidates.push_back({lower, true});
    return candidates;
}

// The existing file a candidate names, matched without regard to case; empty when there is none.
std::string ExistingFile(const Candidate& candidate)
{
    std::string native = ToNativePath(candidate.path);
    return ::access(native.c_str(), F_OK) == 0 ? native : std::string();
}

HMODULE ToModule(void* handle) { return static_cast<HMODULE>(handle); }

// The loader keeps one link map per loaded object, so comparing these pointers tells whether two
// look-ups mean the same library. Null when the handle is not accepted.
struct link_map* LinkMapOf(void* handle)
{
    struct link_map* map = nullptr;
    return ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

// dlsym also searches a library's dependencies; an export must be the
// library's own, as on Windows.
bool BelongsTo(void* symbol, void* handle)
{
    Dl_info info;
    struct link_map* owner = nullptr;
    if (::dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || !owner)
        return false;
    return owner == LinkMapOf(handle);
}

} // namespace

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    for (const auto& candidate : CandidatesFor(fileName)) {
        if (candidate.searchPath) {
            // A failure here does not end the search, since dlopen does not tell a missing file
            // from one that will not load; the lower-case name may follow.
            if (void* handle = ::dlopen(candidate.path.c_str(), kOpenFlags))
                return ToModule(handle);
            continue;
        }
        std::string file = ExistingFile(candidate);
        if (file.empty())
            continue;
        // The first file found is the library, as on Windows: one that does
        // not load ends the search.
        if (void* handle = ::dlopen(file.c_str(), kOpenFlags))
            return ToModule(handle);
        break;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// The file handle and the flags have no effect on how the library is loaded.
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD) { return LoadLibraryA(fileName); }

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Export numbers (a value below 0x10000 in place of a name) are not offered.
    if (reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // A null name was already turned away above, being below 0x10000 as well.
    void* symbol = ::dlsym(module, procName);
    if (!symbol || !BelongsTo(symbol, module)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    // dlclose drops one reference; the library can go only when every load has been matched by a
    // free.
    if (!module || ::dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module)
{
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    // Without the flag moduleName is text; with it, it is an address inside the module sought, and
    // must not be read as a string.
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
        *module = GetModuleHandleA(moduleName);
        return *module ? TRUE : FALSE;
    }
    Dl_info info;
    struct link_map* owner = nullptr;
    if (!moduleName || ::dladdr1(moduleName, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
        !owner) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    HMODULE program = GetModuleHandleA(nullptr);
    // The program is handled apart because its link map carries an empty name, which could not be
    // passed to dlopen below.
    if (owner == LinkMapOf(program)) {
        *module = program;
        return TRUE;
    }
    // RTLD_NOLOAD turns the link map's name into the handle of the library already in memory, and
    // never loads one.
    void* handle = owner->l_name && *owner->l_name ? ::dlopen(owner->l_name, kOpenFlags | RTLD_NOLOAD) : nullptr;
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    ::dlclose(handle); // no reference is kept
    *module = ToModule(handle);
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (!moduleName) {
        // Opened once and kept, so repeated calls return the same handle without piling up
        // references.
        static void* const program = ::dlopen(nullptr, RTLD_NOW);
        return ToModule(program);
    }
    for (const auto& candidate : CandidatesFor(moduleName)) {
        std::string file = candidate.searchPath ? candidate.path : ExistingFile(candidate);
        if (file.empty())
            continue;
        // Unlike in LoadLibraryA, a file that exists but is not loaded does not end the search.
        // The handle returned stays valid only as long as someone else's reference keeps the
        // library loaded, so it is not one to pass to FreeLibrary.
        if (void* handle = ::dlopen(file.c_str(), kOpenFlags | RTLD_NOLOAD)) {
            ::dlclose(handle); // drop the reference the look-up added
            return ToModule(handle);
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
