#pragma once
// Bursts of private-profile writes (Profile.h). Every write replaces its ini
// file whole through a synced temporary, which costs milliseconds: a dialog
// that writes a few hundred keys would spend seconds. While a burst stands on
// a thread, that thread's writes to a file that exists change the parsed
// copy at once (every reader sees them) and reach the disk together when
// the burst ends: one synced replacement per file. The message dispatch
// holds one around every handler. A kill before the end loses the burst's
// keys and leaves the file as it was before them, never half written.

#include <string>

namespace tidemark {

class ProfileWriteBurst {
public:
    ProfileWriteBurst();
    // Writes what is held back, a nested burst's end too: the writes of a
    // dialog run inside a handler reach the disk as each of the dialog's
    // own messages ends.
    ~ProfileWriteBurst();
    ProfileWriteBurst(const ProfileWriteBurst&) = delete;
    ProfileWriteBurst& operator=(const ProfileWriteBurst&) = delete;
};

// Writes what bursts hold back, of every file; false when a file could not
// be written (its keys stay held back for the next try). Writing all three
// of section, key and value as NULL does the same for the file named; a
// program is started only after it (it may read the settings).
bool FlushProfileWrites();

// The same for one file by its native path: the platform's file functions
// call it before they open, copy, move, replace or delete a file, so the
// file they find holds every key written to it.
void FlushProfileWritesOf(const std::string& nativePath);

}  // namespace tidemark
