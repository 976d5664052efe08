// The modal drag over the K-line figure: the mouse is captured and the
// figure's own loop takes the moves until the button goes up, showing the
// dragged interval as a XOR band or passing the steps on.
#include <optional>

#include "draw/figures/TechKLine.h"
#include "draw/figures/XorBand.h"
#include "platform/window/WinUser.h"

namespace {

constexpr int kRightButtonMode = 2;
constexpr uint8_t kBandEnd = 13;
constexpr uint8_t kDragEnd = 12;
constexpr int kStepsOfLeftDrag = 17;
constexpr int kStepsOfStretch = 18;
constexpr int kTookGesture = 4;

// The buttons and modifiers of a mouse message.
constexpr WPARAM kButtonBits = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL;

// Releases the window's DC however the loop ends.
struct WindowDC {
    HWND hWnd;
    HDC hdc;
    explicit WindowDC(HWND w) : hWnd(w), hdc(::GetDC(w)) {}
    ~WindowDC() { ::ReleaseDC(hWnd, hdc); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
};

}  // namespace

int CDrawTechKLine::TrackMouse(HWND view, int mode, POINT anchor, const uint8_t* kind)
{
    m_trackBand = RECT{};
    if (!view)
        return 0;
    const int code = kind ? *kind : 0;
    const bool right = mode == kRightButtonMode;
    const WPARAM button = right ? MK_RBUTTON : MK_LBUTTON;
    const bool banding = right && code != kStepsOfStretch;

    ::SetCapture(view);
    WindowDC window(view);
    std::optional<CXorBand> band;
    if (banding && window.hdc)
        band.emplace(CDC::FromHandle(window.hdc));

    POINT current = anchor;
    bool moved = false;
    bool cancelled = false;
    bool done = false;
    MSG msg{};
    while (!done && ::GetCapture() == view && ::GetMessage(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case WM_KEYDOWN:
            cancelled = msg.wParam == VK_ESCAPE;
            done = cancelled;
            break;
        case WM_MOUSEMOVE: {
            current = POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            const bool step = current.x != anchor.x || current.y != anchor.y;
            moved = moved || step;
            if ((msg.wParam & kButtonBits) != button)
                break;
            const bool passSteps = right ? code == kStepsOfStretch : code == kStepsOfLeftDrag;
            if (passSteps && step) {
                OnTrackStep(TrackStep{mode, anchor, current, kind});
                anchor = current;
            } else if (band) {
                band->MoveTo(anchor, current);
            }
            break;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: done = true; break;
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    if (::GetCapture() == view)
        ::ReleaseCapture();
    if (band) {
        m_trackBand = band->Band();
        // The band goes with the gesture: the view repaints what it zooms to.
        band->Clear();
        band.reset();
    }
    if (cancelled || !moved)
        return 0;
    if (!right) {
        OnTrackEnd(anchor.x, anchor.y, current.x, current.y, nullptr);
        return 0;
    }
    if (current.x < anchor.x)
        std::swap(anchor, current);
    uint8_t endCode = banding ? kBandEnd : kDragEnd;
    return OnTrackEnd(anchor.x, anchor.y, current.x, current.y, &endCode) ? kTookGesture : 0;
}
