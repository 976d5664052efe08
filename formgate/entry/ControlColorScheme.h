#pragma once
// The library's one control colour scheme and how the host's scheme is
// taken over (the layout both sides share is in the binding's header).

#include "core/FormgateAbi.h"

// The library's one scheme (user-interface thread).
ControlColorScheme& GetLibraryColorScheme();

// SetControlColor: mode 1 keeps the pointer as the host's scheme; any other
// mode copies the colours of a non-null scheme.
void ApplyControlColor(int mode, ControlColorScheme* scheme);
