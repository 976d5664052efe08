// Fuzz entry of the reader of the block analysis's column file
// "blockanalyse.def": the bytes as they lie in the settings folder. What
// reads must write back to text that reads again to the same columns.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formgate/tools/analysis/BlockColumns.h"
#include "platform/base/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<BlockColumnDef> columns = FixedBlockColumns();
    const std::vector<BlockColumnDef> read = ParseBlockColumns(DecodeFileText(bytes));
    columns.insert(columns.end(), read.begin(), read.end());
    const std::string text = BlockColumnsText(columns);
    const std::vector<BlockColumnDef> again = ParseBlockColumns(text);
    if (again.size() != read.size())
        std::abort();
    for (size_t i = 0; i < read.size(); ++i) {
        if (again[i].name != read[i].name || again[i].formula != read[i].formula ||
            again[i].format != read[i].format || again[i].method != read[i].method)
            std::abort();
        (void)FormatBlockValue(static_cast<double>(read[i].method) * 1.5, read[i].format);
    }
    return 0;
}
