#pragma once
// Reading an information-service answer as its requester gets it: the
// 0x0C0A packet addressed to the requester, the optional "2003" wrapper, the
// transport head with its check word and the body head with the function
// and the return code. Every length is checked against the packet.

#include <cstdint>

#include "platform/base/CString.h"

struct CommEvent;

struct ServiceAnswer {
    int function = 0;         // the body head's 16-bit function number
    int32_t returnCode = 0;
    const uint8_t* body = nullptr;  // the body head and the table text after it
    int bodyLength = 0;
    bool wrapperMismatch = false;   // a "2003" wrapper whose length is not the rest's
    CString failureText;            // negative return code: the text the user sees
};

// The answer inside a complete 0x0C0A packet whose owner key is `owner`;
// false for anything else or a frame that does not pass the checks.
bool ReadServiceAnswer(const CommEvent* event, uint32_t owner, ServiceAnswer& out);
// The same from the packet's data (the bytes after its 20-byte head).
bool ReadServiceAnswerData(const uint8_t* data, int length, ServiceAnswer& out);
