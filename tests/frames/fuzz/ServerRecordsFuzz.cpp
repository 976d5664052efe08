// Fuzz entry of the records a server sends in bulk (finance and ex-rights
// records, whole table files, stock record updates, the password-change
// reply's text; the first input byte picks which): any count and length is taken
// only within the answer's bytes, and a malformed answer leaves the tables
// as they were.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "frames/ExRightsRecordsAnswer.h"
#include "frames/FinanceRecordsAnswer.h"
#include "frames/PasswordReply.h"
#include "frames/StockStatusAnswer.h"
#include "frames/TableFileAnswer.h"
#include "tests/frames/fuzz/FramesFuzzRoot.h"

namespace {

// The records' tables start empty, once, in the entry's own root.
void OwnDataRoot()
{
    fuzz_support::UseOwnDataRoot("records");
    static const bool reset = [] {
        ResetFinanceTable();
        ResetExRightsTable();
        return true;
    }();
    (void)reset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    OwnDataRoot();
    // A copy of exactly the answer's bytes, so any read past them is caught.
    std::vector<uint8_t> answer(data + 1, data + size);
    const int length = static_cast<int>(answer.size());
    switch (data[0] % 6) {
    case 0:
        ApplyFinanceRecordsAnswer(answer.data(), length);
        break;
    case 1:
        ApplyExRightsRecordsAnswer(answer.data(), length);
        break;
    case 2:
        ApplyTableFileAnswer(answer.data(), length, TableFileKind::Finance);
        break;
    case 3:
        ApplyTableFileAnswer(answer.data(), length, TableFileKind::ExRights);
        break;
    case 4:
        ApplyStockStatusAnswer(answer.data(), length);
        break;
    default:
        PasswordReplyText(answer.data(), length);
        break;
    }
    return 0;
}
