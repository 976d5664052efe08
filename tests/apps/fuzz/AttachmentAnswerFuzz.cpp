// Fuzz entry of the attachment download dialog's answers (0x0507): an open
// dialog receives each input as its channel hands a complete answer over
// (unpacked when compressed). The first byte picks: bit 0 set makes the
// packet's owner key the dialog's and bit 1 its type 0x0507, so the reader
// of the attachment's length and data is reached; the rest is the packet.
// The dialog keeps the data for 打开 (nothing is written or opened); an
// answer of another type closes it, and the next input gets a new one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QEvent>

#include "comm/Packet.h"
#include "info/views/DlgDownloadAttachFile.h"
#include "platform/window/WinApp.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"

namespace {

CDlgDownloadAttachFile* g_dialog = nullptr;

CDlgDownloadAttachFile& Dialog()
{
    static const bool ready = [] {
        fuzz_support::SetUpFuzzDataRoot();
        AfxWinInit();
        return true;
    }();
    (void)ready;
    if (!g_dialog) {
        auto* made = new CDlgDownloadAttachFile(nullptr, &g_dialog);  // deletes itself when closed
        g_dialog = made;
        made->SetRequest("公告.txt", {});
        if (!made->CreateModeless())
            std::abort();  // the entry means nothing without its dialog
        made->CheckDlgButton(IDC_ATTACH_AUTO_OPEN, BST_UNCHECKED);
    }
    return *g_dialog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    CDlgDownloadAttachFile& dialog = Dialog();
    std::vector<uint8_t> packet(data + 1, data + size);
    if ((data[0] & 1) && packet.size() >= 8) {
        const uint32_t owner = dialog.OwnerKey();
        std::memcpy(packet.data() + 4, &owner, 4);
    }
    if ((data[0] & 2) && packet.size() >= 2) {
        const uint16_t type = 0x0507;
        std::memcpy(packet.data(), &type, 2);
    }
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.empty() ? nullptr : packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    dialog.OnChannelEvent(0, &event);
    // The close an answer asks for, and the widgets of a closed dialog,
    // which the program's event loop deletes after the window.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
