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
    for (size_t hit; (hit = all.find(delim, pos)) != std::string_view::npos; pos = hit + delim.size())
        out.Add(CString(all.substr(pos, hit - pos)));
    out.Add(CString(all.substr(pos)));
    return out.GetSize();
}
