#pragma once
// The options of the public data that the shell reads (boss key, exit
// confirmation, hiding notice, data-tip limits), each a text read as a
// number. The public data installs its reader when it exists; without a
// reader every option is absent and the shell uses its defaults.

#include "platform/base/CString.h"

// Option ids the shell reads.
constexpr int OPTION_AUTO_PAGE_TURN = 26165;
constexpr int OPTION_TIP_LINES = 26175;
constexpr int OPTION_TIP_DELAY = 26176;
constexpr int OPTION_CONFIRM_EXIT = 26211;
constexpr int OPTION_HIDE_NOTICE = 26213;
constexpr int OPTION_BOSS_KEY = 26228;

// FALSE when the option does not exist.
using FrameOptionReader = BOOL (*)(int id, CString* value);
void SetFrameOptionReader(FrameOptionReader reader);

// Whether the option exists; its value in *value.
BOOL ReadFrameOption(int id, CString* value);
// The option's number, or fallback when it does not exist.
long ReadFrameOptionNumber(int id, long fallback);
