#pragma once
// A table of records keyed by a stock's code text (up to eight characters,
// ending early at a zero byte), for the program-wide tables of every stock
// that start-up loads. The records sit in blocks that never move, so a
// record's address holds until the table is cleared; an open-addressed index
// of the packed codes finds them. A node-based map would make two heap
// blocks per stock and scatter them over memory the start has to touch.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <class Record>
class CodeTable {
public:
    static constexpr size_t kMaxCode = 8;

    // Expected: the stocks the first load brings, so it takes one block.
    explicit CodeTable(size_t expected = 0) : m_nextBlock(std::max<size_t>(expected, kSmallestBlock)) {}
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;

    // The code's bytes up to the first zero, at most kMaxCode of them.
    static std::string_view CodeText(const char* code, size_t size)
    {
        size_t n = 0;
        while (n < size && n < kMaxCode && code[n] != 0)
            ++n;
        return std::string_view(code, n);
    }

    Record* Find(std::string_view code) const
    {
        if (m_slots.empty() || code.size() > kMaxCode)
            return nullptr;
        const uint64_t key = Pack(code);
        for (size_t i = Home(key);; i = (i + 1) & (m_slots.size() - 1)) {
            Entry* e = m_slots[i];
            if (!e)
                return nullptr;
            if (e->key == key)
                return &e->record;
        }
    }

    // The code's record, made (default-constructed) when missing; the flag
    // tells whether it was made. A code longer than kMaxCode gets nothing.
    std::pair<Record*, bool> Emplace(std::string_view code)
    {
        if (code.size() > kMaxCode)
            return {nullptr, false};
        if ((m_count + 1) * 2 > m_slots.size())
            Rehash(std::max<size_t>(kSmallestBlock * 2, std::bit_ceil((m_count + 1) * 2)));
        const uint64_t key = Pack(code);
        size_t i = Home(key);
        for (; m_slots[i]; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i]->key == key)
                return {&m_slots[i]->record, false};
        }
        Entry* e = NewEntry();
        e->key = key;
        m_slots[i] = e;
        ++m_count;
        return {&e->record, true};
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // Destroys every record.
    void clear()
    {
        m_blocks.clear();
        m_slots.clear();
        m_count = 0;
        m_usedInBlock = 0;
        m_blockSize = 0;
    }

    // Calls f(code text, record) for every record in code order (the order
    // of the texts' bytes), so what is saved does not depend on hashing.
    template <class F>
    void ForEachInOrder(F&& f) const
    {
        std::vector<const Entry*> entries;
        entries.reserve(m_count);
        for (const Entry* e : m_slots) {
            if (e)
                entries.push_back(e);
        }
        std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->key < b->key; });
        for (const Entry* e : entries) {
            char text[kMaxCode];
            const size_t n = Unpack(e->key, text);
            f(std::string_view(text, n), e->record);
        }
    }

private:
    struct Entry {
        uint64_t key = 0;
        Record record{};
    };
    static constexpr size_t kSmallestBlock = 64;

    // Big-endian with zero padding: the keys order as their texts do.
    static uint64_t Pack(std::string_view code)
    {
        uint64_t key = 0;
        for (size_t i = 0; i < kMaxCode; ++i)
            key = (key << 8) | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0u);
        return key;
    }
    static size_t Unpack(uint64_t key, char* out)
    {
        size_t n = 0;
        for (size_t i = 0; i < kMaxCode; ++i) {
            const auto c = static_cast<char>((key >> (8 * (kMaxCode - 1 - i))) & 0xFF);
            if (c == 0)
                break;
            out[n++] = c;
        }
        return n;
    }
    size_t Home(uint64_t key) const
    {
        // Fibonacci hashing spreads codes that differ only in their last digits.
        const uint64_t h = key * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> (64 - std::countr_zero(m_slots.size())));
    }
    void Rehash(size_t capacity)
    {
        std::vector<Entry*> before(capacity, nullptr);
        m_slots.swap(before);
        for (Entry* e : before) {
            if (!e)
                continue;
            size_t i = Home(e->key);
            while (m_slots[i])
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = e;
        }
    }
    Entry* NewEntry()
    {
        if (m_blocks.empty() || m_usedInBlock == m_blockSize) {
            m_blockSize = m_blocks.empty() ? m_nextBlock : std::max(m_count, kSmallestBlock);
            m_blocks.push_back(std::make_unique<Entry[]>(m_blockSize));
            m_usedInBlock = 0;
        }
        return &m_blocks.back()[m_usedInBlock++];
    }

    std::vector<std::unique_ptr<Entry[]>> m_blocks;
    std::vector<Entry*> m_slots;  // power-of-two size, at most half full
    size_t m_count = 0;
    size_t m_usedInBlock = 0;
    size_t m_blockSize = 0;
    size_t m_nextBlock;
};
