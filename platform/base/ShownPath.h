#pragma once
// A path as the user sees it in a message or the run log: the program keeps
// its paths in the Windows form its stored files and servers use
// ("Block\自选板块.blk", a data root turned "\tmp\root\InfoData\"), while a
// reader of this system knows them as the file system writes them
// ("/tmp/root/InfoData/"). Convert where a path is shown, never where it is
// stored.

#include "platform/base/CString.h"

// The native spelling of the path (slashes, the case of what exists), as
// the file functions open it; empty stays empty.
CString ShownPath(const CString& path);

// A name a server or a file hands over for a file of one folder. It may
// name sub-folders ("2026\\n1.txt") but may not climb out of the folder
// (a ".." element) or leave it altogether (a leading slash or backslash,
// a drive letter).
bool IsNameInside(const CString& name);
// The folder joined with the name, or empty when the name would reach
// outside the folder.
CString PathInside(const CString& folder, const CString& name);
