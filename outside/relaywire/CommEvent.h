#pragma once
// The event record the transport hands the owner window of a connection
// with "PYM Comm Data", and its codes. The local data server sends the same
// record, so the channel layer reads one shape whatever the source.

#include <cstdint>

// Event codes of a CommEvent.
constexpr int COMM_EVENT_CONNECTING = 1;
constexpr int COMM_EVENT_CONNECT_FAILED = 2;
constexpr int COMM_EVENT_CONNECTED = 4;
constexpr int COMM_EVENT_CLOSED = 8;
constexpr int COMM_EVENT_NOTICE = 16;
constexpr int COMM_EVENT_DATA = 32;
constexpr int COMM_EVENT_STATUS_TEXT = 256;
constexpr int COMM_EVENT_IDLE = 512;

// Data states of a data event.
constexpr int COMM_DATA_PARTIAL = 1;
constexpr int COMM_DATA_COMPLETE = 4;

// The record passed as lParam of "PYM Comm Data" (wParam 0). It lives only in
// memory, so its address fields are real pointers and the record is larger
// than the 36 bytes of a 32-bit build; m_nSize holds its real size. The
// packet and texts it points to belong to the sender and are valid only
// during the call.
struct CommEvent {
    int32_t m_nSize = sizeof(CommEvent);
    uint32_t m_hConnection = 0;   // transport's or local data server's handle
    int32_t m_nEvent = 0;         // COMM_EVENT_*
    uint32_t m_nChannelRef = 0;   // channel number (relayed connect) or connection kind (failed connect)
    // Data state of a data event; non-zero after a failed connect: stop the
    // keep-alive; after event 8: drop the channel; for event 256 the address
    // of the status text.
    intptr_t m_nState = 0;
    // Reason text of a failed connect, or the login answer of a connected event.
    const void* m_pInfo = nullptr;
    int32_t m_nTotal = 0;         // total length of the packet
    int32_t m_nReceived = 0;      // bytes received so far
    uint8_t* m_pData = nullptr;   // the packet
};
