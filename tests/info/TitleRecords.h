// A title record with only its day, second and title set, as the lists and
// files of information titles are tested with.
#pragma once

#include <cstdint>

#include "info/InfoRequests.h"

inline InfoTitleRecord TitleRecord(int32_t date, int32_t second, const char* title)
{
    InfoTitleRecord record{};
    record.date = date;
    record.secondKey = second;
    record.SetTitle(title);
    return record;
}
