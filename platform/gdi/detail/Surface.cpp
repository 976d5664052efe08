#include "platform/gdi/detail/Surface.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

#include "platform/window/detail/QtBridge.h"

namespace tidemark::gdi::detail {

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

SIZE ScreenSize()
{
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
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!QCoreApplication::instance())
        tidemark::window::detail::qt::CreateApplication(0, nullptr);
}

}  // namespace tidemark::gdi::detail
