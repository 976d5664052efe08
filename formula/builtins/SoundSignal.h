#pragma once
// The sound of PLAYSOUND: a file played with the desktop's sound player
// when one is installed (paplay, else aplay, found on PATH), started in the
// background without a shell; nothing happens when there is none. The
// player and the clock can be replaced, so tests hear and time it.

#include <cstdint>

#include "platform/base/CString.h"

namespace builtin {

using SoundPlayerFn = void (*)(const CString& nativePath);
using TickSourceFn = uint32_t (*)();

// Starts the player on the file (a native path) and returns at once.
void PlaySoundFile(const CString& nativePath);

// Test seams: nullptr restores the real player or GetTickCount.
void SetSoundPlayer(SoundPlayerFn player);
void SetSoundTickSource(TickSourceFn ticks);
SoundPlayerFn GetSoundPlayer();
uint32_t SoundTicks();

// PLAYSOUND after a true condition: plays when the open price of the last
// bar, the period or the stock differs from the last check, or when all
// three are the same and more than 12 hours have passed since it; in either
// case the check is remembered (process-wide).
bool CheckSoundRepeat(double lastOpen, int32_t periodCode, const CString& code);
// Forgets the last check.
void ResetSoundState();

}  // namespace builtin
