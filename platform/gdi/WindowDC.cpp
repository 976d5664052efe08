// Window and paint DCs: answered by the display side's provider when one is
// installed; otherwise each window draws on an image of its client size
// that is kept for it (headless programs and tests).

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/base/Geometry.h"
#include "platform/gdi/detail/DeviceContext.h"
#include "platform/window/WinUser.h"

using namespace tidemark::gdi::detail;

namespace {

// Stands in when no provider is installed. Each live window has up to two kept images, one for its
// client area and one for the whole window, so drawing made through one DC is still there for the
// next. The mutex guards both containers.
class HeadlessWindows final : public WindowDcProvider {
public:
    HDC GetDC(HWND hWnd, HRGN clip, DWORD flags) override
    {
        if (!hWnd) {
            // A null window gets a fresh DC on the surface the screen DC uses, so its pens, modes
            // and clip are its own while the pixels are shared.
            auto dc = NewDC();
            dc->surface = ScreenDC()->surface;
            dc->Invalidate();
            Remember(dc->handle);
            return dc->handle;
        }
        auto surface = SurfaceFor(hWnd, flags & DCX_WINDOW);
        if (!surface)
            return nullptr;
        SurfaceDcOptions options;
        options.window = hWnd;
        HDC hdc = CreateSurfaceDC(surface, options);
        if (auto region = LookupRegion(clip); region && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
            auto dc = LookupDC(hdc);
            const QRegion all(surface->image().rect());
            // A region is given in surface coordinates here; when both flags are set, exclusion
            // wins.
            dc->visible = (flags & DCX_EXCLUDERGN) ? all.subtracted(region->region) : all.intersected(region->region);
            dc->Invalidate();
        }
        Remember(hdc);
        return hdc;
    }

    int ReleaseDC(HWND, HDC hdc) override
    {
        {
            // Erasing the handle first makes a release count once: a second call, or a handle this
            // class did not give out, returns 0 and deletes nothing. The lock ends before
            // DeleteDC, so the mutex is not held during that call.
            std::lock_guard lock(m_mutex);
            if (!m_given.erase(hdc))
                return 0;
        }
        DeleteDC(hdc);
        return 1;
    }

    HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) override
    {
        if (!paint || !IsWindow(hWnd))
            return nullptr;
        *paint = PAINTSTRUCT{};
        RECT client{};
        ::GetClientRect(hWnd, &client);
        RECT update{};
        // The update rectangle has to be read before ValidateRect clears it. With nothing to
        // update, the whole client area is painted.
        if (!::GetUpdateRect(hWnd, &update, FALSE) || IsRectEmpty(&update))
            update = client;
        ::ValidateRect(hWnd, nullptr);
        auto surface = SurfaceFor(hWnd, false);
        if (!surface)
            return nullptr;
        SurfaceDcOptions options;
        options.window = hWnd;
        // QRect takes a width and height, not a far corner: an update of (10, 20, 110, 70) becomes
        // 100 by 50 at (10, 20).
        options.visible = QRegion(QRect(update.left, update.top, update.right - update.left, update.bottom - update.top))
                              .intersected(surface->image().rect());
        if (options.visible.isEmpty())
            options.visible = QRegion(QRect(0, 0, 0, 0));
        paint->hdc = CreateSurfaceDC(surface, options);
        paint->rcPaint = update;
        Remember(paint->hdc);
        return paint->hdc;
    }

    std::shared_ptr<ImageSurface> SurfaceFor(HWND hWnd, bool wholeWindow)
    {
        if (!IsWindow(hWnd))
            return nullptr;
        RECT r{};
        if (wholeWindow)
            ::GetWindowRect(hWnd, &r);
        else
            ::GetClientRect(hWnd, &r);
        // A minimised or empty window still gets an image of at least 1 by 1.
        const int width = std::max(1, static_cast<int>(r.right - r.left));
        const int height = std::max(1, static_cast<int>(r.bottom - r.top));
        std::lock_guard lock(m_mutex);
        // Windows that are gone leave their images behind: drop them here.
        std::erase_if(m_surfaces, [](const auto& entry) { return !IsWindow(entry.first.first); });
        // The flag is part of the key because client and whole-window images differ in size and
        // origin.
        auto& surface = m_surfaces[{hWnd, wholeWindow}];
        if (!surface)
            surface = std::make_shared<ImageSurface>();
        // A resize keeps the old pixels at the top left and leaves new area white. Going from
        // 100x50 to 120x40 adds 20 white columns and loses the bottom 10 rows. The surface object
        // stays the same, so DCs already holding it share the new image.
        if (surface->image().width() != width || surface->image().height() != height) {
            QImage image(width, height, kSurfaceFormat);
            image.fill(Qt::white);
            if (!surface->image().isNull()) {
                QPainter copy(&image);
                copy.drawImage(0, 0, surface->image());
            }
            surface->Reset(std::move(image));
        }
        return surface;
    }

private:
    void Remember(HDC hdc)
    {
        if (!hdc)
            return;
        std::lock_guard lock(m_mutex);
        m_given.insert(hdc);
    }

    std::mutex m_mutex;
    std::map<std::pair<HWND, bool>, std::shared_ptr<ImageSurface>> m_surfaces;
    // Handles given out and not yet released.
    std::set<HDC> m_given;
};

HeadlessWindows& Headless()
{
    // Made on first use and never destroyed, so it outlasts other statics during exit.
    static auto* headless = new HeadlessWindows;
    return *headless;
}

WindowDcProvider* g_provider = nullptr;

WindowDcProvider& Provider() { return g_provider ? *g_provider : Headless(); }

}  // namespace

namespace tidemark::gdi::detail {

// The pointer is not owned and must stay valid while installed; null brings back the headless
// windows. Set it before DCs are given out, since a release goes to whichever provider is
// installed at that moment.
void SetWindowDcProvider(WindowDcProvider* provider) { g_provider = provider; }

}  // namespace tidemark::gdi::detail

HDC GetDC(HWND hWnd) { return Provider().GetDC(hWnd, nullptr, 0); }
HDC GetWindowDC(HWND hWnd) { return Provider().GetDC(hWnd, nullptr, DCX_WINDOW); }
HDC GetDCEx(HWND hWnd, HRGN clip, DWORD flags) { return Provider().GetDC(hWnd, clip, flags); }
int ReleaseDC(HWND hWnd, HDC hdc) { return Provider().ReleaseDC(hWnd, hdc); }
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) { return Provider().BeginPaint(hWnd, paint); }
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* paint) { return Provider().EndPaint(hWnd, paint); }
