#pragma once
#include <string>

#include "platform/base/CString.h"

// The profile's paths use backslashes; the C library's file calls want slashes.
std::string SlashedPath(const CString& path);
