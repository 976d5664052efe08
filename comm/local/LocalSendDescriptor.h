#pragma once
// The record with which the page frames hand a request to be answered, or a
// received answer to be stored, to the local data server.

#include <cstdint>

#include "comm/PacketTypes.h"

// Lives only in memory (it holds a pointer), so it keeps natural alignment.
struct LocalSendDescriptor {
    // LOCAL_SAVE_ANSWER, LOCAL_ASK or LOCAL_IGNORE; any other value is
    // answered like LOCAL_ASK with mode 1.
    uint16_t m_wKind = LOCAL_ASK;
    // LOCAL_SAVE_ANSWER: passed on to the answer storage; 0 for LOCAL_ASK.
    uint32_t m_dwOwner = 0;
    uint32_t m_dwLength = 0;
    // A request, a BatchRequest or, for storing, an answer.
    uint8_t* m_pData = nullptr;
    // LOCAL_ASK: the service mode (0 serves the information family only);
    // LOCAL_SAVE_ANSWER: the length once more.
    uint32_t m_dwExtra = 0;
};

// Service modes of LOCAL_ASK.
constexpr uint32_t LOCAL_MODE_INFO_ONLY = 0;
constexpr uint32_t LOCAL_MODE_ALL = 1;
