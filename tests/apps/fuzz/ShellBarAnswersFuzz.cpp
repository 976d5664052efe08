// Fuzz entry of the main window's bars that read answers: the order-entry
// bar passes quote, list and futures answers and pushes on to the business
// container (counts judged against the bytes received), and the information
// tree bar rebuilds its tree from "InfoTree.ini" when the server's copy of
// it arrives (0x0505). The first input byte picks the bar; for the order
// entry bar the rest is the answer, its owner and serial made the bar's,
// for the tree bar the rest is the file's content.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/PathMap.h"
#include "platform/window/WinApp.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/DlgToolBarInfoXiaDan.h"
#include "shell/FrameBars.h"
#include "shell/MainFrame.h"
#include "shell/TidemarkApp.h"

namespace {

struct Bars {
    Bars()
    {
        if (!std::getenv("TIDEMARK_ROOT")) {
            static std::string root = "/tmp/tidemark-fuzz-bars-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        auto* app = new CTidemarkApp;  // lives for the whole run
        AfxWinInit();
        app->CQKControlApp::InitInstance();
        answer_fuzz::InstallMarket();
        CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
        frame = new CMainFrame;
        frame->LoadFrame(IDR_MAINFRAME, 0xCF8000, nullptr, nullptr);
        app->m_pMainWnd = frame;
        auto* page = new CMDIChildWnd;
        page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame);
        frame->MDIActivate(page);
        frame->SendMessage(WM_COMMAND, ID_VIEW_ORDER_ENTRY, 0);
        frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
        orderEntry = dynamic_cast<CDlgToolBarInfoXiaDan*>(FindFrameBar(&frame->BarMap(), BAR_ORDER_ENTRY));
        infoTree = FindFrameBar(&frame->BarMap(), BAR_INFO_TREE);
        if (!orderEntry || !infoTree)
            std::fprintf(stderr, "shell bars: the order-entry bar %s, the information tree bar %s\n",
                         orderEntry ? "made" : "missing", infoTree ? "made" : "missing");
    }
    CMainFrame* frame = nullptr;
    CDlgToolBarInfoXiaDan* orderEntry = nullptr;
    CControlBar* infoTree = nullptr;
};

LRESULT Deliver(CWnd* bar, std::vector<uint8_t>& packet)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = static_cast<int32_t>(packet.size());
    event.m_nReceived = event.m_nTotal;
    return bar->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    static Bars bars;
    std::vector<uint8_t> packet(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        if (!bars.orderEntry)
            return 0;
        if (packet.size() >= 8) {
            packet[2] = bars.orderEntry->RequestSerial();
            const uint32_t owner = bars.orderEntry->OwnerKey();
            std::memcpy(packet.data() + 4, &owner, 4);
        }
        Deliver(bars.orderEntry, packet);
        return 0;
    }
    if (!bars.infoTree)
        return 0;
    {
        std::ofstream out(ToNativePath((GetFolderPath(FOLDER_SETTING) + INFO_TREE_FILE).GetString()),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(packet.data()), static_cast<std::streamsize>(packet.size()));
    }
    std::vector<uint8_t> notice(20, 0);
    const uint16_t type = PKT_INFO_DEFINITION_FILE;
    std::memcpy(notice.data(), &type, 2);
    Deliver(bars.infoTree, notice);
    return 0;
}
