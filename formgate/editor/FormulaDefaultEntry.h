#pragma once
// FormulaDefaultEntry: the "default" source of one formula, kept in
// FomulaDefault.cfg of the settings folder (section "公式管理", key = the
// formula key) as one line: each source line followed by "?????".
//
// A "?" inside a source is written as "\?" and a backslash as "\\", so
// that the source comes back as it was; files written before read as
// they did (their separators are runs of plain "?").

#include "platform/base/CString.h"

struct FormulaDefaultEntry {
    CString key;
    CString text;

    // Writes text under key (write) or reads it back (an empty text when
    // the key has no value). The file is created empty when missing.
    void Transfer(bool write);

    // The one-line value of a source, and the source of a value.
    static CString Encode(const CString& source);
    static CString Decode(const CString& value);
    static CString FilePath();
};
