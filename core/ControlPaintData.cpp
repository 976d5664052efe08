/*
 * Builds one set of system colours, brushes and fonts at the first call of GetControlPaintData.
 * The constructor loads the colours and brushes, creates the fonts and then measures them, since
 * the line heights need finished fonts. RefreshColors may run again later and replaces the
 * brushes, so a brush handle copied out earlier is dead afterwards.
 */
#include "core/ControlPaintData.h"

#include <cstring>

#include "platform/base/SystemInfo.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

COLORREF Halfway(COLORREF from, COLORREF to)
{
    // The division truncates toward zero, so an odd difference leans to the first colour: 192 to
    // 255 gives 192 + 31 = 223, while 255 to 192 gives 224.
    auto mix = [](int a, int b) { return a + (b - a) / 2; };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

void RecreateSolid(CBrush& brush, COLORREF color)
{
    brush.DeleteObject();
    brush.CreateSolidBrush(color);
}

int CALLBACK NoteFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found)
{
    *reinterpret_cast<BOOL*>(found) = TRUE;
    // Being called at all proves that the family exists, so 0 ends the enumeration at the first
    // match.
    return 0;
}

BOOL FontFamilyInstalled(const char* face)
{
    BOOL found = FALSE;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesA(screen, face, NoteFamily, reinterpret_cast<LPARAM>(&found));
    ::ReleaseDC(nullptr, screen);
    return found;
}

int LineHeight(HFONT font)
{
    HDC screen = ::GetDC(nullptr);
    // Text metrics describe the font selected into the DC. The old font goes back before the
    // shared screen DC is released.
    HGDIOBJ old = ::SelectObject(screen, font);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    // Two pixels are added to the font's own height, so a height of 13 gives a line of 15.
    return metrics.tmHeight + 2;
}

}  // namespace

CControlPaintData::CControlPaintData()
{
    RefreshColors();
    CreateFonts();
    MeasureFonts();
    OSVERSIONINFOA version{};
    // GetVersionExA fails unless the structure's size is filled in first; on failure m_bOldNT
    // keeps its default of FALSE.
    version.dwOSVersionInfoSize = sizeof version;
    if (::GetVersionExA(&version))
        m_bOldNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5;
}

CControlPaintData::~CControlPaintData()
{
    // These two are plain handles without a wrapper object, so they have to be deleted by hand.
    if (m_hbrHighlight)
        ::DeleteObject(m_hbrHighlight);
    if (m_hbrShadow)
        ::DeleteObject(m_hbrShadow);
    // Whoever stores a handle here gives up ownership of it and must not delete it as well. Unused
    // entries stay null.
    for (HGDIOBJ object : m_extraObjects)
        if (object)
            ::DeleteObject(object);
}

void CControlPaintData::RefreshColors()
{
    m_clrBackground = ::GetSysColor(COLOR_BTNFACE);
    m_clrText = ::GetSysColor(COLOR_BTNTEXT);
    RecreateSolid(m_brBackground, m_clrBackground);
    // Slot 0 gets the button face and the others white. Each refresh resets them all, so colours
    // that other code has put into the slots must be applied again afterwards.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        ColorSlot& slot = m_slots[i];
        slot.background = i == 0 ? m_clrBackground : kWhite;
        slot.text = m_clrText;
        slot.flags = 0;
        RecreateSolid(slot.brush, slot.background);
    }

    m_clrBtnFace = ::GetSysColor(COLOR_BTNFACE);
    m_clrBtnShadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_clrBtnHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_clrBtnText = ::GetSysColor(COLOR_BTNTEXT);
    m_clrWindowFrame = ::GetSysColor(COLOR_WINDOWFRAME);
    m_clr3DDkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    m_clr3DLight = ::GetSysColor(COLOR_3DLIGHT);
    m_clrGrayText = ::GetSysColor(COLOR_GRAYTEXT);
    m_clrHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    m_clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);

    // Both handles are null on the constructor's call. On later calls the old brushes must go
    // before the handles are overwritten, or they would leak.
    if (m_hbrShadow)
        ::DeleteObject(m_hbrShadow);
    if (m_hbrHighlight)
        ::DeleteObject(m_hbrHighlight);
    m_hbrShadow = ::CreateSolidBrush(m_clrBtnShadow);
    m_hbrHighlight = ::CreateSolidBrush(m_clrBtnHilite);
    RecreateSolid(m_brBtnFace, m_clrBtnFace);
    RecreateSolid(m_brHighlight, m_clrHighlight);
    RecreateSolid(m_br3DDkShadow, m_clr3DDkShadow);
    // This has to follow the colour loading above, because it mixes m_clrBtnFace and
    // m_clrBtnHilite.
    RebuildHalftoneBrush();
}

void CControlPaintData::RebuildHalftoneBrush()
{
    HDC screen = ::GetDC(nullptr);
    m_nBitsPerPixel = ::GetDeviceCaps(screen, BITSPIXEL);
    ::ReleaseDC(nullptr, screen);
    m_brHalftone.DeleteObject();
    if (m_nBitsPerPixel > 8) {
        m_brHalftone.CreateSolidBrush(Halfway(m_clrBtnFace, m_clrBtnHilite));
        return;
    }
    // A palette screen cannot mix the two, so it dithers them: rows of
    // 0xAA and 0x55, face where a bit is set.
    std::array<uint32_t, 64> pixels{};
    for (int y = 0; y < 8; ++y) {
        // 0xAA sets columns 0, 2, 4 and 6, and 0x55 sets the ones between, so alternating rows
        // give a checkerboard.
        const int bits = (y % 2 == 0) ? 0xAA : 0x55;
        for (int x = 0; x < 8; ++x) {
            const COLORREF c = (bits & (0x80 >> x)) ? m_clrBtnFace : m_clrBtnHilite;
            // A COLORREF keeps red in its low byte, but a 32-bit bitmap pixel keeps blue there, so
            // the channels are reassembled in the other order.
            pixels[y * 8 + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    }
    // The bitmap is needed only while the brush is being made; GDI lets it go afterwards without
    // harming the brush. If it cannot be made, the halftone brush stays empty.
    CBitmap pattern;
    if (pattern.CreateBitmap(8, 8, 1, 32, pixels.data()))
        m_brHalftone.CreatePatternBrush(&pattern);
}

void CControlPaintData::CreateFonts()
{
    // Our menus draw with the default interface font: it stands for the
    // system's menu font.
    LOGFONTA menu{};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof menu, &menu);
    LOGFONTA font{};
    font.lfHeight = menu.lfHeight;
    font.lfWeight = menu.lfWeight;
    font.lfItalic = menu.lfItalic;
    font.lfCharSet = DEFAULT_CHARSET;
    // Character sets 0 to 2 are the ANSI, default and symbol ones, which get a fixed face. Fonts
    // of other sets, such as the East Asian ones, keep their own face name so their characters can
    // still be drawn.
    if (menu.lfCharSet <= 2) {
        const char* face = FontFamilyInstalled("Tahoma") ? "Tahoma" : "MS Sans Serif";
        std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
    } else {
        std::memcpy(font.lfFaceName, menu.lfFaceName, sizeof font.lfFaceName);
    }
    m_fontNormal.CreateFontIndirect(&font);
    font.lfUnderline = 1;
    m_fontUnderline.CreateFontIndirect(&font);
    // The same description is reused for all three fonts, so the underline has to be cleared again
    // before the bold one is made.
    font.lfUnderline = 0;
    font.lfWeight = FW_BOLD;
    m_fontBold.CreateFontIndirect(&font);

    LOGFONTA vertical{};
    // Leaving here means no vertical fonts, and MeasureFonts then records a vertical line height
    // of 0.
    if (!::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof vertical, &vertical))
        return;
    vertical.lfHeight = menu.lfHeight;
    vertical.lfWeight = menu.lfWeight;
    vertical.lfItalic = menu.lfItalic;
    std::memset(vertical.lfFaceName, 0, sizeof vertical.lfFaceName);
    std::strncpy(vertical.lfFaceName, "Arial", sizeof vertical.lfFaceName - 1);
    // Escapement counts tenths of a degree counterclockwise, so 2700 makes the text run downward
    // and 900 further below makes it run upward.
    vertical.lfEscapement = 2700;
    vertical.lfOrientation = 900;
    m_fontVertDown.CreateFontIndirect(&vertical);
    vertical.lfEscapement = 900;
    m_fontVertUp.CreateFontIndirect(&vertical);
}

void CControlPaintData::MeasureFonts()
{
    m_cyNormalText = m_fontNormal.m_hObject ? LineHeight(m_fontNormal) : 0;
    m_cyVertText = m_fontVertDown.m_hObject ? LineHeight(m_fontVertDown) : 0;
}

CControlPaintData& GetControlPaintData()
{
    static CControlPaintData data;
    return data;
}

void SetSolidBrush(CBrush* brush, COLORREF color)
{
    if (!brush)
        return;
    brush->DeleteObject();
    brush->CreateSolidBrush(color);
}

int IsWindowsVersion(int kind)
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExA(&version))
        return 0;
    // NT is tested first, then a major version above 3 marks the 95 family, and kind 1 takes what
    // is left. A failed version query answers 0 for every kind.
    const bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    const bool family95 = !nt && version.dwMajorVersion > 3;
    switch (kind) {
    case 0: return nt ? 1 : 0;
    case 2: return family95 ? 1 : 0;
    case 1: return !nt && !family95 ? 1 : 0;
    default: return 0;
    }
}
