// The MDI client window ("mdiclient") and the default processing of MDI
// frames and children.
//
// The client keeps its children in activation order (the active one
// first). WM_MDINEXT activates the child after the given one and puts that
// one last, so repeated WM_MDINEXT visits every child in turn; with lParam
// set it activates the last child instead. A maximised active child makes
// every child activated after it maximised too (the previous one is
// restored). The active child's menu goes into the frame (WM_MDISETMENU)
// and the window menu lists the children ("&1 title" ...) with the active
// one checked.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/WinMenu.h"
#include "platform/frame/FrameDefs.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"

namespace tidemark::frame::detail {
namespace {

// Entries are numbered &1 to &9, one digit as the mnemonic. With ten shown children the last gets
// no entry, but WM_MDINEXT still reaches it.
constexpr int kMaxListedChildren = 9;
// Window property on the frame that holds a heap-allocated std::string, the frame's caption
// without any child's name. UpdateFrameCaption creates it on first use, WM_SETTEXT in
// MdiFrameMessage replaces it and WM_NCDESTROY there deletes it.
constexpr const char* kFrameTextProp = "TmMdiFrameText";

// One record per client window, made in WM_NCCREATE and dropped in WM_NCDESTROY. ClientProc
// changes it for messages sent to the client, and MdiFrameMessage and MdiChildMessage change it
// from the default processing of the frame and the children, so the code must expect nested calls
// during any ShowWindow or SendMessage.
struct MdiClientState {
    HWND client = nullptr;
    HWND frame = nullptr;
    std::vector<HWND> order;  // activation order: the active child first
    // Null when no child is active, which can also happen while order still holds hidden children.
    // Otherwise it is a member of order.
    HWND active = nullptr;
    bool maximized = false;   // the active child shows maximised
    bool switching = false;   // restoring the previous child while another takes over
    // Borrowed handle: the list items are added to and deleted from it here, but the menu itself
    // is not destroyed.
    HMENU windowMenu = nullptr;
    UINT idFirstChild = AFX_IDM_FIRST_MDICHILD;
    // The position in this vector is the position in the sorted list of shown children; WM_COMMAND
    // in MdiFrameMessage relies on that to find the child for an item.
    std::vector<UINT> listedIds;  // window-list items added to the window menu
    bool listSeparator = false;
    // Counts the children created with a default x; CreateChild takes it modulo 8 to place the
    // next one.
    int cascadeCount = 0;
    bool composing = false;   // the frame's caption is being set from its parts
};

// Each state sits in its own allocation, so a reference to it stays valid while other clients come
// and go, up to the WM_NCDESTROY of its own client.
std::map<HWND, std::unique_ptr<MdiClientState>>& Clients()
{
    static std::map<HWND, std::unique_ptr<MdiClientState>> clients;
    return clients;
}

// Null for a window that is not a live MDI client. MdiChildMessage uses this to tell whether a
// frame's parent is an MDI client at all.
MdiClientState* StateOf(HWND client)
{
    auto it = Clients().find(client);
    return it == Clients().end() ? nullptr : it->second.get();
}

// Shown as far as the child itself goes (its frame may still be hidden).
bool Shown(HWND hWnd) { return (static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE)) & WS_VISIBLE) != 0; }

std::string WindowText(HWND hWnd)
{
    const int length = ::GetWindowTextLengthA(hWnd);
    // GetWindowTextA writes a terminating null, so the buffer is one character longer than the
    // text and is cut back afterwards.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(hWnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The frame's caption: its own text, and " - [child]" while a child with a
// caption shows maximised (an untitled one adds nothing rather than "[]").
void UpdateFrameCaption(MdiClientState& s)
{
    // Rebuilds the caption from the stored base text each time instead of editing the current
    // caption. With the base "Editor" and a maximised child "a.txt" it becomes "Editor - [a.txt]";
    // once the child is restored it is plain "Editor" again.
    if (!s.frame || !::IsWindow(s.frame))
        return;
    auto* base = static_cast<std::string*>(::GetPropA(s.frame, kFrameTextProp));
    if (!base) {
        // The frame's own text, before any child's name is added to it.
        base = new std::string(WindowText(s.frame));
        ::SetPropA(s.frame, kFrameTextProp, base);
    }
    std::string text = *base;
    bool composed = false;
    if (s.maximized && s.active) {
        if (const std::string child = WindowText(s.active); !child.empty()) {
            text += " - [" + child + "]";
            composed = true;
        }
    }
    // Stops here when nothing changes, which spares the frame a WM_SETTEXT and a caption repaint
    // on the many calls that leave the text as it is.
    if (WindowText(s.frame) == text)
        return;
    // The frame's own text it has taken already; a caption with a child's
    // name goes through the frame's window procedure, which may keep the
    // caption it has (the main frame keeps its title).
    if (!composed) {
        ::DefWindowProcA(s.frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else {
        // While this is set, MdiFrameMessage passes WM_SETTEXT straight to DefWindowProcA. Without
        // it the composed caption would be stored as the base, and the next update would give
        // "Editor - [a.txt] - [a.txt]".
        s.composing = true;
        ::SendMessageA(s.frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        s.composing = false;
    }
}

// Takes the window list out of the window menu.
void ClearWindowList(MdiClientState& s)
{
    HMENU menu = s.windowMenu;
    // The menu may have been destroyed by its owner in the meantime, so the handle is tested
    // first; the bookkeeping below is reset in either case.
    if (menu && ::IsMenu(menu)) {
        for (UINT id : s.listedIds)
            ::DeleteMenu(menu, id, MF_BYCOMMAND);
        // The separator was appended with id 0 and can't be found by command. Once the listed
        // items are gone it should be the last entry, so the last position is checked and deleted
        // only if it really is a separator.
        if (s.listSeparator) {
            const int count = ::GetMenuItemCount(menu);
            if (count > 0 && (::GetMenuState(menu, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR))
                ::DeleteMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION);
        }
    }
    s.listedIds.clear();
    s.listSeparator = false;
}

// Clears the old list and builds it anew, so it can be called after any change of order, title,
// visibility or active child. With no shown child the menu is left without a separator as well.
void RefreshWindowList(MdiClientState& s)
{
    ClearWindowList(s);
    HMENU menu = s.windowMenu;
    if (!menu || !::IsMenu(menu))
        return;
    // The children in creation order, as their ids number them.
    std::vector<HWND> children;
    // The walk covers the client's direct child windows; the test against order drops windows that
    // are not MDI children, and a child that Forget has just removed but that still exists.
    for (HWND child = ::GetTopWindow(s.client); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (std::find(s.order.begin(), s.order.end(), child) != s.order.end() && Shown(child))
            children.push_back(child);
    std::sort(children.begin(), children.end(),
              [](HWND a, HWND b) { return ::GetDlgCtrlID(a) < ::GetDlgCtrlID(b); });
    if (children.empty())
        return;
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    s.listSeparator = true;
    int index = 0;
    for (HWND child : children) {
        if (index == kMaxListedChildren)
            break;
        // The item id comes from the position among the shown children, not from the child's own
        // id. With children 100, 101 (hidden) and 102, the items get 100 and 101, and item 101
        // stands for child 102.
        const UINT id = s.idFirstChild + static_cast<UINT>(index);
        std::string text = "&" + std::to_string(index + 1) + " " + WindowText(child);
        ::AppendMenuA(menu, MF_STRING | (child == s.active ? MF_CHECKED : 0), id, text.c_str());
        s.listedIds.push_back(id);
        ++index;
    }
}

// Child ids follow the order of creation without gaps.
void RenumberChildren(MdiClientState& s)
{
    std::vector<HWND> children(s.order.begin(), s.order.end());
    std::sort(children.begin(), children.end(),
              [](HWND a, HWND b) { return ::GetDlgCtrlID(a) < ::GetDlgCtrlID(b); });
    UINT id = s.idFirstChild;
    for (HWND child : children)
        ::SetWindowLongPtrA(child, GWLP_ID, static_cast<LONG_PTR>(id++));
}

// Window rectangle, in client coordinates, at which the child's own client area exactly fills the
// MDI client. Its borders and caption fall outside and are clipped. For an 800 by 600 client,
// 4-pixel borders and a 20-pixel caption give -4, -24, 804, 604. No menu row is counted, since the
// child's menu sits in the main frame.
RECT MaximizedRect(MdiClientState& s, HWND child)
{
    RECT rect{};
    ::GetClientRect(s.client, &rect);
    ::AdjustWindowRectEx(&rect, static_cast<DWORD>(::GetWindowLongA(child, GWL_STYLE)) & ~WS_MAXIMIZE, FALSE,
                         static_cast<DWORD>(::GetWindowLongA(child, GWL_EXSTYLE)));
    return rect;
}

// Makes a child the active one: updates the state, moves the maximised look over, raises the
// child, notifies both windows, then sets the focus and refreshes menu and caption. Null, an
// unknown window and the child already active are ignored, and that last test also ends the nested
// calls that focus and size messages cause.
void Activate(MdiClientState& s, HWND child)
{
    if (!child || child == s.active || std::find(s.order.begin(), s.order.end(), child) == s.order.end())
        return;
    HWND old = s.active;
    // The new child goes first in the activation order.
    std::erase(s.order, child);
    s.order.insert(s.order.begin(), child);
    // Must be set before any ShowWindow or SendMessage below. These reach MdiChildMessage again,
    // which compares the sender with s.active; with the old value it would call Activate a second
    // time or clear s.maximized when the old child is restored.
    s.active = child;
    if (s.maximized && old && ::IsWindow(old)) {
        // Tells MdiChildMessage to leave s.maximized alone for size messages sent during the
        // restore, because the maximised state passes to the new child.
        s.switching = true;
        ::ShowWindow(old, SW_SHOWNOACTIVATE);
        if (::GetWindowLongA(old, GWL_STYLE) & WS_MAXIMIZE)
            ::ShowWindow(old, SW_RESTORE);
        s.switching = false;
        // A hidden child is not maximised here, since SW_SHOWMAXIMIZED would make it visible.
        if (Shown(child))
            ::ShowWindow(child, SW_SHOWMAXIMIZED);
    }
    ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The old child hears of the change before the new one. Both get the same pair, the old window
    // in wParam and the new one in lParam, and a child tells which side it is on by comparing
    // lParam with its own handle.
    if (old && ::IsWindow(old)) {
        ::SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        ::SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // The handlers called so far may have destroyed the child, so it is tested again before it is
    // used.
    if (::IsWindow(child)) {
        ::SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
        ::SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        // The active child has the keyboard focus while its frame is active.
        HWND focus = ::GetFocus();
        // The focus is moved when nobody has it, when the client or the outgoing child (or a
        // control inside it) has it, or when the frame is the active window. Otherwise it stays
        // where it is, for example in another top-level window.
        if (!focus || focus == s.client || (old && (focus == old || ::IsChild(old, focus))) ||
            ::GetActiveWindow() == s.frame)
            ::SetFocus(child);
    }
    RefreshWindowList(s);
    UpdateFrameCaption(s);
}

// The child leaves the client: the next one becomes active.
void Forget(MdiClientState& s, HWND child)
{
    auto it = std::find(s.order.begin(), s.order.end(), child);
    if (it == s.order.end())
        return;
    if (child == s.active) {
        HWND next = nullptr;
        // Takes the most recently active shown child as the successor, because order is sorted
        // that way. Hidden children are passed over.
        for (HWND candidate : s.order)
            if (candidate != child && Shown(candidate)) {
                next = candidate;
                break;
            }
        if (next) {
            // The leaving child is still in order and still s.active at this point, so Activate
            // treats it as the outgoing one and sends it its deactivation messages.
            Activate(s, next);
        } else {
            // No successor: the state is cleared first, so that a handler asking for the active
            // child during the message gets null. The zero lParam says that no child takes over.
            s.active = nullptr;
            s.maximized = false;
            ::SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        }
    }
    std::erase(s.order, child);
    if (s.order.empty()) {
        s.active = nullptr;
        s.maximized = false;
    }
    // Activate refreshed the list while the leaving child was still in order. Ids and list are
    // therefore rebuilt once more after its removal.
    RenumberChildren(s);
    RefreshWindowList(s);
    UpdateFrameCaption(s);
}

HWND CreateChild(MdiClientState& s, MDICREATESTRUCTA* mcs)
{
    if (!mcs)
        return nullptr;
    DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS;
    // Unless the client has MDIS_ALLCHILDSTYLES, a child gets the caption, sizing border and
    // buttons whatever styles the caller asked for.
    if (!(::GetWindowLongA(s.client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
        style |= WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const bool show = style & WS_VISIBLE;
    // A child created while the active one is maximised comes up maximised too.
    const bool maximize = (style & WS_MAXIMIZE) || (s.maximized && s.active);
    // The window is created hidden and unmaximised, and shown further down once it is in order.
    // Activate ignores windows that are not in order, so a child shown during creation could not
    // become active.
    style &= ~(WS_VISIBLE | WS_MAXIMIZE);
    int x = mcs->x;
    int y = mcs->y;
    int cx = mcs->cx;
    int cy = mcs->cy;
    RECT client{};
    ::GetClientRect(s.client, &client);
    // A default x decides for both coordinates; y is then replaced as well. With a step of 30 the
    // first child lands at 0, 0, the third at 60, 60 and the ninth at 0, 0 again.
    if (x == CW_USEDEFAULT) {
        // Cascade from the top-left corner.
        const int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
        const int n = s.cascadeCount++ % 8;
        x = n * step;
        y = n * step;
    }
    // Likewise cx decides for both sizes. An 800 by 600 client gives a child of 600 by 450; in a
    // client 120 wide the 90 is raised to the minimum of 100.
    if (cx == CW_USEDEFAULT || cx <= 0) {
        cx = std::max<int>(100, (client.right - client.left) * 3 / 4);
        cy = std::max<int>(80, (client.bottom - client.top) * 3 / 4);
    }
    // The next free id, as long as the existing ids have no gaps; RenumberChildren sees to that.
    const UINT id = s.idFirstChild + static_cast<UINT>(s.order.size());
    HWND child = ::CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, s.client,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                                   static_cast<HINSTANCE>(mcs->hOwner), mcs);
    if (!child)
        return nullptr;
    // Creation handlers can destroy the window before CreateWindowExA returns, so the handle is
    // tested before it is recorded.
    if (!::IsWindow(child))
        return nullptr;
    // The new child goes last, as the least recently active one; Activate moves it to the front if
    // it is shown. The search keeps a window from being entered twice.
    if (std::find(s.order.begin(), s.order.end(), child) == s.order.end())
        s.order.push_back(child);
    if (show || maximize) {
        ::ShowWindow(child, maximize ? SW_SHOWMAXIMIZED : SW_SHOW);
        Activate(s, child);
    }
    RefreshWindowList(s);
    return child;
}

// Divides the client evenly among the children that are shown and not minimised, the active one
// first. MDITILE_HORIZONTAL stacks them as full-width rows; otherwise they stand side by side as
// full-height columns.
void Tile(MdiClientState& s, UINT how)
{
    std::vector<HWND> visible;
    for (HWND child : s.order)
        if (Shown(child) && !::IsIconic(child))
            visible.push_back(child);
    if (visible.empty())
        return;
    // A maximised child has to be restored before it is given a tile. Its SIZE_RESTORED also
    // clears s.maximized in MdiChildMessage, so a later resize of the client does not stretch it
    // again.
    if (s.maximized && s.active)
        ::ShowWindow(s.active, SW_RESTORE);
    RECT client{};
    ::GetClientRect(s.client, &client);
    const int n = static_cast<int>(visible.size());
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    for (int i = 0; i < n; ++i) {
        RECT r;
        // Multiplying before dividing lets each edge equal the start of the next tile, without
        // gaps. A height of 100 for three children gives 0 to 33, 33 to 66 and 66 to 100.
        if (how & MDITILE_HORIZONTAL)
            r = RECT{0, h * i / n, w, h * (i + 1) / n};
        else
            r = RECT{w * i / n, 0, w * (i + 1) / n, h};
        ::SetWindowPos(visible[static_cast<size_t>(i)], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Cascade(MdiClientState& s)
{
    if (s.maximized && s.active)
        ::ShowWindow(s.active, SW_RESTORE);
    RECT client{};
    ::GetClientRect(s.client, &client);
    const int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
    const int w = (client.right - client.left) * 3 / 4;
    const int h = (client.bottom - client.top) * 3 / 4;
    // The active child ends on top, last in the cascade.
    int i = 0;
    // Walks from the least recently active child and raises each to the top, so the stacking ends
    // up matching the activation order. With the order A, B, C, C goes to 0, B to one step and A
    // to two steps, on top.
    for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
        // Skipped children do not advance i, so the cascade has no empty steps.
        if (!Shown(*it) || ::IsIconic(*it))
            continue;
        ::SetWindowPos(*it, HWND_TOP, i * step, i * step, w, h, SWP_NOACTIVATE);
        ++i;
    }
}

// Window procedure of the client. The first switch handles the two messages that create and drop
// the state; everything after it needs that state, and a message arriving outside its lifetime
// goes to the default processing.
LRESULT ClientProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MdiClientState* s = StateOf(hWnd);
    switch (message) {
    case WM_NCCREATE: {
        auto state = std::make_unique<MdiClientState>();
        state->client = hWnd;
        state->frame = ::GetParent(hWnd);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The creation parameter is optional. Without it there is no window menu until
        // WM_MDISETMENU brings one, and a zero idFirstChild keeps the default id.
        if (cs && cs->lpCreateParams) {
            auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
            state->windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
            if (ccs->idFirstChild)
                state->idFirstChild = ccs->idFirstChild;
        }
        Clients()[hWnd] = std::move(state);
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    case WM_NCDESTROY:
        Clients().erase(hWnd);
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    default:
        break;
    }
    if (!s)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);

    switch (message) {
    case WM_MDICREATE:
        return reinterpret_cast<LRESULT>(CreateChild(*s, reinterpret_cast<MDICREATESTRUCTA*>(lParam)));
    case WM_MDIDESTROY: {
        HWND child = reinterpret_cast<HWND>(wParam);
        if (std::find(s->order.begin(), s->order.end(), child) == s->order.end())
            return 0;
        // Forget runs while the window still exists, so the child can receive its deactivation
        // messages and a successor is active before it disappears.
        Forget(*s, child);
        ::DestroyWindow(child);
        return 0;
    }
    case WM_MDIACTIVATE:
        Activate(*s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE:
        // The caller may pass no BOOL pointer. The flag is reported as set only together with an
        // active child.
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = (s->active && s->maximized) ? TRUE : FALSE;
        return reinterpret_cast<LRESULT>(s->active);
    case WM_MDINEXT: {
        // With fewer than two children there is nothing to switch to.
        if (s->order.size() < 2)
            return 0;
        HWND from = wParam ? reinterpret_cast<HWND>(wParam) : s->active;
        auto at = std::find(s->order.begin(), s->order.end(), from);
        if (at == s->order.end())
            return 0;
        // This undoes a forward step. After A, B, C has moved on to B, C, A, the last entry is A,
        // and activating it gives A, B, C again.
        if (lParam) {
            // The previous child: the one that went last.
            HWND target = s->order.back();
            if (target != from)
                Activate(*s, target);
        } else {
            auto next = std::next(at) == s->order.end() ? s->order.begin() : std::next(at);
            // Copied before the call, because Activate changes the vector and invalidates the
            // iterators.
            HWND target = *next;
            Activate(*s, target);
            // The child left behind goes to the end of the order.
            std::erase(s->order, from);
            s->order.push_back(from);
            RefreshWindowList(*s);
        }
        return 0;
    }
    case WM_MDIMAXIMIZE: {
        HWND child = reinterpret_cast<HWND>(wParam);
        // Activated first, so the frame caption and the maximised state refer to this child when
        // its SIZE_MAXIMIZED arrives.
        Activate(*s, child);
        ::ShowWindow(child, SW_SHOWMAXIMIZED);
        return 0;
    }
    case WM_MDIRESTORE:
        ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
        return 0;
    case WM_MDITILE:
        Tile(*s, static_cast<UINT>(wParam));
        return TRUE;
    case WM_MDICASCADE:
        Cascade(*s);
        return TRUE;
    case WM_MDIICONARRANGE:
        return 0;
    case WM_MDISETMENU: {
        HMENU old = ::GetMenu(s->frame);
        HMENU frameMenu = reinterpret_cast<HMENU>(wParam);
        HMENU windowMenu = reinterpret_cast<HMENU>(lParam);
        // A null window menu keeps the present one. The list has to be cleared before the handle
        // is replaced, since ClearWindowList works on s->windowMenu.
        if (windowMenu && windowMenu != s->windowMenu) {
            // The old window menu loses the list it showed.
            ClearWindowList(*s);
            s->windowMenu = windowMenu;
        }
        // A null frame menu leaves the menu bar as it is. SetMenu does not destroy the menu it
        // replaces, so the returned old handle remains the caller's to deal with.
        if (frameMenu && frameMenu != old)
            ::SetMenu(s->frame, frameMenu);
        RefreshWindowList(*s);
        ::DrawMenuBar(s->frame);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
        RefreshWindowList(*s);
        return reinterpret_cast<LRESULT>(::GetMenu(s->frame));
    case WM_SIZE:
        // A maximised child is fitted to the client again whenever the client changes size.
        if (s->maximized && s->active && ::IsWindow(s->active)) {
            const RECT r = MaximizedRect(*s, s->active);
            ::SetWindowPos(s->active, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    case WM_SETFOCUS:
        // The client does not keep the focus; it hands it to the active child. Together with
        // WM_SETFOCUS in MdiFrameMessage this leads from the frame down to the child.
        if (s->active && ::IsWindow(s->active))
            ::SetFocus(s->active);
        return 0;
    default:
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

}  // namespace

// The MDI side of a frame's default processing; false: not an MDI matter.
bool MdiFrameMessage(HWND hWnd, HWND hWndClient, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    MdiClientState* s = hWndClient ? StateOf(hWndClient) : nullptr;
    switch (message) {
    case WM_COMMAND: {
        // A non-zero lParam means the command comes from a control, whose id could happen to match
        // a list item.
        if (!s || lParam)
            return false;
        const UINT id = LOWORD(wParam);
        auto it = std::find(s->listedIds.begin(), s->listedIds.end(), id);
        if (it == s->listedIds.end())
            return false;
        // A window-list item activates its child (children ordered by id).
        std::vector<HWND> children(s->order.begin(), s->order.end());
        std::erase_if(children, [](HWND c) { return !Shown(c); });
        std::sort(children.begin(), children.end(),
                  [](HWND a, HWND b) { return ::GetDlgCtrlID(a) < ::GetDlgCtrlID(b); });
        const size_t index = static_cast<size_t>(it - s->listedIds.begin());
        if (index < children.size()) {
            HWND child = children[index];
            // A minimised child is restored first, as activating it alone would leave it an icon.
            if (::IsIconic(child))
                ::ShowWindow(child, SW_RESTORE);
            Activate(*s, child);
        }
        *result = 0;
        return true;
    }
    case WM_SETTEXT: {
        // This text comes from UpdateFrameCaption itself: it is shown, but not stored as the
        // frame's own.
        if (s && s->composing) {
            *result = ::DefWindowProcA(hWnd, message, wParam, lParam);
            return true;
        }
        // The frame keeps its own text; a maximised child's name is added to it.
        auto* old = static_cast<std::string*>(::GetPropA(hWnd, kFrameTextProp));
        delete old;
        ::SetPropA(hWnd, kFrameTextProp,
                   new std::string(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""));
        // With a client, UpdateFrameCaption sets the window text from the new base, so the default
        // processing is skipped. Without one, returning false lets DefWindowProcA set it, and the
        // base is already stored for later.
        if (s) {
            UpdateFrameCaption(*s);
            *result = TRUE;
            return true;
        }
        return false;
    }
    case WM_NCDESTROY:
        // Frees the stored caption; deleting null is harmless if none was ever set. False lets the
        // default cleanup run as well.
        delete static_cast<std::string*>(::RemovePropA(hWnd, kFrameTextProp));
        return false;
    case WM_SETFOCUS:
        // Passed on to the client, which passes it to the active child.
        if (hWndClient && ::IsWindow(hWndClient)) {
            ::SetFocus(hWndClient);
            *result = 0;
            return true;
        }
        return false;
    case WM_SIZE:
        // The frame's own layout places the client.
        *result = 0;
        return true;
    default:
        return false;
    }
}

// The MDI side of a child's default processing; false: not an MDI matter.
bool MdiChildMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND client = ::GetParent(hWnd);
    MdiClientState* s = StateOf(client);
    if (!s)
        return false;
    switch (message) {
    case WM_GETMINMAXINFO: {
        // Maximised, the child's client area is the whole MDI client.
        *result = ::DefWindowProcA(hWnd, message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const RECT r = MaximizedRect(*s, hWnd);
        info->ptMaxPosition = POINT{r.left, r.top};
        info->ptMaxSize = POINT{r.right - r.left, r.bottom - r.top};
        // The default tracking limit may be smaller than the enlarged rectangle and would then cut
        // the maximised size, so it is raised where needed.
        info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
        info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
        return true;
    }
    case WM_SIZE:
        if (wParam == SIZE_MAXIMIZED) {
            // A child can be maximised by its own caption button or a direct ShowWindow without
            // being active; it becomes active first.
            if (s->active != hWnd)
                Activate(*s, hWnd);
            const bool was = s->maximized;
            s->maximized = true;
            // The caption is rebuilt only when the state changes. When one maximised child follows
            // another, Activate updates it.
            if (!was)
                UpdateFrameCaption(*s);
        } else if (wParam == SIZE_RESTORED && hWnd == s->active && s->maximized && !s->switching) {
            s->maximized = false;
            UpdateFrameCaption(*s);
        } else if (wParam == SIZE_MINIMIZED && hWnd == s->active && s->maximized && !s->switching) {
            s->maximized = false;
            UpdateFrameCaption(*s);
        }
        return false;
    case WM_MOUSEACTIVATE:
    case WM_CHILDACTIVATE:
        // Returns false afterwards, so the default processing still decides what the click does
        // and completes the activation.
        if (s->active != hWnd)
            Activate(*s, hWnd);
        return false;
    case WM_SETFOCUS:
        // Covers focus that arrives by keyboard or from code instead of a click. A hidden child is
        // not made active by it.
        if (s->active != hWnd && Shown(hWnd))
            Activate(*s, hWnd);
        return false;
    case WM_SETTEXT:
        *result = ::DefWindowProcA(hWnd, message, wParam, lParam);
        // The new title is stored by the default call first, because both updates read it back
        // from the window.
        if (hWnd == s->active) {
            UpdateFrameCaption(*s);
            RefreshWindowList(*s);
        }
        return true;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam internally, so they are masked off before
        // the comparison.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            ::SendMessageA(hWnd, WM_CLOSE, 0, 0);
            *result = 0;
            return true;
        case 0xF040:  // SC_NEXTWINDOW
            ::SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 0);
            *result = 0;
            return true;
        case 0xF050:  // SC_PREVWINDOW
            ::SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 1);
            *result = 0;
            return true;
        default:
            return false;
        }
    case WM_DESTROY:
        // Covers a child destroyed directly, without WM_MDIDESTROY, so that order keeps no dead
        // handle.
        Forget(*s, hWnd);
        return false;
    default:
        return false;
    }
}

}  // namespace tidemark::frame::detail

namespace tidemark::frame {

// The static initialiser runs once however often this is called. It has to run before the first
// client window is created, because CreateWindowEx looks the class up by name.
void RegisterMdiClientClass()
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = 0;
        wc.lpfnWndProc = &detail::ClientProc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = ::GetSysColorBrush(COLOR_APPWORKSPACE);
        wc.lpszClassName = TM_MDICLIENT_CLASS;
        ::RegisterClassA(&wc);
        return true;
    }();
    (void)registered;
}

}  // namespace tidemark::frame

// Gives the MDI handling the first chance and falls back to DefWindowProcA when it returns false.
// A null client is allowed: caption storage still works, while the window-list commands are passed
// over.
LRESULT DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (tidemark::frame::detail::MdiFrameMessage(hWnd, hWndMDIClient, message, wParam, lParam, &result))
        return result;
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// For a window whose parent is not an MDI client this is the same as DefWindowProcA.
LRESULT DefMDIChildProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (tidemark::frame::detail::MdiChildMessage(hWnd, message, wParam, lParam, &result))
        return result;
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// Meant for the message loop, before a key is translated and dispatched. TRUE means the key has
// been used up, even when a lone child leaves WM_MDINEXT with nothing to do.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    // The high bit of GetKeyState means the key is down. Ctrl must be held and Alt must not, so
    // Ctrl+Alt combinations pass through.
    if (!(::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_MENU) & 0x8000))
        return FALSE;
    HWND active = reinterpret_cast<HWND>(::SendMessageA(hWndClient, WM_MDIGETACTIVE, 0, 0));
    if (!active)
        return FALSE;
    // Goes through the child's WM_SYSCOMMAND and from there to WM_CLOSE, the same way as closing
    // from its system menu, so the child can still refuse.
    if (lpMsg->wParam == VK_F4) {
        ::SendMessageA(active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    // Ctrl+Tab works like Ctrl+F6, and Shift reverses the direction for both.
    if (lpMsg->wParam == VK_F6 || lpMsg->wParam == VK_TAB) {
        const bool prev = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        ::SendMessageA(hWndClient, WM_MDINEXT, reinterpret_cast<WPARAM>(active), prev ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}
