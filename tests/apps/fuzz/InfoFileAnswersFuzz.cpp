// Fuzz entry of the information-file answers 0x0506 (a stock list), 0x0507
// (an item's attachment), 0x0502 (the report information's codes among the
// lists) and the service's 0x0D06 record: the answer arrives at an open information page as
// the transport hands it over (the page frame's receiver: storage, the
// frame's own handling, the page's views and text control), and goes through
// the information answer readers (lists of every view kind, item texts). The
// first byte picks the type, the second whether the serial is the current one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "comm/Packet.h"
#include "draw/base/RequestGrouping.h"
#include "frames/AnswerReceiver.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPublishing.h"
#include "info/InfoRequests.h"
#include "tests/apps/fuzz/PageWorld.h"
#include "tests/support/FuzzCheck.h"

namespace {

constexpr int kInformationPage = 28491;

CQKChildFrame* InformationPage()
{
    static CQKChildFrame* frame = [] {
        page_fuzz::InstallWorld();
        CQKChildFrame* page = page_fuzz::ChildFrameOf(page_fuzz::OpenPage(kInformationPage, nullptr));
        if (!page)
            std::abort();  // the entry means nothing without its page
        return page;
    }();
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    CQKChildFrame* frame = InformationPage();
    std::vector<uint8_t> packet(data + 2, data + size);
    constexpr uint16_t kTypes[] = {0x0506, 0x0507, 0x0502, 0x0D06};
    const uint16_t type = kTypes[data[0] & 3];
    std::memcpy(packet.data(), &type, 2);
    if (packet.size() >= 3 && (data[1] & 1))
        packet[2] = NextRequestSerial(0);
    CommEvent event;
    event.m_hConnection = 11;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    frame->Answers().HandleDataEvent(&event);
    for (int viewKind : {80, 96, 101, 105, 130}) {
        std::vector<std::unique_ptr<InfoTitleRecord>> titles;
        std::vector<InfoDateGroup> groups;
        ParseInfoListAnswer(viewKind, &event, &titles, &groups, true);
    }
    (void)InfoAnswerText(&event);
    (void)ReadInfoServiceStatus(packet.data(), static_cast<int>(packet.size()));
    // The attachment a publisher's attachment answer names, by its repeated request.
    (void)AttachmentAnswerId(packet.data(), static_cast<int>(packet.size()));
    if (const auto body = InfoAnswerData(packet.data(), static_cast<int>(packet.size()))) {
        std::map<CString, int> lines;
        LoadReportInfoLines(reinterpret_cast<const char*>(body->data()), static_cast<int>(body->size()), &lines);
        // The publisher's item list: only whole records of his own come out.
        for (const ServerItemEntry& item :
             ParseServerItemList(body->data(), static_cast<uint32_t>(body->size()), 0, 0))
            FUZZ_CHECK(item.index >= 0 && 16 + 256 * static_cast<size_t>(item.index + 1) <= body->size());
    }
    page_fuzz::PumpPending();
    return 0;
}
