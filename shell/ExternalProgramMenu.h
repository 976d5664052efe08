#pragma once
// The outside-programs popup of the main menu: entries 29112 to 29121 from
// section "外部程序" of the program profile (key = the decimal command id,
// value "title;command line;parameters;identifier;start folder;flags").

#include "platform/window/WinUser.h"

class CCmdUI;

constexpr UINT ID_EXTERNAL_PROGRAM_FIRST = 29112;  // also the placeholder "无"
constexpr UINT ID_EXTERNAL_PROGRAM_LAST = 29121;
// Flag of an entry kept out of the main menu.
constexpr int EXTERNAL_PROGRAM_HIDDEN = 0x02;

// Appends an entry for every configured program of ids 29112 to 29121 that
// has a title and is not hidden; returns how many were appended.
int AppendExternalProgramMenu(HMENU menu);

// The update of 29112: replaces the earlier entries by the configured ones;
// with none, the separator before the list goes too. `position` moves as
// the frame's command update expects; returns the item count.
int FillExternalProgramsPopup(HMENU popup, UINT& position);
void UpdateExternalProgramsMenu(CCmdUI* cmdUI);
