#pragma once
// The market of former names: for every stock listed in "oldname.ini" one
// entry per former name, a copy of the stock's record with the old name and
// its pinyin initials, so searches find a stock under the names users still
// type. It fills the holder market 0xF000 of the market tables.

#include <cstdint>

#include "platform/base/Array.h"
#include "platform/base/WinTypes.h"

class CMarketData;

constexpr uint16_t FORMER_NAME_SUB_MARKET = 0xF001;

// Rebuilds the market from the file when it changed (always with force);
// 1 when the market is current or was rebuilt, 0 when there is nothing to
// load.
int LoadFormerNames(BOOL force);
// Adds the entries of one section from entry index start on; the number
// added. Every former name of a code gets an entry.
int AddFormerNames(CMarketData* market, const char* section, const CStringArray& codes, uint16_t marketType,
                   const char* path, int start);
// The stamp of a modification time: minute + 100 hour + 10000 day + 1000000 month.
uint32_t FormerNameStamp(int month, int day, int hour, int minute);
