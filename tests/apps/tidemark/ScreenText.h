#pragma once
// Text read off a grabbed screen: the glyphs of a face drawn on the display
// the program runs on (its fonts' bitmap strikes, as the program gets them),
// matched column by column along a line of the screen.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A character (or a run of them) of the face as the program draws it: its
// ink in its cell.
struct Glyph {
    std::string text;
    int width = 0;
    std::vector<std::vector<bool>> ink;  // [row][column] over the cell's height
    int inkCount = 0;
};

constexpr int kGlyphCellHeight = 16;

// The display the glyphs are drawn on: set it before the first glyph.
void SetGlyphDisplay(const std::string& display);
// The glyphs' application closed while its display still stands. Left to the
// process's end it would close on a display already gone, and after Qt's
// font cache went, leaving the connection and every font engine it used to
// the leak check.
void EndGlyphDisplay();

QFont Face(const char* family, int pixelSize, bool bold = false);

// With `smear` the glyph is widened by one column as a face without a bold
// cut is made bold: its ink again one pixel to the right.
Glyph Render(const QFont& font, const char* text, bool smear = false);
std::vector<Glyph> Glyphs(const QFont& font, std::initializer_list<const char*> texts, bool smear = false);

// The text of a line of the screen: from the left, the glyph whose ink and
// blank both match where it stands (the largest when several do), else a
// step of one column; a gap wider than a Chinese character reads as a space.
std::string ReadLine(const QImage& s, const QRect& band, bool (*ink)(QRgb), const std::vector<Glyph>& glyphs);

// The first line of the area, read row by row, that holds the text; empty
// when none does.
std::string FindLineWith(const QImage& s, const QRect& area, const std::string& text, bool (*ink)(QRgb),
                         const std::vector<Glyph>& glyphs);

// The middle of where the area shows the text (read as FindLineWith
// does), or nullopt: where a click on a button or a tab of that caption goes.
std::optional<QPoint> FindTextCentre(const QImage& s, const QRect& area, const std::string& text, bool (*ink)(QRgb),
                                     const std::vector<Glyph>& glyphs);

// A chart figure's title row ("MACD(12,26,9)DIF:..."): the figures' title
// face (Arial, as Liberation Sans) read glyph by glyph. The row is read
// with black above it, so a frame over the title does not hide its glyphs.
std::string FigureTitleText(const QImage& s, const QRect& row);

}  // namespace e2e
