#pragma once
// For use inside the controls layer: the base of every control's window
// procedure. A control keeps its state in an object of a ControlWindow
// subclass made at WM_NCCREATE and deleted after WM_NCDESTROY (not before
// the outermost message of the control has returned, so a handler whose
// notification destroys the control never runs on freed memory).

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/controls/WinControls.h"
#include "platform/controls/WinDialogs.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/Wnd.h"

namespace tidemark::controls::detail {

class ControlWindow {
public:
    explicit ControlWindow(HWND hWnd) : hwnd(hWnd) {}
    virtual ~ControlWindow() = default;
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    const HWND hwnd;

    // The control's messages; unhandled ones go to Default.
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }
    // Common processing: the font, painting through Paint, the enabled and
    // text changes (repaint), and DefWindowProc.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
    // Draws the whole client area.
    virtual void Paint(HDC hdc) {}

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)); }
    DWORD ExStyle() const { return static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_EXSTYLE)); }
    int Id() const { return ::GetDlgCtrlID(hwnd); }
    HWND Parent() const { return ::GetParent(hwnd); }
    bool Enabled() const { return ::IsWindowEnabled(hwnd) != FALSE; }
    bool Focused() const { return ::GetFocus() == hwnd; }
    RECT Client() const;
    std::string Text() const;
    // The font set with WM_SETFONT, else the default GUI font.
    HFONT Font() const;
    void Redraw() const { ::InvalidateRect(hwnd, nullptr, TRUE); }
    // Where notifications go: the parent at creation while it lives, else the present parent.
    HWND NotifyTarget() const;

    // Notifications to the parent (the owner that receives them).
    void NotifyCommand(int code) const;
    LRESULT Notify(NMHDR& header, UINT code) const;
    // WM_VSCROLL or WM_HSCROLL with the code and position, as the bar-like controls report.
    void NotifyScroll(bool vertical, UINT code, int pos) const;
    // Colours from the parent: sends WM_CTLCOLORxxx and returns the brush
    // (the system colour brush of `defaultColor` when the parent gives none);
    // the DC gets the colours the parent set.
    HBRUSH ParentBrush(HDC hdc, UINT ctlColorMessage, int defaultColor = COLOR_WINDOW) const;
    // The client area filled with that brush; the client rectangle.
    RECT FillWithParentBrush(HDC hdc, UINT ctlColorMessage, int defaultColor) const;

    // Paints now into a DC (WM_PRINTCLIENT).
    void PaintInto(HDC hdc);

    int depth = 0;      // messages of this control being handled
    bool dead = false;  // WM_NCDESTROY has come

protected:
    HFONT m_font = nullptr;
    // The window for notifications: the parent at creation (kept when the
    // control is re-parented, as the system's controls do).
    HWND m_notifyParent = nullptr;
};

// A control that keeps scroll bars of its own: they follow its state after
// every message that may have changed it.
class ScrolledControlWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) final
    {
        const LRESULT result = HandleMessage(message, wParam, lParam);
        if (message != WM_NCCREATE && message != WM_NCDESTROY && message != WM_PAINT && !dead)
            SyncScrollBars();
        return result;
    }

protected:
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SyncScrollBars() = 0;

    EmbeddedScrollBars m_bars;
    EmbeddedScrollBars::Axis m_vAxis;
    EmbeddedScrollBars::Axis m_hAxis;
    bool m_styleV = false;
    bool m_styleH = false;
    bool m_hasView = false;
    RECT m_view{};
};

// The window procedure of a control class.
template <class T>
LRESULT ControlProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<T*>(::GetWindowLongPtrA(hWnd, 0));
    if (!self) {
        if (message != WM_NCCREATE)
            return ::DefWindowProcA(hWnd, message, wParam, lParam);
        self = new T(hWnd);
        ::SetWindowLongPtrA(hWnd, 0, reinterpret_cast<LONG_PTR>(self));
    }
    ++self->depth;
    LRESULT result = self->Handle(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hWnd, 0, 0);
        self->dead = true;
    }
    if (--self->depth == 0 && self->dead)
        delete self;
    return result;
}

// Registers a control class: its procedure keeps a pointer in the first window bytes.
void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle = CS_DBLCLKS, int extraBytes = 0,
                          HBRUSH background = nullptr);

// The size of an icon's colour bitmap; `fallback` when it has none.
SIZE IconSize(HICON icon, SIZE fallback);
// An icon (its own size, else iconSize) or a bitmap drawn in the rectangle:
// centred, or at its top left.
void DrawControlImage(HDC hdc, HANDLE image, bool icon, SIZE iconSize, const RECT& rect, bool center);

// WM_GETDLGCODE of an edit control (plain or rich): a multi-line one wants
// every key except Enter (without ES_WANTRETURN), Escape and plain Tab.
UINT EditDialogCode(bool multiLine, DWORD style, LPARAM lParam);

// ---------------------------------------------------------------------------
// Text helpers

// UTF-8 <-> UTF-32; invalid bytes become U+FFFD.
std::u32string ToUtf32(std::string_view text);
std::string ToUtf8(std::u32string_view text);
std::string ToUtf8(char32_t c);
// Number of characters (code points) in UTF-8 text.
size_t CharCount(std::string_view text);

// Case-insensitive comparison of UTF-8 texts (ASCII letters folded), as the
// list and combo boxes compare their items.
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Width and height of text in the font (one line).
SIZE MeasureText(HDC hdc, std::string_view text);
int FontHeight(HFONT font);

// A memory DC over a bitmap the size of the rectangle; painting done into it
// is copied to the target when it goes (flicker-free control painting).
class BufferedDC {
public:
    BufferedDC(HDC target, const RECT& rect);
    ~BufferedDC();
    BufferedDC(const BufferedDC&) = delete;
    BufferedDC& operator=(const BufferedDC&) = delete;
    HDC dc() const { return m_dc; }

private:
    HDC m_target;
    RECT m_rect;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

}  // namespace tidemark::controls::detail
