#pragma once
// PlaySound: wave files played by the desktop's sound player (paplay, pw-play
// or aplay, the first found on PATH), started in the background without a
// shell. One sound plays at a time: a new one, a null sound or SND_PURGE
// stops the one before. The calling thread never waits for the sound, so
// SND_SYNC returns at once like SND_ASYNC (the GUI thread must not stall on
// a player). Without a player, or for sounds that are not files (aliases,
// resources, memory images), nothing plays and the result is FALSE.

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_APPLICATION 0x0080
#define SND_NOWAIT 0x00002000
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000
#define SND_RESOURCE 0x00040004

// pszSound: a file name (Windows-style paths work); null stops the sound.
// SND_LOOP repeats the file until stopped; SND_NOSTOP fails while a sound plays.
BOOL PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);
inline BOOL PlaySound(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) { return PlaySoundA(pszSound, hmod, fdwSound); }
inline BOOL sndPlaySoundA(LPCSTR pszSound, UINT fuSound) { return PlaySoundA(pszSound, nullptr, fuSound); }
inline BOOL sndPlaySound(LPCSTR pszSound, UINT fuSound) { return PlaySoundA(pszSound, nullptr, fuSound); }

namespace tidemark::gdi {

// The player programs tried in turn, by name (looked up on PATH) or by path;
// the player is started as `program -- file`. Tests put their own here; an
// empty list restores the desktop's players.
void SetSoundPlayers(std::vector<std::string> programs);
// Whether a sound's player is running (or a looping sound is between runs).
bool IsSoundPlaying();

}  // namespace tidemark::gdi
