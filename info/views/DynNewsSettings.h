#pragma once
// The settings record every news and quote ticker window shares: colours,
// font, scrolling, what content is shown, the quote block and columns, and
// where the floating window last stood. Kept whole in the program profile
// (section and entry "PymDynNews") as a 316-byte binary value.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/gdi/WinGdi.h"

class CWinApp;

// Bits of the flags field.
enum : uint16_t {
    DYNNEWS_MULTI_LINE = 0x0001,
    DYNNEWS_SINGLE_LINE = 0x0002,
    DYNNEWS_NEWS = 0x0100,
    DYNNEWS_QUOTES = 0x0200,
    DYNNEWS_RESERVED = 0x0400,
    DYNNEWS_ANNOUNCEMENTS = 0x0800,
    DYNNEWS_FLOATING = 0x4000,
};

// Directions of the strip.
inline constexpr int32_t DYNNEWS_FORWARD = 2;
inline constexpr int32_t DYNNEWS_BACKWARD = 3;
// The column list holds at most this many six-character slots.
inline constexpr int DYNNEWS_MAX_COLUMNS = 27;

#pragma pack(push, 1)
struct DynNewsSettings {
    uint32_t reservedColor;   // stored, not drawn
    uint32_t windowColor;     // "窗口背景颜色"
    uint32_t backColor;       // fill of the strip and the window
    uint32_t textColor;       // item texts
    int32_t dragScroll;       // non-zero: dragging scrolls
    int32_t step;             // pixels per tick
    int32_t period;           // ms per tick; 0 stops scrolling
    int32_t gap;              // pixels between items
    int32_t reservedStep;
    LOGFONTA font;            // face name in GBK, as stored
    int32_t singleClick;      // 1: a click opens; 0: every second click
    uint16_t flags;
    int32_t direction;        // DYNNEWS_FORWARD or DYNNEWS_BACKWARD
    char blockName[32];       // GBK
    int32_t floatRect[4];     // left, top, right, bottom
    char columns[162];        // "10047;10049;..." in six-character slots

    bool Has(uint16_t bit) const { return (flags & bit) != 0; }
    bool IsMultiLine() const { return (flags & DYNNEWS_MULTI_LINE) != 0; }
    CString BlockName() const;
    void SetBlockName(const CString& utf8);
};
#pragma pack(pop)
static_assert(sizeof(DynNewsSettings) == 316);
static_assert(offsetof(DynNewsSettings, font) == 36);
static_assert(offsetof(DynNewsSettings, singleClick) == 96);
static_assert(offsetof(DynNewsSettings, flags) == 100);
static_assert(offsetof(DynNewsSettings, blockName) == 106);
static_assert(offsetof(DynNewsSettings, floatRect) == 138);
static_assert(offsetof(DynNewsSettings, columns) == 154);

// The defaults: black strip, white text, 3 pixels every 80 ms forward,
// single-line news and announcements of "自选板块", 14-pixel 宋体.
void ResetDynNewsSettings(DynNewsSettings& settings);
// Takes the stored value only when it is exactly 316 bytes; FALSE (record
// untouched) without an application object or such a value.
BOOL LoadDynNewsSettings(CWinApp* app, DynNewsSettings& settings);
// Writes the column ids into the record, then the record into the profile;
// 0 without an application object or when the write fails.
BOOL SaveDynNewsSettings(CWinApp* app, DynNewsSettings& settings, const std::vector<int>& columns);

// The column ids of the record's list, in order (empty pieces and
// non-numbers left out).
std::vector<int> ReadDynNewsColumns(const DynNewsSettings& settings);
// The area zero-filled, then each id and ";" in its six-character slot; ids
// past the 27th are dropped.
void WriteDynNewsColumns(DynNewsSettings& settings, const std::vector<int>& columns);
// 名称, 现价, 涨跌, 涨幅%, 现手, 总手, 开盘.
std::vector<int> DefaultDynNewsColumns();

// The speed slider of the settings page (range min..max): the period of a
// position (0 stops scrolling), and the position a period shows (a period
// of 0 shows as 51).
int32_t DynNewsPeriodOfSlider(int position, int minimum, int maximum);
int DynNewsSliderOfPeriod(int32_t period);
