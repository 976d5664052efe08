#pragma once
// The block conversion: when both halves of the system block package have
// arrived (settings folder "sysblock.ini", the catalogue, and "sysblock.dat",
// the code file), the catalogue becomes the Block folder's "block.def" and
// every block of it gets its ".blk" file (888, then the StockCodes the
// catalogue's start index and count select from the code file).

#include <atomic>
#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

struct BlockConvertParams {
    CString m_strIniPath;      // the received catalogue
    CString m_strDataPath;     // the received code file
    CString m_strBlockFolder;  // ends in "\"
    // Set to 1 once the thread has copied what it needs; the starter may
    // release the record from then on.
    std::atomic<int32_t> m_nDone{0};
    HWND m_hWnd = nullptr;     // told with m_nMessage (wParam 2) when done; may be NULL
    UINT m_nMessage = 0;
    DWORD m_dwThreadId = 0;
};

// The thread procedure; the argument is a BlockConvertParams*.
DWORD BlockConvertThread(void* params);
// Runs the conversion in a thread of its own and waits until the thread has
// taken its parameters (not until it is done). 1 when the thread started.
int StartBlockConversion(const char* iniPath, const char* dataPath, const char* blockFolder, HWND window,
                         UINT message);
