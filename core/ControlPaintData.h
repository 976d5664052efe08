#pragma once
// The colours, brushes and fonts the owner-drawn controls share: one
// process-wide set, built on first use and kept until exit.

#include <array>
#include <cstdint>

#include "platform/gdi/GdiObject.h"

class CControlPaintData {
public:
    // A background/text pair with its brush; the frame hub recolours slots.
    struct ColorSlot {
        COLORREF background = 0;
        COLORREF text = 0;
        uint32_t flags = 0;
        CBrush brush;
    };

    CControlPaintData();
    ~CControlPaintData();
    CControlPaintData(const CControlPaintData&) = delete;
    CControlPaintData& operator=(const CControlPaintData&) = delete;

    // Reloads the system colours and rebuilds every colour brush.
    void RefreshColors();
    // The line heights of the normal and the downward vertical font.
    void MeasureFonts();

    HBRUSH m_hbrHighlight = nullptr;
    HBRUSH m_hbrShadow = nullptr;

    COLORREF m_clrBtnFace = 0;
    COLORREF m_clrBtnShadow = 0;
    COLORREF m_clrBtnHilite = 0;
    COLORREF m_clrBtnText = 0;
    COLORREF m_clrWindowFrame = 0;
    COLORREF m_clr3DDkShadow = 0;
    COLORREF m_clr3DLight = 0;
    COLORREF m_clrGrayText = 0;
    COLORREF m_clrHighlight = 0;
    COLORREF m_clrHighlightText = 0;

    COLORREF m_clrBackground = 0;
    COLORREF m_clrText = 0;
    CBrush m_brBackground;

    std::array<ColorSlot, 8> m_slots;

    CBrush m_brBtnFace;
    CBrush m_brHighlight;
    CBrush m_brHalftone;
    CBrush m_br3DDkShadow;

    // Handles other code parks here; deleted with the set.
    std::array<HGDIOBJ, 4> m_extraObjects{};

    CFont m_fontNormal;
    CFont m_fontBold;
    CFont m_fontUnderline;
    CFont m_fontVertDown;
    CFont m_fontVertUp;

    BOOL m_bOldNT = FALSE;
    int m_nBitsPerPixel = 0;
    uint32_t m_reserved = 0;
    int m_cyNormalText = 0;
    int m_cyVertText = 0;

private:
    void CreateFonts();
    void RebuildHalftoneBrush();
};

// The process-wide set, made on first use (after the window system is up).
CControlPaintData& GetControlPaintData();

// Gives the brush a new solid colour; a null brush is left alone.
void SetSolidBrush(CBrush* brush, COLORREF color);

// Which family of Windows the program believes it runs on: 0 the NT family,
// 2 the 95 family, 1 an older one; 1 when the running system is of that kind.
int IsWindowsVersion(int kind);
