#pragma once
// One HTTP resource fetched on the calling thread: saved to a file, returned
// as text, or both, with progress reported to a window. Redirections are not
// followed; only a successful answer (2xx) with a Content-Length counts, and
// at most the announced length is kept.

#include <atomic>
#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Sent by pointer in lParam of "PYM Comm Data" with wParam 0x90.
struct WebFetchProgress {
    int32_t nTotal = 0;     // the announced length
    int32_t nReceived = 0;  // bytes received so far
};
inline constexpr WPARAM kWebFetchProgressCode = 0x90;

// Largest body kept as text: a longer announcement is refused.
inline constexpr uint64_t kWebFetchMaxText = 64ull * 1024 * 1024;

// The body when bReturnText, else "1" on success; empty on every failure
// (messages only with bShowErrors). A file given is replaced only once the
// whole body has arrived.
// With a stop flag the transfer ends, as a failure, at the first block read
// after the flag was raised.
CString GetFromWeb(CString address, CString filePath, BOOL bShowErrors, HWND progressWnd, BOOL bReturnText,
                   const std::atomic<bool>* stop = nullptr);
