#pragma once
// The text helpers the HTML editor's wrappers share: the 7-bit form in
// which all HTML text passes between the editor and the document (every
// UTF-16 unit above 126 as "&#x%04X;"), variants as text, and the small
// cutting and searching functions of the clean-up and the table edits.

#include "platform/base/CString.h"
#include "platform/base/Com.h"

// A BSTR in the 7-bit form; frees the BSTR.
CString ToCharRefText(BSTR text);
// UTF-8 text in the 7-bit form.
CString ToCharRefText(const CString& text);
// The 7-bit form back to UTF-8 text.
CString FromCharRefText(const CString& text);
// VT_I4 and VT_BOOL as "%d", VT_BSTR as its text, anything else empty.
CString VariantToText(const VARIANT& value);

// The HTML without one enclosing element of the tag (any case), trimmed.
CString StripOuterTag(const CString& html, const char* tag);
// The text without the affix at its end (any case) or at its start (exact).
CString CutAffix(const CString& text, const char* affix, BOOL atEnd);

// The state of ExtractBetween.
struct CTagSearch {
    CString opening;
    CString closing;
    int foundStart = -1;
    int foundEnd = -1;
    int startPos = 0;
    // Low 16 bits 1; high 16 bits 2 compare without regard to case.
    int mode = -1;
};
constexpr int kTagSearchMode = 1;
constexpr int kTagSearchNoCase = 2 << 16;
// The innermost text between the opening and closing texts (with them
// unless inner); the limits go to foundStart / foundEnd.
BOOL ExtractBetween(const CString& text, CTagSearch& search, CString& result, BOOL inner);

// "%XX" escapes of an address back to their bytes.
CString UrlUnescape(const CString& text);
