/*
 * Copies a path with each backslash byte replaced by a slash.
 */
#include "views/SlashedPath.h"

std::string SlashedPath(const CString& path)
{
    std::string native = path.GetString();
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}
