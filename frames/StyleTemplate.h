#pragma once
// Re-applying the page style's colour and font schemes after the user picked
// another scheme or stepped the font zoom: the schemes go to the settings'
// scheme loader and every open page draws itself again.

#include <functional>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The settings' scheme loader (colour scheme name, font scheme name, what to
// load, flags); installed by the program. Without one the pages are only
// refreshed.
using ColorSchemeApplier = std::function<void(const CString& colors, const CString& fonts, int what, int flags)>;
void SetColorSchemeApplier(ColorSchemeApplier applier);

// Applies the current style's schemes unless the one in question (the font
// scheme with `font`, else the colour scheme) is still `previous` (compared
// without regard to case); with `refreshAll` every registered page refreshes.
// TRUE when the schemes were applied.
BOOL ApplyStyleTemplate(const CString& previous, BOOL refreshAll, BOOL font);

// One step of the font zoom (-1 smaller, +1 larger, 0 back to 1.0); when the
// factor changed, the schemes are applied again and the keyboard focus
// stays where it was. TRUE when the zoom changed.
BOOL ApplyFontZoomStep(int steps);
