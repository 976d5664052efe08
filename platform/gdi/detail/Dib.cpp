/*
 * Converts device-independent bitmap data to and from QImage rows of 32-bit pixels. ReadDibFormat
 * comes first when decoding: it checks the header and fills a DibFormat with size, row order,
 * channel masks and colour table, which DecodeDibRows then relies on. In the other direction
 * ChooseColorTable picks the colours for an indexed depth, and EncodeDibRows turns pixels into
 * indices of the format's table or into direct colour values. Both row functions take a buffer
 * that begins at firstRow rather than at row 0, and both skip rows that fall outside the DIB or
 * the image. No state is kept between calls.
 */
#include "platform/gdi/detail/Dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace tidemark::gdi::detail {
namespace {

// Reading byte by byte gives little-endian values at any alignment. The top byte is cast before
// its shift because 0x80 << 24 does not fit a signed int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A channel value under a bit mask, widened to 8 bits.
uint8_t Channel(uint32_t value, uint32_t mask)
{
    // A zero mask would give a shift of 32 below, which is undefined for a 32-bit value.
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    // The bit count serves as the channel's width, which assumes the mask's bits are contiguous.
    const int bits = std::popcount(mask);
    uint32_t v = (value & mask) >> shift;
    // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (bits >= 8)
        return static_cast<uint8_t>(v >> (bits - 8));
    // Replicate the high bits into the low ones: full scale stays full scale.
    uint32_t wide = v << (8 - bits);
    // Each pass copies the filled bits further down. A 5-bit 16 starts as 128 and gains 128 >> 5 =
    // 4, giving 132; a 5-bit 31 goes from 248 to 255. A 1-bit channel needs seven passes.
    for (int filled = bits; filled < 8; filled += bits)
        wide |= wide >> bits;
    return static_cast<uint8_t>(wide);
}

QRgb TableColor(const std::vector<RGBQUAD>& colors, unsigned index)
{
    // A table may hold fewer colours than the bit depth can index, so pixels pointing past its end
    // turn black.
    if (index >= colors.size())
        return qRgb(0, 0, 0);
    const RGBQUAD& q = colors[index];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

}  // namespace

bool ReadDibFormat(const void* info, size_t available, UINT usage, const std::vector<PALETTEENTRY>* palette,
                   DibFormat& format)
{
    // Four bytes are needed to read the header's own size field, which tells the header kinds
    // apart. On a false return after this point, format may be partly filled and must not be used.
    if (!info || available < 4)
        return false;
    const auto* p = static_cast<const uint8_t*>(info);
    const uint32_t size = ReadU32(p);
    format = DibFormat{};
    size_t colorEntrySize = 4;
    uint32_t clrUsed = 0;
    if (size == sizeof(BITMAPCOREHEADER)) {
        if (available < size)
            return false;
        format.width = ReadU16(p + 4);
        format.height = ReadU16(p + 6);
        format.bitCount = ReadU16(p + 10);
        // Core headers have 16-bit dimensions and 3-byte colour entries without the reserved byte.
        // Row order and compression keep the defaults of DibFormat.
        colorEntrySize = 3;
    } else if (size >= sizeof(BITMAPINFOHEADER) && size <= 4096) {
        if (available < size)
            return false;
        format.width = static_cast<int32_t>(ReadU32(p + 4));
        const int32_t height = static_cast<int32_t>(ReadU32(p + 8));
        // Negating INT32_MIN would overflow, so it is refused before the sign is taken off.
        if (height == INT32_MIN)
            return false;
        // The sign of the height carries the row order: 480 is bottom-up, -480 is top-down with
        // 480 rows.
        format.bottomUp = height > 0;
        format.height = height < 0 ? -height : height;
        format.bitCount = ReadU16(p + 14);
        format.compression = ReadU32(p + 16);
        clrUsed = ReadU32(p + 32);
    } else {
        return false;
    }
    format.headerSize = size;
    // These limits also bound the row arithmetic later on: the widest row, at 32 bits per pixel,
    // is 65535 * 4 = 262140 bytes.
    if (format.width <= 0 || format.height <= 0 || format.width > 65535 || format.height > 65535)
        return false;
    switch (format.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return false;
    }
    if (format.compression == BI_BITFIELDS) {
        if (format.bitCount != 16 && format.bitCount != 32)
            return false;
        // The masks follow a plain header; larger headers hold them inside.
        const size_t at = size == sizeof(BITMAPINFOHEADER) ? size : 40;
        if (available < at + 12)
            return false;
        for (int i = 0; i < 3; ++i)
            format.masks[i] = ReadU32(p + at + 4 * i);
        // Masks behind a plain header push what follows them back by 12 bytes, from 40 to 52.
        // Larger headers already count them in their size.
        if (size == sizeof(BITMAPINFOHEADER))
            format.headerSize = size + 12;
    } else if (format.compression == BI_RGB) {
        // Without explicit masks, 16-bit pixels are 5-5-5 with the top bit unused. 24-bit pixels
        // need no masks because their channels are whole bytes.
        if (format.bitCount == 16) {
            format.masks[0] = 0x7C00;
            format.masks[1] = 0x03E0;
            format.masks[2] = 0x001F;
        } else if (format.bitCount == 32) {
            format.masks[0] = 0xFF0000;
            format.masks[1] = 0x00FF00;
            format.masks[2] = 0x0000FF;
        }
    } else {
        return false;  // run-length and embedded JPEG/PNG data are not read here
    }
    if (format.bitCount <= 8) {
        const size_t maxColors = size_t{1} << format.bitCount;
        // Zero colours used means a full table, and larger counts are capped at what the depth can
        // index. An 8-bit DIB with a plain header and zero here needs 40 + 256 * 4 = 1064 bytes up
        // to the end of its table.
        size_t count = clrUsed ? std::min<size_t>(clrUsed, maxColors) : maxColors;
        const size_t entrySize = usage == DIB_PAL_COLORS ? 2 : colorEntrySize;
        if (available != SIZE_MAX && available < format.headerSize + count * entrySize)
            return false;
        const uint8_t* table = p + format.headerSize;
        format.colors.resize(count);
        for (size_t i = 0; i < count; ++i) {
            RGBQUAD& q = format.colors[i];
            if (usage == DIB_PAL_COLORS) {
                // With DIB_PAL_COLORS the table holds 16-bit indices into the palette, not
                // colours. An index outside the palette, or no palette at all, gives black.
                const uint16_t index = ReadU16(table + 2 * i);
                if (palette && index < palette->size()) {
                    const PALETTEENTRY& e = (*palette)[index];
                    q = {e.peBlue, e.peGreen, e.peRed, 0};
                } else {
                    q = {0, 0, 0, 0};
                }
            } else {
                const uint8_t* e = table + i * colorEntrySize;
                // Table entries are stored blue, green, red, the same order as RGBQUAD's fields,
                // so they copy straight across. A fourth byte is ignored.
                q = {e[0], e[1], e[2], 0};
            }
        }
    }
    return true;
}

namespace {

// The image row a DIB row lands on; -1 when either is out of range.
int ImageRowOf(const DibFormat& format, int dibRow, int imageHeight)
{
    if (dibRow < 0 || dibRow >= format.height)
        return -1;
    // In a bottom-up DIB of 10 rows, row 0 lands on image row 9 and row 9 on image row 0.
    const int y = format.bottomUp ? format.height - 1 - dibRow : dibRow;
    // An image shorter than the DIB loses the DIB's lower part: with 6 image rows, image row 9 is
    // refused and row 5 is kept.
    return y < imageHeight ? y : -1;
}

}  // namespace

// The image must have 32 bits per pixel, since its lines are written as QRgb. Pixels beyond the
// DIB's width or rows keep what they held.
void DecodeDibRows(const DibFormat& format, const uint8_t* bits, int firstRow, int rows, QImage& image, bool keepAlpha)
{
    const size_t stride = format.Stride();
    for (int i = 0; i < rows; ++i) {
        const int y = ImageRowOf(format, firstRow + i, image.height());
        if (y < 0)
            continue;
        const uint8_t* src = bits + static_cast<size_t>(i) * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int width = std::min(format.width, image.width());
        switch (format.bitCount) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            for (int x = 0; x < width; ++x)
                dst[x] = TableColor(format.colors, (src[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            // Even pixels are in the high half of the byte, odd ones in the low half.
            for (int x = 0; x < width; ++x)
                dst[x] = TableColor(format.colors, (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                dst[x] = TableColor(format.colors, src[x]);
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const uint32_t v = ReadU16(src + 2 * x);
                dst[x] = qRgb(Channel(v, format.masks[0]), Channel(v, format.masks[1]), Channel(v, format.masks[2]));
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            if (format.compression == BI_RGB) {
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = ReadU32(src + 4 * x);
                    // The fourth byte is often 0 in plain 32-bit data, which would read as fully
                    // transparent. Unless the caller wants it as alpha, it is forced to 255:
                    // 0x00112233 becomes 0xFF112233.
                    dst[x] = keepAlpha ? v : (v | 0xFF000000u);
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = ReadU32(src + 4 * x);
                    // qRgb sets alpha to 255, so keepAlpha has no effect on masked pixels.
                    dst[x] = qRgb(Channel(v, format.masks[0]), Channel(v, format.masks[1]), Channel(v, format.masks[2]));
                }
            }
            break;
        }
    }
}

std::vector<RGBQUAD> ChooseColorTable(const QImage& image, int bitCount, const std::vector<RGBQUAD>& preferred)
{
    const size_t maxColors = size_t{1} << bitCount;
    // A preferred table that fits is taken without looking at the image; colours it lacks are
    // matched to the nearest entry when encoding.
    if (!preferred.empty() && preferred.size() <= maxColors)
        return preferred;
    // The image's own colours, in order of first appearance, when they fit.
    std::vector<RGBQUAD> own;
    std::unordered_map<QRgb, bool> seen;
    bool fits = true;
    for (int y = 0; y < image.height() && fits; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is dropped so that one colour with different alpha values takes a single
            // entry.
            const QRgb c = line[x] & 0xFFFFFFu;
            if (seen.emplace(c, true).second) {
                // Only a new colour beyond a full table ends the search, so an image with exactly
                // maxColors colours still fits. The outer loop stops through fits.
                if (own.size() == maxColors) {
                    fits = false;
                    break;
                }
                own.push_back({static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qRed(c)), 0});
            }
        }
    }
    if (fits) {
        if (bitCount == 1 && own.size() == 2) {
            // Monochrome bitmaps keep black at 0 and white at 1.
            auto sum = [](const RGBQUAD& q) { return q.rgbRed + q.rgbGreen + q.rgbBlue; };
            // If white (sum 765) appears before black (sum 0), the two are swapped. The darker of
            // any two colours ends up at 0.
            if (sum(own[0]) > sum(own[1]))
                std::swap(own[0], own[1]);
        }
        return own;
    }
    std::vector<RGBQUAD> table;
    if (bitCount == 1) {
        table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bitCount == 4) {
        static constexpr BYTE kBasic[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                               {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                               {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                               {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // kBasic lists red, green, blue, while RGBQUAD starts with blue, hence the reversed
        // indices.
        for (const auto& c : kBasic)
            table.push_back({c[2], c[1], c[0], 0});
    } else {
        // Six levels per channel in steps of 51 (0 to 255) make 216 colours. The 40 greys below
        // bring the table to exactly 256, running from 1 * 255 / 41 = 6 to 40 * 255 / 41 = 248;
        // black and white are already among the 216.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table.push_back({static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
        for (int i = 1; i <= 40; ++i) {
            const BYTE v = static_cast<BYTE>(i * 255 / 41);
            table.push_back({v, v, v, 0});
        }
    }
    return table;
}

namespace {

// Finds the table index for a colour: an exact match if there is one, otherwise the nearest entry.
// It holds a reference, so the table must outlive it, and indices are 8 bits, so the table may
// have at most 256 entries.
class ColorIndex {
public:
    explicit ColorIndex(const std::vector<RGBQUAD>& table) : m_table(table)
    {
        // The first entry of a colour wins, so a table with repeated colours
        // maps back to the index it was read from first.
        for (size_t i = 0; i < table.size(); ++i)
            m_exact.emplace(qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue) & 0xFFFFFFu,
                            static_cast<uint8_t>(i));
    }
    uint8_t operator()(QRgb c)
    {
        // The map's keys have no alpha, so it is cleared here or exact matches would be missed.
        c &= 0xFFFFFFu;
        if (auto it = m_exact.find(c); it != m_exact.end())
            return it->second;
        uint8_t best = 0;
        // Nearest means the smallest sum of squared channel differences, at most 3 * 255 * 255 =
        // 195075. Between black and white, grey 100 scores 30000 against 72075 and becomes black.
        // Ties keep the lower index, and an empty table gives 0.
        int bestDistance = INT32_MAX;
        for (size_t i = 0; i < m_table.size(); ++i) {
            const int dr = m_table[i].rgbRed - qRed(c), dg = m_table[i].rgbGreen - qGreen(c),
                      db = m_table[i].rgbBlue - qBlue(c);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<uint8_t>(i);
            }
        }
        // Remembering the answer means the table is searched once per distinct colour, not once
        // per pixel.
        m_exact.emplace(c, best);
        return best;
    }

private:
    const std::vector<RGBQUAD>& m_table;
    std::unordered_map<QRgb, uint8_t> m_exact;
};

}  // namespace

// The caller provides rows * Stride() bytes at out; the image must have 32-bit pixels.
void EncodeDibRows(const QImage& image, const DibFormat& format, int firstRow, int rows, uint8_t* out)
{
    const size_t stride = format.Stride();
    ColorIndex index(format.colors);
    const bool alpha = image.hasAlphaChannel();
    for (int i = 0; i < rows; ++i) {
        uint8_t* dst = out + static_cast<size_t>(i) * stride;
        // Clearing first zeroes the padding and any rows or columns the image does not cover. The
        // 1-bit and 4-bit cases also depend on it, because they only OR bits in.
        std::memset(dst, 0, stride);
        const int y = ImageRowOf(format, firstRow + i, image.height());
        if (y < 0)
            continue;
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const int width = std::min(format.width, image.width());
        switch (format.bitCount) {
        case 1:
            for (int x = 0; x < width; ++x)
                if (index(src[x]) & 1)
                    dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            break;
        case 4:
            // Two pixels share a byte, the first in the high half: indices 10 and 3 give 0xA3.
            for (int x = 0; x < width; ++x)
                dst[x >> 1] |= static_cast<uint8_t>((index(src[x]) & 0x0F) << ((x & 1) ? 0 : 4));
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                dst[x] = index(src[x]);
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                // Each channel keeps its top 5 bits: (255, 128, 0) becomes 31 << 10 | 16 << 5 =
                // 0x7E00, stored low byte first as 00 7E.
                const uint16_t v = static_cast<uint16_t>(((qRed(src[x]) >> 3) << 10) | ((qGreen(src[x]) >> 3) << 5) |
                                                         (qBlue(src[x]) >> 3));
                dst[2 * x] = static_cast<uint8_t>(v);
                dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x) {
                dst[3 * x] = static_cast<uint8_t>(qBlue(src[x]));
                dst[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
                dst[3 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
            }
            break;
        case 32:
            for (int x = 0; x < width; ++x) {
                // Opaque images leave the fourth byte 0, as device bitmaps give it.
                const uint32_t v = alpha ? src[x] : (src[x] & 0xFFFFFFu);
                // memcpy puts no alignment demand on the output buffer.
                std::memcpy(dst + 4 * x, &v, 4);
            }
            break;
        }
    }
}

}  // namespace tidemark::gdi::detail
