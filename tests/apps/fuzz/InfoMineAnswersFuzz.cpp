// Fuzz entry of the information-mine browser's answers: the stand-alone
// browser, opened on one information-service page with attachments (so the
// item text's attachment table is read), receives each input as the page
// frame hands a complete answer over. The first byte picks: bit 0 makes the
// packet's owner key the browser's and its serial the current one, bit 1
// its type 0x0503 (the item text; else 0x0507, attachment data, which opens
// nothing while no attachment was asked for); the rest is the packet.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QEvent>

#include "comm/Packet.h"
#include "core/startup/RegisteredMessages.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "platform/window/WinApp.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"

namespace {

CDlgQuenlorDataBrowse& Browser()
{
    static const bool ready = [] {
        fuzz_support::SetUpFuzzDataRoot();
        AfxWinInit();
        return true;
    }();
    (void)ready;
    if (!GetInfoMineBrowser()) {
        static InfoTitleRecord item{};
        reinterpret_cast<uint8_t*>(&item)[InfoItem::kKind] = InfoItem::kServiceItem;
        item.date = 20240510;
        item.SetTitle("公告");
        InfoItem::SetInt(item, InfoItem::kAttachmentIds, 1715300000);
        InfoItem::SetInt(item, InfoItem::kAttachmentIds + 4, 1715300001);
        static const std::vector<const InfoTitleRecord*> items = {&item};
        InfoMineSource source;
        source.items = &items;
        source.texts = {"%s分时资讯路径", "", "", "infopath.ini"};
        OpenInfoItem(nullptr, source, 0, 0);
    }
    return *GetInfoMineBrowser();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    CDlgQuenlorDataBrowse& browser = Browser();
    std::vector<uint8_t> packet(data + 1, data + size);
    if ((data[0] & 1) && packet.size() >= 8) {
        const uint32_t owner = browser.OwnerKey();
        std::memcpy(packet.data() + 4, &owner, 4);
        packet[2] = NextRequestSerial(0);
    }
    if (packet.size() >= 2) {
        const uint16_t type = (data[0] & 2) ? 0x0503 : 0x0507;
        std::memcpy(packet.data(), &type, 2);
    }
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.empty() ? nullptr : packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    browser.SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
