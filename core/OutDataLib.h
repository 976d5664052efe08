#pragma once
// Outside data libraries loaded by name with the one export "GetOutData"
// (the information data feed, the news library, libraries named by links of
// information pages), and the record data goes in and comes back through.

#include <cstdint>

#include "core/HostAlloc.h"
#include "platform/base/Library.h"

// The record handed to the library. Packed as the libraries read it; on
// this 64-bit build its two pointers are 8 bytes each.
#pragma pack(push, 1)
struct OutDataRequest {
    using Allocator = void* (*)(intptr_t bytes, HostAllocKind kind);

    int32_t length;       // bytes in data
    uint8_t* data;        // the bytes, or null
    uint8_t owns;         // 1 when the record frees data itself
    Allocator allocator;  // makes data when set (kind 0), else the heap does

    explicit OutDataRequest(BOOL ownsData = TRUE);

    BOOL HasData() const { return data && length > 0; }
    // Frees data when the record owns it.
    void Clear();
    // Makes room for n bytes (zero-filled from the heap, or the allocator's
    // block); an owned block of another size is freed first. n <= 0 clears.
    void Resize(int n);
    // The text and its terminating zero; 0 when no room resulted.
    BOOL SetText(const char* text);
};
#pragma pack(pop)

// "GetOutData": (request, the caller's context record, operation code).
using GetOutDataFn = int32_t (*)(OutDataRequest* request, void* context, int32_t code);

class COutDataLib {
public:
    explicit COutDataLib(const char* libraryName);
    COutDataLib(const COutDataLib&) = delete;
    COutDataLib& operator=(const COutDataLib&) = delete;

    // 1 at once when a library is bound; else loads it and looks the export
    // up: 1 when it exists (a library without it stays loaded, export null).
    BOOL Load(const char* libraryName);
    // Unloads the library and forgets it (Call answers 0 until Load again).
    void Free();
    // The export's result; 0 when there is no export.
    int32_t Call(OutDataRequest* request, void* context, int32_t code) const;

    HMODULE m_module = nullptr;
    GetOutDataFn m_getOutData = nullptr;
};
