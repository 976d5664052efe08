/*
 * Gives the controls their shared window behaviour and a set of text, font and drawing helpers.
 * Messages a control leaves alone end up in Default, which keeps the font and the creation parent,
 * turns paint requests into a Paint call through PaintInto, and passes the rest to DefWindowProc.
 * Notifications and colour requests look up their receiver through NotifyTarget at the moment of
 * sending, so the answer follows windows that have gone since. The text helpers work on UTF-8
 * bytes, and the drawing helpers put back what they select into a DC.
 */
#include "platform/controls/detail/ControlWindow.h"

#include <algorithm>
#include <cctype>

#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

RECT ControlWindow::Client() const
{
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return r;
}

std::string ControlWindow::Text() const
{
    // The buffer has one byte more than the length for the terminating null that GetWindowTextA
    // writes. The second resize cuts the string to the count really copied, which drops that null
    // and any surplus when the text came out shorter than announced.
    const int length = ::GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(hwnd, text.data(), length + 1)));
    return text;
}

HFONT ControlWindow::Font() const
{
    return m_font ? m_font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

HWND ControlWindow::NotifyTarget() const
{
    // The handle is tested on every call because the creation parent may be destroyed while the
    // control lives on under another window. The result can still be null, so the senders below
    // check it.
    return m_notifyParent && ::IsWindow(m_notifyParent) ? m_notifyParent : Parent();
}

void ControlWindow::NotifyCommand(int code) const
{
    HWND parent = NotifyTarget();
    if (parent)
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(Id(), code), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT ControlWindow::Notify(NMHDR& header, UINT code) const
{
    // The header is filled here, so callers pass a zeroed record and set just the fields beyond
    // NMHDR. Without a parent the result is 0, the same as a parent that asks for nothing special.
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(Id());
    header.code = code;
    HWND parent = NotifyTarget();
    return parent ? ::SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

void ControlWindow::NotifyScroll(bool vertical, UINT code, int pos) const
{
    if (HWND parent = NotifyTarget())
        ::SendMessageA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                       reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH ControlWindow::ParentBrush(HDC hdc, UINT ctlColorMessage, int defaultColor) const
{
    // The text colour follows the background: COLOR_BTNFACE goes with the button text colour,
    // other backgrounds with the window text colour. Both are set before the parent is asked, so a
    // parent that returns a brush without touching the colours still leaves a matching pair.
    const int textColor = defaultColor == COLOR_BTNFACE ? COLOR_BTNTEXT : COLOR_WINDOWTEXT;
    ::SetTextColor(hdc, ::GetSysColor(textColor));
    ::SetBkColor(hdc, ::GetSysColor(defaultColor));
    HWND parent = NotifyTarget();
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(::SendMessageA(parent, ctlColorMessage,
                                                                     reinterpret_cast<WPARAM>(hdc),
                                                                     reinterpret_cast<LPARAM>(hwnd)))
                          : nullptr;
    // The parent may have changed the DC colours and still returned no brush, so both are set
    // again here. This is also where a disabled control gets grey text; with a brush from the
    // parent, the parent's colours stand.
    if (!brush) {
        ::SetTextColor(hdc, ::GetSysColor(Enabled() ? textColor : COLOR_GRAYTEXT));
        ::SetBkColor(hdc, ::GetSysColor(defaultColor));
        brush = ::GetSysColorBrush(defaultColor);
    }
    // Callers must not delete this brush: it belongs to the parent or is a shared system brush.
    return brush;
}

RECT ControlWindow::FillWithParentBrush(HDC hdc, UINT ctlColorMessage, int defaultColor) const
{
    const RECT client = Client();
    ::FillRect(hdc, &client, ParentBrush(hdc, ctlColorMessage, defaultColor));
    return client;
}

void ControlWindow::PaintInto(HDC hdc)
{
    // Saving the whole DC state lets Paint leave fonts, colours or clipping changed. That matters
    // when the DC belongs to somebody else, as with WM_PRINTCLIENT.
    const int saved = ::SaveDC(hdc);
    ::SelectObject(hdc, Font());
    Paint(hdc);
    ::RestoreDC(hdc, saved);
}

LRESULT ControlWindow::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // Recorded during creation, before any notification needs it; a later SetParent does not
        // alter it.
        m_notifyParent = cs ? cs->hwndParent : nullptr;
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            Redraw();
        return 0;
    case WM_GETFONT:
        // Null while no font has been set, even though Font then supplies the default one for
        // painting.
        return reinterpret_cast<LRESULT>(m_font);
    case WM_PAINT: {
        // A DC in wParam: paint into it (a parent composing its children
        // off screen), leaving the update region as it is.
        if (wParam) {
            PaintInto(reinterpret_cast<HDC>(wParam));
            return 0;
        }
        // BeginPaint validates the update region; without the BeginPaint and EndPaint pair the
        // system would keep sending WM_PAINT.
        PAINTSTRUCT ps{};
        HDC hdc = ::BeginPaint(hwnd, &ps);
        if (hdc)
            PaintInto(hdc);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (wParam)
            PaintInto(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;  // Paint covers the whole client area
    case WM_ENABLE:
        Redraw();
        return 0;
    case WM_SETTEXT: {
        // DefWindowProc stores the text first, so the repaint that follows finds the new one.
        const LRESULT result = ::DefWindowProcA(hwnd, message, wParam, lParam);
        Redraw();
        return result;
    }
    case WM_GETDLGCODE:
        return 0;
    default:
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle, int extraBytes, HBRUSH background)
{
    WNDCLASSA wc{};
    wc.style = classStyle | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    // Room for the object pointer comes first, so a class that asks for extra bytes finds them
    // from offset sizeof(void*), which is 8 in a 64-bit build.
    wc.cbWndExtra = static_cast<int>(sizeof(void*)) + extraBytes;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    ::RegisterClassA(&wc);  // a second registration fails harmlessly
}

// ---------------------------------------------------------------------------
// Text helpers

std::u32string ToUtf32(std::string_view text)
{
    std::u32string out;
    // No input byte yields more than one code point, so this reserve is an upper bound and the
    // loop does not reallocate.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        if (c < 0x80) {
            code = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            length = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text becomes a single U+FFFD and ends the
        // conversion, which also keeps the loop below from reading past the end.
        if (i + static_cast<size_t>(length) > text.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (d & 0x3F);
        }
        if (!valid) {
            // Just the lead byte is skipped, so decoding resumes at the next one: C3 41 gives
            // U+FFFD and then "A".
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(code);
        i += static_cast<size_t>(length);
    }
    return out;
}

SIZE IconSize(HICON icon, SIZE fallback)
{
    SIZE size = fallback;
    ICONINFO info{};
    // GetIconInfo hands out copies of both bitmaps, which must be deleted here or each call would
    // leak them. A monochrome icon has no colour bitmap and keeps the fallback size.
    if (::GetIconInfo(icon, &info)) {
        BITMAP bm{};
        if (info.hbmColor && ::GetObjectA(info.hbmColor, sizeof bm, &bm))
            size = SIZE{bm.bmWidth, bm.bmHeight};
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        if (info.hbmMask)
            ::DeleteObject(info.hbmMask);
    }
    return size;
}

void DrawControlImage(HDC hdc, HANDLE image, bool icon, SIZE iconSize, const RECT& rect, bool center)
{
    const auto at = [&](int cx, int cy) {
        return center ? POINT{(rect.left + rect.right - cx) / 2, (rect.top + rect.bottom - cy) / 2}
                      : POINT{rect.left, rect.top};
    };
    if (icon) {
        const auto [cx, cy] = IconSize(static_cast<HICON>(image), iconSize);
        const POINT p = at(cx, cy);
        ::DrawIconEx(hdc, p.x, p.y, static_cast<HICON>(image), cx, cy, 0, nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    if (!::GetObjectA(image, sizeof bm, &bm))
        return;
    HDC mem = ::CreateCompatibleDC(hdc);
    // The old bitmap goes back before the DC is deleted, which leaves the caller's image free to
    // be selected into another DC.
    HGDIOBJ old = ::SelectObject(mem, image);
    const POINT p = at(bm.bmWidth, bm.bmHeight);
    ::BitBlt(hdc, p.x, p.y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

UINT EditDialogCode(bool multiLine, DWORD style, LPARAM lParam)
{
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (multiLine) {
        code |= DLGC_WANTALLKEYS;
        // A dialog passes the key message it is asking about in lParam; a null lParam asks in
        // general and keeps DLGC_WANTALLKEYS. Clearing the flag leaves the key to the dialog,
        // while Ctrl+Tab stays with the control.
        if (const auto* msg = reinterpret_cast<const MSG*>(lParam); msg && msg->message == WM_KEYDOWN) {
            if ((msg->wParam == VK_RETURN && !(style & ES_WANTRETURN)) || msg->wParam == VK_ESCAPE ||
                (msg->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0))
                code &= ~DLGC_WANTALLKEYS;
        }
    }
    return code;
}

std::string ToUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Six bits go into each trailing byte: 0x4E00 splits into 4, 0x38 and 0, giving E4 B8 80.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string ToUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        out += ToUtf8(c);
    return out;
}

size_t CharCount(std::string_view text)
{
    size_t count = 0;
    // Continuation bytes have the form 10xxxxxx and are passed over, so "a日" has four bytes but
    // counts as 2.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast matters: tolower is undefined for negative values, which bytes above 0x7F would
        // be where char is signed.
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first, so "ab" comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

SIZE MeasureText(HDC hdc, std::string_view text)
{
    SIZE size{0, 0};
    // Empty text has no extent, so the font's height is used to keep an empty line as tall as a
    // filled one.
    if (text.empty()) {
        TEXTMETRICA tm{};
        ::GetTextMetricsA(hdc, &tm);
        size.cy = tm.tmHeight;
        return size;
    }
    ::GetTextExtentPoint32A(hdc, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

int FontHeight(HFONT font)
{
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
    return tm.tmHeight;
}

BufferedDC::BufferedDC(HDC target, const RECT& rect) : m_target(target), m_rect(rect)
{
    // At least one pixel each way, because CreateCompatibleBitmap with a zero size gives a
    // monochrome bitmap.
    const int width = std::max<int>(1, rect.right - rect.left);
    const int height = std::max<int>(1, rect.bottom - rect.top);
    m_dc = ::CreateCompatibleDC(target);
    m_bitmap = ::CreateCompatibleBitmap(target, width, height);
    m_old = ::SelectObject(m_dc, m_bitmap);
    ::SetWindowOrgEx(m_dc, rect.left, rect.top, nullptr);
    ::SelectObject(m_dc, ::GetCurrentObject(target, OBJ_FONT));
}

// The origin is reset so that the copy can read from (0, 0). The bitmap must be deselected before
// it is deleted, and the target DC must still be valid at this point.
BufferedDC::~BufferedDC()
{
    ::SetWindowOrgEx(m_dc, 0, 0, nullptr);
    ::BitBlt(m_target, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_dc, 0, 0,
             SRCCOPY);
    ::SelectObject(m_dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
}

}  // namespace tidemark::controls::detail
