#pragma once
// The colour- and font-scheme lists of the main menu: the section names of
// "ColorTempl.cfg" (entries 29090 to 29099) and "FontTempl.cfg" (entries
// 29100 to 29109) of the settings folder, the current scheme checked.

#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

class CCmdUI;

constexpr UINT ID_FONT_SCHEME_PLACEHOLDER = 29088;
constexpr UINT ID_COLOR_SCHEME_PLACEHOLDER = 29089;
constexpr UINT ID_COLOR_SCHEME_FIRST = 29090;
constexpr UINT ID_COLOR_SCHEME_LAST = 29099;
constexpr UINT ID_FONT_SCHEME_FIRST = 29100;
constexpr UINT ID_FONT_SCHEME_LAST = 29109;
constexpr int SCHEME_MENU_MAX = 10;

// Replaces everything from `position` on by the scheme list of the
// placeholder's kind (colour: a separator first when there is a scheme);
// `current` is checked, compared without regard to case. `position` becomes
// the last item; returns the item count.
int FillSchemeList(HMENU popup, UINT& position, UINT placeholder, const char* current);

// The page frame's updates of 29089 and 29088: the list for the update
// record's popup with the page style's current scheme checked.
void BuildSchemeMenu(CCmdUI* cmdUI, UINT placeholder);

// A scheme entry of the menu was chosen (29090-29099 colour, 29100-29109
// font): a scheme other than the current one becomes the page style's
// template, is loaded and every page repaints. TRUE when it changed.
BOOL ChooseMenuScheme(UINT id);

// The entry's check: the scheme it names is the current template.
void UpdateSchemeEntry(CCmdUI* cmdUI);
