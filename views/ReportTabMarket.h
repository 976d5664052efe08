#pragma once
// The market under which the report-tab settings list a block: the third
// non-empty ";"-field of the block's value, when it is one hexadecimal value
// (no ","). Values come from user-editable ini files, so any text is taken.

#include <cstdint>
#include <optional>

#include "platform/base/CString.h"

std::optional<uint16_t> ReportTabMarketOfValue(const CString& value);
