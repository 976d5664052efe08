#pragma once
// Sending an information-service body: the 0x0C0A packet goes through the
// active page frame, and the sender pauses 40 ms so that requests leave at
// least that far apart, as the service expects.

#include <cstdint>

#include "core/DataBuffer.h"

// Wraps the body with the owner key and sends it; false when there is no
// body or no page frame to send it (nothing is sent then). The caller keeps
// and frees the body.
bool SendServiceBody(const DataBlock& body, uint32_t owner);
