// "Packrune.dll": the compression library the program binds by name. The
// program calls only UnZip; the library's other exports are not provided,
// so their entries in the binding stay null.

#include <exception>

#include "outside/packrune/ZipArchive.h"

#define PACKRUNE_EXPORT extern "C" __attribute__((visibility("default")))

// Unpacks the archive into the existing destination folder; nonzero on success.
PACKRUNE_EXPORT int UnZip(const char* archive, const char* folder)
{
    try {
        return packrune::UnzipToFolder(archive, folder);
    } catch (const std::exception&) {
        return 0;  // nothing may leave the library's C interface
    }
}
