/*
 * Moves the header through an archive; loading overwrites the defaults with whatever is read.
 */
#include "pages/ArchiveHeader.h"

#include "platform/base/Archive.h"

void ArchiveHeader::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (const int32_t value : values)
            ar << value;
        return;
    }
    for (int32_t& value : values)
        ar >> value;
}
