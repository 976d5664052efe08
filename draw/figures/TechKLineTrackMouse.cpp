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
constexpr uint8_t kScrollBegin = 5;
constexpr uint8_t kScrollEnd = 6;
constexpr uint8_t kStretch = 9;
constexpr uint8_t kStretchBegin = 10;
// The view's pan bits: a pan drag is active, its first step was reported,
// its steps were reported.
constexpr UINT kPanActive = 0x8000;
constexpr UINT kPanFirstStep = 0x10000;
constexpr UINT kPanStepsReported = 0x20000;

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
    // The pan bits live with the pane's view: whole-history scaling drags
    // the bars (and a left press during a right drag starts it).
    const auto panBit = [this](UINT bit) { return m_pPane && m_pPane->TestActiveStyle(bit); };
    const auto setPanBit = [this](UINT bit) {
        if (m_pPane)
            m_pPane->SetActiveStyle(bit, true);
    };
    const bool banding = right && code != kStepsOfStretch && !panBit(kPanActive);

    // Stretches keep the pointer on the time axis; other drags on the plot.
    RECT clip{};
    if (code == kStepsOfLeftDrag || code == kStepsOfStretch)
        clip = RECT{m_pEngine->PlotLeft(), m_pEngine->PlotBottom(), m_pEngine->PlotRight(),
                    m_pEngine->PlotBottom() + m_pEngine->StripSize(3)};
    else
        clip = RECT{m_pEngine->PlotLeft(), m_pEngine->PlotTop(), m_pEngine->PlotRight(), m_pEngine->PlotBottom()};
    POINT corners[2] = {{clip.left, clip.top}, {clip.right, clip.bottom}};
    ::ClientToScreen(view, &corners[0]);
    ::ClientToScreen(view, &corners[1]);
    const RECT screenClip{corners[0].x, corners[0].y, corners[1].x, corners[1].y};

    ::SetCapture(view);
    WindowDC window(view);
    std::optional<CXorBand> band;
    if (banding && window.hdc)
        band.emplace(CDC::FromHandle(window.hdc));

    POINT current = anchor;
    bool moved = false;
    bool cancelled = false;
    bool done = false;
    bool clipped = false;
    MSG msg{};
    MSG release{};
    const auto startPan = [&] {
        // Only a K-line figure's right drag turns into a pan.
        if (!right || (m_wDisplayFlags & 0x1) || code == kStepsOfStretch)
            return;
        if (!panBit(kPanActive)) {
            setPanBit(kPanActive);
            const uint8_t begin = kScrollBegin;
            OnTrackStep(TrackStep{mode, anchor, current, &begin});
            done = true;
        } else {
            setPanBit(kPanStepsReported);
        }
    };
    while (!done && ::GetCapture() == view && ::GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (!clipped) {
            ::ClipCursor(&screenClip);
            clipped = true;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                cancelled = true;
                done = true;
            } else {
                startPan();
            }
            break;
        case WM_CANCELMODE:  // the program asks every loop to end: as Esc
            cancelled = true;
            done = true;
            break;
        case WM_LBUTTONDOWN: startPan(); break;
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
            } else if (panBit(kPanActive)) {
                if (!step)
                    break;
                if (!panBit(kPanFirstStep)) {
                    setPanBit(kPanFirstStep);
                    if (right) {
                        const uint8_t stretchBegin = kStretchBegin;
                        OnTrackStep(TrackStep{mode, anchor, current, &stretchBegin});
                    }
                }
                if (!panBit(kPanStepsReported)) {
                    const uint8_t stretch = kStretch;
                    OnTrackStep(TrackStep{mode, anchor, current, right ? &stretch : nullptr});
                    anchor = current;
                }
            } else if (band) {
                band->MoveTo(anchor, current);
            }
            break;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            release = msg;
            done = true;
            break;
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    if (::GetCapture() == view)
        ::ReleaseCapture();
    ::ClipCursor(nullptr);
    if (band) {
        m_trackBand = band->Band();
        // The band goes with the gesture: the view repaints what it zooms to.
        band->Clear();
        band.reset();
    }
    if (panBit(kPanStepsReported)) {
        const uint8_t end = kScrollEnd;
        OnTrackStep(TrackStep{mode, anchor, current, &end});
    }
    if (panBit(kPanActive)) {
        if (m_pPane)
            m_pPane->InvalidateFigure(this);
        ::SendMessage(view, WM_RBUTTONUP, 0, 0);
        return kTookGesture;
    }
    // A right press that never moved is a plain click: its release, which
    // the loop took, goes back to the view for the page's menu.
    if (right && !moved && !cancelled && release.message == WM_RBUTTONUP)
        ::PostMessage(view, WM_RBUTTONUP, release.wParam, release.lParam);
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
