#pragma once
// The small drawing toolkit of the flat ("XP") controls: an off-screen DC
// copied back at the end of its scope, scoped pen/brush/font selectors,
// the HLS tint maker every flat control derives its colours from, and a
// mouse hover tracker.

#include "platform/gdi/WinGdi.h"
#include "platform/window/WinUser.h"

// Paints off screen in the target's own coordinates and copies the
// rectangle back when it goes away; an empty rectangle means the clip box.
class CClipMemDC {
public:
    CClipMemDC(HDC target, const RECT& rect);
    ~CClipMemDC();
    CClipMemDC(const CClipMemDC&) = delete;
    CClipMemDC& operator=(const CClipMemDC&) = delete;
    HDC GetSafeHdc() const { return m_dc; }
    operator HDC() const { return m_dc; }
    const RECT& Rect() const { return m_rect; }

private:
    HDC m_target;
    RECT m_rect;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Selects a created object into a DC and, at scope end, selects the old one
// back and deletes the created one.
class CGdiSelector {
public:
    CGdiSelector(const CGdiSelector&) = delete;
    CGdiSelector& operator=(const CGdiSelector&) = delete;

protected:
    explicit CGdiSelector(HDC dc) : m_dc(dc) {}
    ~CGdiSelector() { Release(); }
    void Select(HGDIOBJ object, bool owned);
    void Release();

    HDC m_dc;
    HGDIOBJ m_object = nullptr;
    HGDIOBJ m_old = nullptr;
    bool m_owned = false;
};

class CPenSelector : public CGdiSelector {
public:
    CPenSelector(HDC dc, COLORREF colour) : CGdiSelector(dc) { SetColor(colour); }
    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return m_colour; }

private:
    COLORREF m_colour = 0;
};

// Colour -1 selects the hollow brush.
class CBrushSelector : public CGdiSelector {
public:
    CBrushSelector(HDC dc, COLORREF colour) : CGdiSelector(dc) { SetColor(colour); }
    void SetColor(COLORREF colour);
};

// Makes the DC's current font bold or normal; creates nothing when it already is.
class CFontSelector : public CGdiSelector {
public:
    CFontSelector(HDC dc, bool bold);
    bool Created() const { return m_object != nullptr; }
};

class CStockFontSelector {
public:
    CStockFontSelector(HDC dc, int stockIndex, COLORREF textColour = 0xFF000000);
    ~CStockFontSelector();
    CStockFontSelector(const CStockFontSelector&) = delete;
    CStockFontSelector& operator=(const CStockFontSelector&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
    COLORREF m_oldText = static_cast<COLORREF>(-1);
};

// Hue, lightness and saturation bytes packed as a COLORREF's red, green and blue.
COLORREF RGBtoHLS(COLORREF colour);
COLORREF HLStoRGB(COLORREF hls);
// Moves lightness and saturation by the percentages towards white/full (> 0) or black/grey (< 0).
COLORREF AdjustColor(COLORREF colour, int lightness, int saturation);

// The tints the flat controls share.
namespace xp_tint {
COLORREF FaceLight();
COLORREF MenuPaper();
COLORREF DarkLine();
COLORREF GreyImage();
COLORREF Selection();
COLORREF Pressed();
COLORREF Hover();
}  // namespace xp_tint

class CMouseHoverTracker {
public:
    enum : unsigned { kInvalidate = 1, kFrameChanged = 2 };
    void Init(HWND owner, unsigned options);
    bool OnMouseMove(HWND window = nullptr);
    void OnMouseLeave(HWND window = nullptr);
    bool IsHover() const { return m_hover; }

private:
    void Apply();
    void TrackLeave(HWND window, bool cancel);

    HWND m_owner = nullptr;
    HWND m_tracked = nullptr;
    unsigned m_options = 0;
    bool m_hover = false;
};
