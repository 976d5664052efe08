#pragma once
// The application object's profile as the core tools see it. The application
// shell installs a reader when its application object exists; until then
// there is none and callers behave as "no application object yet".

#include "platform/base/CString.h"

using AppProfileStringReader = CString (*)(const char* section, const char* key, const char* defaultValue);

void SetAppProfileReader(AppProfileStringReader reader);
AppProfileStringReader GetAppProfileReader();
