#pragma once
// 32-bit keys for live objects that are named inside packets: a request
// carries its sender's key at bytes 4-7 and the server echoes it back, so the
// field stays 32-bit while objects live at 64-bit addresses. A key is never 0
// and is not handed out again while its object lives. User-interface thread.

#include <cstdint>

// A fresh key for the object.
uint32_t RegisterOwnerKey(const void* object);
// Forgets the key; nothing for 0 or an unknown key.
void ReleaseOwnerKey(uint32_t key);
// The live object of the key, NULL when none.
const void* FindOwnerByKey(uint32_t key);
