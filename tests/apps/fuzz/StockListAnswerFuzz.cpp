// Fuzz entry of the stock-list answer (0x0506): the information tree bar of
// a main frame holds a stock-selection item, which asked the server for its
// list as a click does; each input is the answer (type, serial and owner key
// made the request's), delivered to the bar as every distributed answer is,
// and written by the tree as a block file of the listed stocks.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/RequestGrouping.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinApp.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/FrameBars.h"
#include "shell/MainFrame.h"
#include "shell/TidemarkApp.h"

namespace {

struct World {
    World()
    {
        if (!std::getenv("TIDEMARK_ROOT")) {
            static std::string root = "/tmp/tidemark-fuzz-stock-list-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        auto* app = new CTidemarkApp;  // lives for the whole run
        AfxWinInit();
        app->CQKControlApp::InitInstance();
        answer_fuzz::InstallMarket();
        CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
        CreateFolderPath(GetFolderPath(FOLDER_MARKET_BLOCK), TRUE);
        const std::string types = Utf8ToGbk("[交易所代码]\nSH=1101\nSZ=1201\nHK=2101\n[类型代号]\n1=重组\n2=题材\n");
        if (FILE* out = std::fopen(ToNativePath((GetFolderPath(FOLDER_SETTING) + "SelectStockType.ini").GetString()).c_str(), "wb")) {
            std::fwrite(types.data(), 1, types.size(), out);
            std::fclose(out);
        }
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
        frame = new CMainFrame;
        frame->LoadFrame(IDR_MAINFRAME, 0xCF8000, nullptr, nullptr);
        app->m_pMainWnd = frame;
        auto* page = new CMDIChildWnd;
        page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame);
        frame->MDIActivate(page);
        frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
        bar = dynamic_cast<CDlgToolBarInfoTree*>(FindFrameBar(&frame->BarMap(), BAR_INFO_TREE));
        if (!bar || !bar->InfoTree()) {
            std::fprintf(stderr, "stock list: no information tree bar\n");
            std::abort();
        }
        HTREEITEM item = bar->InsertInfoItems("我的资讯", "选股", INFO_ITEM_STOCK_LIST, "选股", TRUE);
        // Opened as the tree's own command opens an item.
        bar->InfoTree()->SendMessage(RWM_PYM_COMM_DATA, RWM_PYM_COMM_DATA, reinterpret_cast<LPARAM>(item));
        record = item ? reinterpret_cast<InfoTreeItem*>(bar->InfoTree()->GetItemData(item)) : nullptr;
        if (!record || !record->ownerKey) {
            std::fprintf(stderr, "stock list: the item asked for nothing\n");
            std::abort();
        }
    }
    CMainFrame* frame = nullptr;
    CDlgToolBarInfoTree* bar = nullptr;
    InfoTreeItem* record = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static World world;
    std::vector<uint8_t> packet(data, data + size);
    if (packet.size() >= sizeof(AnswerHeader)) {
        const uint16_t type = PKT_INFO_STOCK_LIST;
        std::memcpy(packet.data(), &type, 2);
        packet[2] = NextRequestSerial(0);
        std::memcpy(packet.data() + 4, &world.record->ownerKey, 4);
    }
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.empty() ? nullptr : packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    world.bar->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    return 0;
}
