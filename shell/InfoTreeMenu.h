#pragma once
// Menu entries from "InfoTree.ini" of the settings folder: the information
// popup (placeholder 28513, entries 28514 up) and the main-menu additions
// (placeholder 28573, entries 28574 up). Section names are paths of popup
// texts joined by "-", keys are entry texts, "菜单分割条" is a separator.
// An entry's id is the page frame's command of its tree item (keys with a
// value numbered over the whole file, the reserved ids skipped), so the
// command an entry sends opens that entry's link. The additions get theirs
// the same way: fixed ids from 28574 would run into the external links.

#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

class CCmdUI;

constexpr UINT ID_INFO_MENU_PLACEHOLDER = 28513;
constexpr UINT ID_MAIN_ADDITIONS_PLACEHOLDER = 28573;

// Settings folder + "InfoTree.ini".
CString InfoTreeMenuPath();

// Fills the information popup at `position` (the placeholder's place):
// deletes the placeholder, clears the entries of an earlier opening from
// `position` on, then appends a separator and each section's branch.
// `position` moves past what was inserted before it; returns the item count.
int FillInfoTreePopup(HMENU popup, UINT& position);

// Adds the "添加主菜单" sections below the popup holding placeholder 28573;
// the placeholder stays when there are none. Returns the item count.
int FillMainMenuAdditions(HMENU popup, UINT& position);

// The frame's update handlers of 28513 and 28573: fill the command-update
// record's popup and keep its position and count in step.
void UpdateInfoTreeMenu(CCmdUI* cmdUI);
void UpdateMainMenuAdditions(CCmdUI* cmdUI);
