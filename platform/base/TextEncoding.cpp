#include "platform/base/TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Length of the well-formed UTF-8 character at the start of s, 0 when the
// bytes there are not one.
size_t Utf8CharLength(std::string_view s)
{
    if (s.empty())
        return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < len || b(1) < lo || b(1) > hi)
        return 0;
    for (size_t i = 2; i < len; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    return len;
}

// One pair of conversion descriptors per thread: iconv keeps state in them,
// so they cannot be shared between threads.
class Converters {
public:
    Converters()
    {
        // The Windows code page first; plain GBK where the C library lacks it.
        toUtf8_ = Open("UTF-8", "CP936", "GBK");
        toGbk_ = Open("CP936", "UTF-8", "GBK");
    }
    ~Converters()
    {
        if (toUtf8_ != Invalid())
            iconv_close(toUtf8_);
        if (toGbk_ != Invalid())
            iconv_close(toGbk_);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    iconv_t toUtf8() const { return toUtf8_; }
    iconv_t toGbk() const { return toGbk_; }
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    static iconv_t Open(const char* to, const char* from, const char* fallback)
    {
        bool toGbk = std::strcmp(from, "UTF-8") == 0;
        iconv_t cd = iconv_open(to, from);
        if (cd == Invalid())
            cd = toGbk ? iconv_open(fallback, from) : iconv_open(to, fallback);
        return cd;
    }

    iconv_t toUtf8_;
    iconv_t toGbk_;
};

Converters& ThreadConverters()
{
    thread_local Converters converters;
    return converters;
}

// Runs iconv over the whole input. onBad is called at a byte that cannot be
// converted (or an incomplete sequence at the end); it appends its
// replacement and returns how many input bytes to skip (at least 1).
template <typename OnBad>
std::string Convert(iconv_t cd, std::string_view in, OnBad onBad)
{
    std::string out;
    if (cd == Converters::Invalid()) {
        for (size_t i = 0; i < in.size();)
            i += std::max<size_t>(1, onBad(out, in.substr(i)));
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 2 + 16);
    size_t used = 0;
    size_t pos = 0;
    while (pos < in.size()) {
        char* src = const_cast<char*>(in.data() + pos);
        size_t srcLeft = in.size() - pos;
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        int err = errno;
        pos = static_cast<size_t>(src - in.data());
        used = static_cast<size_t>(dst - out.data());
        if (rc != static_cast<size_t>(-1))
            break;
        if (err == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ or EINVAL: replace and go on after the bad bytes.
        out.resize(used);
        size_t skip = std::max<size_t>(1, onBad(out, in.substr(pos)));
        pos += std::min(skip, in.size() - pos);
        used = out.size();
        out.resize(used + (in.size() - pos) * 2 + 16);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    if (IsAscii(gbk))
        return std::string(gbk);
    return Convert(ThreadConverters().toUtf8(), gbk, [](std::string& out, std::string_view) {
        out += kReplacement;
        return size_t{1};
    });
}

std::string Utf8ToGbk(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    return Convert(ThreadConverters().toGbk(), utf8, [](std::string& out, std::string_view rest) {
        out += '?';
        return std::max<size_t>(1, Utf8CharLength(rest));
    });
}

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        size_t n = Utf8CharLength(bytes.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string DecodeFileText(std::string_view bytes)
{
    if (IsValidUtf8(bytes)) {
        if (bytes.starts_with(kUtf8Bom))
            bytes.remove_prefix(kUtf8Bom.size());
        return std::string(bytes);
    }
    return GbkToUtf8(bytes);
}

size_t GbkByteLength(std::string_view utf8)
{
    if (IsAscii(utf8))
        return utf8.size();
    return Utf8ToGbk(utf8).size();
}

std::string TruncateUtf8ToGbkBytes(std::string_view utf8, size_t maxGbkBytes)
{
    if (GbkByteLength(utf8) <= maxGbkBytes)
        return std::string(utf8);
    // Walk whole characters (a malformed byte counts as one '?').
    size_t cut = 0;
    size_t gbkUsed = 0;
    while (cut < utf8.size()) {
        size_t n = std::max<size_t>(1, Utf8CharLength(utf8.substr(cut)));
        size_t w = GbkByteLength(utf8.substr(cut, n));
        if (gbkUsed + w > maxGbkBytes)
            break;
        gbkUsed += w;
        cut += n;
    }
    return std::string(utf8.substr(0, cut));
}

void CopyToGbkField(char* field, size_t fieldSize, std::string_view utf8, bool nulTerminate)
{
    if (!field || fieldSize == 0)
        return;
    size_t room = nulTerminate ? fieldSize - 1 : fieldSize;
    std::string gbk = Utf8ToGbk(TruncateUtf8ToGbkBytes(utf8, room));
    std::memcpy(field, gbk.data(), gbk.size());
    std::memset(field + gbk.size(), 0, fieldSize - gbk.size());
}

std::string ReadGbkField(const char* field, size_t fieldSize)
{
    if (!field)
        return {};
    const void* nul = std::memchr(field, 0, fieldSize);
    size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : fieldSize;
    return GbkToUtf8(std::string_view(field, len));
}
