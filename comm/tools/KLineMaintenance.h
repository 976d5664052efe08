#pragma once
// What the K-line maintenance dialog computes: the text of a bar's fields and
// the bar read back from them, the bar's time label, the edits of a series
// (change, insert before, delete), and the upload packet (0x0C01) of a
// series. Prices are read back rounded to the price unit, so 10.35 is 10350
// at a unit of 1000 whatever its floating-point value.

#include <cstdint>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"

// Pane periods the dialog edits, and the history kind of each.
constexpr int MAINTAIN_PERIOD_ONE_MINUTE = 1;
constexpr int MAINTAIN_PERIOD_FIVE_MINUTE = 2;
constexpr int MAINTAIN_PERIOD_DAY = 6;
// 0 for a period that is only derived from the base periods.
int MaintainHistoryKind(int panePeriod);
// The subfolder of the file dialogs ("一分钟\", "五分钟\", "日线\"), empty for others.
const char* MaintainSubfolder(int panePeriod);

// The seven edit fields: date, open, high, low, close, volume, amount.
struct BarFields {
    CString date;
    CString open;
    CString high;
    CString low;
    CString close;
    CString volume;
    CString amount;
};

BarFields FormatBarFields(const KLineRecord& bar, int priceUnit, int decimals);
// Prices and amounts rounded to the nearest unit; bytes 28-39 zero.
KLineRecord ReadBarFields(const BarFields& fields, int priceUnit);

// "YYYY年MM月DD日" for day bars, "YYYY年MM月DD日-hh:mm" for minute bars (the
// packed minute time read unsigned, 1990s included), empty for others.
CString BarTimeLabel(int panePeriod, int32_t date);

enum class BarEdit { Modify, Insert, Delete };
// The series with the edit at index; the bars unchanged when the index is
// outside them.
std::vector<KLineRecord> EditBars(const std::vector<KLineRecord>& bars, int index, BarEdit edit,
                                  const KLineRecord& bar);

// The 0x0C01 packet: 20-byte head, the body (8 zero bytes, u16 n, u16 kind,
// StockCode, n bars), padded to a multiple of 8.
std::vector<uint8_t> BuildBarUploadPacket(uint16_t historyKind, const StockCode& code,
                                          const std::vector<KLineRecord>& bars);
