/*
 * Maps a stock code or other text to an int by hashing it straight to an array index. Init has to
 * run first; before it, and again after Free, inserts fail and lookups return null. Text hashes
 * are reduced by the table size, whereas code hashes are used as they are, so a code whose hash
 * reaches the size is refused by insert and lookup alike.
 */
#include "core/CodeSlotTable.h"

#include <algorithm>

#include "core/StockInfo.h"

namespace {
constexpr uint32_t kCodeModulus = 999999;
}

uint32_t HashStockCodeText(const char* code6)
{
    uint32_t h = 0;
    // All six bytes are read with no stop at a zero, so the caller must supply six readable bytes.
    // Sign extension makes bytes from 0x80 up lower the hash.
    for (int i = 0; i < 6; ++i)
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(code6[i])));
    return h % kCodeModulus;
}

uint32_t HashText(const char* text)
{
    uint32_t h = 0;
    for (; *text; ++text)
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
    return h;
}

BOOL CCodeSlotTable::Init(int size)
{
    Free();
    if (size < 1)
        return FALSE;
    m_pSlots = std::make_unique<int32_t[]>(static_cast<size_t>(size));
    std::fill_n(m_pSlots.get(), size, kEmpty);
    m_nSize = size;
    return TRUE;
}

void CCodeSlotTable::Free()
{
    m_pSlots.reset();
    m_nSize = 0;
}

int* CCodeSlotTable::SlotAt(uint32_t index)
{
    // Callers cast a negative index to unsigned, which makes it huge, so this one comparison
    // refuses both ends of the range.
    if (!m_pSlots || index >= static_cast<uint32_t>(m_nSize))
        return nullptr;
    return &m_pSlots[index];
}

BOOL CCodeSlotTable::SetAt(int index, const int* value)
{
    int* slot = SlotAt(static_cast<uint32_t>(index));
    if (!slot || !value || *slot != kEmpty)
        return FALSE;  // occupied: the first key keeps the slot
    *slot = *value;
    return TRUE;
}

BOOL CCodeSlotTable::InsertText(const char* text, const int* value)
{
    if (!text || m_nSize < 1)
        return FALSE;
    return SetAt(static_cast<int>(HashText(text) % static_cast<uint32_t>(m_nSize)), value);
}

BOOL CCodeSlotTable::InsertText(const CString& text, const int* value) { return InsertText(text.GetString(), value); }

BOOL CCodeSlotTable::InsertCode(const StockCode* code, const int* value)
{
    if (!code)
        return FALSE;
    return SetAt(static_cast<int>(HashStockCodeText(code->m_szCode)), value);
}

BOOL CCodeSlotTable::InsertStock(const CStockInfo* stock, const int* value)
{
    return stock ? InsertCode(&stock->m_code, value) : FALSE;
}

int* CCodeSlotTable::GetSlot(int index)
{
    int* slot = SlotAt(static_cast<uint32_t>(index));
    // The pointer leads into the table itself and holds until the next Init or Free.
    return slot && *slot != kEmpty ? slot : nullptr;
}

int* CCodeSlotTable::LookupText(const char* text)
{
    if (!text || m_nSize < 1)
        return nullptr;
    return GetSlot(static_cast<int>(HashText(text) % static_cast<uint32_t>(m_nSize)));
}

int* CCodeSlotTable::LookupText(const CString& text) { return LookupText(text.GetString()); }

int* CCodeSlotTable::LookupCode(const StockCode* code)
{
    return code ? GetSlot(static_cast<int>(HashStockCodeText(code->m_szCode))) : nullptr;
}

int* CCodeSlotTable::LookupStock(const CStockInfo* stock) { return stock ? LookupCode(&stock->m_code) : nullptr; }
