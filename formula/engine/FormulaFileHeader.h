#pragma once
// The header written at the start of formula files: a word 0, the version
// 100001001 and the text "HowAreYou!". Only the version is checked.

#include <cstdint>

#include "platform/base/CString.h"

class CArchive;

struct FormulaFileHeader {
    static constexpr int32_t kVersion = 100001001;

    int32_t first = 0;
    int32_t version = kVersion;
    CString text = "HowAreYou!";

    void Serialize(CArchive& ar);
    BOOL IsValid() const { return version == kVersion; }
};
