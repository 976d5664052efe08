#pragma once
// Parts of the platform layer that are libraries of their own, opened the
// first time they are needed instead of linked: those that pull large system
// libraries into every start (the sockets, the print support). They lie
// beside the layer's own file (the build's bin/, an installation's lib/).

#include <string>

namespace tidemark::base {

// The export `entry` of the library `file` beside the platform layer's file,
// the library opened with its symbols kept local and never closed. Null, with
// the reason on the error stream, when the library or the export is missing.
// Each call tries again: callers keep what they found.
void* CompanionEntry(const char* file, const char* entry);

// The folder companion libraries are looked for in; the platform layer's own
// when empty (the default). For tests of a missing library.
void SetCompanionFolderForTesting(std::string folder);

}  // namespace tidemark::base
