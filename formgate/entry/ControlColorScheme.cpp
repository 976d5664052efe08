/*
 * Keeps the library's own colours and the brushes made from them, and takes over a host's scheme
 * either as a pointer or as a copy.
 */
#include "formgate/entry/ControlColorScheme.h"

#include <algorithm>

void ControlColorScheme::DeleteBrushes()
{
    for (HBRUSH& brush : brushes) {
        if (brush)
            ::DeleteObject(brush);
        // Nulling the handle keeps a second call from deleting it twice.
        brush = nullptr;
    }
}

void ControlColorScheme::CopyColoursFrom(const ControlColorScheme& other)
{
    std::copy(std::begin(other.firstGroup), std::end(other.firstGroup), std::begin(firstGroup));
    for (int i = 0; i < 8; ++i)
        std::copy(std::begin(other.groups[i]), std::end(other.groups[i]), std::begin(groups[i]));
    // The colours must be in place first, since the new brushes are made from them. Brush handles
    // fetched earlier are invalid after this.
    DeleteBrushes();
    for (int i = 0; i < 9; ++i)
        brushes[i] = ::CreateSolidBrush(GroupColour(i));
}

ControlColorScheme& GetLibraryColorScheme()
{
    static ControlColorScheme scheme;
    return scheme;
}

void ApplyControlColor(int mode, ControlColorScheme* scheme)
{
    ControlColorScheme& own = GetLibraryColorScheme();
    if (mode == 1) {
        own.hostScheme = scheme;
        return;
    }
    if (scheme && scheme != &own)
        own.CopyColoursFrom(*scheme);
}
