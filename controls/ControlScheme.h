#pragma once
// ControlScheme: the interface colours and font the controls read at paint
// time (button face and text colours, the interface font). Built on first
// use from the system colours and rebuilt by Refresh when they change;
// controls keep pointers into it, so a refresh shows at their next paint.

#include "platform/gdi/GdiObject.h"

struct ControlScheme {
    COLORREF buttonFace = 0;
    COLORREF buttonText = 0;
    CFont interfaceFont;

    // Rereads the system colours and remakes the font.
    void Refresh();
};

// The process-wide scheme (user-interface thread).
ControlScheme& GetControlScheme();
