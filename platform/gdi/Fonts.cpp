// Fonts: the face substitution table, LOGFONT to QFont, text metrics and the
// font family enumeration.

#include <QFontDatabase>

#include <algorithm>
#include <cstring>

#include "platform/base/TextEncoding.h"
#include "platform/gdi/detail/DeviceContext.h"

namespace tidemark::gdi::detail {
namespace {

const char* const kCjk = "WenQuanYi Micro Hei";
const char* const kCjkMono = "WenQuanYi Micro Hei Mono";
const char* const kSans = "DejaVu Sans";
const char* const kMono = "DejaVu Sans Mono";
const char* const kSerif = "DejaVu Serif";

// The faces the program names, and the installed family that stands for each.
// Chinese faces all come to the one CJK font the set-up installs; the
// fixed-pitch faces to its fixed-pitch variant (Chinese text shows in them).
struct Substitute {
    const char* face;
    const char* family;
};
const Substitute kSubstitutes[] = {
    {"宋体", kCjk},           {"新宋体", kCjk},       {"SimSun", kCjk},        {"NSimSun", kCjk},
    {"楷体_GB2312", kCjk},    {"楷体", kCjk},         {"KaiTi", kCjk},         {"KaiTi_GB2312", kCjk},
    {"黑体", kCjk},           {"SimHei", kCjk},       {"仿宋_GB2312", kCjk},   {"仿宋", kCjk},
    {"FangSong", kCjk},       {"隶书", kCjk},         {"幼圆", kCjk},          {"微软雅黑", kCjk},
    {"Microsoft YaHei", kCjk}, {"System", kCjk},
    {"Fixedsys", kCjkMono},   {"Terminal", kCjkMono},
    {"Courier New", kMono},   {"Courier", kMono},     {"Lucida Console", kMono}, {"Consolas", kMono},
    {"Arial", kSans},         {"Arial Black", kSans}, {"Tahoma", kSans},       {"Verdana", kSans},
    {"MS Sans Serif", kSans}, {"MS Shell Dlg", kSans}, {"MS Shell Dlg 2", kSans}, {"Microsoft Sans Serif", kSans},
    {"Segoe UI", kSans},      {"Helvetica", kSans},
    {"Times New Roman", kSerif}, {"Times", kSerif},   {"Georgia", kSerif},
};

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
    font.setFamilies({family, QString::fromLatin1(kCjk)});
    font.setPixelSize(std::max(1, pixelSize));
    LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Without antialiasing unless asked for: pixels stay the same from run to run.
    const bool smooth = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
    font.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setKerning(false);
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
    return QString::fromLatin1(kCjk);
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
    if (log.lfWidth > 0) {
        // A width asks for characters of that average width: stretch the face.
        const int natural = QFontMetrics(object->font).horizontalAdvance(QLatin1Char('x'));
        if (natural > 0)
            object->font.setStretch(std::clamp((100 * log.lfWidth + natural / 2) / natural, 1, 4000));
    }
    object->fm = std::make_unique<QFontMetrics>(object->font);

    const QFontMetrics& fm = *object->fm;
    TEXTMETRICA& tm = object->metrics;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - pixelSize);
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = fm.horizontalAdvance(QLatin1Char('x'));
    tm.tmMaxCharWidth = std::max(fm.maxWidth(), static_cast<int>(tm.tmAveCharWidth));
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
    const bool fixed = QFontInfo(object->font).fixedPitch();
    // The pitch bit is set for variable-pitch fonts, as GDI has it.
    tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH) |
                                            (log.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? GB2312_CHARSET : log.lfCharSet;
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
    return dc->s.font->metrics.tmCharSet;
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
        result = proc(&lf, &font->metrics, TRUETYPE_FONTTYPE, lParam);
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
