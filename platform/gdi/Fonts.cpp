// Fonts: the face substitution table, LOGFONT to QFont, text metrics and the
// font family enumeration.

#include <QFontDatabase>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>

#include "platform/base/TextEncoding.h"
#include "platform/gdi/detail/DeviceContext.h"

namespace tidemark::gdi::detail {
namespace {

// The installed fonts behind the faces the program names (Debian packages the
// set-up installs). Each is of the named face's design and, where layouts
// depend on it, its metrics: AR PL UMing at 12 px is 12 high, 6 wide per
// half-width character and 12 per Chinese one, as 宋体 is.
const char* const kSong = "AR PL UMing CN";
const char* const kKai = "AR PL UKai CN";
const char* const kHei = "WenQuanYi Zen Hei";
const char* const kYaHei = "WenQuanYi Micro Hei";
const char* const kSans = "Liberation Sans";
const char* const kSerif = "Liberation Serif";
const char* const kMono = "Liberation Mono";
const char* const kFixed = "DejaVu Sans Mono";

// What a face the system has no font for becomes, and where characters a
// Latin font lacks come from: the Chinese system's default face, 宋体.
const char* const kDefault = kSong;

// The faces the program names, and the installed family that stands for each.
struct Substitute {
    const char* face;
    const char* family;
};
const Substitute kSubstitutes[] = {
    {"宋体", kSong},          {"新宋体", kSong},      {"SimSun", kSong},       {"NSimSun", kSong},
    {"仿宋_GB2312", kSong},   {"仿宋", kSong},        {"FangSong", kSong},     {"FangSong_GB2312", kSong},
    {"MS Shell Dlg", kSong},  // the Chinese system's dialog face
    {"楷体_GB2312", kKai},    {"楷体", kKai},         {"KaiTi", kKai},         {"KaiTi_GB2312", kKai},
    {"隶书", kKai},
    {"黑体", kHei},           {"SimHei", kHei},
    {"微软雅黑", kYaHei},     {"Microsoft YaHei", kYaHei}, {"幼圆", kYaHei},
    {"Fixedsys", kFixed},     {"System", kFixed},     {"Terminal", kFixed},
    {"Courier New", kMono},   {"Courier", kMono},     {"Lucida Console", kMono}, {"Consolas", kMono},
    {"Arial", kSans},         {"Arial Black", kSans}, {"Tahoma", kSans},       {"Verdana", kSans},
    {"MS Sans Serif", kSans}, {"MS Shell Dlg 2", kSans}, {"Microsoft Sans Serif", kSans},
    {"Segoe UI", kSans},      {"Helvetica", kSans},
    {"Times New Roman", kSerif}, {"Times", kSerif},   {"Georgia", kSerif},
};

// Pixel sizes at which a family carries hand-made bitmaps. The system draws
// 宋体 from its bitmaps at these sizes whatever quality is asked for, so text
// there is crisp and measures as the bitmaps do.
struct BitmapStrikes {
    const char* family;
    int smallest;
    int largest;
};
const BitmapStrikes kStrikes[] = {{kSong, 11, 16}};

bool HasBitmapStrike(const QString& family, int pixelSize)
{
    return std::any_of(std::begin(kStrikes), std::end(kStrikes), [&](const BitmapStrikes& s) {
        return family == QLatin1String(s.family) && pixelSize >= s.smallest && pixelSize <= s.largest;
    });
}

QString FaceText(const LOGFONTA& lf)
{
    const size_t length = strnlen(lf.lfFaceName, LF_FACESIZE);
    std::string_view raw(lf.lfFaceName, length);
    // A face name read raw from an old file is GBK.
    if (!IsValidUtf8(raw))
        return QString::fromStdString(GbkToUtf8(raw));
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

QFont MakeQFont(const QString& family, int pixelSize, const LOGFONTA& lf)
{
    QFont font;
    font.setFamilies({family, QString::fromLatin1(kDefault)});
    font.setPixelSize(std::max(1, pixelSize));
    LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Without antialiasing unless asked for: pixels stay the same from run to run.
    const bool smooth = (lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY) &&
                        !HasBitmapStrike(family, pixelSize);
    font.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setKerning(false);
    // Whole-pixel advances per character, as the system measures text.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The largest character height whose cell (ascent + descent) fits.
int PixelSizeForCell(const QString& family, int cell, const LOGFONTA& lf)
{
    int size = cell;
    while (size > 1) {
        QFontMetrics fm(MakeQFont(family, size, lf));
        if (fm.ascent() + fm.descent() <= cell)
            break;
        --size;
    }
    return size;
}

// A width asks for characters of that average width: the face is stretched
// until its 'x' (the average width reported) comes out at it. Whole-pixel
// hinting would make widths jump between stretches, so a stretched face is
// hinted vertically only.
void StretchToWidth(QFont& font, int width)
{
    font.setHintingPreference(QFont::PreferVerticalHinting);
    const int natural = QFontMetrics(font).horizontalAdvance(QLatin1Char('x'));
    if (natural <= 0)
        return;
    int stretch = std::clamp((100 * width + natural / 2) / natural, 1, 4000);
    for (int step = 0; step < 4; ++step) {
        font.setStretch(stretch);
        const int got = QFontMetrics(font).horizontalAdvance(QLatin1Char('x'));
        if (got == width || got <= 0)
            return;
        // Hinting rounds widths to whole pixels: correct by the difference.
        const int next = std::clamp(stretch + (100 * (width - got) + (got > width ? -natural : natural) / 2) / natural,
                                    1, 4000);
        if (next == stretch)
            return;
        stretch = next;
    }
    font.setStretch(stretch);
}

}  // namespace

QString InstalledFamily(const QString& face)
{
    QString name = face.trimmed();
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    for (const Substitute& s : kSubstitutes) {
        if (name.compare(QString::fromUtf8(s.face), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.family);
    }
    if (!name.isEmpty() && QFontDatabase::hasFamily(name))
        return name;
    return QString::fromLatin1(kDefault);
}

bool IsKnownFace(const QString& face)
{
    QString name = face.trimmed();
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    for (const Substitute& s : kSubstitutes) {
        if (name.compare(QString::fromUtf8(s.face), Qt::CaseInsensitive) == 0)
            return true;
    }
    return !name.isEmpty() && QFontDatabase::hasFamily(name);
}

QFont FaceFont(const QString& face, double pixelSize, bool bold, bool italic, bool underline, bool strikeOut,
               bool smooth)
{
    EnsureApplication();
    const QString family = InstalledFamily(face);
    QFont font;
    font.setFamilies({family, QString::fromLatin1(kDefault)});
    const int pixels = std::max(1, static_cast<int>(std::lround(pixelSize)));
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    const bool strike = HasBitmapStrike(family, pixels);
    font.setStyleStrategy(smooth && !strike ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont DetachedFont(const QFont& font)
{
    QFont copy(font);
    // Any change gives the copy data of its own; the value is put back.
    const qreal spacing = copy.wordSpacing();
    copy.setWordSpacing(spacing + 1);
    copy.setWordSpacing(spacing);
    return copy;
}

ThreadFont FontOfThread(const std::shared_ptr<FontObject>& object)
{
    if (object->maker == std::this_thread::get_id())
        return {object->font, *object->fm};
    struct Copy {
        std::weak_ptr<FontObject> owner;
        QFont font;
        std::unique_ptr<QFontMetrics> fm;
    };
    constexpr size_t kMostFonts = 256;
    thread_local std::unordered_map<const FontObject*, Copy> copies;
    if (copies.size() >= kMostFonts && !copies.contains(object.get()))
        copies.clear();
    Copy& copy = copies[object.get()];
    // A font made at the address of one gone is copied afresh.
    if (copy.owner.expired() || !copy.fm) {
        copy.owner = object;
        copy.font = DetachedFont(object->font);
        copy.fm = std::make_unique<QFontMetrics>(copy.font);
    }
    return {copy.font, *copy.fm};
}

const TEXTMETRICA& FontObject::Metrics() const
{
    std::call_once(m_measured, [this] {
        // Measured on whichever thread asks first: with a copy of its own.
        const QFont own = DetachedFont(font);
        const QFontMetrics metrics(own);
        TEXTMETRICA& tm = m_metrics;
        tm.tmAscent = metrics.ascent();
        tm.tmDescent = metrics.descent();
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - pixelSize);
        tm.tmExternalLeading = std::max(0, metrics.leading());
        tm.tmAveCharWidth = metrics.horizontalAdvance(QLatin1Char('x'));
        tm.tmMaxCharWidth = std::max(metrics.maxWidth(), static_cast<int>(tm.tmAveCharWidth));
        tm.tmWeight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : log.lfWeight;
        tm.tmOverhang = 0;
        tm.tmDigitizedAspectX = 96;
        tm.tmDigitizedAspectY = 96;
        tm.tmFirstChar = 0x20;
        tm.tmLastChar = 0xFF;
        tm.tmDefaultChar = '?';
        tm.tmBreakChar = ' ';
        tm.tmItalic = log.lfItalic;
        tm.tmUnderlined = log.lfUnderline;
        tm.tmStruckOut = log.lfStrikeOut;
        const bool fixed = QFontInfo(own).fixedPitch();
        // The pitch bit is set for variable-pitch fonts, as GDI has it.
        tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH) |
                                                (log.lfPitchAndFamily & 0xF0));
        tm.tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? GB2312_CHARSET : log.lfCharSet;
    });
    return m_metrics;
}

std::shared_ptr<FontObject> NewFont(const LOGFONTA& log)
{
    EnsureApplication();
    auto object = std::make_shared<FontObject>();
    object->log = log;
    const QString face = FaceText(log);
    object->vertical = face.startsWith(QLatin1Char('@'));
    const QString family = InstalledFamily(face);

    int pixelSize = 12;  // a height of 0 asks for the default size
    if (log.lfHeight < 0)
        pixelSize = log.lfHeight == INT32_MIN ? 12 : -log.lfHeight;
    else if (log.lfHeight > 0)
        pixelSize = PixelSizeForCell(family, log.lfHeight, log);
    pixelSize = std::min(pixelSize, 4096);  // nothing sensible is larger
    object->font = MakeQFont(family, pixelSize, log);
    if (log.lfWidth > 0)
        StretchToWidth(object->font, log.lfWidth);
    object->fm = std::make_unique<QFontMetrics>(object->font);
    object->pixelSize = pixelSize;
    return object;
}

}  // namespace tidemark::gdi::detail

using namespace tidemark::gdi::detail;

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    return Register<HFONT>(NewFont(*font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        // Cut on a whole UTF-8 character.
        size_t n = strnlen(faceName, LF_FACESIZE - 1);
        while (n > 0 && (static_cast<unsigned char>(faceName[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(lf.lfFaceName, faceName, n);
    }
    return CreateFontIndirectA(&lf);
}

int GetTextFaceA(HDC hdc, int count, LPSTR faceName)
{
    auto dc = LookupDC(hdc);
    if (!dc || !dc->s.font)
        return 0;
    const LOGFONTA& lf = dc->s.font->log;
    const int length = static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE));
    if (!faceName)
        return length + 1;
    if (count <= 0)
        return 0;
    const int n = std::min(length, count - 1);
    std::memcpy(faceName, lf.lfFaceName, static_cast<size_t>(n));
    faceName[n] = '\0';
    return n;
}

int GetTextCharset(HDC hdc)
{
    auto dc = LookupDC(hdc);
    if (!dc || !dc->s.font)
        return DEFAULT_CHARSET;
    return dc->s.font->Metrics().tmCharSet;
}

namespace {

// One entry per family: the program's faces that have a font behind them,
// then the installed families under their own names.
std::vector<std::string> FamilyNames()
{
    std::vector<std::string> names;
    const QStringList installed = QFontDatabase::families();
    for (const Substitute& s : kSubstitutes) {
        if (installed.contains(QString::fromLatin1(s.family)))
            names.emplace_back(s.face);
    }
    for (const QString& family : installed)
        names.push_back(family.toStdString());
    return names;
}

int EnumerateFamilies(const char* only, FONTENUMPROCA proc, LPARAM lParam)
{
    if (!proc)
        return 0;
    EnsureApplication();
    int result = 1;
    for (const std::string& name : FamilyNames()) {
        if (only && *only && QString::fromUtf8(only).compare(QString::fromStdString(name), Qt::CaseInsensitive) != 0)
            continue;
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = GB2312_CHARSET;
        std::memcpy(lf.lfFaceName, name.data(), std::min<size_t>(name.size(), LF_FACESIZE - 1));
        auto font = NewFont(lf);
        result = proc(&lf, &font->Metrics(), TRUETYPE_FONTTYPE, lParam);
        if (result == 0)
            break;
    }
    return result;
}

}  // namespace

int EnumFontFamiliesA(HDC, LPCSTR family, FONTENUMPROCA proc, LPARAM lParam)
{
    return EnumerateFamilies(family, proc, lParam);
}

int EnumFontFamiliesExA(HDC, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM lParam, DWORD)
{
    std::string only;
    if (font)
        only.assign(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    return EnumerateFamilies(only.c_str(), proc, lParam);
}

int EnumFontsA(HDC, LPCSTR face, FONTENUMPROCA proc, LPARAM lParam) { return EnumerateFamilies(face, proc, lParam); }
