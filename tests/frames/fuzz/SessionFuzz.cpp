// Fuzz entry of the page frame's session answers: login answers (plain or
// compressed) and the notices (a text, a server switch, the end of the
// initial transfer), as a frame without a window takes them. The first
// input byte picks login or notice, the rest is the answer; every read
// stays inside the answer and a refused or malformed one changes nothing
// but the run log.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "frames/QKChildFrame.h"
#include "tests/frames/fuzz/FramesFuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    fuzz_support::UseOwnDataRoot("session");
    static CQKChildFrame* frame = new CQKChildFrame;  // one for the run, as in the program
    std::vector<uint8_t> answer(data + 1, data + size);
    CommEvent event;
    event.m_hConnection = 11;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = answer.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(answer.size());
    if (data[0] & 1)
        frame->OnServerInfo(&event);
    else
        frame->OnServerNotice(answer.data(), static_cast<int>(answer.size()), &event);
    return 0;
}
