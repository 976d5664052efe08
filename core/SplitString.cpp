/*
 * Both functions cut text at separators and keep empty pieces, so adjacent separators yield an
 * empty string between them.
 */
#include "core/SplitString.h"

#include <string_view>

int SplitString(const CString& text, const char* delimiter, CStringArray& out)
{
    out.RemoveAll();
    std::string_view all = text.str();
    std::string_view delim = delimiter ? delimiter : "";
    if (delim.empty()) {
        out.Add(text);
        return 1;
    }
    size_t pos = 0;
    // The search resumes behind the whole delimiter, so matches do not overlap: "aaa" split at
    // "aa" gives an empty piece and "a".
    for (size_t hit; (hit = all.find(delim, pos)) != std::string_view::npos; pos = hit + delim.size())
        out.Add(CString(all.substr(pos, hit - pos)));
    out.Add(CString(all.substr(pos)));
    return out.GetSize();
}

std::vector<CString> SplitFields(const CString& text, char separator)
{
    std::vector<CString> pieces;
    int start = 0;
    for (;;) {
        const int at = text.Find(separator, start);
        // The rest is added even when empty, so the result has at least one piece.
        if (at < 0) {
            pieces.push_back(text.Mid(start));
            return pieces;
        }
        pieces.push_back(text.Mid(start, at - start));
        start = at + 1;
    }
}
