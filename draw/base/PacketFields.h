#pragma once
// Little-endian field readers for the packets the drawing objects and page
// frames take apart (fields need not be aligned).

#include <cstdint>

inline int32_t ReadI32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t ReadU32At(const uint8_t* p) { return static_cast<uint32_t>(ReadI32(p)); }
inline int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
