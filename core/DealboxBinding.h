#pragma once
// The outside business container ("Dealbox.dll"): its library and entry
// points, its window, its message "TRAMSIG" and the blocks the program
// sends it. The order-entry bar makes the container's window; other dialogs
// answer it through the binding's peer.

#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/Library.h"
#include "platform/base/WinTypes.h"

// A stock table record as the container receives it.
#pragma pack(push, 1)
struct DealboxStockRecord {
    uint8_t header[4];  // the record's in-memory header: no meaning for the receiver
    StockCode code;
    char name[16];
    char pinyin[16];
    int32_t refPrice;
    int32_t avgVolume5;
};
#pragma pack(pop)
static_assert(sizeof(DealboxStockRecord) == 52);

// Block kinds sent to the container.
constexpr int32_t DEALBOX_KIND_STOCK = 1;
constexpr int32_t DEALBOX_KIND_PUSH = 2;
constexpr int32_t DEALBOX_KIND_PUSH_FUTURES = 3;
constexpr int32_t DEALBOX_KIND_LIST = 5;
constexpr int32_t DEALBOX_KIND_LIST_ANSWER = 8;
constexpr int32_t DEALBOX_KIND_DRAG = 16;
constexpr int DEALBOX_BLOCK_HEADER = 8;
// Record sizes of the answers passed on.
constexpr int DEALBOX_QUOTE_ITEM = 304;
constexpr int DEALBOX_FUTURES_ITEM = 88;
constexpr int DEALBOX_LIST_ITEM = 16;
constexpr int DEALBOX_DRAG_RECORD = 61;
// The formula library's drag of a 61-byte record.
constexpr WPARAM DEALBOX_DRAG_RECORD_WPARAM = 0xD10;
// Byte offset of the stock code text in a dragged record.
constexpr int DRAG_RECORD_CODE_OFFSET = 260;
// "TRAMSIG", the container's message.
UINT DealboxMessage();

// The container library and its entry points.
class CDealboxBinding {
public:
    using CreateFn = HWND (*)(HWND parent);
    CDealboxBinding() = default;
    CDealboxBinding(const CDealboxBinding&) = delete;
    CDealboxBinding& operator=(const CDealboxBinding&) = delete;
    ~CDealboxBinding();

    // TRUE when the library is loaded and has "DLLDealbox" and "Login".
    BOOL Load(const char* fileName);
    void Unload();

    HMODULE m_module = nullptr;
    CreateFn m_create = nullptr;
    void* m_login = nullptr;
    void* m_loginEx = nullptr;
    void* m_kill = nullptr;
    BYTE m_flag = 0;
    // The dialog the container answers besides the bar (the grade wizard
    // while it asks for the user's assets) and its window.
    void* m_peer = nullptr;
    HWND m_peerWindow = nullptr;
};
CDealboxBinding& GetDealboxBinding();
// The container window made by the bar; NULL before or without one.
HWND GetDealboxWindow();
void SetDealboxWindow(HWND window);
