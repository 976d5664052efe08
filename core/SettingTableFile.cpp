#include "core/SettingTableFile.h"

std::string FixedCodeKey(const char* code, size_t size)
{
    size_t n = 0;
    while (n < size && code[n] != 0)
        ++n;
    return std::string(code, n);
}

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
