#pragma once
// The client version check of the update commands: the files the update
// server lists in "clientversion.ini" against the versions here, so that
// only missing or older files are fetched.

#include <functional>
#include <vector>

#include "comm/tools/AutoUpdate.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKChildFrame;

// The update request's flags: 3 from command 30226, 0x4003 from 30231; the
// user's own request (0x4000) alone is answered with message boxes.
constexpr uint32_t VERSION_CHECK_BY_USER = 0x4000;

// Compares two version texts part by part ("." between parts) as numbers,
// missing parts as 0 and letters in a part ignored: negative when a is
// older, 0 when equal, positive when newer. "4.1.0.0" is newer than
// "4.00.99.99".
int CompareVersionTexts(const CString& a, const CString& b);

// The server's files to fetch: those without a local version or with an
// older one. The local version of a file comes from the lookup (empty: none).
std::vector<CString> SelectFilesToUpdate(const std::vector<VersionEntry>& server,
                                         const std::function<CString(const CString& name)>& localVersion);

// The section of "clientversion.ini" that gives each file's size and
// checksum ("<size>,<crc32 hex>"), checked when the file arrives.
constexpr const char* UPDATE_CHECK_SECTION = "filecheck";

// The plan's entry for a listed file: its size and checksum from the list,
// 0 (unchecked) when the list gives none or an unreadable one (run-logged).
UpdateFile PlannedFile(const CString& ini, const CString& name);

// Runs the check on the settings folder's "clientversion.ini" and, when
// files are to be fetched, starts the program update with them.
void CheckClientVersion(CQKChildFrame& frame, uint32_t flags);
