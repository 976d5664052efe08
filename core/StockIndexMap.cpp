/*
 * Maps short text keys to integer pointers in a flat hash table. An insert hashes the key, probes
 * for it, appends its length and bytes to one key block and writes a slot that refers to them; a
 * lookup follows the same probe run. Values are either separate heap integers or come from blocks
 * the index owns, and deletion tells the two apart by address. Init must come before the first
 * insert: without a slot array, inserts and removals return FALSE and lookups give a null pointer.
 */
#include "core/StockIndexMap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>

#include "core/StockInfo.h"

namespace {

constexpr size_t kMinCapacity = 8;
constexpr size_t kLengthBytes = sizeof(uint32_t);

// The six code characters as text, ending early at a zero byte.
std::string_view CodeKey(const StockCode& code)
{
    // Blank padding stays part of the key, so a code shorter than six characters matches a text
    // only when the text carries the same blanks.
    size_t n = 0;
    while (n < sizeof(code.m_szCode) && code.m_szCode[n] != 0)
        ++n;
    return std::string_view(code.m_szCode, n);
}

uint64_t Load64(const char* p, size_t n)
{
    // Bytes beyond n stay zero, and n must not exceed 8. The copy works at any alignment.
    uint64_t v = 0;
    if (n > 0)
        std::memcpy(&v, p, n);
    return v;
}

// 64x64 -> 128 multiply folded to 64 bits: every input bit reaches every
// output bit, so the low bits of the result can pick the slot directly.
uint64_t Mix(uint64_t a, uint64_t b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// Keys are short (codes, pinyin, names): eight bytes a step.
uint32_t HashKey(std::string_view key)
{
    // The length goes into the start value because a short tail is padded with zeros: without it
    // "A" and "A" followed by a zero byte would hash alike.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    const char* p = key.data();
    size_t n = key.size();
    for (; n >= 8; p += 8, n -= 8)
        h = Mix(h ^ Load64(p, 8), 0xBF58476D1CE4E5B9ull);
    h = Mix(h ^ Load64(p, n), 0x94D049BB133111EBull);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Room for size keys at no more than 3/4 load.
size_t CapacityFor(size_t size) { return std::bit_ceil(std::max(kMinCapacity, size + size / 3 + 1)); }

// Grown past 7/8: linear probing stays short below that.
bool IsOverLoaded(size_t count, size_t capacity) { return count > capacity - capacity / 8; }

}  // namespace

BOOL CStockIndexMap::Init(int size)
{
    // Runs first: it needs the old slots to find the values and the old blocks to tell pooled
    // integers from those it must delete.
    DeleteValues();
    // For 20000 keys this is 20000 + 6666 + 1 = 26667, rounded up to 32768 slots; a size of zero
    // or less gives the minimum of 8.
    const size_t capacity = CapacityFor(static_cast<size_t>(std::max(size, 0)));
    // A reload of the same market sizes the table alike: reuse its memory.
    if (m_slots && m_nCapacity == capacity)
        std::fill_n(m_slots.get(), capacity, Slot{});
    else
        m_slots = std::make_unique<Slot[]>(capacity);
    m_nCapacity = capacity;
    m_nCount = 0;
    m_keys.clear();
    m_keys.reserve(static_cast<size_t>(std::max(size, 0)) * (kLengthBytes + 12));
    m_nDeadKeyBytes = 0;
    // The first value block is kept and rewound, so integers handed out by NewValue before this
    // call lie in memory that will be handed out again.
    if (m_values.size() > 1)
        m_values.resize(1);
    for (ValueBlock& block : m_values)
        block.used = 0;
    m_nHashSize = size;
    return TRUE;
}

BOOL CStockIndexMap::Insert(const char* key, int* value) { return key ? InsertKey(key, value) : FALSE; }

BOOL CStockIndexMap::Insert(const CString& key, int* value) { return Insert(key.GetString(), value); }

BOOL CStockIndexMap::InsertCode(const StockCode* code, int* value)
{
    return code ? InsertKey(CodeKey(*code), value) : FALSE;
}

BOOL CStockIndexMap::InsertStock(const CStockInfo* stock, int* value)
{
    return stock ? InsertCode(&stock->m_code, value) : FALSE;
}

BOOL CStockIndexMap::InsertKey(std::string_view key, int* value)
{
    if (!m_slots)
        return FALSE;
    const uint32_t hash = HashKey(key);
    if (FindSlot(key, hash) != m_nCapacity)
        return FALSE;  // the first insert wins
    // Offsets and lengths are 32-bit; a key block that large is no market's.
    if (m_keys.size() + kLengthBytes + key.size() >= std::numeric_limits<uint32_t>::max())
        return FALSE;
    // The test counts the key about to be added, so at least one slot stays empty, which is what
    // ends the loop in FindSlot. With 8 slots the limit is 7: the eighth key doubles the table to
    // 16.
    if (IsOverLoaded(m_nCount + 1, m_nCapacity))
        Rehash(m_nCapacity * 2);

    const auto offset = static_cast<uint32_t>(m_keys.size());
    const auto length = static_cast<uint32_t>(key.size());
    const auto* lengthBytes = reinterpret_cast<const char*>(&length);
    m_keys.insert(m_keys.end(), lengthBytes, lengthBytes + kLengthBytes);
    m_keys.insert(m_keys.end(), key.begin(), key.end());

    // Taken after the possible Rehash, which changes the capacity and with it the home slot.
    const size_t mask = m_nCapacity - 1;
    size_t at = hash & mask;
    while (m_slots[at].key != 0)
        at = (at + 1) & mask;
    m_slots[at] = Slot{value, hash, offset + 1};
    ++m_nCount;
    return TRUE;
}

BOOL CStockIndexMap::Remove(const CString& key)
{
    if (!m_slots)
        return FALSE;
    const std::string_view text(key.str());
    const size_t at = FindSlot(text, HashKey(text));
    if (at == m_nCapacity)
        return FALSE;
    // The value goes before EraseSlot, which overwrites or clears this slot.
    if (!m_bKeepValues)
        DeleteValue(m_slots[at].value);
    // A six-character code leaves 4 + 6 = 10 dead bytes, so the 410th such removal is the first to
    // cross the 4096 limit.
    m_nDeadKeyBytes += kLengthBytes + text.size();
    EraseSlot(at);
    --m_nCount;
    // Keys removed and inserted again would grow the block without end.
    if (m_nDeadKeyBytes > 4096 && m_nDeadKeyBytes > m_keys.size() / 2)
        CompactKeys();
    return TRUE;
}

void CStockIndexMap::RemoveAll()
{
    // Pooled values go even with keep-values set, since their blocks are released below; an index
    // sharing them must not follow its pointers afterwards.
    DeleteValues();
    m_slots.reset();
    m_nCapacity = 0;
    m_nCount = 0;
    m_keys = {};
    m_nDeadKeyBytes = 0;
    m_values.clear();
}

int* CStockIndexMap::Find(std::string_view key) const
{
    if (!m_slots)
        return nullptr;
    const size_t at = FindSlot(key, HashKey(key));
    return at == m_nCapacity ? nullptr : m_slots[at].value;
}

size_t CStockIndexMap::FindSlot(std::string_view key, uint32_t hash) const
{
    const size_t mask = m_nCapacity - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        // An empty slot proves the key absent: inserts take the first free slot of a run, and
        // EraseSlot closes the gaps.
        if (slot.key == 0)
            return m_nCapacity;
        if (slot.hash == hash && KeyAt(slot.key) == key)
            return at;
    }
}

std::string_view CStockIndexMap::KeyAt(uint32_t key) const
{
    // The view points into m_keys and holds only until that block changes. The length is copied
    // out because keys of uneven size leave it unaligned.
    const char* at = m_keys.data() + (key - 1);
    uint32_t length;
    std::memcpy(&length, at, sizeof(length));
    return std::string_view(at + kLengthBytes, length);
}

void CStockIndexMap::Rehash(size_t capacity)
{
    // Slots move by their stored hash alone; the keys are known to differ, so no bytes are
    // compared. The capacity must be a power of two for the mask to work.
    auto slots = std::make_unique<Slot[]>(capacity);
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < m_nCapacity; ++i) {
        const Slot& slot = m_slots[i];
        if (slot.key == 0)
            continue;
        size_t at = slot.hash & mask;
        while (slots[at].key != 0)
            at = (at + 1) & mask;
        slots[at] = slot;
    }
    m_slots = std::move(slots);
    m_nCapacity = capacity;
}

void CStockIndexMap::CompactKeys()
{
    // Live keys are copied in slot order and each slot gets its new offset. The removed key's slot
    // must be gone by now, or its bytes would be copied as live.
    std::vector<char> keys;
    keys.reserve(m_keys.size() - m_nDeadKeyBytes);
    for (size_t i = 0; i < m_nCapacity; ++i) {
        Slot& slot = m_slots[i];
        if (slot.key == 0)
            continue;
        const char* from = m_keys.data() + (slot.key - 1);
        const std::string_view text = KeyAt(slot.key);
        slot.key = static_cast<uint32_t>(keys.size()) + 1;
        keys.insert(keys.end(), from, from + kLengthBytes + text.size());
    }
    m_keys = std::move(keys);
    m_nDeadKeyBytes = 0;
}

// Backward-shift deletion: the entries after the hole that may move into it
// do, so the probe runs stay unbroken without tombstones.
void CStockIndexMap::EraseSlot(size_t at)
{
    // With 8 slots and the hole at 3, an entry at 4 with home 2 has distances 2 and 1 and moves;
    // one with home 4 has 0 and 1 and stays, since a probe from 4 would miss it in slot 3. Masking
    // the differences keeps this right across the end of the array.
    const size_t mask = m_nCapacity - 1;
    size_t hole = at;
    for (size_t next = (hole + 1) & mask; m_slots[next].key != 0; next = (next + 1) & mask) {
        const size_t home = m_slots[next].hash & mask;
        // Distance from home to its slot against from home to the hole:
        // an entry whose home lies after the hole must stay.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = Slot{};
}

int* CStockIndexMap::NewValue(int value)
{
    // A full block is never enlarged but followed by one twice its size, so pointers already
    // handed out stay valid. After Init(20000) the blocks hold 20000, then 40000 integers.
    if (m_values.empty() || m_values.back().used == m_values.back().size) {
        const size_t size =
            m_values.empty() ? std::max<size_t>(64, static_cast<size_t>(std::max(m_nHashSize, 0))) : m_values.back().size * 2;
        m_values.push_back(ValueBlock{std::make_unique_for_overwrite<int[]>(size), size, 0});
    }
    ValueBlock& block = m_values.back();
    int* p = &block.ints[block.used++];
    *p = value;
    return p;
}

void CStockIndexMap::FreeValue(int* value)
{
    if (!value)
        return;
    if (!IsPooled(value)) {
        delete value;
        return;
    }
    // Only the newest integer of the newest block can be reused; another pooled one stays taken
    // until Init or RemoveAll.
    ValueBlock& block = m_values.back();
    if (block.used > 0 && value == &block.ints[block.used - 1])
        --block.used;  // the last one handed out: taken again by the next
}

void CStockIndexMap::DeleteValues()
{
    // The slots keep their pointers to deleted integers, so the caller has to clear or drop the
    // table right after, as Init and RemoveAll do.
    if (!m_slots || m_bKeepValues)
        return;
    for (size_t i = 0; i < m_nCapacity; ++i) {
        if (m_slots[i].key != 0)
            DeleteValue(m_slots[i].value);
    }
}

void CStockIndexMap::DeleteValue(int* value) const
{
    if (!IsPooled(value))
        delete value;
}

bool CStockIndexMap::IsPooled(const int* value) const
{
    // std::less orders pointers into unrelated arrays, which the built-in comparison does not
    // guarantee.
    const std::less<const int*> before;
    return std::any_of(m_values.begin(), m_values.end(), [&](const ValueBlock& block) {
        const int* first = block.ints.get();
        return !before(value, first) && before(value, first + block.size);
    });
}

int* CStockIndexMap::Lookup(const char* key) const { return key ? Find(key) : nullptr; }

int* CStockIndexMap::Lookup(const CString& key) const { return Find(key.str()); }

int* CStockIndexMap::LookupCode(const StockCode* code) const { return code ? Find(CodeKey(*code)) : nullptr; }

int* CStockIndexMap::LookupStock(const CStockInfo* stock) const
{
    return stock ? LookupCode(&stock->m_code) : nullptr;
}
