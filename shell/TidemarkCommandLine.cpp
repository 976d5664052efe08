/*
 * Keeps the root option and its value from the base class, yet calls ParseLast when a dropped word
 * ends the line.
 */
#include "shell/TidemarkCommandLine.h"

#include <cstring>

void CTidemarkCommandLine::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast)
{
    // A flag arrives without its first '-': "--root" is "-root" here.
    if (m_skipNext) {
        m_skipNext = false;
        if (bLast)
            ParseLast(bLast);
        return;
    }
    if (bFlag && (std::strcmp(pszParam, "-root") == 0 || std::strncmp(pszParam, "-root=", 6) == 0)) {
        // Only the bare form has its value in the next word.
        m_skipNext = std::strcmp(pszParam, "-root") == 0;
        if (bLast)
            ParseLast(bLast);
        return;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
