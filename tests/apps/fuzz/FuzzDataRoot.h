#pragma once
// The data root of a fuzz entry's run: a folder of this process's own
// (unless TIDEMARK_ROOT names one), an application object, the settings
// folder made; and writing an input where the program reads a file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/window/WinApp.h"

namespace fuzz_root {

class FuzzApp : public CWinApp {
public:
    explicit FuzzApp(const char* name) : CWinApp(name) {}
};

// Made once per process; the application object lives to its end.
inline CWinApp& Prepare(const char* name)
{
    static FuzzApp* app = [name] {
        if (!std::getenv("TIDEMARK_ROOT")) {
            static std::string root = std::string("/tmp/tidemark-fuzz-") + name + "-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        static FuzzApp instance(name);
        AfxWinInit();
        CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
        return &instance;
    }();
    return *app;
}

inline CString Setting(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

inline void WriteFile(const CString& path, const uint8_t* data, size_t size)
{
    std::ofstream out(ToNativePath(path.GetString()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz_root
