#pragma once
// The public colours and fonts the page framework paints with, with the
// item's default when the public data does not have it.

#include "platform/base/WinTypes.h"

class CFont;

namespace PageColorIds {
inline constexpr int kBackground = 4;           // "背景"
inline constexpr int kChartFrame = 21;          // "图形边框线"
inline constexpr int kStatusText = 75;          // "状态条文本"
inline constexpr int kInfoBackground = 83;      // "资讯背景颜色"
inline constexpr int kInfoText = 84;            // "资讯前景颜色"
inline constexpr int kHighlightBackground = 89; // "加亮背景颜色"
inline constexpr int kHighlightText = 90;       // "加亮前景颜色"
inline constexpr int kSplitFrame = 135;         // "拆分边框色"
}  // namespace PageColorIds

inline constexpr int kIndexBarFontId = 2001;  // "指数条"

COLORREF PublicColor(int id, COLORREF fallback);
// Where the colour lives, so a splitter can follow later changes; NULL
// when the item does not exist.
COLORREF* PublicColorAddress(int id);
// The pen width of a colour item; the fallback when there is no item.
int PublicLineWidth(int id, int fallback);
void SetPublicLineWidth(int id, int width);
CFont* PublicFont(int id);
