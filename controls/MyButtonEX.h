#pragma once
// An owner-drawn push button in flat colours: dark fill, coloured frame,
// white caption; after a press it keeps a dark grey fill until drawn whole.

#include "platform/controls/Button.h"

class CMyButtonEX : public CButton {
    DECLARE_DYNAMIC(CMyButtonEX)
public:
    CMyButtonEX() = default;
    void SetFrameColor(COLORREF colour) { m_frame = colour; }
    void SetBkColor(COLORREF colour) { m_fill = colour; }
    void SetTextColor(COLORREF colour) { m_caption = colour; }

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    void Paint(HDC dc, const RECT& rect, COLORREF fill);
    void Caption(HDC dc, const RECT& rect);

    COLORREF m_fill = RGB(0, 0, 0);
    COLORREF m_frame = RGB(255, 0, 0);  // 0x0000FF
    COLORREF m_pressedFill = RGB(0x33, 0x33, 0x33);
    COLORREF m_caption = RGB(255, 255, 255);
};
