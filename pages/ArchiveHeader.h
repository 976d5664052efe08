#pragma once
// The 16-byte header that begins several of the program's archive files
// (the index bar settings, the hot keys, the chart line studies): four
// little-endian int32 written as 0, 1, 0, 0. Readers take the four values
// and check none of them.

#include <array>
#include <cstdint>

class CArchive;

struct ArchiveHeader {
    static constexpr int kBytes = 16;

    std::array<int32_t, 4> values{0, 1, 0, 0};

    // Storing writes the four values in order; loading reads them in the
    // same order (a short file raises the archive's end-of-file exception).
    void Serialize(CArchive& ar);
};
