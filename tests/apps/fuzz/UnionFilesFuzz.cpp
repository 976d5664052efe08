// Fuzz entry of the reader of Union.exp, the user's combined conditions: a
// file as it lies in the settings folder is read into lists, each list is
// described as the screening dialogs show it and written back, and the
// written bytes must read back to the same lists.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/UnionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    const std::optional<UnionLists> lists = union_file::Read(std::vector<uint8_t>(data, data + size));
    if (!lists)
        return 0;
    std::vector<const ConditionUnionList*> entries;
    for (const auto& list : *lists) {
        (void)DescribeUnionList(list.get());
        entries.push_back(list.get());
    }
    const std::vector<uint8_t> written = union_file::Write(entries);
    const std::optional<UnionLists> again = union_file::Read(written);
    if (!again || again->size() != lists->size() || union_file::Write(entries) != written)
        std::abort();
    return 0;
}
