/*
 * Converts text between the forms the editor uses and cuts pieces out of HTML. Browser strings
 * arrive as UTF-16 and become 7-bit text with character references or, through VariantToText,
 * UTF-8; FromCharRefText decodes the references again. The remaining functions strip an enclosing
 * tag or an affix, find the text between two markers and decode percent escapes. They return new
 * texts and leave their CString arguments unchanged, but ToCharRefText frees the BSTR it is given.
 */
#include "web/editor/HtmlText.h"

#include <cctype>
#include <string>
#include <vector>

#include "web/HtmlCtrl.h"

// Takes ownership of the string, so the caller must neither use nor free it afterwards.
CString ToCharRefText(BSTR text)
{
    if (!text)
        return CString();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    // Eight bytes per unit and the terminator, so no reference is cut.
    std::vector<char> out(units.size() * 8 + 1);
    size_t count = units.size();
    // Passed in as the size of the buffer and read back as the length of the encoded text.
    size_t bytes = out.size();
    EncodeCharRefs(units.data(), &count, out.data(), &bytes);
    // The view above points into this string, so it can be freed only after the encoding.
    SysFreeString(text);
    return CString(out.data(), static_cast<int>(bytes));
}

CString ToCharRefText(const CString& text)
{
    const std::u16string units = tidemark::com::Utf8ToUtf16(text.str());
    // The string made here is freed by the other overload.
    return ToCharRefText(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size())));
}

CString FromCharRefText(const CString& text)
{
    // Decoded over UTF-16, so text typed with its own characters (the source
    // pane) passes unchanged beside the references.
    const std::u16string units = tidemark::com::Utf8ToUtf16(text.str());
    std::u16string out;
    out.reserve(units.size());
    // The range check comes first because isxdigit is defined only for unsigned char values and
    // EOF.
    auto hex = [](char16_t c) { return c < 128 && std::isxdigit(static_cast<int>(c)); };
    for (size_t i = 0; i < units.size(); ++i) {
        // Only the eight-unit form is decoded, as in "&#x00E9;". Named references such as "&nbsp;"
        // and decimal ones pass through as they are.
        if (units[i] == u'&' && i + 7 < units.size() && units[i + 1] == u'#' && units[i + 2] == u'x' &&
            hex(units[i + 3]) && hex(units[i + 4]) && hex(units[i + 5]) && hex(units[i + 6]) && units[i + 7] == u';') {
            std::string digits;
            for (size_t k = 3; k < 7; ++k)
                digits += static_cast<char>(units[i + k]);
            // Each reference stands for one UTF-16 unit, so a character outside the basic plane
            // takes two. The conversion to UTF-8 therefore waits until the whole text is built.
            out += static_cast<char16_t>(std::stoul(digits, nullptr, 16));
            // Together with the loop's own step this passes all eight units.
            i += 7;
        } else {
            out += units[i];
        }
    }
    return CString(tidemark::com::Utf16ToUtf8(out));
}

// The variant stays the caller's to clear. Types other than the three handled give an empty text,
// as does a null string.
CString VariantToText(const VARIANT& value)
{
    CString text;
    switch (value.vt) {
    case VT_I4:
        text.Format("%d", static_cast<int>(value.lVal));
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1, so true reads "-1", not "1".
        text.Format("%d", static_cast<int>(value.boolVal));
        break;
    case VT_BSTR:
        if (value.bstrVal)
            text = tidemark::com::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(value.bstrVal),
                                                                  SysStringLen(value.bstrVal)));
        break;
    default:
        break;
    }
    return text;
}

namespace {

bool StartsNoCase(const CString& text, const CString& prefix)
{
    return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

bool EndsNoCase(const CString& text, const CString& suffix)
{
    return text.GetLength() >= suffix.GetLength() && text.Right(suffix.GetLength()).CompareNoCase(suffix) == 0;
}

}  // namespace

CString StripOuterTag(const CString& html, const char* tag)
{
    CString text = html;
    text.Trim(" \t\r\n");
    CString name = tag;
    name.MakeUpper();
    // The ">" is left off so that a tag with attributes matches too: "<P align=left>x</P>" gives
    // "x". Without the pair, the trimmed text is returned.
    const CString open = "<" + name;
    const CString close = "</" + name + ">";
    if (!StartsNoCase(text, open) || !EndsNoCase(text, close))
        return text;
    const int begin = text.Find('>', open.GetLength());
    // In a text like "<P</P>" the first ">" belongs to the closing tag, so there is no content to
    // cut out.
    if (begin < 0 || begin + 1 > text.GetLength() - close.GetLength())
        return text;
    return text.Mid(begin + 1, text.GetLength() - close.GetLength() - begin - 1);
}

// Removes one occurrence at most. The end is compared without regard to case, the start exactly.
CString CutAffix(const CString& text, const char* affix, BOOL atEnd)
{
    const CString part = affix;
    if (text.IsEmpty() || part.IsEmpty() || text.GetLength() < part.GetLength())
        return text;
    if (atEnd)
        return EndsNoCase(text, part) ? text.Left(text.GetLength() - part.GetLength()) : text;
    return text.Left(part.GetLength()) == part ? text.Mid(part.GetLength()) : text;
}

BOOL ExtractBetween(const CString& source, CTagSearch& search, CString& result, BOOL inner)
{
    // The low word of the mode must be kTagSearchMode; a high word of 2 asks for a search that
    // ignores case. Each FALSE return leaves search and result untouched.
    if ((search.mode & 0xFFFF) != kTagSearchMode || source.IsEmpty() || search.opening.IsEmpty() ||
        search.closing.IsEmpty() || search.startPos == -1)
        return FALSE;
    CString text = source;
    CString opening = search.opening;
    CString closing = search.closing;
    if ((search.mode >> 16) == 2) {
        text.MakeLower();
        opening.MakeLower();
        closing.MakeLower();
    }
    int open = text.Find(opening, search.startPos);
    if (open < 0)
        return FALSE;
    // The closing text is fixed first, then the opening moves towards it: in "<b>x<b>y</b>" the
    // closing is at 8 and the opening goes from 0 to 4, so the inner text is "y".
    const int close = text.Find(closing, open + opening.GetLength());
    if (close < 0)
        return FALSE;
    // The innermost pair wins: the last opening before the closing text.
    for (int next = text.Find(opening, open + 1); next >= 0 && next + opening.GetLength() <= close;
         next = text.Find(opening, next + 1))
        open = next;
    // The end position is exclusive: in that example 7 and 8 for the inner text, 4 and 12 with the
    // markers.
    if (inner) {
        search.foundStart = open + opening.GetLength();
        search.foundEnd = close;
    } else {
        search.foundStart = open;
        search.foundEnd = close + closing.GetLength();
    }
    result = text.Mid(search.foundStart, search.foundEnd - search.foundStart);
    return TRUE;
}

CString UrlUnescape(const CString& text)
{
    std::string out;
    const std::string& in = text.str();
    for (size_t i = 0; i < in.size(); ++i) {
        // Both digits must be present and hexadecimal, else the "%" is copied as it stands.
        // Escapes decode to single bytes, so "%41" gives "A" and "%C3%A9" the two UTF-8 bytes of
        // one character.
        if (in[i] == '%' && i + 2 < in.size() + 0 && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return CString(out);
}
