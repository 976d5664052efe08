/*
 * Starts and stops the one painter of a surface, allocates pixels for image surfaces, and finds
 * the screen size and the Qt application. Painting begins lazily in Painter and ends in
 * EndPainting; beginning and ending both clear appliedBy, so no DC's state counts as applied to a
 * fresh painter. Large 32-bit images get their own memory mapping, whose record travels with the
 * QImage until its cleanup call. Where that route fails, the image falls back to QImage's own
 * allocation.
 */
#include "platform/gdi/detail/Surface.h"

#include <QGuiApplication>
#include <QScreen>

#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/window/detail/QtBridge.h"

namespace tidemark::gdi::detail {

// Members of derived classes are already gone here, so a subclass that owns its paint device must
// end painting in its own destructor, as ImageSurface does.
Surface::~Surface() { EndPainting(); }

QPainter* Surface::Painter()
{
    if (m_painter && m_painter->isActive())
        return m_painter.get();
    QPaintDevice* device = Device();
    if (!device || device->width() <= 0 || device->height() <= 0)
        return nullptr;
    if (!m_painter)
        m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(device))
        return nullptr;
    // QPainter::begin resets clip, pen and transform, so whichever DC draws next must apply its
    // state again.
    appliedBy = nullptr;
    return m_painter.get();
}

void Surface::EndPainting()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    appliedBy = nullptr;
}

void ImageSurface::Reset(QImage image)
{
    EndPainting();
    m_image = std::move(image);
}

namespace {

constexpr size_t kLargePage = size_t{2} << 20;
// Below this an image is left to the ordinary allocator: rounding it up to a
// large page would waste more than the faults cost.
constexpr size_t kLargeImageBytes = size_t{1} << 20;

struct Mapping {
    void* address = nullptr;
    size_t length = 0;
};

void Unmap(void* info)
{
    std::unique_ptr<Mapping> mapping(static_cast<Mapping*>(info));
    ::munmap(mapping->address, mapping->length);
}

// Whole large pages, aligned to one, advised for large pages; null when the
// system gives none.
std::unique_ptr<Mapping> MapLargePages(size_t bytes)
{
    // Rounds up to whole 2 MiB pages: a 1920 x 1080 image needs 8,294,400 bytes and gets four
    // pages, 8,388,608 bytes.
    const size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    // Mapped a page longer, then trimmed, for the alignment.
    void* raw = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        ::munmap(raw, aligned - start);
    // What lies past the aligned block is the spare page less the part cut off in front; when
    // start was aligned already, that is the whole spare page.
    if (const size_t tail = start + kLargePage - aligned; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    auto mapping = std::make_unique<Mapping>();
    mapping->address = reinterpret_cast<void*>(aligned);
    mapping->length = length;
    ::madvise(mapping->address, length, MADV_HUGEPAGE);  // advice only: small pages serve as well
    return mapping;
}

}  // namespace

QImage NewSurfaceImage(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.width() <= 0 || size.height() <= 0 || depth != 32)
        return QImage(size, format);
    const qsizetype bytesPerLine = qsizetype{size.width()} * 4;
    const auto bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
    if (bytes < kLargeImageBytes)
        return QImage(size, format);
    std::unique_ptr<Mapping> mapping = MapLargePages(bytes);
    if (!mapping)
        return QImage(size, format);
    auto* pixels = static_cast<uchar*>(mapping->address);
    // The image unmaps its pixels when its last copy goes.
    QImage image(pixels, size.width(), size.height(), bytesPerLine, format, &Unmap, mapping.get());
    // A null image has not taken over the mapping, so it is released here by hand.
    if (image.isNull()) {
        Unmap(mapping.release());
        return QImage(size, format);
    }
    mapping.release();  // the image's now
    return image;
}

SIZE ScreenSize()
{
    // A plain QCoreApplication fails this cast, so no screen is asked for without a GUI
    // application.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect g = screen->geometry();
                if (g.width() > 0 && g.height() > 0)
                    return {g.width(), g.height()};
            }
        }
        static_cast<void>(app);
    }
    return {1920, 1080};
}

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // The check is repeated under the lock because two threads may both have passed the first one,
    // and only one application object may exist.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!QCoreApplication::instance())
        tidemark::window::detail::qt::CreateApplication(0, nullptr);
}

}  // namespace tidemark::gdi::detail
