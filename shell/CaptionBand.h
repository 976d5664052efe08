#pragma once
// The caption the program paints itself: the menu bar's band doubles as
// the main window's caption (skin bitmaps of the settings folder behind the
// program's title and the active page's caption), and the chart units'
// auto-hide title strips paint the same kind of bitmap bar.

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

class CDC;
class CMainFrame;

// Window-button flags of PaintChartTitleBar.
constexpr UINT CHART_TITLE_NORMAL_BUTTON = 0x1000;
constexpr UINT CHART_TITLE_MAX_BUTTON = 0x2000;

// The menu bar's band as the caption: "menu_back.bmp" of face 2, then
// "title_Mid.bmp" with "title_LeftRight.bmp" at both ends and the caption
// text (the program's title and "[page caption]"), or "title_Caption.bmp"
// in its place. Answers the width it used (0).
int PaintCaptionBand(CMainFrame& frame, CDC* dc, const CRect& band);

// The bitmap title bar ("title_Chart.bmp" stretched, the window button of
// the flags at the right end, the title and sub-title texts); 1 when it
// painted, 0 without a DC or without the bar bitmap.
int PaintChartTitleBar(CDC* dc, const CRect& rect, UINT flags, const char* subTitle, const char* title);

// The texts of the caption band: the program's title, and the active page's
// caption in brackets (empty when none or hidden by the profile).
CString CaptionMainTitle(CMainFrame& frame);
CString CaptionSubTitle(CMainFrame& frame);
