// Fuzz entry of the reader of the block analysis's column file
// "blockanalyse.def": the bytes as they lie in the settings folder. What
// reads must write back to a file that reads again to the same columns and
// is written again byte for byte the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formgate/tools/analysis/BlockColumns.h"
#include "platform/base/TextEncoding.h"

namespace {

bool Same(const std::vector<BlockColumnDef>& a, const std::vector<BlockColumnDef>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].formula != b[i].formula || a[i].format != b[i].format ||
            a[i].method != b[i].method)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As the file goes: read, written (the fixed columns first, as the
    // window holds them), read again and written again.
    std::vector<BlockColumnDef> columns = FixedBlockColumns();
    const std::vector<BlockColumnDef> read = ParseBlockColumns(DecodeFileText(bytes));
    columns.insert(columns.end(), read.begin(), read.end());
    const std::string written = BlockColumnsText(columns);
    const std::vector<BlockColumnDef> again = ParseBlockColumns(DecodeFileText(written));
    if (!Same(again, read))
        std::abort();
    columns.resize(2);
    columns.insert(columns.end(), again.begin(), again.end());
    if (BlockColumnsText(columns) != written)
        std::abort();
    for (const BlockColumnDef& column : read)
        (void)FormatBlockValue(static_cast<double>(column.method) * 1.5, column.format);
    return 0;
}
