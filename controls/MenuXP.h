#pragma once
// Popup menus drawn in the flat look: an icon column, tool-bar images beside
// the commands, a highlighted selection box, bold default items and right-
// aligned accelerators. A window opts in with a property and calls these
// functions from its own WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM and
// WM_MENUCHAR handlers.

#include <string>

#include "platform/controls/WinMenu.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/Wnd.h"

void SetMenuXPProp(HWND window, bool enable);
inline void SetMenuXPProp(CWnd* window, bool enable) { SetMenuXPProp(window->GetSafeHwnd(), enable); }
bool HasMenuXPProp(HWND window);
inline bool HasMenuXPProp(CWnd* window) { return HasMenuXPProp(window->GetSafeHwnd()); }

// The tool bar whose images stand beside the commands it knows (the main
// frame's standard tool bar registers itself here); null for none.
void SetMenuXPToolBar(HWND toolBar);

void MenuXP_Prepare(HWND owner, HMENU menu, bool enabled);
inline void MenuXP_Prepare(CWnd* owner, HMENU menu, bool enabled)
{
    MenuXP_Prepare(owner ? owner->GetSafeHwnd() : nullptr, menu, enabled);
}
// The form WM_INITMENUPOPUP handlers call with the popup's position (not used).
inline void MenuXP_Prepare(HWND owner, HMENU menu, UINT /*position*/, bool enabled) { MenuXP_Prepare(owner, menu, enabled); }
void MenuXP_MeasureItem(MEASUREITEMSTRUCT* mis);
bool MenuXP_DrawItem(DRAWITEMSTRUCT* dis, HWND window);
LRESULT MenuXP_MenuChar(HMENU menu, UINT character, UINT flags);
bool IsOwnerDrawMenu(HMENU menu);
// A WM_MENUCHAR handler's answer: the flat menus' mnemonic search for an
// owner-drawn menu, else MNC_IGNORE (the window then does its default processing).
LRESULT OnMenuCharXP(HMENU menu, UINT character, UINT flags);

// One menu item as the flat look sees it.
class MenuXPItem {
public:
    MenuXPItem(HMENU menu, UINT item, bool byPosition);

    int GetLabel(std::string& out) const;
    int GetAccelerator(std::string& out) const;
    int GetLabelWidth(HDC dc) const;
    int GetAcceleratorWidth(HDC dc) const;
    void Draw(HDC dc, const RECT& rect, bool selected, bool hot, bool inactive, bool noAccelCues) const;

    bool IsSeparator() const { return (m_info.fType & MFT_SEPARATOR) != 0; }
    bool IsDisabled() const { return (m_info.fState & MFS_GRAYED) == MFS_GRAYED; }
    bool IsDefault() const { return (m_info.fState & MFS_DEFAULT) != 0; }
    bool IsChecked() const { return (m_info.fState & MFS_CHECKED) != 0; }
    const MENUITEMINFOA& Info() const { return m_info; }

private:
    int TextWidth(HDC dc, std::string text, bool label) const;

    MENUITEMINFOA m_info{};
    std::string m_label;
    HIMAGELIST m_images = nullptr;
    int m_image = -1;
};

constexpr const char* kMenuXPProp = "XPWndProp_MenuXP";
