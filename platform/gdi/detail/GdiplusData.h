#pragma once
// For use inside the GDI+ layer: what paths and images hold, and the
// conversions to Qt that drawing needs.

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include "platform/gdi/Gdiplus.h"

namespace Gdiplus::detail {

struct PathData {
    QPainterPath path;
    bool figureOpen = false;  // the next part joins the last point with a line
    int pointCount = 0;       // points as GDI+ would count them
};

struct ImageData {
    QImage image;  // Format_ARGB32 (not premultiplied), as 32bppARGB is
    PixelFormat format = PixelFormat32bppARGB;
};

struct Access {
    static const QPainterPath& PathOf(const GraphicsPath& path) { return path.m_data->path; }
    static ImageData* DataOf(const Image& image) { return image.m_data.get(); }
    static Status Ready(const Graphics& graphics) { return graphics.m_ready; }
};

// Degrees clockwise (GDI+) to Qt's counter-clockwise degrees.
inline qreal QtAngle(REAL degrees) { return -static_cast<qreal>(degrees); }

inline QColor ToQColor(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }
QBrush ToQBrush(const Brush& brush);
QPen ToQPen(const Pen& pen);

// True while a start-up token is live.
bool Running();

}  // namespace Gdiplus::detail
