/*
 * Picks the file for a table load by comparing the given path with the standard one; a null path
 * counts as empty.
 */
#include "core/SettingTableFile.h"

TableLoadSource ChooseTableLoadSource(const char* path, const CString& standard)
{
    TableLoadSource source;
    source.path = path ? path : "";
    if (!source.path.IsEmpty() && source.path.CompareNoCase(standard) == 0) {
        source.savesStandard = true;
        return source;
    }
    source.imported = !source.path.IsEmpty();
    if (!source.imported)
        source.path = standard;
    return source;
}
