#pragma once
// The information block the program's modules carry in their data: a fixed
// marker, a description and a version text, each NUL-terminated. The reader
// finds the first block in a file on disk and lists the modules matching a
// pattern (the About box, the update checks).

#include <cstddef>
#include <string>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

namespace tidemark::ui {

// The marker: 58 printable characters; a block starts with them and their
// NUL. It is put together at run time, so the reader's own copy never
// stands whole in a module to be taken for the module's block.
#define TIDEMARK_MODULE_INFO_MARKER_HEAD "Tidemark module information block"
#define TIDEMARK_MODULE_INFO_MARKER_TAIL " - keep this text intact!"
std::string ModuleInfoMarker();

// The working record: marker, description and version, NUL-terminated and
// cut to their room.
struct ModuleInfoRecord {
    char marker[64];
    char description[64];
    char version[16];
};
static_assert(sizeof(ModuleInfoRecord) == 144);

// A module found by CollectModules (owned by the caller).
struct ModuleVersion {
    CString fileName;
    char version[16];
};

}  // namespace tidemark::ui

// Defines a module's block in its data (kept by the linker even unused):
//   TIDEMARK_MODULE_INFO(g_programInfo, "客户端主程序", "E011.00.00.01");
#define TIDEMARK_MODULE_INFO(name, description, version)                                                    \
    [[gnu::used]] extern const char name[];                                                                 \
    [[gnu::used]] const char name[] = TIDEMARK_MODULE_INFO_MARKER_HEAD TIDEMARK_MODULE_INFO_MARKER_TAIL "\0" description \
                                      "\0" version

// TRUE when the file holds a block; the record (144 bytes) receives the
// marker, the description and the version (empty when absent).
BOOL ReadModuleInfo(const char* path, char* record);
// One text per matching file with a block: mode 1 "description(file)\tversion",
// any other mode the version. FALSE when nothing matches the pattern.
BOOL CollectModuleInfos(const char* pattern, CStringArray* out, int mode);
// One new tidemark::ui::ModuleVersion per matching file with a block.
BOOL CollectModules(const char* pattern, CPtrArray* out);

// The update checks' names: {file name, version} per matching file.
BOOL ReadFileVersions(const char* pattern, CPtrArray* out);
// The block of the running program's own file: its version, then its description.
BOOL ReadProgramVersionRecord(CStringArray* entries);
