#pragma once
// The Gann hexagon: numbers 1 to 816 on 16 nested hexagons around the
// page's centre, twelve month spokes, the lines of a start date and its
// right and 120-degree angles, the start price's number in red, and the
// user's marks on single numbers.

#include <array>
#include <vector>

#include "draw/figures/DrawGannBase.h"

struct GannNumber {
    int number = 0;
    int flags = 0;  // bits 0-1 the mark (0, 1, 2); 0x10 the start price's number
    RECT rect{};    // the text box as last painted, 1 pixel larger
};

struct GannSide {
    std::vector<GannNumber> items;  // kept while the count stays, with their marks
    POINT from{};
    POINT to{};
};

constexpr int GANN_RINGS = 16;
constexpr int GANN_PRICE_BIT = 0x10;

class CDrawGannHexagon : public CDrawGannBase {
    DECLARE_DYNCREATE(CDrawGannHexagon)
public:
    CDrawGannHexagon();

    int GetContextMenuId(UINT, int, int) override { return 26090; }
    int GetTipText(void*, int, int*) override { return FALSE; }
    void Draw(CDC* dc, const RECT* area) override;
    BOOL SelectAt(int flag, int x, int y) override;
    CString GetTitle() const override;
    POINT GetOrigin() const override;
    BOOL Layout() override;
    // "参数设置..." and a double click on the title: the parameter dialog;
    // TRUE when a parameter changed.
    int EditParams() override;

    void SetStartDate(int date)
    {
        m_nStartDate = date;
        m_bLaidOut = FALSE;
    }
    // Degrees of the start date from 21 March (month x 30 + day - 111).
    static int DayOffset(int date);
    const GannSide& Side(int ring, int side) const { return m_rings[static_cast<size_t>(ring)][static_cast<size_t>(side)]; }
    // Where item j (1-based) of a side stands, the scroll offset included.
    POINT ItemPosition(int ring, int side, int j) const;
    int PriceNumber() const { return m_nPriceNumber; }

private:
    void SetRing(int ring, double radius, int firstNumber);
    void DrawAngles(CDC* dc);
    void DrawNumber(CDC* dc, const RECT* area, GannNumber& item, POINT p);

    std::array<std::array<GannSide, 6>, GANN_RINGS> m_rings{};
    POINT m_centre{};
    int m_nRadius = 0;
    int m_nDayOffset = 0;
    int m_nPriceNumber = 0;
};
