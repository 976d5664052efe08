/*
 * Gives popup menus a flat, owner-drawn look. MenuXP_Prepare runs first, when a popup is about to
 * open: it switches the items to owner-draw, keeps their text and tool-bar images in process-wide
 * maps, and packs the measured sizes into each item's data. MenuXP_MeasureItem later unpacks those
 * sizes, and MenuXP_DrawItem builds a short-lived MenuXPItem that finds its text and image in the
 * maps again and paints itself. MenuXP_MenuChar searches the same stored labels for the typed
 * mnemonic. An item that was not prepared has no stored label and so shows no text.
 */
#include "controls/MenuXP.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>

#include "platform/controls/WinControls.h"
#include "platform/frame/ToolBarCtrl.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/SystemParameters.h"
#include "platform/window/WinApp.h"
#include "controls/XPDraw.h"

namespace {

using ImageRef = std::pair<HIMAGELIST, int>;

// Labels and images of converted items, by command id and by submenu.
struct MenuMaps {
    // Items that share a command id share one entry here, and the last one converted sets the
    // text, whichever menu it is in.
    std::unordered_map<UINT, std::string> labelById;
    std::unordered_map<HMENU, std::string> labelBySubmenu;
    std::unordered_map<UINT, ImageRef> imageById;
    std::unordered_map<HMENU, ImageRef> imageBySubmenu;
    HWND toolBar = nullptr;
};

MenuMaps& Maps()
{
    static MenuMaps maps;
    return maps;
}

constexpr int kIconColumn = 22;
constexpr int kLabelIndent = 30;

// Drops entries whose menu has been destroyed. Windows may hand the same handle value to a new
// menu, which would otherwise pick up the old label or image. Works on the maps keyed by HMENU;
// command ids have no such test.
template <class Map>
void PurgeDeadMenus(Map& map)
{
    std::erase_if(map, [](const auto& entry) { return !::IsMenu(entry.first); });
}

struct Heights {
    int item;
    int separator;
};

// Derives the row heights from the GUI font, the one MenuXP_DrawItem selects. A text height of 13
// gives an item max(15, 16) + 4 = 20 and a separator 13 / 2 + 2 = 8; the floor of 16 keeps room
// for a 16-pixel image. Without a main window the screen's DC is measured.
Heights MeasureHeights()
{
    CWnd* main = AfxGetMainWnd();
    HWND wnd = main ? main->GetSafeHwnd() : nullptr;
    HDC dc = ::GetDC(wnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(wnd, dc);
    return {std::max<int>(metrics.tmHeight + 2, 16) + 4, metrics.tmHeight / 2 + 2};
}

// Asks the registered tool bar for a button with this command id and remembers its image list and
// index. When there is no such button or it has no image, the maps stay as they are. The image
// list still belongs to the tool bar.
void LookUpImage(UINT id, HMENU submenu)
{
    HWND bar = Maps().toolBar;
    if (!bar || !::IsWindow(bar))
        return;
    TBBUTTONINFOA info{};
    info.cbSize = 32;
    info.dwMask = TBIF_IMAGE | TBIF_COMMAND;
    const LRESULT found = ::SendMessageA(bar, TB_GETBUTTONINFOA, id, reinterpret_cast<LPARAM>(&info));
    if (found == -1 || static_cast<UINT>(info.idCommand) != id || info.iImage == -1)
        return;
    const ImageRef image{reinterpret_cast<HIMAGELIST>(::SendMessageA(bar, TB_GETIMAGELIST, 0, 0)), info.iImage};
    if (submenu)
        Maps().imageBySubmenu[submenu] = image;
    else
        Maps().imageById[id] = image;
}

// Saves an item's text and image, then marks it owner-drawn. An item that is already owner-drawn
// is left alone, so reopening a popup keeps the label stored the first time; text changed later
// without clearing the flag is not picked up.
void ConvertItem(HMENU menu, int position)
{
    char text[256] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE | MIIM_ID | MIIM_SUBMENU;
    info.dwTypeData = text;
    // Leaves the last byte of the zeroed buffer untouched, so the text stays terminated; longer
    // labels are cut.
    info.cch = sizeof text - 1;
    if (!::GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info) || (info.fType & MFT_OWNERDRAW))
        return;
    // A second structure with just the type flag in its mask leaves id, state and submenu alone.
    // The old type bits are kept because IsSeparator and the radio-mark test in Draw read them
    // later.
    MENUITEMINFOA type{};
    type.cbSize = sizeof type;
    type.fMask = MIIM_FTYPE;
    type.fType = info.fType | MFT_OWNERDRAW;
    ::SetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &type);
    if (info.fType & MFT_SEPARATOR)
        return;
    if (info.hSubMenu)
        Maps().labelBySubmenu[info.hSubMenu] = text;
    else
        Maps().labelById[info.wID] = text;
    LookUpImage(info.wID, info.hSubMenu);
}

// Replaces the item's data value, so a menu prepared here cannot also keep its own data there.
void WriteItemData(HMENU menu, int position, ULONG_PTR data)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    info.dwItemData = data;
    ::SetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
}

void Box(HDC dc, const RECT& r, COLORREF pen, COLORREF brush)
{
    CPenSelector p(dc, pen);
    CBrushSelector b(dc, brush);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

}  // namespace

// The value 1 merely has to be non-null, since HasMenuXPProp takes null to mean that the property
// is absent.
void SetMenuXPProp(HWND window, bool enable)
{
    if (enable)
        ::SetPropA(window, kMenuXPProp, reinterpret_cast<HANDLE>(1));
    else
        ::RemovePropA(window, kMenuXPProp);
}

bool HasMenuXPProp(HWND window) { return ::GetPropA(window, kMenuXPProp) != nullptr; }

// Images are looked up while an item is converted, so register the bar before a popup first opens;
// items converted earlier do not gain images afterwards. The handle is checked with IsWindow at
// each lookup.
void SetMenuXPToolBar(HWND toolBar) { Maps().toolBar = toolBar; }

// Passing false for `enabled` just skips the work; it does not turn converted items back.
void MenuXP_Prepare(HWND, HMENU menu, bool enabled)
{
    if (!enabled || !::IsMenu(menu))
        return;
    PurgeDeadMenus(Maps().labelBySubmenu);
    PurgeDeadMenus(Maps().imageBySubmenu);
    const Heights heights = MeasureHeights();
    const int count = ::GetMenuItemCount(menu);
    // All items are converted before measuring, because MenuXPItem takes its label from the maps
    // filled here.
    for (int i = 0; i < count; ++i)
        ConvertItem(menu, i);

    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // The widest label and the widest accelerator are shared by the whole popup, so that the two
    // text columns fit every row.
    int labelWidth = 0, acceleratorWidth = 0;
    for (int i = 0; i < count; ++i) {
        const MenuXPItem item(menu, static_cast<UINT>(i), true);
        labelWidth = std::max(labelWidth, item.GetLabelWidth(dc));
        acceleratorWidth = std::max(acceleratorWidth, item.GetAcceleratorWidth(dc));
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);

    for (int i = 0; i < count; ++i) {
        const bool separator = (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        // Label width sits in bits 16 to 31, accelerator width in bits 8 to 15 and height in the
        // low byte. Widths 120 and 45 with height 20 give 0x00782D14. Height and accelerator width
        // must therefore stay below 256. MenuXP_MeasureItem relies on this layout.
        const ULONG_PTR data = separator ? static_cast<ULONG_PTR>(heights.separator)
                                         : (static_cast<ULONG_PTR>(labelWidth & 0xFFFF) << 16) |
                                               (static_cast<ULONG_PTR>(acceleratorWidth & 0xFF) << 8) |
                                               static_cast<ULONG_PTR>(heights.item & 0xFF);
        WriteItemData(menu, i, data);
    }
}

void MenuXP_MeasureItem(MEASUREITEMSTRUCT* mis)
{
    if (!mis || mis->CtlType != ODT_MENU)
        return;
    const auto data = static_cast<std::uint32_t>(mis->itemData);
    mis->itemHeight = data & 0xFF;
    // The extra 42 is the label indent of 30 plus the right margin of 12 used in Draw. The packed
    // example above gives 120 + 45 + 42 = 207.
    mis->itemWidth = mis->itemHeight ? (data >> 16) + ((data >> 8) & 0xFF) + 42 : (data >> 16) + 4;
}

bool MenuXP_DrawItem(DRAWITEMSTRUCT* dis, HWND)
{
    if (!dis || dis->CtlType != ODT_MENU)
        return false;
    HMENU menu = reinterpret_cast<HMENU>(dis->hwndItem);
    if (!::IsMenu(menu))
        return false;
    // For menus, hwndItem carries the menu handle and itemID the command id, hence the lookup by
    // command and not by position.
    const MenuXPItem item(menu, dis->itemID, false);
    {
        // The inner scope ends the font selection first and the drawing DC after it, both before
        // the function returns.
        CClipMemDC dc(dis->hDC, dis->rcItem);
        CStockFontSelector font(dc, DEFAULT_GUI_FONT);
        item.Draw(dc, dis->rcItem, (dis->itemState & ODS_SELECTED) != 0, (dis->itemState & ODS_HOTLIGHT) != 0,
                  (dis->itemState & ODS_INACTIVE) != 0, (dis->itemState & ODS_NOACCEL) != 0);
    }
    return true;
}

// Judges by the first item, since MenuXP_Prepare converts the whole menu. An empty menu has no
// first item and yields false.
bool IsOwnerDrawMenu(HMENU menu)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    return ::IsMenu(menu) && ::GetMenuItemInfoA(menu, 0, TRUE, &info) && (info.fType & MFT_OWNERDRAW);
}

// Finds the item whose label marks the typed letter with &, ignoring case. The lowest position
// wins when several items share a letter, and the answer tells Windows to execute it. Accelerator
// text is not searched, because GetLabel cuts it off.
LRESULT MenuXP_MenuChar(HMENU menu, UINT character, UINT flags)
{
    if (flags != 0 && !((flags & MF_POPUP) && !(flags & MF_SYSMENU)))
        return MNC_IGNORE;
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        std::string label;
        MenuXPItem(menu, static_cast<UINT>(i), true).GetLabel(label);
        std::ranges::transform(label, label.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        // From the end: an & followed by the letter counts unless it is the second of a doubled &&.
        for (std::size_t p = label.size() >= 2 ? label.size() - 1 : 0; p-- > 0;) {
            // p runs from the last but one character down to 0, so p + 1 is a valid index. "&SAVE"
            // matches S at p = 0, while in "R&&D" the & before D follows another & and is passed
            // over.
            if (label[p] != '&' || label[p + 1] != wanted)
                continue;
            if (p == 0 || label[p - 1] != '&')
                return MAKELRESULT(i, MNC_EXECUTE);
        }
    }
    return MNC_IGNORE;
}

LRESULT OnMenuCharXP(HMENU menu, UINT character, UINT flags)
{
    return IsOwnerDrawMenu(menu) ? MenuXP_MenuChar(menu, character, flags) : MNC_IGNORE;
}

// When the item cannot be read, or is a separator, label and image stay empty. Popup items are
// looked up by submenu handle and others by command id, the same split ConvertItem uses for
// storing.
MenuXPItem::MenuXPItem(HMENU menu, UINT item, bool byPosition)
{
    m_info.cbSize = sizeof m_info;
    m_info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_DATA;
    if (!::IsMenu(menu) || !::GetMenuItemInfoA(menu, item, byPosition ? TRUE : FALSE, &m_info) || IsSeparator())
        return;
    MenuMaps& maps = Maps();
    if (m_info.hSubMenu) {
        if (auto it = maps.labelBySubmenu.find(m_info.hSubMenu); it != maps.labelBySubmenu.end())
            m_label = it->second;
        if (auto it = maps.imageBySubmenu.find(m_info.hSubMenu); it != maps.imageBySubmenu.end())
            std::tie(m_images, m_image) = it->second;
    } else {
        if (auto it = maps.labelById.find(m_info.wID); it != maps.labelById.end())
            m_label = it->second;
        if (auto it = maps.imageById.find(m_info.wID); it != maps.imageById.end())
            std::tie(m_images, m_image) = it->second;
    }
}

int MenuXPItem::GetLabel(std::string& out) const
{
    // Without a tab, find returns npos and the whole text is taken. "&Open\tCtrl+O" gives "&Open"
    // here and "Ctrl+O" in GetAccelerator.
    out = m_label.substr(0, m_label.find('\t'));
    return static_cast<int>(out.size());
}

int MenuXPItem::GetAccelerator(std::string& out) const
{
    const auto tab = m_label.find('\t');
    out = tab == std::string::npos ? std::string() : m_label.substr(tab + 1);
    return static_cast<int>(out.size());
}

// Measures with the font choice Draw makes for default items, so the reserved width suits the
// drawn text. Takes the text by value because the first & is removed from labels: it marks the
// mnemonic and uses no width.
int MenuXPItem::TextWidth(HDC dc, std::string text, bool label) const
{
    if (IsSeparator() || text.empty())
        return 0;
    CFontSelector font(dc, IsDefault());
    if (label)
        if (const auto amp = text.find('&'); amp != std::string::npos)
            text.erase(amp, 1);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int MenuXPItem::GetLabelWidth(HDC dc) const
{
    std::string text;
    GetLabel(text);
    return TextWidth(dc, text, true);
}

int MenuXPItem::GetAcceleratorWidth(HDC dc) const
{
    std::string text;
    GetAccelerator(text);
    return TextWidth(dc, text, false);
}

// Paints back to front: background, text, check box, then image or mark. Separators and items
// without a label return early.
void MenuXPItem::Draw(HDC dc, const RECT& rect, bool selected, bool hot, bool inactive, bool noAccelCues) const
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const bool disabled = IsDisabled();
    if (selected || (hot && !inactive)) {
        Box(dc, rect, highlight, disabled ? AdjustColor(face, 73, 0) : AdjustColor(highlight, 70, -57));
    } else {
        Fill(dc, RECT{rect.left, rect.top, kIconColumn, rect.bottom}, AdjustColor(face, 20, 0));
        Fill(dc, RECT{kIconColumn, rect.top, rect.right, rect.bottom}, AdjustColor(face, 75, 0));
    }
    if (IsSeparator()) {
        const int y = (rect.top + rect.bottom) / 2;
        CPenSelector pen(dc, AdjustColor(face, -18, 0));
        ::MoveToEx(dc, rect.left + kLabelIndent, y, nullptr);
        ::LineTo(dc, rect.right - 1, y);
        return;
    }
    std::string label;
    if (!GetLabel(label))
        return;
    ::SetTextColor(dc, inactive ? ::GetSysColor(COLOR_BTNSHADOW)
                                : disabled ? AdjustColor(face, -18, 0) : ::GetSysColor(COLOR_MENUTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    UINT format = DT_VCENTER | DT_SINGLELINE;
    BOOL cues = TRUE;
    // The underlines are hidden only if the item state asks for it and the system setting confirms
    // it; if the query fails they stay visible.
    if (noAccelCues && ::SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &cues, 0) && !cues)
        format |= DT_HIDEPREFIX;
    {
        CFontSelector font(dc, IsDefault());
        RECT text = rect;
        text.left += kLabelIndent;
        ::DrawTextA(dc, label.c_str(), -1, &text, format);
        std::string accelerator;
        if (GetAccelerator(accelerator)) {
            RECT right = rect;
            right.right -= 12;
            ::DrawTextA(dc, accelerator.c_str(), -1, &right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // Also used below as the ground of the radio and check marks, so it has to follow the colour
    // of the box.
    COLORREF checkColour = AdjustColor(highlight, 70, -57);
    if (IsChecked()) {
        checkColour = disabled ? AdjustColor(face, 73, 0) : selected ? AdjustColor(highlight, 50, -50) : checkColour;
        Box(dc, RECT{rect.left + 1, rect.top + 1, rect.left + 20, rect.bottom - 1}, highlight, checkColour);
    }
    // An image takes the place of the check mark; a checked item with an image is recognised by
    // the box behind it.
    if (m_images && m_image != -1) {
        // A disabled item shows just a one-colour silhouette. A selected, unchecked one gets the
        // silhouette at offset 4 as a shadow and the image at offset 2, so it seems raised;
        // otherwise the image sits at 3.
        if (disabled || (selected && !IsChecked())) {
            HICON icon = ImageList_GetIcon(m_images, m_image, ILD_NORMAL);
            HBRUSH brush = ::CreateSolidBrush(disabled ? AdjustColor(face, -27, 0) : AdjustColor(highlight, 50, -66));
            const int offset = disabled ? 3 : 4;
            ::DrawStateA(dc, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, rect.left + offset, rect.top + offset,
                         16, 16, DST_ICON | DSS_MONO);
            ::DeleteObject(brush);
            ::DestroyIcon(icon);
        }
        if (!disabled) {
            const int offset = selected && !IsChecked() ? 2 : 3;
            ImageList_Draw(m_images, m_image, dc, rect.left + offset, rect.top + offset, ILD_TRANSPARENT);
        }
        return;
    }
    if (!IsChecked())
        return;
    if (m_info.fType & MFT_RADIOCHECK) {
        // With left 0, top 0 and bottom 20 the centre is (12, 10), and the ellipse spans 8 to 15
        // by 7 to 14.
        const int cx = (rect.left + 5 + rect.left + 20) / 2;
        const int cy = (rect.top + rect.bottom) / 2;
        const COLORREF mark = disabled ? AdjustColor(face, -27, 0) : ::GetSysColor(COLOR_MENUTEXT);
        {
            CPenSelector pen(dc, mark);
            CBrushSelector brush(dc, mark);
            ::Ellipse(dc, cx - 4, cy - 3, cx + 3, cy + 4);
        }
        ::SetPixel(dc, cx + 1, cy + 2, checkColour);
    } else {
        HBITMAP check = ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECK));
        // Gives the check bitmap's ground the colour of the box; the old background colour is put
        // back afterwards.
        const COLORREF oldBk = ::SetBkColor(dc, checkColour);
        ::DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(check), 0, rect.left + 5, rect.top + 3, 15,
                     rect.bottom - rect.top, DST_BITMAP);
        ::SetBkColor(dc, oldBk);
        ::DeleteObject(check);
    }
}
