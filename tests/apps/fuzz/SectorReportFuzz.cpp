// Fuzz entry of the sector report's readers: the first byte picks the
// report file "BlockReport.dat" (0) or the sector quote answer (1); the rest
// is the input. A file that reads must write back to bytes that read to the
// same table; an answer that is taken stores no more quotes than its items.

#include <cstddef>
#include <cstdint>

#include "reports/calc/BlockStatTable.h"
#include "reports/calc/SectorQuotes.h"
#include "reports/calc/SectorReportTable.h"
#include "tests/support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    if (data[0] % 2 == 0) {
        SectorReportTable table;
        if (!table.FromBytes(input, length))
            return 0;
        const std::vector<uint8_t> again = table.ToBytes();
        SectorReportTable reread;
        FUZZ_CHECK(reread.FromBytes(again.data(), again.size()));
        FUZZ_CHECK(reread.Count() == table.Count());
        FUZZ_CHECK(reread.ToBytes() == again);
        return 0;
    }
    CBlockStatTable table;
    const int stored = CopySectorAnswer(input, static_cast<int>(length), table, "");
    FUZZ_CHECK(stored == -1 || (length >= 28 && static_cast<size_t>(stored) <= (length - 28) / kSectorQuoteItem));
    return 0;
}
