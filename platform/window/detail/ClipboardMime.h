#pragma once
// Clipboard formats to and from the desktop's data (QMimeData), for the
// layer's drag and drop. For use inside the platform layer.

#include <map>

#include "platform/base/WinTypes.h"

class QMimeData;

namespace tidemark::window::detail {

// A new QMimeData (the caller owns it) offering the formats; the handles are
// only read (HBITMAP for CF_BITMAP, global memory otherwise).
QMimeData* MimeFromFormats(const std::map<UINT, HANDLE>& formats);
// A new handle (the caller owns it) of the format made from the data; NULL
// when the data holds nothing of it.
HANDLE HandleFromMime(const QMimeData& mime, UINT format);
bool MimeHasFormat(const QMimeData& mime, UINT format);

}  // namespace tidemark::window::detail
