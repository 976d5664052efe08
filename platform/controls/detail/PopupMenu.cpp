// Popup menus: TrackPopupMenu shows the menu as a window of ours (class
// "#32768") and runs the menu's own loop until an item is chosen or the
// menu is dismissed. Owner-drawn items are measured and drawn by the owner
// (WM_MEASUREITEM, WM_DRAWITEM with the popup's DC), so they draw through
// the drawing layer like everything else.

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "platform/controls/WinMenu.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/MenuModel.h"
#include "platform/controls/detail/TestHooks.h"
#include "platform/gdi/WinGdi.h"
#include "platform/window/NestedLoops.h"

namespace tidemark::controls::detail {

namespace {

// Text and item bitmaps start this far from the row's left edge. The 13-pixel check mark is drawn
// from 3 to 16, so it fits inside.
constexpr int kCheckColumn = 20;
// This is reserved at the right of text and bitmap rows even without a submenu, so measuring and
// painting must both use it.
constexpr int kArrowColumn = 18;
constexpr int kSeparatorHeight = 8;
// Besides insetting the rows, this is subtracted from a submenu's y so that its first row lines up
// with the item that opened it.
constexpr int kBorder = 3;
constexpr UINT kAnyButtonUp = 0;

// Created on the first call and then shared by measuring and painting. Callers select it but must
// not delete it.
HFONT MenuFont()
{
    static HFONT font = [] {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = GB2312_CHARSET;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
        return ::CreateFontIndirectA(&lf);
    }();
    return font;
}

// Items marked MFS_DEFAULT use this font. MeasureLevel and PaintItem must pick it under the same
// condition, or the text would not fit the measured width.
HFONT MenuBoldFont()
{
    static HFONT font = [] {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        lf.lfCharSet = GB2312_CHARSET;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
        return ::CreateFontIndirectA(&lf);
    }();
    return font;
}

struct Tracking;

// One shown level of the menu (the popup and any submenu opened from it).
struct Level {
    // Points back to the Tracking that owns this level, and outlives it because the levels are
    // closed before the tracking call returns.
    Tracking* tracking = nullptr;
    HWND hwnd = nullptr;
    // Copied when the level opens, so indexes stay stable while it is shown. Later changes to the
    // HMENU, including the highlight bit, do not reach this copy.
    MenuSnapshot menu;
    // Runs parallel to menu.items: index i in one is index i in the other.
    std::vector<RECT> rects;       // item rectangles in the popup's client coordinates
    std::vector<int> columnRight;  // right edge of each item's column
    // An index into menu.items, or -1 when no row is highlighted. Change it through SetHilite,
    // which also updates the HMENU bit, the window and the owner.
    int hilite = -1;
    // Lets OpenSubmenu recognise that the wanted child is already open. CloseLevelsAbove sets it
    // back to -1 when the child goes.
    int openedFrom = -1;  // item of the parent level that opened this one
};

// The state of one TrackPopupMenuEx call, living on that call's stack. The first level is the
// popup itself and the last is the deepest open submenu, which receives the keys. Levels are held
// by unique_ptr so that references to them survive growth of the vector.
struct Tracking {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<std::unique_ptr<Level>> levels;
    // Setting this is how handlers end the menu. The loop in TrackPopupMenuEx tests it between
    // messages and does the closing itself, so a handler never tears down levels it is still using
    // on that account.
    bool done = false;
    UINT chosen = 0;
    // Kept apart from the id so that choosing an item whose id is 0 still differs from dismissing
    // the menu.
    bool chose = false;
    // Set once the pointer moves over a popup or a button goes down in one. Until then a button
    // release chooses nothing.
    bool mouseMoved = false;
};

// The innermost menu running on this thread. A recursive call saves the outer value and puts it
// back, so window messages find the right levels.
thread_local Tracking* t_tracking = nullptr;

// Returns null for a popup whose window is still being created or is already being closed, since
// the level joins the list after creation and leaves it before destruction. Callers must handle
// that.
Level* LevelOf(HWND hwnd)
{
    if (!t_tracking)
        return nullptr;
    for (auto& level : t_tracking->levels)
        if (level->hwnd == hwnd)
            return level.get();
    return nullptr;
}

UINT ItemIdForMessages(const MenuItem& item)
{
    // A submenu item is identified to the owner by its menu handle, cut to 32 bits, as owner-draw
    // messages do for popup items.
    return item.submenu ? static_cast<UINT>(reinterpret_cast<uintptr_t>(item.submenu)) : item.id;
}

// --- Layout

void MeasureLevel(Level& level)
{
    // Works in two passes: first each item's size is found, then the sizes are stacked into
    // columns and the window is resized to fit. The window must already exist.
    HWND owner = level.tracking->owner;
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = ::SelectObject(hdc, MenuFont());
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    // Rows are at least 18 pixels high: a font height of 12 gives 18, and one of 16 gives 22.
    const int textHeight = std::max(18, static_cast<int>(tm.tmHeight) + 6);
    const auto& items = level.menu.items;
    std::vector<SIZE> sizes(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (item.type & MFT_OWNERDRAW) {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_MENU;
            mis.itemID = ItemIdForMessages(item);
            mis.itemData = item.data;
            // The height is filled in beforehand, so an owner that leaves it alone gets a normal
            // row.
            mis.itemHeight = static_cast<UINT>(textHeight);
            ::SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            // The check column is added to the owner's width: an answer of 100 makes the item 120
            // wide.
            sizes[i] = SIZE{static_cast<LONG>(mis.itemWidth) + kCheckColumn, static_cast<LONG>(mis.itemHeight)};
            continue;
        }
        if (item.IsSeparator()) {
            // A separator asks for no width of its own; closeColumn later stretches it to the
            // width of its column.
            sizes[i] = SIZE{0, kSeparatorHeight};
            continue;
        }
        ::SelectObject(hdc, (item.state & MFS_DEFAULT) ? MenuBoldFont() : MenuFont());
        const std::string label = MenuLabel(item.text);
        const std::string accel = MenuAcceleratorText(item.text);
        SIZE labelSize = MeasureText(hdc, label);
        SIZE accelSize = accel.empty() ? SIZE{0, 0} : MeasureText(hdc, accel);
        // With a label of 60 and an accelerator of 40 this is 20 + 60 + 24 + 40 + 18 = 162.
        // Without an accelerator it is 98.
        int width = kCheckColumn + labelSize.cx + (accel.empty() ? 0 : 24 + accelSize.cx) + kArrowColumn;
        int height = textHeight;
        if ((item.type & MFT_BITMAP) && item.bitmap) {
            BITMAP bm{};
            if (::GetObjectA(item.bitmap, sizeof bm, &bm)) {
                // The bitmap takes the place of the text, so the text width is discarded. If the
                // bitmap can't be queried, the text size stays.
                width = kCheckColumn + bm.bmWidth + kArrowColumn;
                height = std::max<int>(height, bm.bmHeight + 2);
            }
        }
        sizes[i] = SIZE{width, height};
    }
    ::SelectObject(hdc, oldFont);
    ::DeleteDC(hdc);

    // Columns: MF_MENUBREAK and MF_MENUBARBREAK start a new one.
    level.rects.assign(items.size(), RECT{});
    level.columnRight.assign(items.size(), 0);
    int x = kBorder;
    size_t columnStart = 0;
    int columnWidth = 0;
    int y = kBorder;
    int maxBottom = kBorder;
    // The right edges can only be set once the column's widest item is known. It reads columnStart
    // and columnWidth by reference, so it must run before they are reset for the next column.
    auto closeColumn = [&](size_t end) {
        for (size_t k = columnStart; k < end; ++k) {
            level.rects[k].right = x + columnWidth;
            level.columnRight[k] = x + columnWidth;
        }
        x += columnWidth;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        // A break on the first item is ignored, as there is no column to close before it.
        if (i > 0 && (items[i].type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) {
            closeColumn(i);
            if (items[i].type & MFT_MENUBARBREAK)
                x += 4;  // room for the bar between the columns
            columnStart = i;
            columnWidth = 0;
            y = kBorder;
        }
        columnWidth = std::max<int>(columnWidth, sizes[i].cx);
        // The right edge is provisional and equals the left one until closeColumn fills it in.
        level.rects[i] = RECT{x, y, x, y + sizes[i].cy};
        y += sizes[i].cy;
        maxBottom = std::max(maxBottom, y);
    }
    // The last column has no break after it, so it is closed here. For columns 98 and 120 wide
    // with a bar between them, the first spans 3 to 101, the second 105 to 225, and the frame is
    // 228 wide.
    closeColumn(items.size());
    RECT frame{0, 0, x + kBorder, maxBottom + kBorder};
    // An empty menu still gets a small visible window, 46 by 10 pixels.
    if (items.empty())
        frame = RECT{0, 0, 2 * kBorder + 40, 2 * kBorder + 4};
    level.columnRight.push_back(frame.right);
    ::SetWindowPos(level.hwnd, nullptr, 0, 0, frame.right, frame.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Takes the size from the window, so MeasureLevel must have run first. The alignment flags shift
// the point, then the result is fitted to the primary screen. For submenus, exclude is the opening
// item's screen rectangle.
void PlaceLevel(Level& level, int x, int y, UINT flags, const RECT* exclude)
{
    RECT r{};
    ::GetWindowRect(level.hwnd, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (flags & TPM_RIGHTALIGN)
        x -= width;
    else if (flags & TPM_CENTERALIGN)
        x -= width / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= height;
    else if (flags & TPM_VCENTERALIGN)
        y -= height / 2;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // With an exclude rectangle the popup flips to its left side, so a submenu does not cover its
    // parent item. Otherwise it slides: 150 wide at x 950 on a 1024-pixel screen moves to 874.
    if (x + width > screenWidth)
        x = exclude ? exclude->left - width : screenWidth - width;
    // A menu without room below its point opens upward from it (a submenu
    // keeps its item's row in reach by sliding up only as far as needed).
    if (y + height > screenHeight)
        y = !exclude && !(flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN)) && y - height >= 0 ? y - height
                                                                                         : screenHeight - height;
    // Clamping comes last, so a popup larger than the screen loses its right or bottom part rather
    // than its first rows.
    x = std::max(0, x);
    y = std::max(0, y);
    ::SetWindowPos(level.hwnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// --- Painting

void PaintItem(Level& level, HDC hdc, size_t index)
{
    const MenuItem& item = level.menu.items[index];
    RECT rect = level.rects[index];
    // The level's own index decides the highlight, because the copied item state does not follow
    // SetItemHilite.
    const bool hilite = static_cast<int>(index) == level.hilite;
    const bool disabled = item.IsDisabled();
    if (item.type & MFT_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_MENU;
        dis.itemID = ItemIdForMessages(item);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (hilite ? ODS_SELECTED : 0) | (disabled ? (ODS_GRAYED | ODS_DISABLED) : 0) |
                        ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0) | ((item.state & MFS_DEFAULT) ? ODS_DEFAULT : 0);
        // For menus this field carries the menu handle instead of a window, as WM_DRAWITEM defines
        // it.
        dis.hwndItem = reinterpret_cast<HWND>(level.menu.handle);
        dis.hDC = hdc;
        dis.rcItem = rect;
        dis.itemData = item.data;
        // The owner may change fonts, colours or clipping in the DC. Saving and restoring keeps
        // those changes from reaching the next rows.
        const int saved = ::SaveDC(hdc);
        ::SelectObject(hdc, MenuFont());
        ::SendMessageA(level.tracking->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        ::RestoreDC(hdc, saved);
        // Nothing more is painted for an owner-drawn row: background, check mark and submenu arrow
        // are left to the owner.
        return;
    }
    ::FillRect(hdc, &rect, ::GetSysColorBrush(hilite && !item.IsSeparator() ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (item.IsSeparator()) {
        // Centres a two-pixel band in the row: for a row from 100 to 108 it runs from 103 to 105.
        RECT line{rect.left + 2, (rect.top + rect.bottom) / 2 - 1, rect.right - 2, (rect.top + rect.bottom) / 2 + 1};
        ::DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    // Disabled wins over highlighted, so a grayed row keeps gray text even on the highlight
    // background.
    const COLORREF text = disabled ? ::GetSysColor(COLOR_GRAYTEXT)
                                   : ::GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, text);
    // Check mark or radio bullet.
    if (item.state & MFS_CHECKED) {
        // Centres a 13 by 13 square vertically; in an 18-pixel row it starts 2 pixels down.
        RECT mark{rect.left + 3, rect.top + (rect.bottom - rect.top - 13) / 2, rect.left + 16,
                  rect.top + (rect.bottom - rect.top - 13) / 2 + 13};
        // The item's own mark bitmap comes first, then the radio bullet, then the drawn tick.
        if (item.checkedMark) {
            HDC mem = ::CreateCompatibleDC(hdc);
            // The previous bitmap is selected back before the DC is deleted, so the item's bitmap
            // is not left selected in it.
            HGDIOBJ old = ::SelectObject(mem, item.checkedMark);
            ::BitBlt(hdc, mark.left, mark.top, 13, 13, mem, 0, 0, SRCCOPY);
            ::SelectObject(mem, old);
            ::DeleteDC(mem);
        } else if (item.type & MFT_RADIOCHECK) {
            HBRUSH brush = ::CreateSolidBrush(text);
            HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
            // Without the null pen, the current pen would add an outline around the bullet.
            HGDIOBJ oldPen = ::SelectObject(hdc, ::GetStockObject(NULL_PEN));
            ::Ellipse(hdc, mark.left + 4, mark.top + 4, mark.left + 10, mark.top + 10);
            ::SelectObject(hdc, oldPen);
            ::SelectObject(hdc, oldBrush);
            ::DeleteObject(brush);
        } else {
            HPEN pen = ::CreatePen(PS_SOLID, 2, text);
            HGDIOBJ oldPen = ::SelectObject(hdc, pen);
            ::MoveToEx(hdc, mark.left + 2, mark.top + 6, nullptr);
            ::LineTo(hdc, mark.left + 5, mark.top + 9);
            ::LineTo(hdc, mark.left + 11, mark.top + 3);
            ::SelectObject(hdc, oldPen);
            ::DeleteObject(pen);
        }
    }
    if ((item.type & MFT_BITMAP) && item.bitmap) {
        BITMAP bm{};
        if (::GetObjectA(item.bitmap, sizeof bm, &bm)) {
            HDC mem = ::CreateCompatibleDC(hdc);
            HGDIOBJ old = ::SelectObject(mem, item.bitmap);
            ::BitBlt(hdc, rect.left + kCheckColumn, rect.top + (rect.bottom - rect.top - bm.bmHeight) / 2, bm.bmWidth,
                     bm.bmHeight, mem, 0, 0, SRCCOPY);
            ::SelectObject(mem, old);
            ::DeleteDC(mem);
        }
    } else {
        ::SelectObject(hdc, (item.state & MFS_DEFAULT) ? MenuBoldFont() : MenuFont());
        // The '&' markers are kept here so that DrawTextA underlines the mnemonic, while measuring
        // uses the text without them.
        const std::string head = item.text.substr(0, item.text.find('\t'));
        const std::string accel = MenuAcceleratorText(item.text);
        RECT label{rect.left + kCheckColumn, rect.top, rect.right - kArrowColumn, rect.bottom};
        auto draw = [&](const std::string& s, RECT r, UINT format) {
            // Disabled text looks engraved: a light copy goes down one pixel right and below, then
            // the gray text over it. On a highlighted row the light copy is left out.
            if (disabled && !hilite) {
                RECT shadow = r;
                ::OffsetRect(&shadow, 1, 1);
                ::SetTextColor(hdc, ::GetSysColor(COLOR_3DHILIGHT));
                ::DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &shadow, format);
                ::SetTextColor(hdc, ::GetSysColor(COLOR_GRAYTEXT));
            }
            ::DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &r, format);
        };
        draw(head, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // Label and accelerator share one rectangle, aligned to opposite sides; the 24 pixels
        // added when measuring keep them apart. DT_NOPREFIX makes an '&' in the accelerator show
        // as itself.
        if (!accel.empty())
            draw(accel, label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (item.submenu) {
        RECT arrow{rect.right - kArrowColumn + 4, rect.top + (rect.bottom - rect.top - 8) / 2, rect.right - 6,
                   rect.top + (rect.bottom - rect.top - 8) / 2 + 8};
        // For a row ending at x 200 and 18 pixels high, the triangle runs from x 188 to its tip at
        // 192, and from 5 to 13 below the row's top.
        POINT tri[3] = {{arrow.left + 2, arrow.top}, {arrow.left + 2, arrow.bottom}, {arrow.left + 6, (arrow.top + arrow.bottom) / 2}};
        HBRUSH brush = ::CreateSolidBrush(text);
        HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
        HGDIOBJ oldPen = ::SelectObject(hdc, ::GetStockObject(NULL_PEN));
        ::Polygon(hdc, tri, 3);
        ::SelectObject(hdc, oldPen);
        ::SelectObject(hdc, oldBrush);
        ::DeleteObject(brush);
    }
}

void PaintLevel(Level& level, HDC hdc)
{
    // Fills the whole client area itself, because WM_ERASEBKGND is answered without erasing.
    RECT client{};
    ::GetClientRect(level.hwnd, &client);
    ::FillRect(hdc, &client, ::GetSysColorBrush(COLOR_MENU));
    RECT frame = client;
    ::DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
    for (size_t i = 0; i < level.menu.items.size(); ++i) {
        if (i > 0 && (level.menu.items[i].type & MFT_MENUBARBREAK)) {
            // The bar sits in the 4-pixel gap that MeasureLevel left before this column.
            RECT bar{level.rects[i].left - 3, kBorder, level.rects[i].left - 1, client.bottom - kBorder};
            ::DrawEdge(hdc, &bar, EDGE_ETCHED, BF_LEFT);
        }
        PaintItem(level, hdc, i);
    }
}

// --- Behaviour

int ItemAt(const Level& level, POINT client)
{
    // Separators and disabled items are returned too, so callers must filter them. The border and
    // the gaps between columns give -1.
    for (size_t i = 0; i < level.rects.size(); ++i)
        if (::PtInRect(&level.rects[i], client))
            return static_cast<int>(i);
    return -1;
}

// Closes from the deepest level up until keep levels remain; 0 closes the whole menu.
void CloseLevelsAbove(Tracking& tracking, size_t keep)
{
    while (tracking.levels.size() > keep) {
        // The level leaves the list before any message is sent, so LevelOf no longer finds it
        // while the owner's handler and the window's destruction run. The local pointer keeps it
        // alive until then.
        std::unique_ptr<Level> level = std::move(tracking.levels.back());
        tracking.levels.pop_back();
        if (!tracking.levels.empty())
            tracking.levels.back()->openedFrom = -1;
        if (!(tracking.flags & TPM_NONOTIFY))
            ::SendMessageA(tracking.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level->menu.handle), 0);
        // The owner's handler may already have destroyed the popup, for example by destroying the
        // owner window, which takes its owned popups along.
        if (::IsWindow(level->hwnd))
            ::DestroyWindow(level->hwnd);
    }
}

void SetHilite(Level& level, int index)
{
    // Mouse moves within one row end here, which spares a repaint and a repeated WM_MENUSELECT.
    if (level.hilite == index)
        return;
    if (level.hilite >= 0)
        SetItemHilite(level.menu.handle, level.hilite, false);
    level.hilite = index;
    if (index >= 0)
        SetItemHilite(level.menu.handle, index, true);
    ::InvalidateRect(level.hwnd, nullptr, FALSE);
    Tracking& tracking = *level.tracking;
    if (!(tracking.flags & TPM_NONOTIFY)) {
        if (index >= 0) {
            const MenuItem& item = level.menu.items[static_cast<size_t>(index)];
            const UINT itemFlags = item.type | (item.state & ~MFS_HILITE) | MF_HILITE | (item.submenu ? MF_POPUP : 0);
            // WM_MENUSELECT identifies a submenu item by its position and any other item by its
            // command id.
            const UINT key = item.submenu ? static_cast<UINT>(index) : item.id;
            ::SendMessageA(tracking.owner, WM_MENUSELECT, MAKEWPARAM(key, itemFlags),
                           reinterpret_cast<LPARAM>(level.menu.handle));
        }
    }
}

Level* OpenLevel(Tracking& tracking, HMENU menu, int index, int x, int y, UINT flags, const RECT* exclude);

void OpenSubmenu(Level& level, int index)
{
    Tracking& tracking = *level.tracking;
    // A level does not store its depth, so it is found by address in the list.
    const size_t depth = static_cast<size_t>(std::find_if(tracking.levels.begin(), tracking.levels.end(),
                                                          [&](const auto& l) { return l.get() == &level; }) -
                                             tracking.levels.begin());
    // The child is already open, so moving the mouse along its item must not close and reopen it.
    // The size test matters too: if an earlier attempt to open it failed, openedFrom is set but no
    // child exists, and the opening is tried again.
    if (level.openedFrom == index && depth + 1 < tracking.levels.size())
        return;
    // Runs before the disabled test, so pointing at a disabled submenu item still closes a
    // sibling's open submenu.
    CloseLevelsAbove(tracking, depth + 1);
    const MenuItem& item = level.menu.items[static_cast<size_t>(index)];
    if (!item.submenu || item.IsDisabled())
        return;
    RECT rect = level.rects[static_cast<size_t>(index)];
    POINT topRight{rect.right, rect.top};
    ::ClientToScreen(level.hwnd, &topRight);
    RECT screenItem = rect;
    POINT topLeft{rect.left, rect.top};
    ::ClientToScreen(level.hwnd, &topLeft);
    // The item's rectangle in screen coordinates, used by PlaceLevel to put the child on the left
    // when the right has no room.
    screenItem = RECT{topLeft.x, topLeft.y, topRight.x, topRight.y + (rect.bottom - rect.top)};
    level.openedFrom = index;
    OpenLevel(tracking, item.submenu, index, topRight.x, topRight.y - kBorder, TPM_LEFTALIGN | TPM_TOPALIGN, &screenItem);
}

// Only records the choice; TrackPopupMenuEx reports it after the popups are closed. Disabled
// items, separators and submenu items are ignored and leave the menu open.
void Choose(Tracking& tracking, const MenuItem& item)
{
    if (item.IsDisabled() || item.IsSeparator() || item.submenu)
        return;
    tracking.chosen = item.id;
    tracking.chose = true;
    tracking.done = true;
}

// Finds an item by command id in the tree of menus (for the test hooks).
bool FindCommand(HMENU menu, UINT id, MenuItem& found, int depth = 0)
{
    MenuSnapshot snapshot;
    // The depth limit stops the search if a menu contains itself. The search goes depth first, and
    // the first match wins.
    if (depth > 16 || !SnapshotMenu(menu, snapshot))
        return false;
    for (const MenuItem& item : snapshot.items) {
        if (item.submenu) {
            if (FindCommand(item.submenu, id, found, depth + 1))
                return true;
        } else if (!item.IsSeparator() && item.id == id) {
            found = item;
            return true;
        }
    }
    return false;
}

void Activate(Level& level, int index)
{
    // A negative index means no row, as when Enter is pressed with nothing highlighted.
    if (index < 0)
        return;
    const MenuItem& item = level.menu.items[static_cast<size_t>(index)];
    if (item.submenu)
        OpenSubmenu(level, index);
    else
        Choose(*level.tracking, item);
}

// Walks from the given index in steps of 1 or -1, wrapping at the ends and skipping separators.
// Disabled items are returned, so they can be highlighted. The result is -1 if the menu is empty
// or has only separators.
int NextSelectable(const Level& level, int from, int step)
{
    const int n = static_cast<int>(level.menu.items.size());
    if (n == 0)
        return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the value from going negative: with 5 items, stepping -1 from 0 gives 4,
        // and stepping 1 from -1 gives 0.
        i = (i + step + n) % n;
        if (!level.menu.items[static_cast<size_t>(i)].IsSeparator())
            return i;
    }
    return -1;
}

void OnKey(Tracking& tracking, UINT key)
{
    if (tracking.levels.empty())
        return;
    Level& level = *tracking.levels.back();
    switch (key) {
    case VK_UP:
        // With nothing highlighted, Up starts from 0 and so wraps to the last item, while Down
        // starts from -1 and reaches the first.
        SetHilite(level, NextSelectable(level, level.hilite < 0 ? 0 : level.hilite, -1));
        break;
    case VK_DOWN:
        SetHilite(level, NextSelectable(level, level.hilite < 0 ? -1 : level.hilite, 1));
        break;
    case VK_RIGHT:
        if (level.hilite >= 0 && level.menu.items[static_cast<size_t>(level.hilite)].submenu) {
            OpenSubmenu(level, level.hilite);
            if (tracking.levels.size() > 1) {
                Level& child = *tracking.levels.back();
                SetHilite(child, NextSelectable(child, -1, 1));
            }
        }
        break;
    case VK_LEFT:
        // Left closes a submenu but never the first popup; Escape ends the menu when only that one
        // is left.
        if (tracking.levels.size() > 1)
            CloseLevelsAbove(tracking, tracking.levels.size() - 1);
        break;
    case VK_ESCAPE:
        if (tracking.levels.size() > 1)
            CloseLevelsAbove(tracking, tracking.levels.size() - 1);
        else
            tracking.done = true;
        break;
    case VK_RETURN:
        Activate(level, level.hilite);
        // A different last level means that Activate opened a submenu, whose first selectable row
        // is then highlighted for further keys.
        if (tracking.levels.back().get() != &level) {
            Level& child = *tracking.levels.back();
            SetHilite(child, NextSelectable(child, -1, 1));
        }
        break;
    default:
        break;
    }
}

void OnChar(Tracking& tracking, UINT ch)
{
    // Enter, Escape and Tab also arrive as control characters after translation; OnKey has already
    // had those keys.
    if (tracking.levels.empty() || ch < 0x20)
        return;
    Level& level = *tracking.levels.back();
    // Matches the upper-cased result of MenuMnemonic; characters outside ASCII are compared
    // unchanged.
    const unsigned upper = ch < 0x80 ? static_cast<unsigned>(std::toupper(static_cast<int>(ch))) : ch;
    for (size_t i = 0; i < level.menu.items.size(); ++i) {
        const MenuItem& item = level.menu.items[i];
        // The first item with the mnemonic is activated, even if a later one shares it.
        // Owner-drawn items are left to the WM_MENUCHAR answer.
        if (!item.IsSeparator() && !(item.type & MFT_OWNERDRAW) && MenuMnemonic(item.text) == upper) {
            SetHilite(level, static_cast<int>(i));
            Activate(level, static_cast<int>(i));
            return;
        }
    }
    // No mnemonic: the owner decides (owner-drawn menus answer here).
    const LRESULT answer = ::SendMessageA(tracking.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP),
                                          reinterpret_cast<LPARAM>(level.menu.handle));
    // The answer carries an item position in its low word and the action in its high word. The
    // position can't be negative, so the cases below test only the upper bound.
    const int index = LOWORD(answer);
    switch (HIWORD(answer)) {
    case MNC_EXECUTE:
        if (index < static_cast<int>(level.menu.items.size())) {
            SetHilite(level, index);
            Activate(level, index);
        }
        break;
    case MNC_SELECT:
        if (index < static_cast<int>(level.menu.items.size()))
            SetHilite(level, index);
        break;
    case MNC_CLOSE:
        tracking.done = true;
        break;
    default:
        ::MessageBeep(0);
        break;
    }
}

// Mouse messages come to the popup that has the capture, in its client
// coordinates; they are handed to the level under the point.
void OnMouse(HWND hwnd, UINT message, LPARAM lParam)
{
    Tracking* tracking = t_tracking;
    if (!tracking)
        return;
    // The signed macros matter here: with the capture, points left of or above the popup have
    // negative coordinates.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(hwnd, &pt);
    Level* under = nullptr;
    int index = -1;
    // Searches from the deepest level, since a submenu lies on top where popups overlap.
    for (auto it = tracking->levels.rbegin(); it != tracking->levels.rend(); ++it) {
        RECT r{};
        ::GetWindowRect((*it)->hwnd, &r);
        if (::PtInRect(&r, pt)) {
            under = it->get();
            POINT local = pt;
            ::ScreenToClient(under->hwnd, &local);
            index = ItemAt(*under, local);
            break;
        }
    }
    switch (message) {
    case WM_MOUSEMOVE:
        if (under) {
            tracking->mouseMoved = true;
            // Over a separator or the border, the highlight stays where it was.
            if (index >= 0 && !under->menu.items[static_cast<size_t>(index)].IsSeparator()) {
                SetHilite(*under, index);
                if (under->menu.items[static_cast<size_t>(index)].submenu)
                    OpenSubmenu(*under, index);
            }
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (!under)
            tracking->done = true;  // a click outside dismisses the menu
        else
            tracking->mouseMoved = true;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // The right button chooses an item only if the caller asked for it with TPM_RIGHTBUTTON.
        if (message == WM_RBUTTONUP && !(tracking->flags & TPM_RIGHTBUTTON))
            break;
        // If a right press opened the menu under the pointer, releasing it without moving must not
        // choose the item that happens to be there.
        if (under && index >= 0 && tracking->mouseMoved)
            Activate(*under, index);
        break;
    default:
        break;
    }
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC hdc = ::BeginPaint(hwnd, &ps);
        // Without a level, BeginPaint and EndPaint still run, which validates the window and stops
        // further WM_PAINT messages.
        if (Level* level = LevelOf(hwnd); level && hdc) {
            const int saved = ::SaveDC(hdc);
            ::SelectObject(hdc, MenuFont());
            PaintLevel(*level, hdc);
            ::RestoreDC(hdc, saved);
        }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (Level* level = LevelOf(hwnd); level && wParam)
            PaintLevel(*level, reinterpret_cast<HDC>(wParam));
        return 0;
    // Claims the background as erased; PaintLevel fills it, which avoids flicker.
    case WM_ERASEBKGND:
        return 1;
    // Clicking in the popup must not take activation from the owner's window.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
        OnMouse(hwnd, message, lParam);
        return 0;
    // A move of the capture to another level of this menu is ignored, and so is a plain release,
    // where lParam is null.
    case WM_CAPTURECHANGED:
        // Losing the capture to another window of the program dismisses the menu.
        if (t_tracking && !t_tracking->done && !LevelOf(reinterpret_cast<HWND>(lParam)) && lParam)
            t_tracking->done = true;
        return 0;
    default:
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

Level* OpenLevel(Tracking& tracking, HMENU menu, int index, int x, int y, UINT flags, const RECT* exclude)
{
    // Sent before the copy is taken, so that items the owner adds, removes or grays in its handler
    // are shown. TPM_NONOTIFY silences it for submenus but not for the first popup.
    if (!(tracking.flags & TPM_NONOTIFY) || tracking.levels.empty())
        ::SendMessageA(tracking.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                       MAKELPARAM(tracking.levels.empty() ? 0 : index, FALSE));
    auto level = std::make_unique<Level>();
    level->tracking = &tracking;
    // On failure nothing has been added to the list, and the new level is simply freed.
    if (!SnapshotMenu(menu, level->menu))
        return nullptr;
    level->hwnd = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WC_POPUPMENU, "",
                                    WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 10, 10, tracking.owner, nullptr, nullptr, nullptr);
    if (!level->hwnd)
        return nullptr;
    Level* raw = level.get();
    // The level must be in the list before the window is shown, because UpdateWindow paints at
    // once and WM_PAINT looks it up through LevelOf. The raw pointer stays valid; tracking owns
    // the level.
    tracking.levels.push_back(std::move(level));
    MeasureLevel(*raw);
    PlaceLevel(*raw, x, y, flags, exclude);
    ::ShowWindow(raw->hwnd, SW_SHOWNA);
    ::UpdateWindow(raw->hwnd);
    return raw;
}

}  // namespace

void RegisterPopupMenuClass()
{
    WNDCLASSA wc{};
    // CS_GLOBALCLASS makes the class usable from other modules in the process, and CS_SAVEBITS
    // lets the system restore what the popup covered.
    wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &PopupProc;
    wc.lpszClassName = WC_POPUPMENU;
    ::RegisterClassA(&wc);
}

}  // namespace tidemark::controls::detail

using namespace tidemark::controls;
using namespace tidemark::controls::detail;

// Runs the whole life of a menu and returns only when it is closed. The result is FALSE if nothing
// was chosen, the item's id with TPM_RETURNCMD, and TRUE otherwise.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params)
{
    if (!::IsMenu(menu) || !owner || !::IsWindow(owner))
        return FALSE;
    // While a menu runs on this thread, a second one is refused unless the caller passes
    // TPM_RECURSE.
    if (t_tracking && !(flags & TPM_RECURSE))
        return FALSE;
    RegisterControlClasses();
    Tracking tracking;
    tracking.owner = owner;
    tracking.flags = flags;
    // The outer menu's state must be put back before returning, since t_tracking points into this
    // stack frame.
    Tracking* outer = std::exchange(t_tracking, &tracking);
    // The callback sets the flag and posts an empty message, so that a loop waiting in GetMessageA
    // wakes up and sees it.
    const tidemark::window::NestedLoopScope nested([&tracking] {
        tracking.done = true;
        ::PostMessageA(nullptr, WM_NULL, 0, 0);
    });

    ::SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
    ::SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    const RECT* exclude = params ? &params->rcExclude : nullptr;
    Level* top = OpenLevel(tracking, menu, 0, x, y, flags, exclude);
    // If the popup could not be opened, the loop is skipped but the code below still restores the
    // state and tells the owner that the menu loop has ended.
    if (top) {
        ::SetCapture(top->hwnd);
        PopupMenuChooser chooser;
        // A chooser stands in for the user. A command of 0, an unknown id or a disabled item
        // counts as dismissing the menu.
        if (TakePopupMenuChooser(chooser)) {
            const UINT command = chooser(menu, top->hwnd);
            MenuItem item;
            if (command && FindCommand(menu, command, item))
                Choose(tracking, item);
            tracking.done = true;
        }
        // Headless, nobody will click: the menu takes the input already
        // queued (keys a test posted) and is dismissed when that runs out.
        const bool dismissWhenIdle = !tracking.done && HeadlessRun();
        MSG msg{};
        bool quit = false;
        // The owner is tested each time round, as a message handler may destroy it.
        while (!tracking.done && ::IsWindow(owner)) {
            // Peeking without removing shows whether the queue is empty; GetMessageA below then
            // takes the message or waits for one.
            if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (dismissWhenIdle) {
                    std::cerr << "unanswered popup menu (dismissed)\n";
                    break;
                }
                ::SendMessageA(owner, WM_ENTERIDLE, MSGF_MENU,
                               reinterpret_cast<LPARAM>(tracking.levels.empty() ? nullptr : tracking.levels.back()->hwnd));
            }
            // A WM_ENTERIDLE handler may have ended the menu. Without this test, GetMessageA could
            // wait for a message that never comes.
            if (tracking.done)
                break;
            // WM_QUIT is posted again with the same exit code, so that the loop outside this one
            // ends too.
            if (!::GetMessageA(&msg, nullptr, 0, 0)) {
                quit = true;
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                // Alt and F10 dismiss the menu; other keys go to the deepest level.
                if (msg.wParam == VK_MENU || msg.wParam == VK_F10)
                    tracking.done = true;
                else
                    OnKey(tracking, static_cast<UINT>(msg.wParam));
                ::TranslateMessage(&msg);
                // Keys are not dispatched, so the window with the focus does not act on them.
                // TranslateMessage has queued the WM_CHAR that OnChar needs for mnemonics.
                continue;
            case WM_CHAR:
            case WM_SYSCHAR:
                OnChar(tracking, static_cast<UINT>(msg.wParam));
                continue;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                continue;
            case WM_CANCELMODE:
                tracking.done = true;
                break;
            default:
                break;
            }
            ::DispatchMessageA(&msg);
        }
        (void)quit;
    }
    // Done while the levels still exist, because LevelOf needs them to tell the menu's capture
    // from one taken by another window.
    if (::GetCapture() && LevelOf(::GetCapture()))
        ::ReleaseCapture();
    // The highlight bits live in the caller's menu and would otherwise still be set the next time
    // it is shown.
    for (auto& level : tracking.levels)
        if (level->hilite >= 0)
            SetItemHilite(level->menu.handle, level->hilite, false);
    CloseLevelsAbove(tracking, 0);
    t_tracking = outer;
    if (::IsWindow(owner)) {
        // Flags of 0xFFFF with a null menu tell the owner that the menu has closed, so it can
        // clear its help text.
        if (!(flags & TPM_NONOTIFY))
            ::SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        ::SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    if (!tracking.chose)
        return FALSE;
    // The caller gets the id directly and no WM_COMMAND is posted. An id of 0 looks the same as a
    // dismissed menu.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(tracking.chosen);
    // Posted rather than sent, so the command runs after this function has returned and the menu
    // is gone.
    if (!(flags & TPM_NONOTIFY) && ::IsWindow(owner))
        ::PostMessageA(owner, WM_COMMAND, MAKEWPARAM(tracking.chosen, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT* rect)
{
    if (rect) {
        // The rectangle is copied into a local that lives through the whole call, as placing the
        // popup reads it through a pointer.
        TPMPARAMS params{sizeof(TPMPARAMS), *rect};
        return TrackPopupMenuEx(menu, flags, x, y, owner, &params);
    }
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Ends the innermost menu of the calling thread, or returns FALSE if none runs. It only sets the
// flag and wakes the loop, so the popups are still open when it returns.
BOOL EndMenu()
{
    if (!t_tracking)
        return FALSE;
    t_tracking->done = true;
    ::PostMessageA(nullptr, WM_NULL, 0, 0);
    return TRUE;
}
