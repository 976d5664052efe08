/*
 * Reads or writes the three header fields in one fixed order, so loading mirrors storing.
 */
#include "formula/engine/FormulaFileHeader.h"

#include "platform/base/Archive.h"

void FormulaFileHeader::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << first << version << text;
    else
        ar >> first >> version >> text;
}
