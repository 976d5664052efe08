#pragma once
// Colours and fonts of the grids: public-data items addressed by id (colour
// items 4 背景, 9 上涨, 10 下跌, 11 平盘, 78/79 grid lines, 89/90 highlight,
// 95/96 sort highlight, 125-127 texts; font items 2005-2007, 2016, 2019,
// 2024). A source installed by the program supplies them; without one the
// built-in quote-board scheme serves.

#include "platform/base/CString.h"
#include "platform/gdi/WinGdi.h"

class CFont;

class GridStyleSource {
public:
    virtual ~GridStyleSource() = default;
    // CLR_INVALID when the source has no such item.
    virtual COLORREF Color(int itemId) = 0;
    // Null when the source has no such item.
    virtual CFont* Font(int itemId) = 0;
    // The value text of an option item, empty when there is none.
    virtual CString OptionText(int optionId) = 0;
    // The public data's option word tested against a mask.
    virtual bool OptionBit(unsigned mask) = 0;
    // Writes the option item into the current colour scheme with the text
    // as its value; false when there is no such item or no current scheme.
    virtual bool SaveOption(int optionId, const CString& text) { return false; }
};

// The installed source, or null for the built-in scheme; not owned.
void SetGridStyleSource(GridStyleSource* source);

COLORREF GridColor(int itemId);
CFont* GridFont(int itemId);
// An underlined copy of the font, two units smaller (the value font).
CFont* GridUnderlineFont(CFont* font);
CString GridOptionText(int optionId);
bool GridOptionBit(unsigned mask);
bool GridSaveOption(int optionId, const CString& text);

// Colour item ids the painters use.
enum GridColorItem : int {
    kColorBackground = 4,
    kColorRise = 9,
    kColorFall = 10,
    kColorLevel = 11,
    kColorVolume = 13,  // 现手
    kColorHorzLine = 78,
    kColorVertLine = 79,
    kColorHighlightBack = 89,
    kColorHighlightText = 90,
    kColorSortDescending = 95,
    kColorSortAscending = 96,
    kColorHeaderText = 125,
    kColorFixedText = 126,
    kColorDynamicText = 127,
};

enum GridFontItem : int {
    kFontHeader = 2005,
    kFontFixed = 2006,
    kFontData = 2007,
    kFontPrintTitle = 2016,
    kFontCode = 2019,
    kFontBig = 2024,
};
