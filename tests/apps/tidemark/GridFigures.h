#pragma once
// Figures read off the grabbed report grids (the detail tables): the fixed
// first column in the report's fixed face, the others in its dynamic face;
// and the demo data root's files they are checked against.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace e2e {

std::string ReadFileBytes(const std::filesystem::path& path);

template <typename T>
T At(const std::string& bytes, size_t at)
{
    T value{};
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// The file offset of the newest day's items in a day database of the data
// root (".bso", ".tik": a 24-byte head, then 16-byte day slots {4 bytes,
// date, offset, count}); 0 when it holds no day. The day's item count goes
// to *count when given.
int32_t NewestDayOffset(const std::string& db, int* count = nullptr);

// A price of the demo data (thousandths) as the tables show it.
std::string PriceText(int32_t price);

// The grids' text: every lit pixel on their black ground, grid lines aside.
bool IsGridText(QRgb c);

// The figures of the lines whose faces' cells start at the rows first to
// last of the area, read without their gaps, joined with '|' (the two faces
// stand a row apart, so one line of the screen takes two reads).
std::string ReadRows(const QImage& s, const QRect& area, int first, int last);

// The first (or with `last` the last) screen line of the area whose
// figures hold the text, with the top of its ink; empty when none does.
// Only the tops of the runs of rows with text are read, from the rows just
// above (where the faces' cells start), from the bottom up with `last`.
std::string LineHolding(const QImage& s, const QRect& area, const std::string& text, int* foundTop = nullptr,
                        bool last = false);

}  // namespace e2e
