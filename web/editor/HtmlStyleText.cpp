/*
 * Converts CSS lengths, FONT sizes and colours between text and numbers, and builds the HTML of a
 * new table from the texts of a dialog. The functions keep no state between calls.
 * BuildTableInsertion checks the counts first, then adds one attribute after another, passing both
 * colours through NormaliseColourText and leaving out what has no usable value.
 */
#include "web/editor/HtmlStyleText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

int ParseCssLength(const char* text)
{
    if (!text)
        return 0;
    const long n = std::atol(text);
    if (n == 0)
        return 0;
    const auto value = static_cast<unsigned long>(n);
    // A non-zero number takes up at least one character, so the search for a unit can start at the
    // second.
    const char* units = *text ? text + 1 : text;
    struct Unit {
        const char* name;
        unsigned long times;
        unsigned long per;
    };
    // Multiplying before dividing keeps the precision: "12pt" gives 12 * 4 / 3 = 16 and "10mm"
    // gives 380 / 10 = 38. The match is case-sensitive, and a text with none of these units, such
    // as "20px", keeps its plain number.
    constexpr Unit kUnits[] = {{"pt", 4, 3}, {"mm", 38, 10}, {"cm", 38, 1}, {"pc", 16, 1}, {"in", 96, 1}};
    for (const Unit& unit : kUnits)
        if (std::strstr(units, unit.name))
            return static_cast<int>(value * unit.times / unit.per);
    return static_cast<int>(n);
}

int FontSizePixels(int size)
{
    constexpr int kPixels[] = {10, 14, 16, 18, 24, 32, 48};
    return size >= 1 && size <= 7 ? kPixels[size - 1] : 0;
}

CString FormatColourText(COLORREF colour)
{
    CString text;
    // The width of 2 pads with a space, which the Replace below turns into "0": 0x0000FF gives
    // "#FF 0 0" and then "#FF0000".
    text.Format("#%2X%2X%2X", static_cast<unsigned>(colour & 0xFF), static_cast<unsigned>((colour >> 8) & 0xFF),
                static_cast<unsigned>((colour >> 16) & 0xFF));
    text.Replace(' ', '0');
    return text;
}

CString NormaliseColourText(const CString& text)
{
    CString plain = text;
    plain.Remove('#');
    if (plain.IsEmpty())
        return CString();
    // "#12G" becomes "12G", then "120", and is padded to "#120000". Six digits are returned
    // without a "#".
    CString digits = plain.Left(6);
    bool any = false;
    for (int i = 0; i < digits.GetLength(); ++i) {
        if (std::isxdigit(static_cast<unsigned char>(digits[i])))
            any = true;
        else
            digits.SetAt(i, '0');
    }
    if (!any)
        return CString();
    if (digits.GetLength() == 6)
        return digits;
    return ("#" + digits + "000000").Left(7);
}

CString BuildTableInsertion(const TableInsertion& values)
{
    // A text without a number counts as 0 and fails the range check, which also limits the result
    // to 10,000 cells.
    const int rows = std::atoi(values.rows);
    const int columns = std::atoi(values.columns);
    if (rows < 1 || rows > 100 || columns < 1 || columns > 100)
        return CString();
    CString width = values.width;
    CString height = values.height;
    width.MakeLower();
    height.MakeLower();
    // This needs the lower-case text, so that "100PX" also becomes "100".
    width.Replace("px", "");
    height.Replace("px", "");

    CString tag = "<TABLE ";
    CString style = " style=\"";
    // Texts under two characters add nothing, so "5px", already cut to "5", leaves no declaration.
    // Percentages are capped: "150%" gives 100%.
    auto addLength = [&style](const CString& text, const char* name) {
        if (text.GetLength() < 2)
            return;
        const unsigned n = static_cast<unsigned>(std::atoi(text));
        CString declaration;
        if (text.Find('%') >= 0)
            declaration.Format("%s: %u%%;", name, n > 100 ? 100u : n);
        else
            declaration.Format("%s: %upx;", name, n);
        style += declaration;
    };
    addLength(width, "WIDTH");
    addLength(height, "HEIGHT");
    style += "\"";
    // The bare attribute start holds no colon, so one is found only after a length was added;
    // otherwise the style is dropped.
    if (style.Find(':') > 4)
        tag += style;
    CString part;
    if (!values.cellSpacing.IsEmpty()) {
        part.Format(" cellSpacing=%u", static_cast<unsigned>(std::atoi(values.cellSpacing)));
        tag += part;
    }
    if (!values.cellPadding.IsEmpty()) {
        part.Format(" cellPadding=%u", static_cast<unsigned>(std::atoi(values.cellPadding)));
        tag += part;
    }
    constexpr const char* kRules[] = {" rules=all", " rules=rows", " rules=cols", " rules=none"};
    // The value indexes kRules, and -1 writes no attribute.
    if (values.rules >= 0 && values.rules <= 3)
        tag += kRules[values.rules];
    if (!values.border.IsEmpty()) {
        part.Format(" border=%u", static_cast<unsigned>(std::atoi(values.border)));
        tag += part;
    }
    if (const CString colour = NormaliseColourText(values.borderColour); !colour.IsEmpty())
        tag += " borderColor=" + colour;
    if (const CString colour = NormaliseColourText(values.background); !colour.IsEmpty())
        tag += " bgColor=" + colour;
    tag += ">";
    for (int row = 0; row < rows; ++row) {
        tag += "<TR>";
        for (int column = 0; column < columns; ++column)
            tag += "<TD><P>&nbsp;</P></TD>";
        tag += "</TR>";
    }
    tag += "</TABLE>";
    return tag;
}
