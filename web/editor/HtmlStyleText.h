#pragma once
// The texts of the editor's styles and dialogs: CSS lengths in pixels,
// FONT sizes in pixels, colour texts and the table the insertion dialog
// makes.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// A CSS length in pixels: the leading integer, with pt, mm, cm, pc and in
// converted (integer arithmetic); 0 when there is no number.
int ParseCssLength(const char* text);
// FONT size 1..7 in pixels; 0 for other sizes.
int FontSizePixels(int size);

// "#RRGGBB" of a COLORREF (red in the low byte).
CString FormatColourText(COLORREF colour);
// A colour text for a table tag: "#" dropped, the first six characters with
// non-hex ones as "0", fewer than six padded to "#" + six; "" when nothing
// of it is hex.
CString NormaliseColourText(const CString& text);

// What the table dialog gives for a new table.
struct TableInsertion {
    CString rows = "4";
    CString columns = "4";
    CString width;
    CString height;
    CString cellSpacing;
    CString cellPadding;
    int rules = -1;  // 0 all, 1 rows, 2 cols, 3 none, -1 no entry
    CString border;
    CString borderColour;
    CString background;
};
// The table's HTML; empty when the row or column count is not 1 to 100.
CString BuildTableInsertion(const TableInsertion& values);
