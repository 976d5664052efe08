// Fuzz entry of the download dialog's answers: an open dialog that has its
// market list receives each input as its channel hands a complete answer
// over (unpacked when compressed): the server's notice (0x0104, shown in a
// window of its own), or the download answers (0x0403: lists, files merged
// into the history files, the end). The first byte picks: bit 0 set makes
// the packet a notice, else it goes as it is; the rest is the packet.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "comm/tools/DataDownload.h"
#include "comm/tools/DownloadProtocol.h"
#include "platform/window/WinApp.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"

namespace {

void Deliver(CDataDownload& dialog, std::vector<uint8_t>& packet)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.empty() ? nullptr : packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    dialog.OnChannelEvent(0, &event);
}

CDataDownload& Dialog()
{
    static CDataDownload* dialog = [] {
        fuzz_support::SetUpFuzzDataRoot();
        AfxWinInit();
        auto* made = new CDataDownload;  // lives for the whole run
        if (!made->CreateModeless())
            std::abort();  // the entry means nothing without its dialog
        std::vector<uint8_t> list = BuildDownloadListAnswer(1, {{0x1100, "国内股票-上证证券"}});
        Deliver(*made, list);
        return made;
    }();
    return *dialog;
}

// Notice windows close themselves on OK; the run keeps none of them.
void CloseNotices()
{
    while (HWND notice = ::FindWindowA(nullptr, "服务器通知"))
        if (!::SendMessageA(notice, WM_COMMAND, IDOK, 0) && ::IsWindow(notice))
            break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    CDataDownload& dialog = Dialog();
    std::vector<uint8_t> packet(data + 1, data + size);
    if ((data[0] & 1) && packet.size() >= 2) {
        const uint16_t type = 0x0104;
        std::memcpy(packet.data(), &type, 2);
    }
    Deliver(dialog, packet);
    CloseNotices();
    return 0;
}
