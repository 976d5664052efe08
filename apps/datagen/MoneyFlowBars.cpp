/*
 * Builds two shaded bars as complete bitmap files in memory and stores each in the face's images
 * folder, unless a file with content already stands there.
 */
#include "apps/datagen/MoneyFlowBars.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"

namespace {

constexpr int kFace = 10;
constexpr int kWidth = 16;
constexpr int kHeight = 64;

// Copied bytewise because header fields fall on offsets such as 2 and 10, unaligned for 32 bits.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) { std::memcpy(out.data() + at, &value, 2); }
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) { std::memcpy(out.data() + at, &value, 4); }

// A missing or empty file is written. The error check matters because a failed size query returns
// the largest value, which alone would pass as content.
bool WriteOnce(const CString& path, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path native = ToNativePath(static_cast<const char*>(path));
    std::error_code error;
    if (std::filesystem::file_size(native, error) > 0 && !error)
        return true;
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

std::vector<uint8_t> BarBitmap(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Bitmap rows are padded to a multiple of 4 bytes: width 5 gives 15, stored as 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    constexpr size_t kHeaders = 14 + 40;
    std::vector<uint8_t> out(kHeaders + stride * static_cast<size_t>(height), 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, kHeaders);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    Put32(out, 22, static_cast<uint32_t>(height));
    Put16(out, 26, 1);
    Put16(out, 28, 24);
    Put32(out, 34, static_cast<uint32_t>(stride * static_cast<size_t>(height)));
    // Full colour in the middle, half of it at the edges.
    for (int x = 0; x < width; ++x) {
        // The distance from the middle runs from 1 at either end to 0; a width of 1 would divide
        // by zero. At width 16, red 255 becomes 127 at x = 0 and 246 at x = 7.
        const double edge = width > 1 ? std::abs(2.0 * x / (width - 1) - 1.0) : 0.0;
        const double shade = 1.0 - 0.5 * edge;
        // Bitmap pixels are stored blue first.
        const uint8_t pixel[3] = {static_cast<uint8_t>(blue * shade), static_cast<uint8_t>(green * shade),
                                  static_cast<uint8_t>(red * shade)};
        for (int y = 0; y < height; ++y)
            std::memcpy(out.data() + kHeaders + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x), pixel, 3);
    }
    return out;
}

bool WriteMoneyFlowBars()
{
    const CString folder = GetFaceFolder(kFace) + "images\\";
    CreateFolderPath(folder, TRUE);
    // If the first picture fails, the second is not tried.
    return WriteOnce(folder + "positive.bmp", BarBitmap(kWidth, kHeight, 0xFF, 0x30, 0x30)) &&
           WriteOnce(folder + "negative.bmp", BarBitmap(kWidth, kHeight, 0x30, 0xE0, 0x30));
}
