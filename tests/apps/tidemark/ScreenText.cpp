/*
 * Reads text from a grabbed screen by exact comparison: glyphs are drawn in this process, reduced
 * to ink and blank, and matched against a band of the screen reduced the same way. SetGlyphDisplay
 * has to come before the first Render, which creates the one shared QGuiApplication when it is
 * missing. Face and Glyphs build the set to match with, ReadLine does the matching, and the
 * remaining readers choose the bands they hand to it. EndGlyphDisplay closes the application while
 * its display is still there.
 */
#include "tests/apps/tidemark/ScreenText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cstdlib>
#include <memory>

#include "tests/apps/tidemark/ProgramUnderTest.h"

namespace e2e {

namespace {

// The display the program runs on: the glyphs are drawn in this process
// with the fonts as that windowing system sets them up (its bitmap strikes),
// not as the test's own off-screen platform would.
std::string& GlyphDisplay()
{
    static std::string display;
    return display;
}

// The application the glyphs are drawn in, on the display the program runs
// on; it goes with that display (EndGlyphDisplay).
std::unique_ptr<QGuiApplication>& GlyphApplication()
{
    static std::unique_ptr<QGuiApplication> app;
    return app;
}

}  // namespace

// The name is only read when Render creates the application, so a change made while one exists has
// no effect on it.
void SetGlyphDisplay(const std::string& display) { GlyphDisplay() = display; }

void EndGlyphDisplay() { GlyphApplication().reset(); }

// Without antialiasing a pixel is either ink or blank, which exact matching needs. Without kerning
// a character keeps the same advance next to any neighbour, so glyphs drawn singly line up with
// running text. The size is in pixels, which keeps it independent of the display's resolution
// setting.
QFont Face(const char* family, int pixelSize, bool bold)
{
    QFont font;
    font.setBold(bold);
    font.setFamilies({QString::fromUtf8(family)});
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

Glyph Render(const QFont& font, const char* text, bool smear)
{
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and not locals of this call.
    static int argc = 3;
    static char name[] = "test";
    static char option[] = "-platform";
    static char platform[] = "xcb";
    static char* argv[] = {name, option, platform, nullptr};
    // DISPLAY has to be set before the constructor runs, because the xcb platform connects there.
    if (!GlyphApplication()) {
        ::setenv("DISPLAY", GlyphDisplay().c_str(), 1);
        GlyphApplication() = std::make_unique<QGuiApplication>(argc, argv);
    }
    const QString t = QString::fromUtf8(text);
    // The cell is as wide as the advance, not the ink, so ReadLine lands on the next character's
    // cell after a match.
    const int width = QFontMetrics(font).horizontalAdvance(t) + (smear ? 1 : 0);
    QImage cell(width, kGlyphCellHeight, QImage::Format_RGB32);
    cell.fill(Qt::black);
    QPainter p(&cell);
    p.setFont(font);
    p.setPen(Qt::white);
    // The exact baseline matters little, since ReadLine tries the cell at every height in its
    // band, but ink below the cell's 16 rows is cut off.
    p.drawText(0, QFontMetrics(font).ascent() + 1, t);
    if (smear)
        p.drawText(1, QFontMetrics(font).ascent() + 1, t);
    p.end();
    Glyph g{text, width, std::vector<std::vector<bool>>(kGlyphCellHeight, std::vector<bool>(width)), 0};
    for (int y = 0; y < kGlyphCellHeight; ++y)
        for (int x = 0; x < width; ++x)
            if (qRed(cell.pixel(x, y)) > 128) {
                g.ink[y][x] = true;
                ++g.inkCount;
            }
    return g;
}

std::vector<Glyph> Glyphs(const QFont& font, std::initializer_list<const char*> texts, bool smear)
{
    std::vector<Glyph> glyphs;
    for (const char* text : texts)
        glyphs.push_back(Render(font, text, smear));
    return glyphs;
}

std::string ReadLine(const QImage& s, const QRect& band, bool (*ink)(QRgb), const std::vector<Glyph>& glyphs)
{
    // The band's ink, once.
    const QRect r = band.intersected(s.rect());
    std::vector<std::vector<bool>> inked(r.height(), std::vector<bool>(r.width()));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            inked[y][x] = ink(s.pixel(r.left() + x, r.top() + y));
    std::string text;
    int blank = 0;
    for (int x = 0; x < r.width();) {
        const Glyph* best = nullptr;
        // A band of 16 rows allows one vertical position, one of 20 rows allows five. Glyphs
        // without ink, such as a space, are skipped because they would match any blank stretch.
        for (const Glyph& g : glyphs)
            for (int top = 0; top + kGlyphCellHeight <= r.height() && g.inkCount > 0 && x + g.width <= r.width(); ++top) {
                bool match = true;
                for (int y = 0; y < kGlyphCellHeight && match; ++y)
                    for (int dx = 0; dx < g.width && match; ++dx)
                        match = inked[top + y][x + dx] == g.ink[y][dx];
                // More ink wins, so a small glyph that also fits does not hide a larger one. On
                // equal ink the earlier glyph in the list stays.
                if (match && (!best || g.inkCount > best->inkCount))
                    best = &g;
            }
        if (best) {
            // The counter holds columns where no glyph matched, inked or not; 13 of them make a
            // space. Leading gaps add none, and trailing ones are dropped.
            if (blank > 12 && !text.empty())
                text += ' ';
            text += best->text;
            x += best->width;
            blank = 0;
        } else {
            blank += 1;
            ++x;
        }
    }
    return text;
}

namespace {

bool IsTitleInk(QRgb c) { return Luminance(c) > 60; }

}  // namespace

std::string FigureTitleText(const QImage& s, const QRect& row)
{
    // Drawn once, on the first call, so the display must be known by then.
    static const std::vector<Glyph> glyphs = Glyphs(
        Face("Liberation Sans", 12), {"A", "C", "D", "E", "F", "I", "K", "L", "M", "N", "O", "U", "V", "0", "1", "2",
                                      "3", "4", "5", "6", "7", "8", "9", "(", ")", ",", ":", ".", "-"});
    // The black rows give room for cells that begin above the row: a row 14 high becomes a strip
    // of 18, which holds three positions of the 16-row cell. The row itself is copied unclipped
    // and must lie on the screen.
    constexpr int kMargin = 4;
    QImage strip(row.width(), row.height() + kMargin, s.format());
    strip.fill(Qt::black);
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            strip.setPixel(x, y + kMargin, s.pixel(row.left() + x, row.top() + y));
    return ReadLine(strip, strip.rect(), &IsTitleInk, glyphs);
}

std::string FindLineWith(const QImage& s, const QRect& area, const std::string& text, bool (*ink)(QRgb),
                         const std::vector<Glyph>& glyphs)
{
    const QRect inside = area.intersected(s.rect());
    // Rows without ink are counted once: a band without any is not read.
    std::vector<int> inkRows(static_cast<size_t>(inside.height()) + 1, 0);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool any = false;
        for (int x = inside.left(); x <= inside.right() && !any; ++x)
            any = ink(s.pixel(x, y));
        inkRows[static_cast<size_t>(y - inside.top() + 1)] = inkRows[static_cast<size_t>(y - inside.top())] + any;
    }
    for (int y = inside.top(); y + kGlyphCellHeight <= inside.bottom() + 1; ++y) {
        const auto row = static_cast<size_t>(y - inside.top());
        if (inkRows[row + kGlyphCellHeight] == inkRows[row])
            continue;
        // The band is exactly one cell high, so a line is only read when the band stands at its
        // very row; hence the steps of one row.
        const std::string line = ReadLine(s, QRect(inside.left(), y, inside.width(), kGlyphCellHeight), ink, glyphs);
        if (line.find(text) != std::string::npos)
            return line;
    }
    return {};
}

std::optional<QPoint> FindTextCentre(const QImage& s, const QRect& area, const std::string& text, bool (*ink)(QRgb),
                                     const std::vector<Glyph>& glyphs)
{
    const QRect inside = area.intersected(s.rect());
    for (int y = inside.top(); y + kGlyphCellHeight <= inside.bottom() + 1; ++y) {
        const auto reads = [&](int left, int right) {
            return ReadLine(s, QRect(left, y, right - left + 1, kGlyphCellHeight), ink, glyphs).find(text) !=
                   std::string::npos;
        };
        if (!reads(inside.left(), inside.right()))
            continue;
        // Narrowed from both sides while the text still reads: the last
        // left edge and the first right edge that keep it, halving.
        int left = inside.left();
        // Halving works because a left edge that has cut into the text's last occurrence on the
        // line keeps failing further right. If the text stands there twice, the right one is
        // found.
        for (int low = left, high = inside.right(); low <= high;) {
            const int middle = (low + high) / 2;
            if (reads(middle, inside.right())) {
                left = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        // This search starts from the narrowed left edge. With the text's cells on columns 40 to
        // 59 of an area from 0 to 99, left ends at 40, right at 59, and the centre is 49.
        int right = inside.right();
        for (int low = left, high = inside.right(); low <= high;) {
            const int middle = (low + high) / 2;
            if (reads(left, middle)) {
                right = middle;
                high = middle - 1;
            } else {
                low = middle + 1;
            }
        }
        return QPoint((left + right) / 2, y + kGlyphCellHeight / 2);
    }
    return std::nullopt;
}

}  // namespace e2e
