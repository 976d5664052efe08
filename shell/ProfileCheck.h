#pragma once
// Settings files the program rewrites ("LumoStar.ini", "Communication.ini")
// are text. One holding control bytes other than tab, line ends and the
// end-of-file mark is damaged: the program must not write it over, so it is
// moved aside ("<name>.damaged", then ".damaged1", ...) with a run-log line
// and the program starts with defaults.

#include <string_view>

#include "platform/base/CString.h"

// Whether the bytes are not a settings text.
bool IsDamagedSettingsText(std::string_view bytes);
// Moves a damaged file aside; TRUE when it did. A missing or sound file stays.
BOOL SetAsideDamagedSettingsFile(const CString& path);
