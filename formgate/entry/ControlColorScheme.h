#pragma once
// The library's control colour scheme: nine colour groups (the first of two
// colours, the others of three), a solid brush per group made from its first
// colour, and a slot for the host's own scheme. The host owns an object of
// the same layout and hands it over with SetControlColor.

#include <array>

#include "platform/gdi/WinGdi.h"

struct ControlColorScheme {
    COLORREF firstGroup[2] = {};
    COLORREF groups[8][3] = {};
    HBRUSH brushes[9] = {};
    ControlColorScheme* hostScheme = nullptr;

    // Copies the nine groups of another scheme and remakes every brush.
    void CopyColoursFrom(const ControlColorScheme& other);
    void DeleteBrushes();
    // The first colour of group i (0 to 8).
    COLORREF GroupColour(int i) const { return i == 0 ? firstGroup[0] : groups[i - 1][0]; }
};

// The library's one scheme (user-interface thread).
ControlColorScheme& GetLibraryColorScheme();

// SetControlColor: mode 1 keeps the pointer as the host's scheme; any other
// mode copies the colours of a non-null scheme.
void ApplyControlColor(int mode, ControlColorScheme* scheme);
