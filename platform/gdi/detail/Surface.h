#pragma once
// For use inside the platform layer: what a device context draws on, and how
// the display side (windows and their backing images) and the printing side
// hand their own surfaces to the drawing layer.
//
// A Surface owns the one QPainter that every DC drawing on it shares (Qt
// allows one active painter per paint device); DCs apply their own clip and
// state to it before each operation. Whoever replaces or resizes the image
// under a surface calls EndPainting first (ImageSurface::Reset does), and a
// window ends painting before it shows its backing image on screen.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/gdi/WinUserDraw.h"

namespace tidemark::gdi::detail {

// What GetDeviceCaps reports for a surface.
struct DeviceInfo {
    int technology = DT_RASDISPLAY;
    int dpiX = 96;
    int dpiY = 96;
    int bitsPixel = 32;    // 1 for monochrome bitmaps
    SIZE resolution{0, 0};  // HORZRES, VERTRES; {0, 0}: the screen's size
    SIZE physical{0, 0};    // PHYSICALWIDTH, PHYSICALHEIGHT (printers)
    POINT physicalOffset{0, 0};
};

class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    virtual ~Surface();

    // The device drawing lands on; for image surfaces the image itself.
    virtual QPaintDevice* Device() = 0;
    // The pixels, for the operations that work on them (raster operations,
    // blits, flood fills); null for devices without readable pixels (printers),
    // where those operations fall back to plain painting.
    virtual QImage* Image() = 0;
    // Whether there are pixels, and the device's size (invalid without a
    // device), asked without making pixels that are still to be made.
    virtual bool HasPixels()
    {
        const QImage* image = Image();
        return image && !image->isNull();
    }
    virtual QSize PixelSize()
    {
        const QPaintDevice* device = Device();
        return device ? QSize(device->width(), device->height()) : QSize();
    }
    virtual DeviceInfo Info() const { return {}; }
    // Drawing changed the pixels (called once per drawing operation): a
    // window schedules one screen update for all of them.
    virtual void Touched() {}
    // The same, for drawing that stayed within the area (surface coordinates).
    virtual void Touched(const QRect& area)
    {
        static_cast<void>(area);
        Touched();
    }

    // Printing (printer surfaces answer; others fail).
    virtual int StartDoc(const DOCINFOA* info) { return SP_ERROR; }
    virtual int EndDoc() { return SP_ERROR; }
    virtual int AbortDoc() { return SP_ERROR; }
    virtual int StartPage() { return SP_ERROR; }
    virtual int EndPage() { return SP_ERROR; }

    bool IsMonochrome() const { return Info().bitsPixel == 1; }

    // The shared painter, begun on first use; null when the device cannot be
    // painted on (an empty image).
    QPainter* Painter();
    void EndPainting();
    bool Painting() const { return m_painter && m_painter->isActive(); }

    // Which DC's clip and state the painter holds now (owned by the DC code).
    // Atomic: a DC can end on a thread other than the one drawing here.
    std::atomic<const void*> appliedBy{nullptr};
    uint64_t appliedVersion = 0;

private:
    std::unique_ptr<QPainter> m_painter;
};

// A surface over an image it owns: bitmaps, scratch surfaces, and the base
// for a window's backing image.
class ImageSurface : public Surface {
public:
    ImageSurface() = default;
    explicit ImageSurface(QImage image) : m_image(std::move(image)) {}
    ~ImageSurface() override { EndPainting(); }

    QPaintDevice* Device() override { return &m_image; }
    QImage* Image() override { return &m_image; }
    const QImage& image() const { return m_image; }
    // Replaces the pixels (ends painting first).
    void Reset(QImage image);

private:
    QImage m_image;
};

// The pixel format of colour surfaces: 0xFFRRGGBB, the same bytes as a 32-bit
// top-down DIB (blue, green, red, unused).
inline constexpr QImage::Format kSurfaceFormat = QImage::Format_RGB32;

// A new image of the size (contents undefined; null when it cannot be had).
// A large one (a window's backing image, a double buffer) lies in memory the
// system may back with large pages, so drawing it the first time touches a
// few pages instead of thousands: each first touch of a page costs a fault.
QImage NewSurfaceImage(QSize size, QImage::Format format = kSurfaceFormat);

// ---------------------------------------------------------------------------
// DCs on surfaces, for the display and printing sides.

struct SurfaceDcOptions {
    // Device (0, 0) lies here in the surface's image (a child window's client
    // area inside its top-level backing image, or the client area inside the
    // whole window).
    QPoint origin{0, 0};
    // What drawing may touch, in image coordinates (the window's visible
    // area, the update region of a paint DC); empty: the whole image.
    QRegion visible;
    HWND window = nullptr;  // WindowFromDC
    bool printer = false;
    bool informationOnly = false;  // CreateIC: measures, never draws
};

// A new DC drawing on the surface (delete with DeleteDC, or hand it back
// through the window DC provider's ReleaseDC/EndPaint).
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, const SurfaceDcOptions& options);
// Moves an existing surface DC's origin and visible area (the window moved or
// its update region changed); its own clip region and state stay.
void SetSurfaceDCArea(HDC hdc, QPoint origin, const QRegion& visible);
// The surface a DC draws on (the selected bitmap for memory DCs); null for a
// handle that is not a DC.
std::shared_ptr<Surface> SurfaceOf(HDC hdc);

// GetDC, GetWindowDC, GetDCEx, ReleaseDC, BeginPaint and EndPaint are answered
// by the display side once it installs a provider. Without one, a window's DC
// draws on an image of the window's client size that the drawing layer keeps
// for the window (headless programs and tests see it through SurfaceOf), and
// BeginPaint validates the window and covers its client rectangle.
class WindowDcProvider {
public:
    virtual ~WindowDcProvider() = default;
    // flags: DCX_WINDOW for the whole window; clip as GetDCEx takes it.
    virtual HDC GetDC(HWND hWnd, HRGN clip, DWORD flags) = 0;
    virtual int ReleaseDC(HWND hWnd, HDC hdc) = 0;
    virtual HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) = 0;
    // The paint's DC released.
    virtual BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* paint)
    {
        if (!paint)
            return FALSE;
        ReleaseDC(hWnd, paint->hdc);
        return TRUE;
    }
};
// Installs the provider (null restores the headless default); not owned.
void SetWindowDcProvider(WindowDcProvider* provider);

// CreateDC and CreateIC for anything but the display ask the printing side,
// which answers with a DC over a printer surface (CreateSurfaceDC with
// `printer` set), or null.
using PrinterDcFactory = HDC (*)(LPCSTR driver, LPCSTR device, const void* initData, bool informationOnly);
void SetPrinterDcFactory(PrinterDcFactory factory);

// The screen size that GetSystemMetrics and GetDeviceCaps report: the primary
// screen under a display, 1920 x 1080 headless.
SIZE ScreenSize();

// Makes the Qt application object when the process has none yet (fonts need
// one); reuses the window layer's.
void EnsureApplication();

}  // namespace tidemark::gdi::detail
