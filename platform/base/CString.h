#pragma once
// CString: the class library's string as a value type over std::string. Text
// is UTF-8; lengths, indexes and counts are in bytes, so byte-oriented code
// (Find, Mid, Left) keeps working on whole UTF-8 sequences as long as the
// positions come from searches. Where a fixed-size record counts GBK bytes,
// use GbkByteLength (TextEncoding.h), not GetLength.

#include <compare>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/WinTypes.h"

class CString;

namespace tm_format {

// One argument of Format, captured with its real type so that the length
// modifiers of the format ("%ld" with a 32-bit LONG, "%hx" with a WORD) and a
// string object given to "%s" print their value, whatever the width the
// format names.
struct Arg {
    enum class Kind : uint8_t { Signed, Unsigned, Double, String, Pointer };
    Kind kind = Kind::Signed;
    uint8_t bytes = 4;  // width of an integer argument after promotion
    union {
        int64_t i;
        uint64_t u;
        double d;
        const void* p;
        struct {
            const char* data;  // may be null: prints "(null)"
            size_t size;       // SIZE_MAX: up to the first NUL
        } s;
    };
    Arg() : i(0) {}
};

template <class T>
Arg MakeArg(const T& value)
{
    using U = std::remove_cv_t<T>;
    Arg a;
    if constexpr (std::is_same_v<U, bool>) {
        a.kind = Arg::Kind::Signed;
        a.i = value ? 1 : 0;
    } else if constexpr (std::is_enum_v<U>) {
        return MakeArg(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U>) {
        a.bytes = static_cast<uint8_t>(sizeof(U) < 4 ? 4 : sizeof(U));
        if constexpr (std::is_signed_v<U>) {
            a.kind = Arg::Kind::Signed;
            a.i = static_cast<int64_t>(value);
        } else {
            a.kind = Arg::Kind::Unsigned;
            a.u = static_cast<uint64_t>(value);
        }
    } else if constexpr (std::is_floating_point_v<U>) {
        a.kind = Arg::Kind::Double;
        a.d = static_cast<double>(value);
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        a.kind = Arg::Kind::String;
        a.s = {nullptr, SIZE_MAX};
    } else if constexpr (std::is_array_v<U> && sizeof(std::remove_extent_t<U>) == 1 &&
                         std::is_integral_v<std::remove_extent_t<U>>) {
        // A fixed char field of a record need not end with NUL: never read past it.
        a.kind = Arg::Kind::String;
        a.s = {reinterpret_cast<const char*>(value), std::extent_v<U>};
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*> ||
                         std::is_same_v<U, const unsigned char*> || std::is_same_v<U, unsigned char*>) {
        a.kind = Arg::Kind::String;
        a.s = {reinterpret_cast<const char*>(value), SIZE_MAX};
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        a.kind = Arg::Kind::String;
        a.s = {value.data(), value.size()};
    } else if constexpr (std::is_same_v<U, CString>) {
        a.kind = Arg::Kind::String;
        a.s = {value.str().data(), value.str().size()};
    } else if constexpr (std::is_pointer_v<U>) {
        a.kind = Arg::Kind::Pointer;
        a.p = static_cast<const void*>(value);
    } else {
        static_assert(sizeof(U) == 0, "this type cannot be an argument of Format");
    }
    return a;
}

// Formats printf-style with captured arguments. A conversion without an
// argument prints nothing; an argument of another kind than its conversion
// asks for is converted by value.
std::string Render(const char* format, const Arg* args, size_t count);

// One argument of Format. Numbers, characters, enums and pointers are taken
// by value: a field of a packed record may sit at any address, and binding a
// reference to it is undefined. Text is taken by reference; a char array
// keeps its length, so a full fixed field of a record is read no further.
class Param {
public:
    Param() = default;  // no argument
    template <class T>
        requires std::is_scalar_v<T>
    Param(T value) : m_arg(MakeArg(value)), m_given(true)
    {
    }
    template <class C, size_t N>
        requires(sizeof(C) == 1 && std::is_integral_v<C>)
    Param(const C (&text)[N]) : m_arg(MakeArg(text)), m_given(true)
    {
    }
    Param(const std::string& text) : m_arg(MakeArg(text)), m_given(true) {}
    Param(std::string_view text) : m_arg(MakeArg(text)), m_given(true) {}
    Param(const CString& text);

    const Arg& GetArg() const noexcept { return m_arg; }
    bool IsGiven() const noexcept { return m_given; }

private:
    Arg m_arg;
    bool m_given = false;
};

// Format takes its arguments through a fixed list of these rather than a
// template parameter pack, which could only pass them all by reference (a
// packed field) or all by value (a char array would lose its length).
using P = const Param&;

}  // namespace tm_format

class CString {
public:
    CString() = default;
    CString(const char* text);  // null gives the empty string
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    CString(const std::string& text) : m_str(text) {}
    CString(std::string&& text) noexcept : m_str(std::move(text)) {}
    CString(std::string_view text) : m_str(text) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char ch);
    CString& operator=(const std::string& text);
    CString& operator=(std::string&& text) noexcept;
    CString& operator=(std::string_view text);

    // Access
    operator LPCSTR() const noexcept { return m_str.c_str(); }
    LPCSTR GetString() const noexcept { return m_str.c_str(); }
    const std::string& str() const noexcept { return m_str; }
    int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const noexcept { return m_str.empty(); }
    void Empty() noexcept { m_str.clear(); }
    char GetAt(int index) const;  // out of range gives 0
    void SetAt(int index, char ch);  // out of range is ignored
    // Any integral index type, so s[i] never competes with the pointer conversion.
    template <class I>
        requires std::is_integral_v<I>
    char operator[](I index) const
    {
        return GetAt(static_cast<int>(index));
    }

    // Concatenation
    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    CString& operator+=(std::string_view text);
    void Append(const char* text);
    void Append(const char* text, int length);
    void Append(const CString& text);
    void AppendChar(char ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Comparison: byte-wise, as strcmp; the result is <0, 0 or >0.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;  // ASCII letters only
    int Collate(const char* text) const;         // the process locale's order
    int CollateNoCase(const char* text) const;
    friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) noexcept;
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept;
    friend std::strong_ordering operator<=>(const CString& a, const char* b) noexcept;

    // Extraction: counts and positions are clamped to the string.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;
    // Next token after 'start' separated by any of 'delims'; start becomes the
    // position after the token's delimiter, or -1 (and the result empty) at the end.
    CString Tokenize(const char* delims, int& start) const;

    // Search: byte index or -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    // Editing; the counting forms return how many were replaced/removed, the
    // new length for Insert and Delete.
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    // Trimming: ASCII white space (space, \t, \n, \v, \f, \r), one char or a set.
    CString& Trim();
    CString& Trim(char target);
    CString& Trim(const char* targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(const char* targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(const char* targets);

    // Case and order: ASCII letters only, so GBK and UTF-8 bytes are untouched;
    // MakeReverse keeps each UTF-8 character whole.
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // printf-style formatting: %d %i %u %o %x %X %c %s %f %e %g %p %% with
    // flags, width, precision, '*', and h/hh/l/ll/I64/z length modifiers.
    // A string object given to %s prints its text; a null %s prints "(null)".
    // Up to sixteen arguments.
    void Format(const char* format, tm_format::P a1 = {}, tm_format::P a2 = {}, tm_format::P a3 = {},
                tm_format::P a4 = {}, tm_format::P a5 = {}, tm_format::P a6 = {}, tm_format::P a7 = {},
                tm_format::P a8 = {}, tm_format::P a9 = {}, tm_format::P a10 = {}, tm_format::P a11 = {},
                tm_format::P a12 = {}, tm_format::P a13 = {}, tm_format::P a14 = {}, tm_format::P a15 = {},
                tm_format::P a16 = {});
    void Format(UINT formatId, tm_format::P a1 = {}, tm_format::P a2 = {}, tm_format::P a3 = {},
                tm_format::P a4 = {}, tm_format::P a5 = {}, tm_format::P a6 = {}, tm_format::P a7 = {},
                tm_format::P a8 = {}, tm_format::P a9 = {}, tm_format::P a10 = {}, tm_format::P a11 = {},
                tm_format::P a12 = {}, tm_format::P a13 = {}, tm_format::P a14 = {}, tm_format::P a15 = {},
                tm_format::P a16 = {});
    void AppendFormat(const char* format, tm_format::P a1 = {}, tm_format::P a2 = {}, tm_format::P a3 = {},
                      tm_format::P a4 = {}, tm_format::P a5 = {}, tm_format::P a6 = {}, tm_format::P a7 = {},
                      tm_format::P a8 = {}, tm_format::P a9 = {}, tm_format::P a10 = {}, tm_format::P a11 = {},
                      tm_format::P a12 = {}, tm_format::P a13 = {}, tm_format::P a14 = {}, tm_format::P a15 = {},
                      tm_format::P a16 = {});
    // For callers that hold a va_list; the arguments' types are those the format names.
    void FormatV(const char* format, va_list args);
    void AppendFormatV(const char* format, va_list args);

    // Direct buffer access. GetBuffer keeps the text and makes room for at
    // least minLength bytes plus a NUL; ReleaseBuffer(-1) sets the length to
    // the first NUL, a longer newLength is clamped to the buffer.
    LPSTR GetBuffer();
    LPSTR GetBuffer(int minLength);
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // Loads the string with the id from the string table; FALSE (and the
    // string unchanged) when there is none.
    BOOL LoadString(UINT id);

private:
    std::string m_str;
};

using CStringA = CString;

inline tm_format::Param::Param(const CString& text) : m_arg(MakeArg(text)), m_given(true) {}

// LoadString reads the module string tables (StringTable.h); a loader set
// here replaces them until it is set back to null.
using StringResourceLoader = bool (*)(UINT id, std::string& text);
void SetStringResourceLoader(StringResourceLoader loader);

std::ostream& operator<<(std::ostream& out, const CString& text);

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
