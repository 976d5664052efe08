// Fuzz entry of the answers the page views and tools read outside the
// drawing objects: the ranking page's answer (0x0205) split into its
// rankings and each filled into its grid, the financial chart page's answer
// (0x0802), the information lists and texts (0x0501-0x0504), the update
// files (0x0401) and the data download's answers (0x0403, whose bar files
// are written as the download dialog writes them). The first input byte
// picks the reader; the rest is the answer, handed over with exactly the
// bytes received, its serial and owner made to match where the reader
// checks them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "comm/local/HistoryFiles.h"
#include "comm/tools/AutoUpdate.h"
#include "comm/tools/BarFileWriter.h"
#include "comm/tools/DownloadProtocol.h"
#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "grid/table/PymGridTableSpe.h"
#include "info/InfoRequests.h"
#include "platform/frame/Frame.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "views/DefRightBase.h"
#include "views/MultiChartLayout.h"
#include "views/QKGraphicFinanceView.h"

namespace {

class FuzzApp : public CWinApp {
public:
    FuzzApp() : CWinApp("ViewAnswersFuzz") {}
};

class HostWnd : public CWnd {
public:
    BOOL CreateHost() { return CreateEx(0, nullptr, "fuzz", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr); }
};

struct World {
    World()
    {
        // Files the readers write (update files, bar files) go to a data
        // root of this run's own.
        if (!std::getenv("TIDEMARK_ROOT")) {
            static std::string root = "/tmp/tidemark-fuzz-views-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        static FuzzApp app;
        AfxWinInit();
        answer_fuzz::InstallMarket();
        CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
        host.CreateHost();
        for (auto& grid : rankings) {
            grid = std::make_unique<CPymGridTableSpe>();
            grid->m_deleteOnDestroy = 0;
            grid->Create(CRect(0, 0, 200, 200), &host, 0, WS_CHILD | WS_VISIBLE);
        }
        frame = new CFrameWnd;  // lives for the whole run
        frame->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 640, 400));
        finance = new CQKGraphicFinanceView;
        CRect area(0, 0, 640, 400);
        finance->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, area, frame, AFX_IDW_PANE_FIRST);
        finance->OnInitialUpdate();
        PageStockRecord block;
        block.m_code = answer_fuzz::Stock(false)->m_code;
        finance->ChangeStock(&block, 1, 1, 0, 0);
        values = std::make_unique<CDefRightChartValue>();
        values->CreatePanel(&host, 1);
        values->MoveWindow(0, 0, 200, 400);
        values->GetGrid(answer_fuzz::Stock(false));
    }

    HostWnd host;
    std::unique_ptr<CPymGridTableSpe> rankings[9];
    CFrameWnd* frame = nullptr;
    CQKGraphicFinanceView* finance = nullptr;
    std::unique_ptr<CDefRightChartValue> values;
};

CommEvent CompleteEvent(std::vector<uint8_t>& packet)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_nTotal = static_cast<int32_t>(packet.size());
    event.m_nReceived = event.m_nTotal;
    event.m_pData = packet.data();
    return event;
}

void Ranking(World& world, const std::vector<uint8_t>& packet)
{
    (void)RankingAnswerMinutes(packet.data(), packet.size());
    for (const RankingPart& part : SplitRankingAnswer(packet.data(), packet.size()))
        if (part.cell >= 0 && part.cell < 9)
            world.rankings[part.cell]->FillRanking(part.answer.data(), part.answer.size());
}

void Information(std::vector<uint8_t>& packet)
{
    const CommEvent event = CompleteEvent(packet);
    for (int viewKind : {80, 96, 101, 105, 130}) {
        std::vector<std::unique_ptr<InfoTitleRecord>> titles;
        std::vector<InfoDateGroup> groups;
        ParseInfoListAnswer(viewKind, &event, &titles, &groups, true);
    }
    (void)InfoAnswerText(&event);
}

void Update(std::vector<uint8_t>& packet, uint8_t mode)
{
    UpdateDownload download(GetFolderPath(FOLDER_SETTING) + "update/");
    std::vector<UpdateFile> files(3);
    files[0].name = "tidemark.exe";
    files[1].name = "Formgate.dll";
    files[1].size = packet.size() > 280 ? static_cast<uint32_t>(packet.size() - 280) : 0;
    files[2].name = "hkstatic.dat";
    (void)download.Request(files);
    if (packet.size() >= 8) {
        const uint32_t key = mode % 4u;  // the keys of the three requests are 1 to 3
        std::memcpy(packet.data() + 4, &key, 4);
    }
    download.OnAnswer(packet.data(), static_cast<int>(packet.size()));
}

void Download(const std::vector<uint8_t>& packet)
{
    const auto answer = ParseDownloadAnswer(packet.data(), static_cast<int>(packet.size()));
    if (!answer || (answer->kind != DOWNLOAD_ANSWER_WHOLE_FILE && answer->kind != DOWNLOAD_ANSWER_MERGE))
        return;
    const bool barPeriod = answer->period == HISTORY_KIND_DAY || answer->period == HISTORY_KIND_MINUTE ||
                           answer->period == HISTORY_KIND_ONE_MINUTE;
    if (answer->length == 0 || !barPeriod)
        return;
    const CString path = GetHistoryFilePath(&answer->stock, answer->period, HISTORY_PATH_CREATE, nullptr, nullptr);
    if (!path.IsEmpty())
        WriteBarFile(path, answer->data, answer->length, answer->kind == DOWNLOAD_ANSWER_MERGE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    static World world;
    std::vector<uint8_t> packet(data + 2, data + size);
    // The related-values panel's grid: the day's statistics (0x0606), the
    // limit answer (0x0207) and pushed quotes, its owner key put in.
    if (data[0] >= 250) {
        CGridRightBase* grid = world.values->Grid();
        const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grid->GetSafeHwnd()));
        if (packet.size() >= 8 && (data[1] & 1))
            std::memcpy(packet.data() + 4, &owner, 4);
        grid->DispatchAnswer(packet.data(), packet.size(), owner);
        return 0;
    }
    switch (data[0] % 5) {
    case 0:
        Ranking(world, packet);
        break;
    case 1:
        if (packet.size() >= 3)
            packet[2] = world.finance->GetRequestSerial();
        world.finance->ProcessFinanceAnswer(packet.data(), packet.size());
        break;
    case 2: Information(packet); break;
    case 3: Update(packet, data[1]); break;
    default: Download(packet); break;
    }
    return 0;
}
