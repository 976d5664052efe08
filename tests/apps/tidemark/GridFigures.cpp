#include "tests/apps/tidemark/GridFigures.h"

#include <QColor>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"

namespace e2e {

namespace {

// The fixed first column in the report's fixed face (宋体), the others in
// its dynamic face (System), both 16 pixels bold.
const std::vector<Glyph>& FigureGlyphs()
{
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> all;
        for (const char* face : {"AR PL UMing CN", "DejaVu Sans Mono"})
            for (Glyph& g :
                 Glyphs(Face(face, 16, true), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "/", ":"}))
                all.push_back(std::move(g));
        return all;
    }();
    return glyphs;
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t NewestDayOffset(const std::string& db, int* count)
{
    int32_t newest = 0, offset = 0;
    for (size_t slot = 24; slot + 16 <= db.size(); slot += 16) {
        const int32_t date = At<int32_t>(db, slot + 4);
        if (date < 19900101 || date > 21000101)
            break;
        if (date > newest) {
            newest = date;
            offset = At<int32_t>(db, slot + 8);
            if (count)
                *count = At<uint16_t>(db, slot + 12);
        }
    }
    return offset;
}

std::string PriceText(int32_t price)
{
    const int32_t cents = (price + 5) / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
    return text;
}

bool IsGridText(QRgb c) { return qRed(c) > 150 || qGreen(c) > 150 || qBlue(c) > 150; }

std::string ReadRows(const QImage& s, const QRect& area, int first, int last)
{
    std::string lines;
    for (int top = first; top <= last; ++top) {
        std::string read =
            ReadLine(s, QRect(area.left(), top, area.width(), kGlyphCellHeight), &IsGridText, FigureGlyphs());
        std::erase(read, ' ');
        if (!read.empty())
            lines += read + "|";
    }
    return lines;
}

std::string LineHolding(const QImage& s, const QRect& area, const std::string& text, int* foundTop, bool last)
{
    // The tops of the runs of rows with ink: more than the few pixels the
    // panels' upright lines give a row, less than a rule across the grid
    // (the one under the header touches the first row).
    std::vector<int> tops;
    bool before = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int lit = CountIn(s, QRect(area.left(), y, area.width(), 1), &IsGridText);
        const bool ink = lit > 8 && lit < area.width() * 3 / 5;
        if (ink && !before)
            tops.push_back(y);
        before = ink;
    }
    if (last)
        std::reverse(tops.begin(), tops.end());
    for (int y : tops) {
        // The faces' cells start three and two rows above their ink.
        const std::string line = ReadRows(s, area, y - 3, y - 2);
        if (line.find(text) != std::string::npos) {
            if (foundTop)
                *foundTop = y;
            return line;
        }
    }
    return {};
}

}  // namespace e2e
