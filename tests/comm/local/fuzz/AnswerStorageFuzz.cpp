// Fuzz entry for the answer storage: whatever arrives as a received answer is
// stored as the page frame hands it over, and once more with each family's
// type word, so every parser sees every input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/local/AnswerStorage.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    fuzz_support::SetUpFuzzDataRoot();
    std::vector<uint8_t> answer(data, data + size);
    LocalSendDescriptor d;
    d.m_wKind = LOCAL_SAVE_ANSWER;
    d.m_pData = answer.data();
    d.m_dwLength = d.m_dwExtra = static_cast<uint32_t>(size);
    SaveAnswer(d);
    if (size < 2)
        return 0;
    static const uint16_t kTypes[] = {0x0201, 0x0202, 0x0205, 0x0301, 0x0303, 0x0304, 0x0305, 0x0601,
                                      0x0602, 0x0603, 0x0605, 0x060B, 0x0702, 0x0704, 0x0706, 0x0802,
                                      0x0901, 0x0501, 0x0504, 0x0505, 0x0A08};
    for (uint16_t type : kTypes) {
        std::vector<uint8_t> copy(data, data + size);
        std::memcpy(copy.data(), &type, 2);
        d.m_pData = copy.data();
        SaveAnswer(d);
    }
    return 0;
}
