// The animation control ("SysAnimate32"). A clip is a bitmap resource (or
// image file) holding the frames side by side, each as wide as the strip is
// high; ACM_PLAY shows them one after another on a timer. With
// ACS_TRANSPARENT the colour of the first pixel shows the background.

#include <algorithm>
#include <string>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Plays a bitmap strip as a moving picture in a child window. ACM_OPENA loads the strip and works
// out frame size, frame count and key colour; ACM_PLAY sets a range and starts the timer; each
// tick moves m_frame and asks for a repaint, and Paint copies that one frame. While m_strip is
// null, playing is refused and painting stops at the background.
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameInterval = 66;  // about fifteen frames a second

class AnimateWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_DESTROY:
            Close();
            return Default(message, wParam, lParam);
        case ACM_OPENA:
            return Open(reinterpret_cast<HINSTANCE>(wParam), reinterpret_cast<LPCSTR>(lParam));
        case ACM_PLAY:
            // The start and end frames are packed as signed 16-bit halves, so an end of 0xFFFF
            // arrives as -1, which Play takes as the last frame.
            return Play(static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        case ACM_STOP:
            Stop();
            return TRUE;
        case WM_TIMER:
            if (wParam == kFrameTimer)
                Advance();
            return 0;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = FillWithParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        if (!m_strip || m_frameCount == 0)
            return;
        HDC source = ::CreateCompatibleDC(hdc);
        HGDIOBJ old = ::SelectObject(source, m_strip);
        int x = client.left;
        int y = client.top;
        if (Style() & ACS_CENTER) {
            x = (client.left + client.right - m_frameSize) / 2;
            y = (client.top + client.bottom - m_frameSize) / 2;
        }
        if (Style() & ACS_TRANSPARENT)
            ::TransparentBlt(hdc, x, y, m_frameSize, m_frameSize, source, m_frame * m_frameSize, 0, m_frameSize, m_frameSize, m_key);
        else
            ::BitBlt(hdc, x, y, m_frameSize, m_frameSize, source, m_frame * m_frameSize, 0, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }

private:
    HBITMAP m_strip = nullptr;
    int m_frameSize = 0;
    int m_frameCount = 0;
    int m_frame = 0;
    int m_from = 0;
    int m_to = 0;
    int m_repeat = 0;  // -1 for ever
    bool m_playing = false;
    COLORREF m_key = 0;

    BOOL Open(HINSTANCE instance, LPCSTR name)
    {
        Close();
        if (!name)
            return TRUE;  // closing only
        HBITMAP strip = IS_INTRESOURCE(name) ? ::LoadBitmapA(instance, name)
                                             : static_cast<HBITMAP>(::LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        if (!strip)
            return FALSE;
        BITMAP info{};
        ::GetObjectA(strip, sizeof info, &info);
        if (info.bmHeight <= 0 || info.bmWidth <= 0) {
            ::DeleteObject(strip);
            return FALSE;
        }
        m_strip = strip;
        m_frameSize = info.bmHeight;
        // A strip 320 wide and 32 high has 10 frames; one narrower than it is high would give 0,
        // so the count is held at 1 or more.
        m_frameCount = std::max(1, static_cast<int>(info.bmWidth / info.bmHeight));
        m_frame = 0;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, m_strip);
        // Read while the strip is selected here; it must be deselected again, since a bitmap can
        // be in only one device context and Paint selects it later.
        m_key = ::GetPixel(dc, 0, 0);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        if (!(Style() & ACS_CENTER))
            ::SetWindowPos(hwnd, nullptr, 0, 0, m_frameSize, m_frameSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Redraw();
        if (Style() & ACS_AUTOPLAY)
            Play(-1, 0, -1);
        return TRUE;
    }

    void Close()
    {
        Stop();
        if (m_strip) {
            ::DeleteObject(m_strip);
            m_strip = nullptr;
        }
        m_frameCount = 0;
        Redraw();
    }

    BOOL Play(int repeat, int from, int to)
    {
        if (!m_strip)
            return FALSE;
        m_from = std::clamp(from, 0, m_frameCount - 1);
        // The end is never before the start: with 10 frames, from 4 and to 2 give 4 to 4, and from
        // 4 and to -1 give 4 to 9.
        m_to = to < 0 ? m_frameCount - 1 : std::clamp(to, m_from, m_frameCount - 1);
        m_repeat = repeat;
        m_frame = m_from;
        Redraw();
        if (m_from == m_to && repeat != -1) {
            // Only seeks to a frame.
            return TRUE;
        }
        // A play call on a running clip changes range and count without a second ACN_START;
        // SetTimer with the same id just restarts the timer.
        if (!m_playing) {
            m_playing = true;
            NotifyCommand(ACN_START);
        }
        ::SetTimer(hwnd, kFrameTimer, kFrameInterval, nullptr);
        return TRUE;
    }

    void Stop()
    {
        ::KillTimer(hwnd, kFrameTimer);
        if (m_playing) {
            // Cleared before the notice, so a stop sent by the owner from inside ACN_STOP does not
            // notify again.
            m_playing = false;
            NotifyCommand(ACN_STOP);
        }
    }

    void Advance()
    {
        if (m_frame < m_to) {
            ++m_frame;
        } else {
            // A count of 3 runs the range three times: it drops to 2 and 1 at the first two ends
            // and to 0 at the third, which stops on the last frame. -1 is never counted down, so
            // it loops.
            if (m_repeat > 0)
                --m_repeat;
            if (m_repeat == 0) {
                Stop();
                return;
            }
            m_frame = m_from;
        }
        Redraw();
    }
};

}  // namespace

void RegisterAnimateClass()
{
    RegisterControlClass(ANIMATE_CLASSA, &ControlProc<AnimateWindow>, CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
