#pragma once
// Little-endian field readers for the packets the drawing objects and page
// frames take apart (fields need not be aligned).
//
// The pointer-only readers are for fields already proved to lie inside the
// packet. Everything that takes a packet from the server apart reads it
// through AnswerBytes, which knows where the received bytes end, so no count
// or offset found inside the packet can lead a read past them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

inline int32_t ReadI32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t ReadU32At(const uint8_t* p) { return static_cast<uint32_t>(ReadI32(p)); }
inline int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A value computed from server numbers (floats above all) as an integer of
// type Int: truncated toward zero when it is inside Int's range, the nearest
// bound when beyond it, 0 when not a number. Converting a value outside the
// range directly is undefined behaviour.
template <typename Int>
Int ClampToInt(double v)
{
    using Limits = std::numeric_limits<Int>;
    static_assert(Limits::is_integer);
    // 2^digits, the first value above the range, and the lowest value (0 or
    // -2^digits) are exact as doubles.
    constexpr double above = 2.0 * static_cast<double>(Limits::max() / 2 + 1);
    constexpr double lowest = static_cast<double>(Limits::min());
    if (v != v)
        return 0;
    if (v >= above)
        return Limits::max();
    if (v <= lowest)
        return Limits::min();
    return static_cast<Int>(v);
}

// Whether size bytes at p lie before end (no pointer arithmetic past end).
inline bool FieldFits(const uint8_t* p, const uint8_t* end, size_t size)
{
    return p && end && p <= end && static_cast<size_t>(end - p) >= size;
}
// The readers that take the buffer's end: false (and *out untouched) when the
// field does not lie wholly before it.
inline bool ReadI32(const uint8_t* p, const uint8_t* end, int32_t* out)
{
    if (!FieldFits(p, end, 4))
        return false;
    *out = ReadI32(p);
    return true;
}
inline bool ReadU16(const uint8_t* p, const uint8_t* end, uint16_t* out)
{
    if (!FieldFits(p, end, 2))
        return false;
    *out = ReadU16(p);
    return true;
}

// A received packet and its length. A null packet or a negative length gives
// an empty view in which nothing fits: an unknown length is never a licence
// to read on.
class AnswerBytes {
public:
    AnswerBytes() = default;
    AnswerBytes(const void* data, int length)
        : m_data(static_cast<const uint8_t*>(data)), m_size(data && length > 0 ? static_cast<size_t>(length) : 0)
    {
        if (!data || length < 0)
            m_data = nullptr;
    }
    AnswerBytes(const uint8_t* begin, const uint8_t* end)
        : m_data(begin), m_size(begin && end && end >= begin ? static_cast<size_t>(end - begin) : 0)
    {
        if (!begin || !end || end < begin)
            m_data = nullptr;
    }

    bool Known() const { return m_data != nullptr; }
    const uint8_t* data() const { return m_data; }
    const uint8_t* end() const { return m_data ? m_data + m_size : nullptr; }
    size_t size() const { return m_size; }
    int Length() const { return static_cast<int>(m_size); }

    // size bytes at offset lie inside the packet (no overflow for any input).
    bool Has(size_t offset, size_t size) const { return m_data && offset <= m_size && size <= m_size - offset; }
    // count items of stride bytes from offset lie inside the packet; checked
    // by division, so a count from the packet cannot overflow the product.
    bool HasItems(size_t offset, uint64_t count, size_t stride) const
    {
        if (!m_data || offset > m_size)
            return false;
        if (stride == 0 || count == 0)
            return true;
        return count <= (m_size - offset) / stride;
    }
    // How many whole items of stride bytes fit from offset.
    size_t ItemsThatFit(size_t offset, size_t stride) const
    {
        return m_data && stride && offset <= m_size ? (m_size - offset) / stride : 0;
    }
    // The address of a field inside the packet, or null when it does not fit.
    const uint8_t* At(size_t offset, size_t size) const { return Has(offset, size) ? m_data + offset : nullptr; }
    // The offset of a pointer into the packet, or SIZE_MAX for one outside it.
    size_t OffsetOf(const void* p) const
    {
        auto* q = static_cast<const uint8_t*>(p);
        return m_data && q >= m_data && q <= m_data + m_size ? static_cast<size_t>(q - m_data) : SIZE_MAX;
    }
    // The bytes from offset to the end (empty when offset is outside).
    AnswerBytes From(size_t offset) const
    {
        return offset <= m_size && m_data ? AnswerBytes(m_data + offset, m_data + m_size) : AnswerBytes();
    }

    // Field readers: false when the field is not inside the packet.
    bool I32(size_t offset, int32_t* out) const { return Read(offset, out); }
    bool U32(size_t offset, uint32_t* out) const { return Read(offset, out); }
    bool I16(size_t offset, int16_t* out) const { return Read(offset, out); }
    bool U16(size_t offset, uint16_t* out) const { return Read(offset, out); }
    bool F32(size_t offset, float* out) const { return Read(offset, out); }
    // The field, or the fallback when it is outside.
    int32_t I32Or(size_t offset, int32_t fallback) const { return Read(offset, &fallback), fallback; }
    uint16_t U16Or(size_t offset, uint16_t fallback) const { return Read(offset, &fallback), fallback; }
    // A copy of a record of trivially copyable type.
    template <typename T>
    bool Read(size_t offset, T* out) const
    {
        if (!Has(offset, sizeof(T)))
            return false;
        std::memcpy(out, m_data + offset, sizeof(T));
        return true;
    }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
