// Fuzz entry of the files a server names: its settings file (0x0405),
// express files (0x0708), data files and archives (0x0808) and system
// blocks (0x0806). The first input byte picks the answer kind, the rest is
// the answer. Whatever the names and lengths, nothing is written outside
// the run's own data root and every read stays inside the answer.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frames/ReceivedFiles.h"
#include "frames/ServerSession.h"
#include "tests/frames/fuzz/FramesFuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    fuzz_support::UseOwnDataRoot("server-files");
    // A copy of exactly the answer's bytes, so any read past them is caught.
    std::vector<uint8_t> answer(data + 1, data + size);
    const int length = static_cast<int>(answer.size());
    switch (data[0] % 4) {
    case 0:
        ApplyServerSettingsFile(answer.data(), length);
        break;
    case 1:
        SaveExpressFile(answer.data(), length);
        break;
    case 2:
        SaveDataFileAnswer(answer.data(), length);
        break;
    default:
        SaveSystemBlocks(answer.data(), length);
        break;
    }
    return 0;
}
