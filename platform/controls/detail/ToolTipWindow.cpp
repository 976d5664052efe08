// The tool tip control ("tooltips_class32"): a popup that shows a short text
// for the tool under the mouse. Tools are windows (TTF_IDISHWND) or
// rectangles of a window; the mouse messages reach the tip through
// TTM_RELAYEVENT or, with TTF_SUBCLASS, by watching the tool's window.
// The text is given or asked for (LPSTR_TEXTCALLBACK: TTN_GETDISPINFO to
// the tool's window). Tracking tips (TTF_TRACK) show where they are told.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Timer ids for the life of a mouse-driven tip. A relayed mouse move over a tool starts
// kShowTimer; when it fires, Show puts the tip up and starts the other two. kPopTimer ends the
// display after the auto-pop time, and kLeaveTimer polls every 100 ms for a pointer that has moved
// off the tool. Hide stops all three, so no timer outlives the display it was started for.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
// The window property that holds the Relay of a watched window. Watch, Unwatch and RelayProc find
// the shared state through it, so several tips can watch one window with a single replaced
// procedure.
constexpr char kRelayProp[] = "tm.tooltip.relay";

// The tips watching one window (TTF_SUBCLASS) and the procedure they replaced.
struct Relay {
    // RelayProc passes the window's messages on to this procedure, or to DefWindowProcA when it is
    // null.
    WNDPROC old = nullptr;
    std::vector<HWND> tips;
};

LRESULT RelayProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// A missing resource gives an empty string, which Show treats as "no tip".
std::string StringResource(UINT id)
{
    CString text;
    return text.LoadString(id) ? std::string(text.GetString()) : std::string();
}

// One registered tool. The pair hwnd and id identifies it in every lookup. With TTF_IDISHWND the
// id is itself the tool's window handle and hwnd is the window that gets the notifications;
// otherwise the tool is the area rect, in client coordinates of hwnd.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    // Set when the text is to be asked for each time it is needed; text is then empty.
    bool callback = false;
    std::string text;
    HINSTANCE hinst = nullptr;
    LPARAM lParam = 0;
};

// Keeps the tool list and the state of the one tip it can show. Messages edit the list or reach
// Relayed, Show and Hide; m_current is an index into m_tools, so code that changes the list must
// keep it valid or set it to -1.
class ToolTipWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE: {
            // A tip is a popup whatever the style asked.
            ::SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(ExStyle() | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
            return Default(message, wParam, lParam);
        }
        case WM_DESTROY:
            for (const Tool& tool : m_tools)
                Unwatch(tool);
            return Default(message, wParam, lParam);
        case TTM_ACTIVATE:
            m_active = wParam != 0;
            if (!m_active)
                Hide();
            return 0;
        case TTM_ADDTOOLA: {
            const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
            if (!info)
                return FALSE;
            Tool tool = FromInfo(*info);
            // The pair of window and id must be unique, since Find returns the first match and a
            // second entry could never be reached. A duplicate is refused and the list stays as it
            // was.
            if (Find(tool.hwnd, tool.id))
                return FALSE;
            m_tools.push_back(tool);
            Watch(tool);
            return TRUE;
        }
        case TTM_DELTOOLA: {
            const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
            if (!info)
                return 0;
            for (auto it = m_tools.begin(); it != m_tools.end(); ++it) {
                if (it->hwnd == info->hwnd && it->id == info->uId) {
                    // Hide has to run while the tool is still in the list, because it looks the
                    // tool up by m_current to send TTN_POP.
                    if (m_current == static_cast<int>(it - m_tools.begin()))
                        Hide();
                    // Must come before the erase: Unwatch tells this tool from the others by its
                    // address in m_tools.
                    Unwatch(*it);
                    m_tools.erase(it);
                    m_current = -1;
                    break;
                }
            }
            return 0;
        }
        case TTM_NEWTOOLRECTA: {
            const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
            if (Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr)
                tool->rect = info->rect;
            return 0;
        }
        case TTM_GETTOOLINFOA: {
            auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
            const Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
            if (!tool)
                return FALSE;
            ToInfo(*tool, *info);
            return TRUE;
        }
        case TTM_SETTOOLINFOA: {
            const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
            if (Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr) {
                // The old flags and handles say which window was watched, so stop watching before
                // they are overwritten. The new values may name another window or drop
                // TTF_SUBCLASS.
                Unwatch(*tool);
                *tool = FromInfo(*info);
                Watch(*tool);
                RefreshShown();
            }
            return 0;
        }
        case TTM_UPDATETIPTEXTA: {
            const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
            if (Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr) {
                tool->callback = info->lpszText == LPSTR_TEXTCALLBACKA;
                tool->text = TextOf(*info);
                RefreshShown();
            }
            return 0;
        }
        case TTM_GETTEXTA: {
            auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
            const Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
            if (!tool || !info->lpszText)
                return 0;
            const std::string text = tool->callback ? AskText(*tool) : tool->text;
            // wParam is the buffer size including the terminator, and 0 stands for 80. With wParam
            // 10 at most 9 characters are copied; with 1 only the terminator is written.
            const size_t room = wParam ? static_cast<size_t>(wParam) : 80;
            const size_t count = std::min(text.size(), room - 1);
            std::memcpy(info->lpszText, text.data(), count);
            info->lpszText[count] = '\0';
            return 0;
        }
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(m_tools.size());
        case TTM_ENUMTOOLSA: {
            auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
            // wParam is a position in the list, from 0 to the count less one; a larger one fails
            // without touching the structure.
            if (!info || wParam >= m_tools.size())
                return FALSE;
            ToInfo(m_tools[wParam], *info);
            return TRUE;
        }
        case TTM_GETCURRENTTOOLA: {
            if (m_current < 0 || !m_shown)
                return FALSE;
            // The structure is optional: a null lParam just asks whether a tip is shown.
            if (auto* info = reinterpret_cast<TOOLINFOA*>(lParam))
                ToInfo(m_tools[static_cast<size_t>(m_current)], *info);
            return TRUE;
        }
        case TTM_HITTESTA: {
            auto* hit = reinterpret_cast<TTHITTESTINFOA*>(lParam);
            if (!hit)
                return FALSE;
            // The point is in client coordinates of hit->hwnd, as ToolAt expects.
            const int index = ToolAt(hit->hwnd, hit->pt);
            if (index < 0)
                return FALSE;
            ToInfo(m_tools[static_cast<size_t>(index)], hit->ti);
            return TRUE;
        }
        case TTM_WINDOWFROMPOINT: {
            const auto* pt = reinterpret_cast<const POINT*>(lParam);
            return pt ? reinterpret_cast<LRESULT>(::WindowFromPoint(*pt)) : 0;
        }
        case TTM_RELAYEVENT: {
            if (const auto* msg = reinterpret_cast<const MSG*>(lParam))
                Relayed(*msg);
            return 0;
        }
        case TTM_SETDELAYTIME: {
            // Only the low word counts, read as a signed 16-bit number, so that -1 arrives as
            // negative and restores the default.
            const int ms = static_cast<int>(static_cast<short>(LOWORD(lParam)));
            switch (wParam) {
            case TTDT_AUTOMATIC: {
                // One base time sets all three delays in the ratio 1 : 10 : 1/5. A base of 500
                // gives 500 ms to show, 5000 ms on screen and 100 ms to move on to the next tool.
                const int base = ms < 0 ? 500 : ms;
                m_initial = base;
                m_autoPop = base * 10;
                m_reshow = base / 5;
                break;
            }
            case TTDT_INITIAL: m_initial = ms < 0 ? 500 : ms; break;
            case TTDT_AUTOPOP: m_autoPop = ms < 0 ? 5000 : ms; break;
            case TTDT_RESHOW: m_reshow = ms < 0 ? 100 : ms; break;
            default: break;
            }
            return 0;
        }
        case TTM_GETDELAYTIME:
            switch (wParam) {
            case TTDT_INITIAL: return m_initial;
            case TTDT_AUTOPOP: return m_autoPop;
            case TTDT_RESHOW: return m_reshow;
            default: return m_initial;
            }
        case TTM_SETTIPBKCOLOR:
            m_back = static_cast<COLORREF>(wParam);
            Redraw();
            return 0;
        case TTM_SETTIPTEXTCOLOR:
            m_textColor = static_cast<COLORREF>(wParam);
            Redraw();
            return 0;
        case TTM_GETTIPBKCOLOR:
            return m_back;
        case TTM_GETTIPTEXTCOLOR:
            return m_textColor;
        case TTM_SETMAXTIPWIDTH: {
            const int old = m_maxWidth;
            // Only stored here. A tip on the screen takes the new width when it is next measured,
            // for example by TTM_UPDATE.
            m_maxWidth = static_cast<int>(lParam);
            return old;
        }
        case TTM_GETMAXTIPWIDTH:
            return m_maxWidth;
        case TTM_SETMARGIN:
            if (const auto* margin = reinterpret_cast<const RECT*>(lParam))
                m_margin = *margin;
            return 0;
        case TTM_GETMARGIN:
            if (auto* margin = reinterpret_cast<RECT*>(lParam))
                *margin = m_margin;
            return 0;
        case TTM_POP:
            Hide();
            return 0;
        case TTM_POPUP: {
            POINT pt{};
            ::GetCursorPos(&pt);
            // Shows the tip at once, without the initial delay. When no tool is under the pointer
            // nothing changes.
            const int index = ToolAtScreen(pt);
            if (index >= 0)
                Show(index, pt);
            return 0;
        }
        case TTM_UPDATE:
            RefreshShown();
            return 0;
        case TTM_TRACKACTIVATE: {
            const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
            const Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
            // A zero wParam or an unknown tool ends tracking. Hide is called only if tracking was
            // on, so a tip shown by the mouse is left alone.
            if (!wParam || !tool) {
                if (m_tracking)
                    Hide();
                m_tracking = false;
                return 0;
            }
            // From here on Relayed ignores mouse moves and buttons, so the mouse cannot hide or
            // move the tracked tip.
            m_tracking = true;
            // Find returns a pointer into m_tools, so subtracting the start of the array gives the
            // index Show needs.
            Show(static_cast<int>(tool - m_tools.data()), m_trackPoint);
            return 0;
        }
        case TTM_TRACKPOSITION:
            // The position is kept even while nothing is shown, so it may be sent before
            // TTM_TRACKACTIVATE, which shows the tip there. The macros read signed words, which
            // keeps negative screen coordinates negative.
            m_trackPoint = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (m_tracking && m_shown && m_current >= 0)
                Place(m_trackPoint);
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_MOUSEACTIVATE:
            // A click must not take the activation away from the window the user is working in.
            return MA_NOACTIVATE;
        case WM_NCHITTEST:
            // Lets the mouse through to the windows of the same thread below, so the tip does not
            // cut its tool off from mouse messages.
            return HTTRANSPARENT;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            Hide();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        RECT client = Client();
        HBRUSH back = ::CreateSolidBrush(m_back);
        ::FillRect(hdc, &client, back);
        ::DeleteObject(back);
        HBRUSH frame = ::CreateSolidBrush(m_textColor);
        ::FrameRect(hdc, &client, frame);
        ::DeleteObject(frame);
        HGDIOBJ oldFont = ::SelectObject(hdc, Font());
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, m_textColor);
        // The drawing uses m_shownText and the same flags as TipSize. If the two differed, the
        // text would no longer fit the window measured for it.
        RECT text = TextRect(client);
        ::DrawTextA(hdc, m_shownText.c_str(), static_cast<int>(m_shownText.size()), &text, DrawFlags());
        ::SelectObject(hdc, oldFont);
    }

    // A mouse message of a watched window (TTF_SUBCLASS).
    void Relayed(const MSG& msg)
    {
        switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: {
            if (!m_active || m_tracking)
                return;
            POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            const int index = ToolAt(msg.hwnd, pt);
            POINT screen = pt;
            ::ClientToScreen(msg.hwnd, &screen);
            // Updated on every move over a window, before the early return below, so that the tip
            // appears where the pointer is when the timer fires and not where it entered the tool.
            m_lastMouse = screen;
            // Still on the same tool with the tip up or on its way: leave the timer running.
            // Restarting it on every move would hold the tip back as long as the mouse moves.
            if (index == m_current && (m_shown || m_waiting))
                return;
            if (index < 0) {
                Hide();
                return;
            }
            // Read before Hide clears it. Going straight from a shown tip to another tool uses the
            // short reshow delay (100 ms by default) instead of the initial one (500 ms).
            const bool wasShown = m_shown;
            // Before m_current changes, so that TTN_POP goes to the tool that is being left.
            Hide();
            m_current = index;
            m_waiting = true;
            ::SetTimer(hwnd, kShowTimer, static_cast<UINT>(std::max(1, wasShown ? m_reshow : m_initial)), nullptr);
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_MOUSELEAVE:
            if (!m_tracking) {
                Hide();
                m_current = -1;
            }
            return;
        default:
            return;
        }
    }

private:
    std::vector<Tool> m_tools;
    bool m_active = true;
    int m_current = -1;   // the tool the mouse is over
    // kShowTimer is running for m_current and its tip is not up yet.
    bool m_waiting = false;
    bool m_shown = false;
    // Between TTM_TRACKACTIVATE on and off.
    bool m_tracking = false;
    POINT m_trackPoint{};
    // Screen coordinates of the last relayed move; the leave check compares the pointer with it.
    POINT m_lastMouse{};
    // The text as last fetched for display; measuring and painting both use it, so the owner is
    // not asked again for each repaint.
    std::string m_shownText;
    int m_initial = 500;
    int m_autoPop = 5000;
    int m_reshow = 100;
    COLORREF m_back = ::GetSysColor(COLOR_INFOBK);
    COLORREF m_textColor = ::GetSysColor(COLOR_INFOTEXT);
    // Negative means no limit and a single line; 0 or more turns on word wrapping.
    int m_maxWidth = -1;
    // Space on each side, added to the fixed inset in TextRect.
    RECT m_margin{2, 2, 2, 2};

    static std::string TextOf(const TOOLINFOA& info)
    {
        // These tests come first because null would also pass IS_INTRESOURCE, and the callback
        // value is a marker and not an address that can be read.
        if (!info.lpszText || info.lpszText == LPSTR_TEXTCALLBACKA)
            return {};
        if (IS_INTRESOURCE(info.lpszText)) {
            return StringResource(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)));
        }
        return info.lpszText;
    }

    static Tool FromInfo(const TOOLINFOA& info)
    {
        Tool tool;
        tool.flags = info.uFlags;
        tool.hwnd = info.hwnd;
        tool.id = info.uId;
        tool.rect = info.rect;
        tool.callback = info.lpszText == LPSTR_TEXTCALLBACKA;
        tool.text = TextOf(info);
        tool.hinst = info.hinst;
        // Callers may pass a shorter structure that ends before lParam. cbSize tells, and the
        // field is read only if it lies wholly inside.
        tool.lParam = info.cbSize >= offsetof(TOOLINFOA, lParam) + sizeof(LPARAM) ? info.lParam : 0;
        return tool;
    }

    // The caller must set cbSize and lpszText beforehand: lpszText is either null, for no text, or
    // a buffer of at least 80 characters. For a callback tool the marker is returned in place of a
    // text.
    void ToInfo(const Tool& tool, TOOLINFOA& info) const
    {
        info.uFlags = tool.flags;
        info.hwnd = tool.hwnd;
        info.uId = tool.id;
        info.rect = tool.rect;
        info.hinst = tool.hinst;
        if (info.cbSize >= offsetof(TOOLINFOA, lParam) + sizeof(LPARAM))
            info.lParam = tool.lParam;
        if (tool.callback) {
            info.lpszText = LPSTR_TEXTCALLBACKA;
        } else if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(info.lpszText)) {
            // The caller's buffer (80 characters is the system's promise).
            const size_t count = std::min<size_t>(tool.text.size(), 79);
            std::memcpy(info.lpszText, tool.text.data(), count);
            info.lpszText[count] = '\0';
        }
    }

    // The pointer is into m_tools and holds only until a tool is added or removed.
    Tool* Find(HWND owner, UINT_PTR id)
    {
        for (Tool& tool : m_tools)
            if (tool.hwnd == owner && tool.id == id)
                return &tool;
        return nullptr;
    }

    // The window whose mouse messages a tool needs.
    static HWND WatchedWindow(const Tool& tool)
    {
        return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
    }

    // The tool at a point of a window (client coordinates).
    int ToolAt(HWND window, POINT pt) const
    {
        // The first match in the order of adding wins where tools overlap. Tracking tools are
        // passed over, since they are shown on command and not by the mouse.
        for (size_t i = 0; i < m_tools.size(); ++i) {
            const Tool& tool = m_tools[i];
            if (tool.flags & TTF_TRACK)
                continue;
            if (tool.flags & TTF_IDISHWND) {
                // A tool that is a whole window matches at any point of it; pt is not looked at.
                if (reinterpret_cast<HWND>(tool.id) == window)
                    return static_cast<int>(i);
            } else if (tool.hwnd == window && ::PtInRect(&tool.rect, pt)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    int ToolAtScreen(POINT screen) const
    {
        HWND window = ::WindowFromPoint(screen);
        // The window under the pointer may be a child of the one the tool belongs to, so the
        // search goes up through the parents, converting the point to each one's client
        // coordinates.
        for (HWND w = window; w; w = ::GetParent(w)) {
            POINT pt = screen;
            ::ScreenToClient(w, &pt);
            const int index = ToolAt(w, pt);
            if (index >= 0)
                return index;
        }
        return -1;
    }

    void Watch(const Tool& tool)
    {
        if (!(tool.flags & TTF_SUBCLASS))
            return;
        HWND target = WatchedWindow(tool);
        if (!target || !::IsWindow(target))
            return;
        auto* relay = static_cast<Relay*>(::GetPropA(target, kRelayProp));
        if (!relay) {
            relay = new Relay;
            // The old procedure is saved and the property set before the procedure is swapped,
            // since RelayProc depends on both to pass messages on.
            relay->old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(target, GWLP_WNDPROC));
            ::SetPropA(target, kRelayProp, relay);
            ::SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RelayProc));
        }
        // A tip is listed once per window however many of its tools are there; listed twice, it
        // would get each mouse message twice.
        if (std::find(relay->tips.begin(), relay->tips.end(), hwnd) == relay->tips.end())
            relay->tips.push_back(hwnd);
    }

    // Pass the element of m_tools itself, not a copy: the loop below skips the tool by address,
    // and a copy would find its own original and keep the watch. The Relay and the replaced
    // procedure stay on the window until it is destroyed, even when no tip is left in the list.
    void Unwatch(const Tool& tool)
    {
        if (!(tool.flags & TTF_SUBCLASS))
            return;
        HWND target = WatchedWindow(tool);
        if (!target || !::IsWindow(target))
            return;
        for (const Tool& other : m_tools)
            if (&other != &tool && (other.flags & TTF_SUBCLASS) && WatchedWindow(other) == target)
                return;  // still needed for another tool
        if (auto* relay = static_cast<Relay*>(::GetPropA(target, kRelayProp)))
            relay->tips.erase(std::remove(relay->tips.begin(), relay->tips.end(), hwnd), relay->tips.end());
    }

    // Sends TTN_GETDISPINFO to the tool's window and copies the answer, which may be a pointer, a
    // string resource id or text written into szText. The message is sent synchronously, so the
    // local structure lives long enough. The answer is not stored in the tool, so the owner is
    // asked again next time.
    std::string AskText(const Tool& tool) const
    {
        NMTTDISPINFOA nm{};
        nm.hdr.hwndFrom = hwnd;
        nm.hdr.idFrom = tool.id;
        nm.hdr.code = TTN_GETDISPINFOA;
        nm.uFlags = tool.flags & TTF_IDISHWND;
        nm.lParam = tool.lParam;
        if (tool.hwnd && ::IsWindow(tool.hwnd))
            ::SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm));
        if (nm.lpszText && nm.lpszText != LPSTR_TEXTCALLBACKA) {
            if (IS_INTRESOURCE(nm.lpszText)) {
                return StringResource(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(nm.lpszText)));
            }
            return nm.lpszText;
        }
        // No pointer was given: use the structure's own buffer, which is empty if nobody answered.
        return nm.szText;
    }

    void NotifyTool(const Tool& tool, UINT code) const
    {
        NMHDR nm{};
        nm.hwndFrom = hwnd;
        nm.idFrom = tool.id;
        nm.code = code;
        if (tool.hwnd && ::IsWindow(tool.hwnd))
            ::SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm));
    }

    UINT DrawFlags() const
    {
        UINT flags = DT_LEFT | DT_TOP | DT_EXPANDTABS;
        if (Style() & TTS_NOPREFIX)
            flags |= DT_NOPREFIX;
        // TipSize and Paint both take their flags from here, so the wrapping measured is the
        // wrapping drawn.
        flags |= m_maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
        return flags;
    }

    RECT TextRect(const RECT& client) const
    {
        return RECT{client.left + 2 + m_margin.left, client.top + 1 + m_margin.top, client.right - 2 - m_margin.right,
                    client.bottom - 1 - m_margin.bottom};
    }

    SIZE TipSize()
    {
        HDC hdc = ::GetDC(hwnd);
        HGDIOBJ old = ::SelectObject(hdc, Font());
        // The width goes in and DrawTextA changes the rectangle to the size needed. Without a
        // limit 4000 serves as ample room for one line; a limit below 8 is raised to 8.
        RECT measure{0, 0, m_maxWidth >= 0 ? std::max(m_maxWidth, 8) : 4000, 0};
        ::DrawTextA(hdc, m_shownText.c_str(), static_cast<int>(m_shownText.size()), &measure, DrawFlags() | DT_CALCRECT);
        ::SelectObject(hdc, old);
        ::ReleaseDC(hwnd, hdc);
        // Adds back what TextRect takes off. With margins of 2, a text of 50 by 13 gives a window
        // of 58 by 19, and TextRect cuts that down to 50 by 13 again.
        return SIZE{measure.right - measure.left + 4 + m_margin.left + m_margin.right,
                    measure.bottom - measure.top + 2 + m_margin.top + m_margin.bottom};
    }

    // Needs a valid m_current and an up-to-date m_shownText, as the size is measured from it. The
    // point is in screen coordinates.
    void Place(POINT at)
    {
        const Tool& tool = m_tools[static_cast<size_t>(m_current)];
        const SIZE size = TipSize();
        int x = at.x;
        int y = at.y;
        if (tool.flags & TTF_TRACK) {
            if (!(tool.flags & TTF_ABSOLUTE)) {
                x += 2;
                y += 2;
            }
        } else if (tool.flags & TTF_CENTERTIP) {
            RECT area = tool.rect;
            HWND owner = tool.hwnd;
            if (tool.flags & TTF_IDISHWND) {
                owner = reinterpret_cast<HWND>(tool.id);
                ::GetClientRect(owner, &area);
            }
            ::MapWindowPoints(owner, nullptr, reinterpret_cast<POINT*>(&area), 2);
            // Centred under the tool: with an area from 100 to 200 and a tip 60 wide, x is (300 -
            // 60) / 2 = 120.
            x = (area.left + area.right - size.cx) / 2;
            y = area.bottom + 2;
        } else {
            y += 20;  // below the pointer
        }
        // Keep it on the screen.
        const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
        // The inner max keeps the upper bound from going below 0 when the tip is wider than the
        // screen; std::clamp requires ordered bounds.
        if (screenWidth > 0)
            x = std::clamp(x, 0, std::max(0, screenWidth - static_cast<int>(size.cx)));
        // No room below, so it goes above the point. On a screen 1080 high with the pointer at
        // 1070 and a tip 20 high, y would be 1090; it becomes 1070 - 20 - 2 = 1048.
        if (screenHeight > 0 && y + size.cy > screenHeight)
            y = std::max(0, at.y - static_cast<int>(size.cy) - 2);
        ::SetWindowPos(hwnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
    }

    void Show(int index, POINT at)
    {
        ::KillTimer(hwnd, kShowTimer);
        m_waiting = false;
        m_current = index;
        const Tool& tool = m_tools[static_cast<size_t>(index)];
        // Fetched before Place, which sizes the window from this text.
        m_shownText = tool.callback ? AskText(tool) : tool.text;
        // An empty text is how an owner says that there is nothing to show; no TTN_SHOW is sent
        // then.
        if (m_shownText.empty() || !m_active) {
            Hide();
            return;
        }
        Place(at);
        // Sent after the tip is placed and before it is visible. Nothing later in Show moves the
        // window, so a position the owner sets in its handler stays.
        NotifyTool(tool, TTN_SHOW);
        ::ShowWindow(hwnd, SW_SHOWNA);
        m_shown = true;
        Redraw();
        // Tracking tips get no timers and stay up until they are told to go.
        if (!(tool.flags & TTF_TRACK)) {
            ::SetTimer(hwnd, kPopTimer, static_cast<UINT>(std::max(1, m_autoPop)), nullptr);
            ::SetTimer(hwnd, kLeaveTimer, 100, nullptr);
        }
    }

    // Fetches the text of the shown tool again and resizes the window where it stands. While
    // hidden there is nothing to do, because Show fetches the text itself.
    void RefreshShown()
    {
        if (!m_shown || m_current < 0)
            return;
        const Tool& tool = m_tools[static_cast<size_t>(m_current)];
        m_shownText = tool.callback ? AskText(tool) : tool.text;
        RECT rect{};
        ::GetWindowRect(hwnd, &rect);
        const SIZE size = TipSize();
        ::SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Redraw();
    }

    void Hide()
    {
        ::KillTimer(hwnd, kShowTimer);
        ::KillTimer(hwnd, kPopTimer);
        ::KillTimer(hwnd, kLeaveTimer);
        m_waiting = false;
        // The timers are stopped even if nothing is visible, since a tip still waiting has one
        // running. TTN_POP is sent only for a tip that was really shown.
        if (!m_shown)
            return;
        m_shown = false;
        ::ShowWindow(hwnd, SW_HIDE);
        if (m_current >= 0 && m_current < static_cast<int>(m_tools.size()))
            NotifyTool(m_tools[static_cast<size_t>(m_current)], TTN_POP);
    }

    void OnTimer(WPARAM id)
    {
        switch (id) {
        case kShowTimer:
            ::KillTimer(hwnd, kShowTimer);
            // The wait may have been called off or the list changed since the timer was set, so
            // the index is checked again.
            if (m_waiting && m_current >= 0 && m_current < static_cast<int>(m_tools.size()))
                Show(m_current, m_lastMouse);
            return;
        case kPopTimer:
            Hide();
            return;
        case kLeaveTimer: {
            // The pointer has gone from the tool.
            if (!m_shown || m_current < 0)
                return;
            POINT pt{};
            // The pointer is still where the last relayed move left it, so it cannot have left the
            // tool.
            if (!::GetCursorPos(&pt) || (pt.x == m_lastMouse.x && pt.y == m_lastMouse.y))
                return;
            // Catches a pointer that went to a window whose mouse messages never reach this tip.
            // Hide comes before the reset of m_current, which it needs for TTN_POP.
            if (ToolAtScreen(pt) != m_current) {
                Hide();
                m_current = -1;
            }
            return;
        }
        default:
            return;
        }
    }
};

LRESULT RelayProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* relay = static_cast<Relay*>(::GetPropA(hWnd, kRelayProp));
    // Taken out first, because the relay is deleted below on WM_NCDESTROY and the message must
    // still reach the old procedure.
    const WNDPROC old = relay ? relay->old : nullptr;
    if (relay && ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE)) {
        MSG msg{};
        msg.hwnd = hWnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        // Works on a copy: a tip may notify its owner while handling the message, and an owner
        // that adds or deletes tools then changes relay->tips under the loop.
        const std::vector<HWND> tips = relay->tips;
        for (HWND tip : tips)
            if (::IsWindow(tip))
                ::SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // The last message a window gets, so the relay can be freed here; it belongs to the window and
    // not to any one tip.
    if (message == WM_NCDESTROY && relay) {
        ::RemovePropA(hWnd, kRelayProp);
        delete relay;
    }
    return old ? ::CallWindowProcA(old, hWnd, message, wParam, lParam) : ::DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace

// Has to run before a tip window is created by class name. CS_SAVEBITS asks the system to keep the
// image under the tip, so that hiding it need not repaint the windows below.
void RegisterToolTipClass()
{
    RegisterControlClass(TOOLTIPS_CLASSA, &ControlProc<ToolTipWindow>, CS_SAVEBITS);
}

}  // namespace tidemark::controls::detail
