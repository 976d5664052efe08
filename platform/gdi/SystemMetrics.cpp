// System colours and metrics: the classic desktop scheme, fixed so that
// every machine draws the same.

#include <array>
#include <mutex>

#include "platform/gdi/detail/DeviceContext.h"

using namespace tidemark::gdi::detail;

namespace {

// Valid colour indexes run from 0 to 30; the three arrays below share this size and indexing.
constexpr int kColorCount = 31;

// The mutex guards all three arrays. It is not recursive, so nothing called while it is held may
// come back into the colour functions.
struct SystemColors {
    std::mutex mutex;
    // An entry's position is its COLOR_ index, so the order must not change. The unused entry 25
    // has to stay, or COLOR_HOTLIGHT would slip from 26 to 25 and the entries after it with it.
    std::array<COLORREF, kColorCount> colors{
        RGB(212, 208, 200),  // COLOR_SCROLLBAR
        RGB(58, 110, 165),   // COLOR_BACKGROUND
        RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
        RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
        RGB(212, 208, 200),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
        RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
        RGB(128, 128, 128),  // COLOR_APPWORKSPACE
        RGB(10, 36, 106),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),     // COLOR_3DDKSHADOW
        RGB(212, 208, 200),  // COLOR_3DLIGHT
        RGB(0, 0, 0),        // COLOR_INFOTEXT
        RGB(255, 255, 225),  // COLOR_INFOBK
        RGB(181, 181, 181),  // 25: unused
        RGB(0, 0, 128),      // COLOR_HOTLIGHT
        RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
        RGB(49, 106, 197),   // COLOR_MENUHILIGHT
        RGB(212, 208, 200),  // COLOR_MENUBAR
    };
    // Empty until GetSysColorBrush first asks for the index. The objects are kept here besides
    // their handles so that SetSysColors can recolour them in place.
    std::array<std::shared_ptr<BrushObject>, kColorCount> brushes{};
    std::array<HBRUSH, kColorCount> handles{};
};

// The local static is set up once even when several threads arrive together, and the object is
// never deleted.
SystemColors& Colors()
{
    static auto* colors = new SystemColors;  // used by objects destroyed at exit
    return *colors;
}

}  // namespace

// An index out of range gives 0, which is also black, so a caller cannot tell it from a real
// colour such as COLOR_WINDOWTEXT.
DWORD GetSysColor(int index)
{
    if (index < 0 || index >= kColorCount)
        return 0;
    SystemColors& s = Colors();
    std::lock_guard lock(s.mutex);
    return s.colors[static_cast<size_t>(index)];
}

// Makes the brush on the first request and returns the same handle from then on, so repeated calls
// create no further objects. An index out of range gives null.
HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= kColorCount)
        return nullptr;
    SystemColors& s = Colors();
    std::lock_guard lock(s.mutex);
    const auto i = static_cast<size_t>(index);
    // Checked and filled under one lock, so two threads asking together cannot register two
    // brushes for one colour. The brush is complete before Register gives it a handle.
    if (!s.brushes[i]) {
        auto brush = std::make_shared<BrushObject>();
        brush->style = BS_SOLID;
        brush->color = s.colors[i];
        brush->permanent = true;
        s.brushes[i] = brush;
        s.handles[i] = Register<HBRUSH>(brush);
    }
    return s.handles[i];
}

// A count of 0 succeeds and may come with null arrays. An index out of range is skipped while the
// other pairs still take effect, and the result remains TRUE.
BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colors)
{
    if (count < 0 || (count > 0 && (!indexes || !colors)))
        return FALSE;
    SystemColors& s = Colors();
    std::lock_guard lock(s.mutex);
    for (int k = 0; k < count; ++k) {
        if (indexes[k] < 0 || indexes[k] >= kColorCount)
            continue;
        const auto i = static_cast<size_t>(indexes[k]);
        s.colors[i] = PlainColor(colors[k]);
        // Changes the existing object, so handles already given out stay valid and refer to the
        // new colour. A brush not made yet needs nothing, as it will take its colour from the
        // table. Copying the stored value keeps it equal to what GetSysColor returns.
        if (s.brushes[i])
            s.brushes[i]->color = s.colors[i];
    }
    return TRUE;
}

namespace tidemark::gdi::detail {

std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush)
{
    // (HBRUSH)(COLOR_xxx + 1) names the system colour's brush.
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // Values 1 to 31 stand for indexes 0 to 30: COLOR_WINDOW + 1 is 6 and yields the brush of
    // index 5. Zero stays an ordinary null handle, which is why callers add 1. Real brush handles
    // must therefore lie above 31. GetSysColorBrush has released the colour mutex by the time
    // LookupBrush runs.
    if (value >= 1 && value <= kColorCount)
        return LookupBrush(GetSysColorBrush(static_cast<int>(value - 1)));
    return LookupBrush(brush);
}

}  // namespace tidemark::gdi::detail

// Sizes of the screen and of maximised windows are worked out from ScreenSize on each call; the
// other metrics are constants.
int GetSystemMetrics(int index)
{
    const SIZE screen = ScreenSize();
    constexpr int kCaption = 18;
    constexpr int kTaskBar = 30;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED: return screen.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return screen.cy;
    // The task bar takes height alone, so the maximised width is the full screen's. A screen 1080
    // high leaves 1050.
    case SM_CYMAXIMIZED: return screen.cy - kTaskBar;
    case SM_CXFULLSCREEN: return screen.cx;
    // Takes off the task bar and the 19 pixels reported as SM_CYCAPTION: 1080 - 30 - 18 - 1 =
    // 1031. The two caption expressions must change together.
    case SM_CYFULLSCREEN: return screen.cy - kTaskBar - kCaption - 1;
    case SM_CXMAXTRACK: return screen.cx + 12;
    case SM_CYMAXTRACK: return screen.cy + 12;
    // The virtual screen is the screen itself, starting at 0, 0 and with the same size, which
    // agrees with the single monitor reported for SM_CMONITORS.
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return kCaption + 1;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return kCaption;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_DBCSENABLED:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_NETWORK: return 1;
    case SM_CXPADDEDBORDER: return 0;
    // An unknown index gives the same 0 as metrics that really are zero, such as
    // SM_CXPADDEDBORDER.
    default: return 0;
    }
}
