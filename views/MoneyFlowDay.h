#pragma once
// The money-flow day of the top page (the program-wide day record: four
// investor classes, 散户 first, with two volumes and two amounts each),
// loaded from the 156-byte live record or from a stock's history file of
// 160-byte records (a date before each live record), and the net values
// the charts draw.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "draw/tables/TableShared.h"
#include "platform/base/CString.h"

inline constexpr size_t kMoneyFlowLiveSize = 156;
inline constexpr size_t kMoneyFlowHistorySize = 160;

// The class labels in chart order.
const std::array<const char*, 4>& MoneyFlowClassLabels();

// Loads a live record (the file's classes run 超大 first; amounts are in
// hundredths); nothing for a record shorter than 156 bytes.
std::optional<MoneyFlowDayRecord> LoadMoneyFlowRecord(const uint8_t* record, size_t length, int32_t date);
// The day of a history file: the first record of the date; a zeroed day
// of that date when the file lacks it; nothing when the file cannot be read.
std::optional<MoneyFlowDayRecord> FindMoneyFlowDay(const CString& path, int32_t date);

// What the page of the kind draws: 118 the net amounts C - D, 119 the net
// volumes B - A; empty for other kinds.
std::vector<float> MoneyFlowChartValues(const MoneyFlowDayRecord& day, int pageKind);
// The page title of the kind; empty for other kinds.
CString MoneyFlowTitle(int pageKind);
