// Text: output, formatted text (DrawText), extents and metrics.

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/gdi/detail/DeviceContext.h"

using namespace tidemark::gdi::detail;

namespace {

// The width of a text in a font object at 1:1, measured once per thread: a
// table aligns the same short figures cell after cell, and measuring a text
// shapes it as drawing it does. A font object's widths go once it has gone
// (its weak pointer expired), so a new font at its address starts afresh.
int CachedWidth(const std::shared_ptr<FontObject>& object, const QString& text)
{
    constexpr qsizetype kLongest = 64;
    constexpr size_t kMostWidths = 8192;
    constexpr size_t kMostFonts = 256;
    // Longer texts are measured directly and not stored, which bounds the size of each key in the
    // table.
    if (text.size() > kLongest)
        return FontOfThread(object).fm.horizontalAdvance(text);
    struct Widths {
        std::weak_ptr<FontObject> owner;
        std::unordered_map<QString, int> of;
    };
    thread_local std::unordered_map<const FontObject*, Widths> fonts;
    thread_local size_t kept = 0;
    // Reaching either limit drops the whole table. This has to come before the lookup below,
    // because clearing the table would leave the reference to its entry dangling.
    if (kept >= kMostWidths || fonts.size() >= kMostFonts) {
        fonts.clear();
        kept = 0;
    }
    Widths& widths = fonts[object.get()];
    // An empty weak pointer counts as expired too, so a brand-new entry and one left by a
    // destroyed font both pass through here. The subtraction is capped because the counter is
    // unsigned and would wrap below zero.
    if (widths.owner.expired()) {
        kept -= std::min(kept, widths.of.size());
        widths.of.clear();
        widths.owner = object;
    }
    // One lookup serves both hit and miss: the 0 is a placeholder, replaced at once when the text
    // was not yet in the table.
    const auto [at, added] = widths.of.try_emplace(text, 0);
    if (added) {
        at->second = FontOfThread(object).fm.horizontalAdvance(text);
        ++kept;
    }
    return at->second;
}

// The DC's font at the device's scale, with its metrics in device pixels.
class DeviceFont {
public:
    // Starts from the font object's per-thread font and builds separate metrics only if the scale
    // or the extra character spacing changes it. The initialisers rely on m_object being declared
    // before m_thread.
    explicit DeviceFont(DeviceContext& dc) : m_object(dc.s.font), m_thread(FontOfThread(m_object).fm)
    {
        m_scale = std::fabs(dc.ScaleY());
        m_font = FontOfThread(m_object).font;
        bool own = false;
        if (m_scale != 1.0) {
            // Qt refuses pixel sizes below 1, hence the floor. A 12 pixel font at scale 1.5
            // becomes 18.
            m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(m_font.pixelSize() * m_scale))));
            own = true;
        }
        if (dc.s.charExtra != 0) {
            m_font.setLetterSpacing(QFont::AbsoluteSpacing, dc.DeviceLength(dc.s.charExtra));
            own = true;
        }
        // Metrics describe the font as it was when they were made, so they are built after both
        // the size and the spacing are set.
        if (own)
            m_own.emplace(m_font);
    }

    const QFont& font() const { return m_font; }
    const QFontMetrics& fm() const { return m_own ? *m_own : m_thread; }
    const FontObject& object() const { return *m_object; }
    int ascent() const { return fm().ascent(); }
    int descent() const { return fm().descent(); }
    int height() const { return ascent() + descent(); }
    int Width(const QString& text) const
    {
        if (text.isEmpty())
            return 0;
        // The cache is keyed by font object and text alone. A scaled or spaced font must bypass
        // it, or its widths would mix with the 1:1 ones.
        return m_own ? m_own->horizontalAdvance(text) : CachedWidth(m_object, text);
    }
    double scale() const { return m_scale; }
    bool vertical() const { return m_object->vertical; }
    // Tenths of a degree to degrees: 450 gives 45.0.
    double escapement() const { return m_object->log.lfEscapement / 10.0; }

private:
    std::shared_ptr<FontObject> m_object;
    const QFontMetrics& m_thread;  // the object's metrics for this thread
    QFont m_font;
    // Empty while the font is used at 1:1 without extra spacing; fm() then falls back to the
    // thread's metrics.
    std::optional<QFontMetrics> m_own;
    double m_scale = 1.0;
};

// Rounds to the nearest unit, so 10 device pixels at scale 1.5 give 7. Callers pass the absolute
// scale, so a mirrored axis does not turn lengths negative.
int ToLogical(int device, double scale) { return scale == 1.0 ? device : static_cast<int>(std::lround(device / scale)); }

// Decides both which characters DrawRun stands upright and where Words may break a line.
// Characters beyond 16 bits arrive as two surrogates, so each half counts as wide.
bool IsWide(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0xD7FF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate();
}

// Draws a run of text with its baseline starting at (x, y) in the painter's
// current frame; "@" faces stand wide characters upright across the run.
void DrawRun(QPainter& p, const DeviceFont& font, double x, double y, const QString& text)
{
    if (!font.vertical()) {
        p.drawText(QPointF(x, y), text);
        return;
    }
    const QFontMetrics& fm = font.fm();
    // The vertical middle of the cell around the baseline: with ascent 12 and descent 4 the cell
    // runs from y - 12 to y + 4, so its middle is y - 4.
    const double middle = y + (font.descent() - font.ascent()) / 2.0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString ch = text.mid(i, 1);
        const int advance = fm.horizontalAdvance(ch);
        if (IsWide(text[i])) {
            p.save();
            // The origin moves to the centre of the character's cell first, so the quarter turn
            // pivots there; the offsets in the draw call then centre the glyph on that point.
            p.translate(x + advance / 2.0, middle);
            p.rotate(-90);
            p.drawText(QPointF(-advance / 2.0, (font.ascent() - font.descent()) / 2.0), ch);
            p.restore();
        } else {
            p.drawText(QPointF(x, y), ch);
        }
        x += advance;
    }
}

// Places the painter's frame at the reference point, turned by the escapement.
void EnterTextFrame(QPainter& p, QPointF reference, double escapement)
{
    p.translate(reference);
    // Qt turns clockwise for positive angles while the escapement counts counter-clockwise, hence
    // the sign. Translating first makes the reference point the pivot.
    if (escapement != 0.0)
        p.rotate(-escapement);
}

// Text output at a reference point with the DC's alignment and background.
// Returns the advance in device pixels.
int Output(DeviceContext& dc, QPointF reference, const QString& text, const QRect* clipTo, const INT* dx)
{
    DeviceFont font(dc);
    int width = 0;
    std::vector<int> advances;
    // dx is read once per UTF-16 unit of the decoded text, not per byte, so the caller's array
    // must hold text.size() entries. Its logical advances replace the font's own.
    if (dx) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            advances.push_back(dc.DeviceLength(dx[i]));
            width += advances.back();
        }
    } else {
        width = font.Width(text);
    }
    // Without a painter nothing is drawn, but the width is still returned so that callers can move
    // the current position.
    QPainter* p = dc.Painter();
    if (!p)
        return width;
    const UINT align = dc.s.textAlign;
    double left = 0;
    // TA_CENTER (6) contains the TA_RIGHT bit (2), so the full pattern is tested first; a plain
    // bit test for TA_RIGHT would also catch centred text.
    if ((align & TA_CENTER) == TA_CENTER)
        left = -width / 2.0;
    else if (align & TA_RIGHT)
        left = -width;
    // Offset of the baseline from the reference point: the ascent for top alignment, 0 for
    // baseline, minus the descent for bottom. TA_BASELINE (24) contains TA_BOTTOM (8), so it too
    // is compared whole and first.
    double baseline = font.ascent();
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (align & TA_BOTTOM)
        baseline = -font.descent();
    p->save();
    // Set before the frame is moved and turned, because the rectangle is in surface coordinates.
    // Intersecting keeps a clip already on the painter in force.
    if (clipTo)
        p->setClipRect(*clipTo, Qt::IntersectClip);
    EnterTextFrame(*p, reference, font.escapement());
    // Filled inside the turned frame, so the background rotates with the text.
    if (dc.s.bkMode == OPAQUE && width > 0)
        p->fillRect(QRectF(left, baseline - font.ascent(), width, font.height()), dc.Color(dc.s.bkColor));
    p->setFont(font.font());
    p->setPen(dc.Color(dc.s.textColor));
    if (advances.empty()) {
        DrawRun(*p, font, left, baseline, text);
    } else {
        // Each character is placed by the caller's advances; the font's own advance does not
        // affect where the next one starts.
        double x = left;
        for (qsizetype i = 0; i < text.size(); ++i) {
            DrawRun(*p, font, x, baseline, text.mid(i, 1));
            x += advances[static_cast<size_t>(i)];
        }
    }
    p->restore();
    dc.Touched();
    return width;
}

}  // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count)
{
    auto dc = LookupDC(hdc);
    // A null text is accepted only together with a count of 0.
    if (!dc || (!text && count != 0))
        return FALSE;
    const QString qtext = ToQString(text, count);
    // With TA_UPDATECP the x and y arguments are ignored: the text starts at the DC's current
    // position, which is moved afterwards.
    const bool updateCp = dc->s.textAlign & TA_UPDATECP;
    if (updateCp) {
        x = dc->s.current.x;
        y = dc->s.current.y;
    }
    const int width = Output(*dc, QPointF(dc->ToSurface(x, y)), qtext, nullptr, nullptr);
    if (updateCp) {
        const int advance = ToLogical(width, std::fabs(dc->ScaleX()));
        // The mask leaves 0, 2 or 6 for left, right or centre. Left moves the position forward,
        // right moves it back, and centred text leaves it alone. A device width of 30 at scale 1.5
        // moves it by 20.
        const UINT h = dc->s.textAlign & TA_CENTER;
        if (h == TA_LEFT)
            dc->s.current.x += advance;
        else if (h == TA_RIGHT)
            dc->s.current.x -= advance;
    }
    return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // Stays empty unless an option uses the rectangle, so a rectangle passed without ETO_OPAQUE or
    // ETO_CLIPPED has no effect.
    std::optional<QRect> box;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
        box = dc->ToSurfaceRect(rect->left, rect->top, rect->right, rect->bottom);
    if ((options & ETO_OPAQUE) && box && !box->isEmpty()) {
        // Also the fill behind FillSolidRect: the background colour, whatever the mode.
        if (QPainter* p = dc->Painter()) {
            p->fillRect(*box, dc->Color(dc->s.bkColor));
            dc->Touched();
        }
    }
    // Checked only after the fill, so a call without text can still paint its rectangle and
    // succeed.
    if (!text || count == 0)
        return TRUE;
    const QString qtext = ToQString(text, static_cast<int>(count));
    const bool updateCp = dc->s.textAlign & TA_UPDATECP;
    if (updateCp) {
        x = dc->s.current.x;
        y = dc->s.current.y;
    }
    const QRect* clip = (options & ETO_CLIPPED) && box ? &*box : nullptr;
    const int width = Output(*dc, QPointF(dc->ToSurface(x, y)), qtext, clip, dx);
    if (updateCp && (dc->s.textAlign & TA_CENTER) == TA_LEFT)
        dc->s.current.x += ToLogical(width, std::fabs(dc->ScaleX()));
    return TRUE;
}

// Unlike the output functions, this rejects negative counts, so -1 cannot be used for a
// NUL-terminated text. The text is measured at device size and converted back, the width by the x
// scale and the height by the y scale.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size)
{
    auto dc = LookupDC(hdc);
    if (!dc || !size || (!text && count > 0) || count < 0)
        return FALSE;
    DeviceFont font(*dc);
    const int width = font.Width(ToQString(text, count));
    size->cx = ToLogical(width, std::fabs(dc->ScaleX()));
    size->cy = ToLogical(font.height(), std::fabs(dc->ScaleY()));
    return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE size)
{
    return GetTextExtentPoint32A(hdc, text, count, size);
}

// Both fit and dx count UTF-16 units of the decoded text, not bytes: a three-byte UTF-8 character
// takes one dx entry.
BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    auto dc = LookupDC(hdc);
    if (!dc || !size || (!text && count > 0) || count < 0)
        return FALSE;
    DeviceFont font(*dc);
    const QString qtext = ToQString(text, count);
    const double sx = std::fabs(dc->ScaleX());
    int fitted = 0;
    // Measures every prefix from the start instead of adding up single characters, so kerning is
    // included and rounding errors do not accumulate. The cost grows with the square of the
    // length.
    for (qsizetype i = 1; i <= qtext.size(); ++i) {
        const int extent = ToLogical(font.Width(qtext.left(i)), sx);
        if (dx)
            dx[i - 1] = extent;
        // A negative maxExtent means no limit. With extents 7, 14 and 21 and a limit of 15, the
        // result is 2.
        if (fit && (maxExtent < 0 || extent <= maxExtent))
            fitted = static_cast<int>(i);
    }
    if (fit)
        *fit = fitted;
    size->cx = ToLogical(font.Width(qtext), sx);
    size->cy = ToLogical(font.height(), std::fabs(dc->ScaleY()));
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics)
{
    auto dc = LookupDC(hdc);
    if (!dc || !metrics || !dc->s.font)
        return FALSE;
    *metrics = dc->s.font->Metrics();
    // Only the size fields are replaced below; the remaining ones, such as weight and character
    // set, keep the values from the font object.
    if (dc->ScaleY() != 1.0 || dc->ScaleX() != 1.0) {
        // Measured at the device's size, given back in logical units.
        DeviceFont font(*dc);
        const double sy = std::fabs(dc->ScaleY()), sx = std::fabs(dc->ScaleX());
        const QFontMetrics& fm = font.fm();
        metrics->tmAscent = ToLogical(fm.ascent(), sy);
        metrics->tmDescent = ToLogical(fm.descent(), sy);
        // Summed from the rounded parts so that height equals ascent plus descent exactly. Ascent
        // 17 and descent 5 at scale 1.5 give 11 + 3 = 14, where rounding 22 / 1.5 would give 15.
        metrics->tmHeight = metrics->tmAscent + metrics->tmDescent;
        metrics->tmExternalLeading = ToLogical(std::max(0, fm.leading()), sy);
        // The cell height less the character height, held at 0 because rounding or the font's
        // metrics could make it negative.
        metrics->tmInternalLeading = std::max<LONG>(0, metrics->tmHeight - ToLogical(font.font().pixelSize(), sy));
        metrics->tmAveCharWidth = ToLogical(fm.horizontalAdvance(QLatin1Char('x')), sx);
        metrics->tmMaxCharWidth = ToLogical(fm.maxWidth(), sx);
    }
    return TRUE;
}

// Codes are taken as UTF-16 values, so 65 measures 'A'. The range is inclusive: widths must hold
// last - first + 1 entries, and a range of more than 65536 codes is refused.
BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths)
{
    auto dc = LookupDC(hdc);
    if (!dc || !widths || last < first || last - first > 0xFFFF)
        return FALSE;
    DeviceFont font(*dc);
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = ToLogical(font.fm().horizontalAdvance(QChar(static_cast<char16_t>(c))), std::fabs(dc->ScaleX()));
    return TRUE;
}

BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths) { return GetCharWidth32A(hdc, first, last, widths); }

BOOL GetCharABCWidthsA(HDC hdc, UINT first, UINT last, ABC* widths)
{
    auto dc = LookupDC(hdc);
    if (!dc || !widths || last < first || last - first > 0xFFFF)
        return FALSE;
    DeviceFont font(*dc);
    for (UINT c = first; c <= last; ++c) {
        const QChar ch(static_cast<char16_t>(c));
        const int advance = font.fm().horizontalAdvance(ch);
        const int a = font.fm().leftBearing(ch);
        const int cc = font.fm().rightBearing(ch);
        // The middle part is what the bearings leave of the advance, so the three add up to it
        // unless clamped at 0. Advance 10 with bearings 1 and -2 gives 1, 11, -2.
        widths[c - first] = {a, static_cast<UINT>(std::max(0, advance - a - cc)), cc};
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Tabbed text

namespace {

// Replaces each tab with spaces up to the next stop, so the result can be measured and drawn as
// plain text. startX is where the text begins relative to the stops.
QString ExpandTabs(const QString& text, const DeviceFont& font, int tabWidth, int startX, const std::vector<int>& stops)
{
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString out;
    int x = startX;
    for (QChar c : text) {
        if (c != QLatin1Char('\t')) {
            out += c;
            // The whole output so far is measured again, rather than adding one character's width,
            // so the position matches what a later measurement of the text gives.
            x = startX + font.Width(out);
            continue;
        }
        int next = 0;
        bool found = false;
        // Takes the first stop beyond the current position in array order, so the stops need to be
        // ascending.
        for (int stop : stops) {
            if (stop > x) {
                next = stop;
                found = true;
                break;
            }
        }
        // Past the last stop, or with none given, the stops are multiples of tabWidth: at position
        // 50 with width 40 the next is 80. Without a positive width the tab adds nothing.
        if (!found)
            next = tabWidth > 0 ? ((x / tabWidth) + 1) * tabWidth : x;
        const int space = std::max(1, font.Width(QStringLiteral(" ")));
        // Only whole spaces are added, so the text may run past the stop: from 50 towards 80 with
        // 8 pixel spaces it ends at 82.
        while (startX + font.Width(out) < next) {
            out += QLatin1Char(' ');
            if (space <= 0)
                break;
        }
        x = startX + font.Width(out);
    }
    return out;
}

// Works as a pair with TabSpacing: an explicit list comes from here, while a single value yields
// an empty list and is picked up there as the spacing.
std::vector<int> TabStops(int positions, const INT* stops, int aveWidth)
{
    std::vector<int> result;
    if (positions == 1 && stops)
        return {};  // a single value is the spacing
    for (int i = 0; i < positions && stops; ++i)
        result.push_back(stops[i]);
    static_cast<void>(aveWidth);
    return result;
}

// A single value of 0 or less falls back to the default of eight average widths. That default also
// applies beyond the last stop of a longer list.
int TabSpacing(int positions, const INT* stops, int aveWidth)
{
    if (positions == 1 && stops && stops[0] > 0)
        return stops[0];
    return 8 * aveWidth;
}

}  // namespace

// Tab positions count from origin, not from x: text at 100 with origin 20 starts 80 into the tab
// grid.
LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int positions, const INT* stops, int origin)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    DeviceFont font(*dc);
    const QString expanded = ExpandTabs(ToQString(text, count), font,
                                        TabSpacing(positions, stops, dc->s.font->Metrics().tmAveCharWidth), x - origin,
                                        TabStops(positions, stops, 0));
    // TextOutA takes UTF-8 bytes, so the expanded text is encoded again and its byte length
    // passed, not its character count.
    const QByteArray utf8 = expanded.toUtf8();
    TextOutA(hdc, x, y, utf8.constData(), static_cast<int>(utf8.size()));
    // Width in the low word, height in the high word, each cut to 16 bits.
    return MAKELONG(font.Width(expanded), font.height());
}

// Expands the tabs as TabbedTextOutA does, but with the text starting at the origin of the tab
// grid.
DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int positions, const INT* stops)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    DeviceFont font(*dc);
    const QString expanded = ExpandTabs(ToQString(text, count), font,
                                        TabSpacing(positions, stops, dc->s.font->Metrics().tmAveCharWidth), 0,
                                        TabStops(positions, stops, 0));
    return static_cast<DWORD>(MAKELONG(font.Width(expanded), font.height()));
}

// ---------------------------------------------------------------------------
// DrawText

namespace {

struct Line {
    QString text;
    int underline = -1;  // index of the character the '&' prefix marks
    // In device pixels; stays 0 when DrawTextA has no use for it and skips the measuring.
    int width = 0;
};

// Removes the '&' prefixes: "&&" stands for '&', a single '&' marks the next
// character for underlining.
QString StripPrefixes(const QString& text, int* underline)
{
    QString out;
    out.reserve(text.size());
    *underline = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
                continue;
            }
            // Only the first mark counts, and its index refers to the stripped text: "A&&B &C"
            // becomes "A&B C" with index 4. A lone '&' at the end is dropped without marking
            // anything.
            if (i + 1 < text.size() && *underline < 0)
                *underline = static_cast<int>(out.size());
            continue;
        }
        out += text[i];
    }
    return out;
}

// Break points: after runs of spaces, and around wide (CJK) characters.
std::vector<QString> Words(const QString& text)
{
    // Joined together, the words give back the input exactly, blanks included; Wrap does the
    // trimming.
    std::vector<QString> words;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty())
            words.push_back(std::exchange(current, QString()));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsWide(c) && !c.isLowSurrogate()) {
            flush();
            current += c;
            // Takes the second half of a surrogate pair along, so no line break can fall inside
            // the character.
            if (c.isHighSurrogate() && i + 1 < text.size())
                current += text[++i];
            flush();
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            current += c;
            // Flushes only at the end of a run of blanks, which therefore stays with the word
            // before it: "ab  cd" splits into "ab  " and "cd".
            if (i + 1 >= text.size() || (text[i + 1] != QLatin1Char(' ') && text[i + 1] != QLatin1Char('\t')))
                flush();
        } else {
            current += c;
        }
    }
    flush();
    return words;
}

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QLatin1Char('\t')))
        --n;
    return s.left(n);
}

QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    return s.mid(i);
}

std::vector<QString> Wrap(const QString& paragraph, const DeviceFont& font, int width, bool breakWords)
{
    // Most paragraphs fit their box: one measure instead of one for every
    // word, and every wide character is a word of its own.
    if (const QString whole = TrimRight(paragraph); font.Width(whole) <= width)
        return {whole};
    std::vector<QString> lines;
    QString line;
    for (QString word : Words(paragraph)) {
        const QString candidate = line + word;
        // An empty line accepts its word even if it is too wide, so no blank line is emitted ahead
        // of it. Trailing blanks do not count against the width.
        if (line.isEmpty() || font.Width(TrimRight(candidate)) <= width) {
            line = candidate;
        } else {
            lines.push_back(TrimRight(line));
            // After a wide character a run of blanks is a word of its own; trimming keeps it from
            // indenting the new line.
            line = TrimLeft(word);
        }
        // A word wider than the whole line is cut only where asked to.
        while (breakWords && line.size() > 1 && font.Width(TrimRight(line)) > width) {
            // At least one character is taken per piece, so the loop ends even for a width of 0.
            // Five 10 pixel characters in 25 pixels are cut into 2, 2 and 1.
            qsizetype n = line.size() - 1;
            while (n > 1 && font.Width(line.left(n)) > width)
                --n;
            lines.push_back(line.left(n));
            line = line.mid(n);
        }
    }
    lines.push_back(TrimRight(line));
    return lines;
}

// Drops characters from the end until the rest fits together with the dots. If even the dots are
// too wide, they are returned alone.
QString Ellipsized(const QString& text, const DeviceFont& font, int width)
{
    if (font.Width(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    qsizetype n = text.size();
    while (n > 0 && font.Width(text.left(n) + dots) > width)
        --n;
    return text.left(n) + dots;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rect || (!text && count != 0))
        return 0;
    DeviceFont font(*dc);
    const double sx = std::fabs(dc->ScaleX()), sy = std::fabs(dc->ScaleY());
    const QRect box = dc->ToSurfaceRect(rect->left, rect->top, rect->right, rect->bottom);
    const int boxWidth = std::max(0, dc->DeviceLength(rect->right - rect->left));
    const bool single = format & DT_SINGLELINE;
    const bool prefixes = !(format & DT_NOPREFIX);
    int lineHeight = font.height();
    if (format & DT_EXTERNALLEADING)
        lineHeight += std::max(0, font.fm().leading());

    QString all = ToQString(text, count);
    // Tabs expand to stops of eight average characters (or the count DT_TABSTOP gives).
    if (format & DT_EXPANDTABS) {
        // The count sits in bits 8 to 15 of the format: 4 there with an average width of 7 puts a
        // stop every 28 pixels.
        const int chars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
        const int aveWidth = std::max(1, font.fm().horizontalAdvance(QLatin1Char('x')));
        QStringList expanded;
        // Each line is expanded separately so that its tab positions start again from 0.
        for (const QString& part : all.split(QLatin1Char('\n')))
            expanded << ExpandTabs(part, font, std::max(1, chars) * aveWidth, 0, {});
        all = expanded.join(QLatin1Char('\n'));
    } else {
        all.remove(QLatin1Char('\t'));
    }

    std::vector<Line> lines;
    auto addLine = [&](const QString& raw) {
        Line line;
        line.text = prefixes ? StripPrefixes(raw, &line.underline) : raw;
        lines.push_back(std::move(line));
    };
    if (single) {
        QString one = all;
        // Line breaks are removed without a space in their place, so "a", a break and "b" become
        // "ab".
        one.remove(QLatin1Char('\r'));
        one.remove(QLatin1Char('\n'));
        addLine(one);
    } else {
        QString normalised = all;
        // The pairs are replaced first; otherwise each CR LF would turn into two line breaks.
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& paragraph : normalised.split(QLatin1Char('\n'))) {
            if (!(format & DT_WORDBREAK)) {
                addLine(paragraph);
                continue;
            }
            int underline = -1;
            // Prefixes go before wrapping, as a '&' that is not drawn must not take up width. The
            // mark's index then refers to the whole paragraph and is mapped to one of its lines
            // below.
            const QString plain = prefixes ? StripPrefixes(paragraph, &underline) : paragraph;
            qsizetype offset = 0;
            for (const QString& wrapped : Wrap(plain, font, boxWidth, format & DT_EDITCONTROL)) {
                Line line;
                line.text = wrapped;
                // Wrap drops blanks between lines, so each piece is searched for from the end of
                // the last one. In "ab cd" split in two, the second line starts at 3, and a mark
                // at 3 becomes index 0 there.
                const qsizetype at = plain.indexOf(wrapped, offset);
                const qsizetype start = at < 0 ? offset : at;
                if (underline >= start && underline < start + wrapped.size())
                    line.underline = static_cast<int>(underline - start);
                offset = start + wrapped.size();
                lines.push_back(std::move(line));
            }
        }
    }
    const bool ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    // Left-aligned text on a clear background is drawn without its width:
    // a first paint measures each of its texts for nothing otherwise.
    const bool widths = (format & (DT_CALCRECT | DT_CENTER | DT_RIGHT)) || dc->s.bkMode == OPAQUE;
    int widest = 0;
    for (Line& line : lines) {
        if (ellipsis && !(format & DT_CALCRECT)) {
            const QString shortened = Ellipsized(line.text, font, boxWidth);
            if (shortened != line.text) {
                // The length without the three dots is the number of characters kept, so a mark at
                // or beyond it has lost its character and is cleared.
                if (line.underline >= shortened.size() - 3)
                    line.underline = -1;
                line.text = shortened;
            }
        }
        if (widths)
            line.width = font.Width(line.text);
        widest = std::max(widest, line.width);
    }
    const int textHeight = lineHeight * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        // For several lines with an ellipsis the width is capped at the box, since drawing would
        // shorten them to it; a single line reports its full width.
        const int logicalWidth = ToLogical(ellipsis && !single ? std::min(widest, boxWidth) : widest, sx);
        // Only the right and bottom edges change, and the function returns before any drawing.
        rect->right = rect->left + logicalWidth;
        rect->bottom = rect->top + ToLogical(textHeight, sy);
        return ToLogical(textHeight, sy);
    }

    int top = box.top();
    // Vertical alignment applies to single-line text only. A 16 pixel line centred in a box of 30
    // starts 7 below its top; a line taller than the box starts above it.
    if (single) {
        if (format & DT_VCENTER)
            top = box.top() + (box.height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = box.top() + box.height() - lineHeight;
    }
    QPainter* p = dc->Painter();
    if (p) {
        p->save();
        if (!(format & DT_NOCLIP))
            p->setClipRect(box, Qt::IntersectClip);
        p->setFont(font.font());
        const QColor textColor = dc->Color(dc->s.textColor);
        int y = top;
        for (const Line& line : lines) {
            int x = box.left();
            if (format & DT_CENTER)
                x = box.left() + (box.width() - line.width) / 2;
            else if (format & DT_RIGHT)
                x = box.left() + box.width() - line.width;
            if (dc->s.bkMode == OPAQUE && line.width > 0)
                p->fillRect(QRect(x, y, line.width, lineHeight), dc->Color(dc->s.bkColor));
            p->setPen(textColor);
            if (!(format & DT_PREFIXONLY))
                DrawRun(*p, font, x, y + font.ascent(), line.text);
            if (line.underline >= 0 && !(format & DT_HIDEPREFIX)) {
                // The underline spans the difference between the widths up to and including the
                // marked character, drawn one pixel below the baseline and at least one pixel
                // wide.
                const int from = x + font.Width(line.text.left(line.underline));
                const int to = x + font.Width(line.text.left(line.underline + 1));
                p->fillRect(QRect(from, y + font.ascent() + 1, std::max(1, to - from), 1), textColor);
            }
            y += lineHeight;
        }
        p->restore();
        dc->Touched();
    }
    const int height = ToLogical(textHeight, sy);
    // For these alignments the result runs from the top of the box to the bottom of the text: 7 +
    // 16 = 23 at 1:1 for a 16 pixel line centred in 30.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return ToLogical(top - box.top(), sy) + height;
    return height;
}
