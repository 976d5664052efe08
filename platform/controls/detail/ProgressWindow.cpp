// The progress bar ("msctls_progress32"): a position in a range, drawn as
// blocks (or one smooth bar with PBS_SMOOTH) from the left (bottom).

#include <algorithm>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Handle keeps the state and Paint turns it into pixels; the messages that change what is seen
// lead to Redraw. The range may be empty or reversed, and Paint then draws the ground and the edge
// but no bar. A part whose colour is CLR_DEFAULT takes a system colour.
class ProgressWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case PBM_SETRANGE: {
            // The old range comes back packed as two 16-bit halves, so ends outside 0 to 65535
            // lose their high bits; PBM_GETRANGE gives them in full.
            const LRESULT old = MAKELONG(static_cast<WORD>(m_min), static_cast<WORD>(m_max));
            SetRange(static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)));
            return old;
        }
        case PBM_SETRANGE32: {
            const LRESULT old = MAKELONG(static_cast<WORD>(m_min), static_cast<WORD>(m_max));
            SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            return old;
        }
        case PBM_GETRANGE:
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
                range->iLow = m_min;
                range->iHigh = m_max;
            }
            return wParam ? m_min : m_max;
        case PBM_SETPOS:
            return MoveTo(static_cast<int>(wParam));
        case PBM_DELTAPOS:
            return MoveTo(m_pos + static_cast<int>(wParam));
        case PBM_GETPOS:
            return m_pos;
        case PBM_SETSTEP: {
            const int old = m_step;
            m_step = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            // Past the end it starts again from the beginning.
            const int old = m_pos;
            int next = m_pos + m_step;
            const int span = m_max - m_min;
            // The overshoot carries on from the other end: in 0 to 100 with step 10, 95 leads to
            // 105 and wraps to 5. Landing exactly on 100 stays there, so a full bar is shown
            // before the next step gives 10. The span test also keeps the remainder from dividing
            // by zero.
            if (span > 0 && next > m_max)
                next = m_min + (next - m_min) % span;
            else if (span > 0 && next < m_min)
                next = m_max - (m_min - next) % span;
            m_pos = next;
            Redraw();
            return old;
        }
        case PBM_SETBARCOLOR: {
            const COLORREF old = m_bar;
            m_bar = static_cast<COLORREF>(lParam);
            Redraw();
            return old;
        }
        case PBM_SETBKCOLOR: {
            const COLORREF old = m_back;
            m_back = static_cast<COLORREF>(lParam);
            Redraw();
            return old;
        }
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        RECT client = Client();
        HBRUSH back = m_back == CLR_DEFAULT ? nullptr : ::CreateSolidBrush(m_back);
        ::FillRect(hdc, &client, back ? back : ::GetSysColorBrush(COLOR_BTNFACE));
        if (back)
            ::DeleteObject(back);
        if (!(ExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) && !(Style() & WS_BORDER))
            ::DrawEdge(hdc, &client, BDR_SUNKENOUTER, BF_RECT);
        RECT inner = client;
        ::InflateRect(&inner, -2, -2);
        const bool vertical = (Style() & PBS_VERTICAL) != 0;
        const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
        const int span = m_max - m_min;
        // Past this return m_min is below m_max, which the division and std::clamp below need.
        if (span <= 0 || length <= 0)
            return;
        // The product is taken in 64 bits, as a wide range times the length can pass an int.
        // Position 30 of 0 to 100 on a length of 200 fills 60 pixels.
        const int filled = static_cast<int>(static_cast<long long>(length) * (std::clamp(m_pos, m_min, m_max) - m_min) / span);
        HBRUSH bar = m_bar == CLR_DEFAULT ? ::GetSysColorBrush(COLOR_HIGHLIGHT) : ::CreateSolidBrush(m_bar);
        if (Style() & PBS_SMOOTH) {
            RECT part = inner;
            if (vertical)
                part.top = inner.bottom - filled;
            else
                part.right = inner.left + filled;
            ::FillRect(hdc, &part, bar);
        } else {
            const int breadth = vertical ? inner.right - inner.left : inner.bottom - inner.top;
            const int block = std::max(2, breadth * 2 / 3);
            // A block that starts inside the filled length is drawn whole, cut only at the end of
            // the bar. With a breadth of 12 the blocks are 8 long and start every 10 pixels, so 60
            // filled pixels show six and 61 show seven.
            for (int at = 0; at < filled; at += block + 2) {
                const int end = std::min(at + block, length);
                RECT part = vertical ? RECT{inner.left, inner.bottom - end, inner.right, inner.bottom - at}
                                     : RECT{inner.left + at, inner.top, inner.left + end, inner.bottom};
                ::FillRect(hdc, &part, bar);
            }
        }
        // Only a brush made here is deleted; the system colour brush belongs to the system.
        if (m_bar != CLR_DEFAULT)
            ::DeleteObject(bar);
    }

private:
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_step = 10;
    COLORREF m_bar = CLR_DEFAULT;
    COLORREF m_back = CLR_DEFAULT;

    void SetRange(int low, int high)
    {
        m_min = low;
        m_max = high;
        // A range may come in reversed, and std::clamp needs its lower bound first, hence the min
        // and max. A position outside the new range moves to the nearer end.
        m_pos = std::clamp(m_pos, std::min(m_min, m_max), std::max(m_min, m_max));
        Redraw();
    }

    LRESULT MoveTo(int pos)
    {
        const int old = m_pos;
        m_pos = std::clamp(pos, std::min(m_min, m_max), std::max(m_min, m_max));
        if (m_pos != old)
            Redraw();
        return old;
    }
};

}  // namespace

void RegisterProgressClass()
{
    RegisterControlClass(PROGRESS_CLASSA, &ControlProc<ProgressWindow>, CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
