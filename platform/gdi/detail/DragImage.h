#pragma once
// For the display side: the drag image of the image-list drag functions, to
// be shown over the locked window (or the screen) while a drag lasts.

#include <QImage>
#include <QPoint>

#include "platform/base/WinTypes.h"

namespace tidemark::gdi::detail {

struct DragImageState {
    bool dragging = false;  // between BeginDrag and EndDrag
    bool entered = false;   // between DragEnter and DragLeave
    bool shown = true;      // DragShowNolock
    HWND lock = nullptr;    // positions are relative to this window's top-left corner (null: the screen)
    QPoint position;        // where the hot spot is
    QPoint hotspot;         // the hot spot inside the image
    QImage image;           // premultiplied ARGB
};

DragImageState CurrentDragImage();

// Called on the dragging thread after every change of the drag image.
using DragImageListener = void (*)();
void SetDragImageListener(DragImageListener listener);

}  // namespace tidemark::gdi::detail
