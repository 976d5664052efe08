#pragma once
// Opening an information attachment: its data go to a new file in the
// system's temporary folder whose name ends in the attachment's extension,
// and the desktop opens that file with its handler.

#include <cstdint>

#include "platform/base/CString.h"

// The extension of an attachment's file name, from its last "." on (a name
// that starts with "." is its own extension), as written. Empty when there is none or when it is anything but "." and 1
// to 8 letters or digits: the name comes from the server, and the file it
// names must stay in the temporary folder.
CString AttachmentExtension(const CString& fileName);

// Writes the data to a new temporary file ("attach" prefix) whose name ends
// in the extension and opens it with the desktop's handler; path receives
// the file's path, which is also returned. Empty (nothing opened) when no
// temporary file can be had or written, or when the extension is not one
// AttachmentExtension gives, or a type other than a document or picture
// (anything the desktop might run). The empty file the name was reserved
// with is removed; the written file is removed at program end
// (RemoveTemporaryInfoFiles).
CString OpenInfoAttachment(CString& path, const void* data, uint32_t length, const CString& extension);

// Writes the data to a new file of the folder whose name is the prefix, a
// number no file of the folder has, and the extension (".htm"), so a page
// written now never replaces one written before, in this run or an earlier
// one. The file is removed at program end. Its path, or empty when it
// cannot be written.
CString WriteTemporaryInfoPage(const CString& folder, const char* prefix, const CString& extension, const void* data,
                               size_t length);

// A new file name in the system's temporary folder (prefix, a number no file
// there has, the extension), removed at program end with its reservation;
// empty when none can be had or the extension is not a plain one.
CString NewTemporaryInfoFile(const char* prefix, const CString& extension);

// Deletes the files OpenInfoAttachment and WriteTemporaryInfoPage wrote in
// this run (the program calls it as it ends).
void RemoveTemporaryInfoFiles();
