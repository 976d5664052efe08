#include "core/SortTable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

int g_nSortStackLimit = 1000;

namespace {

template <class T>
T Load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
int CompareNumbers(const void* a, const void* b)
{
    T x = Load<T>(a), y = Load<T>(b);
    if (x == y)
        return 0;
    return x > y ? 1 : -1;
}

// Length of a text key: n, shortened to a zero byte found at 1..n-1.
int TextKeyLength(const unsigned char* p, int n)
{
    for (int i = 1; i < n; ++i)
        if (p[i] == 0)
            return i;
    return n;
}

int CompareText(const void* a, const void* b, int n)
{
    auto pa = static_cast<const unsigned char*>(a);
    auto pb = static_cast<const unsigned char*>(b);
    int len = TextKeyLength(pb, TextKeyLength(pa, n));
    for (int i = 0; i < len; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

// Bytes a key of the type occupies.
int KeyWidth(int type)
{
    switch (type) {
    case KEY_F64:
        return 8;
    case KEY_U16:
    case KEY_I16:
        return 2;
    case KEY_F32:
    case -4:
    case -3:
    case -2:
    case -1:
        return 4;
    default:
        return type > 0 ? type : 1;
    }
}

// One record table range under sorting, with the order folded into the sign.
class Sorter {
public:
    Sorter(const SortTable& t, bool ascending)
        : m_base(static_cast<unsigned char*>(t.m_pData)), m_size(t.m_nRecordSize), m_offset(t.m_nKeyOffset),
          m_type(t.m_nKeyType), m_sign(ascending ? 1 : -1), m_scratch(static_cast<size_t>(t.m_nRecordSize))
    {
    }

    unsigned char* At(int i) const { return m_base + static_cast<ptrdiff_t>(i) * m_size; }
    // > 0 when record i must come after a record whose key is at key.
    int Order(int i, const unsigned char* key) const { return m_sign * CompareTypedField(At(i) + m_offset, key, m_type); }
    int Order(int i, int j) const { return Order(i, At(j) + m_offset); }

    void Swap(int i, int j)
    {
        if (i == j)
            return;
        std::memcpy(m_scratch.data(), At(i), m_size);
        std::memcpy(At(i), At(j), m_size);
        std::memcpy(At(j), m_scratch.data(), m_size);
    }

    // Splits [lo, hi] around the key of the middle record into [lo, j] and
    // [j + 1, hi] (j returned), the first part holding no record that must
    // follow any record of the second. Runs of equal keys split evenly.
    int Partition(int lo, int hi)
    {
        const unsigned char* mid = At(lo + (hi - lo) / 2) + m_offset;
        std::vector<unsigned char> pivot(static_cast<size_t>(KeyWidth(m_type)), 0);
        std::memcpy(pivot.data(), mid, std::min<size_t>(pivot.size(), static_cast<size_t>(std::max(0, m_size - m_offset))));
        // The scans stay inside the range: a key that compares unlike itself
        // (a NaN) would otherwise let them run past its ends.
        int i = lo - 1, j = hi + 1;
        for (;;) {
            do
                ++i;
            while (i < hi && Order(i, pivot.data()) < 0);
            do
                --j;
            while (j > lo && Order(j, pivot.data()) > 0);
            if (i >= j)
                return j;
            Swap(i, j);
        }
    }

    // Moves each record down past the records that must follow it.
    void InsertionPass(int lo, int hi)
    {
        std::vector<unsigned char> held(m_size);
        for (int i = lo + 1; i <= hi; ++i) {
            if (Order(i - 1, i) <= 0)
                continue;
            std::memcpy(held.data(), At(i), m_size);
            int j = i - 1;
            while (j >= lo && m_sign * CompareTypedField(At(j) + m_offset, held.data() + m_offset, m_type) > 0) {
                std::memcpy(At(j + 1), At(j), m_size);
                --j;
            }
            std::memcpy(At(j + 1), held.data(), m_size);
        }
    }

private:
    unsigned char* m_base;
    int m_size;
    int m_offset;
    int m_type;
    int m_sign;
    std::vector<unsigned char> m_scratch;
};

constexpr int kSmallRange = 10;  // parts below this size are left to the insertion pass

void SortRange(SortTable* t, bool ascending, int stackLimit)
{
    if (!t || !t->m_pData || t->m_nRecordSize <= 0 || t->m_nLast - t->m_nFirst + 1 < 2)
        return;
    Sorter s(*t, ascending);
    const int first = t->m_nFirst, last = t->m_nLast;
    if (last - first == 1) {
        if (s.Order(first, last) > 0)
            s.Swap(first, last);
        return;
    }
    std::vector<std::pair<int, int>> stack;
    stack.reserve(static_cast<size_t>(stackLimit > 0 ? stackLimit : 0));
    if (stackLimit > 0)
        stack.emplace_back(first, last);
    while (!stack.empty()) {
        auto [lo, hi] = stack.back();
        stack.pop_back();
        int p = s.Partition(lo, hi);
        if (p >= hi)
            continue;  // no split (inconsistent keys): the final pass orders it
        // A part that finds no room on the stack is left to the final pass.
        for (auto part : {std::pair{lo, p}, std::pair{p + 1, hi}}) {
            if (part.second - part.first + 1 >= kSmallRange && static_cast<int>(stack.size()) < stackLimit)
                stack.push_back(part);
        }
    }
    s.InsertionPass(first, last);
}

}  // namespace

int CompareTypedField(const void* a, const void* b, int keyType)
{
    switch (keyType) {
    case KEY_F64:
        return CompareNumbers<double>(a, b);
    case KEY_F32:
        return CompareNumbers<float>(a, b);
    case KEY_U16:
        return CompareNumbers<uint16_t>(a, b);
    case KEY_I16:
        return CompareNumbers<int16_t>(a, b);
    case -4:
    case -2:
        return CompareNumbers<uint32_t>(a, b);
    case -3:
    case -1:
        return CompareNumbers<int32_t>(a, b);
    default:
        if (keyType > 0)
            return CompareText(a, b, keyType);
        return 0;
    }
}

int BinarySearchTable(const SortTable* t, const void* key, bool ascending)
{
    if (!t || !t->m_pData || t->m_nRecordSize <= 0)
        return -1;
    int lo = t->m_nFirst, hi = t->m_nLast;
    auto base = static_cast<const unsigned char*>(t->m_pData);
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareTypedField(base + static_cast<ptrdiff_t>(mid) * t->m_nRecordSize + t->m_nKeyOffset, key,
                                  t->m_nKeyType);
        if (c == 0)
            return mid;
        if ((c < 0) == ascending)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

void QuickSortTable(SortTable* table) { SortRange(table, true, g_nSortStackLimit); }

void QuickSortTableDesc(SortTable* table) { SortRange(table, false, SORT_STACK_LIMIT_DESC); }
