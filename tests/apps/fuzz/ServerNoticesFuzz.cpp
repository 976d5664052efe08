// Fuzz entry of the server's notice text (0x0104): the notice arrives at an
// open chart page as the transport hands it over (the page frame's receiver,
// its notice handling and the page's views), and goes through the reading
// the download dialog shows it with. The first byte is ignored (room for
// later modes); the type is made 0x0104.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "comm/tools/ServerNoticeWnd.h"
#include "frames/AnswerReceiver.h"
#include "frames/QKChildFrame.h"
#include "tests/apps/fuzz/PageWorld.h"

namespace {

constexpr int kChartPage = -1;

CQKChildFrame* ChartPage()
{
    static CQKChildFrame* frame = [] {
        page_fuzz::InstallWorld();
        CQKChildFrame* page = page_fuzz::ChildFrameOf(page_fuzz::OpenPage(kChartPage, nullptr));
        if (!page)
            std::abort();  // the entry means nothing without its page
        return page;
    }();
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 20))
        return 0;
    CQKChildFrame* frame = ChartPage();
    std::vector<uint8_t> packet(data + 1, data + size);
    const uint16_t type = 0x0104;
    std::memcpy(packet.data(), &type, 2);
    (void)ServerNoticeText(packet.data(), static_cast<int>(packet.size()));
    CommEvent event;
    event.m_hConnection = 11;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    frame->Answers().HandleDataEvent(&event);
    page_fuzz::PumpPending();
    return 0;
}
