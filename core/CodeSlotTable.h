#pragma once
// Direct-address code table on which every page frame is built: one probe,
// no chaining, no key comparison. The caller checks the record it reaches
// through the stored value.

#include <cstdint>
#include <memory>

#include "core/StockCode.h"
#include "platform/base/CString.h"

class CStockInfo;

// Base-33 hash of the six code characters (signed bytes, 32-bit wrapping),
// as an unsigned value modulo 999999.
uint32_t HashStockCodeText(const char* code6);
// Base-33 hash of a zero-terminated text, as an unsigned value (not reduced).
uint32_t HashText(const char* text);

class CCodeSlotTable {
public:
    CCodeSlotTable() = default;
    CCodeSlotTable(const CCodeSlotTable&) = delete;
    CCodeSlotTable& operator=(const CCodeSlotTable&) = delete;
    virtual ~CCodeSlotTable() = default;

    // Frees the slots, then makes size empty slots; 0 for size < 1.
    virtual BOOL Init(int size);
    virtual BOOL SetAt(int index, const int* value);
    virtual BOOL InsertText(const CString& text, const int* value);
    virtual BOOL InsertText(const char* text, const int* value);
    virtual BOOL InsertStock(const CStockInfo* stock, const int* value);
    virtual BOOL InsertCode(const StockCode* code, const int* value);
    virtual void Free();
    virtual int* GetSlot(int index);
    virtual int* LookupText(const char* text);
    virtual int* LookupText(const CString& text);
    virtual int* LookupCode(const StockCode* code);
    virtual int* LookupStock(const CStockInfo* stock);

    int GetSize() const { return m_nSize; }

private:
    static constexpr int32_t kEmpty = -1;
    int* SlotAt(uint32_t index);

    std::unique_ptr<int32_t[]> m_pSlots;
    int m_nSize = 0;
};
