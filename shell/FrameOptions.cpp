/*
 * Passes option reads to one installed reader and leaves the caller's value untouched when there
 * is no answer.
 */
#include "shell/FrameOptions.h"

#include <cstdlib>

namespace {
FrameOptionReader g_reader = nullptr;
}

void SetFrameOptionReader(FrameOptionReader reader) { g_reader = reader; }

BOOL ReadFrameOption(int id, CString* value)
{
    CString text;
    if (!g_reader || !g_reader(id, &text))
        return FALSE;
    if (value)
        *value = text;
    return TRUE;
}

long ReadFrameOptionNumber(int id, long fallback)
{
    CString text;
    if (!ReadFrameOption(id, &text))
        return fallback;
    // The fallback covers only a missing option: "12x" gives 12, and text without a leading number
    // gives 0.
    return std::strtol(text.GetString(), nullptr, 10);
}
