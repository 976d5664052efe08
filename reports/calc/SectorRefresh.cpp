/*
 * Keeps the sector report's blocks and quotes up to date in two separate steps. A worker thread
 * reloads the block definitions into the sector table and the category list, and tells the report
 * window how it ended by posted messages. A quote refresh sends one request for the table's
 * stocks, then waits for the matching answer under a window timer that is restarted while parts
 * arrive. The stop and running flags link the worker to its owner, and the waiting flag lets one
 * complete answer through per request.
 */
#include "reports/calc/SectorRefresh.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKChildFrame.h"
#include "core/FolderTable.h"
#include "pages/PageFrameBase.h"
#include <cstring>
#include "frames/RequestSender.h"
#include "platform/base/Array.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinUser.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/SectorQuotes.h"

namespace {

constexpr const char* kReportCaption = "报表分析提示";
constexpr const char* kSectorCaption = "板块分析提示";
constexpr int kHotBlocks = 240;
// The command that demands fresh quotes; for other commands valid saved data is enough.
constexpr int kRefreshNow = 30082;
constexpr int kSectorReport = 30106;
constexpr intptr_t kAnswerComplete = COMM_DATA_COMPLETE;
constexpr int kMarketClassQuotes = 1;

}  // namespace

// The low 32 bits of this object's address tag its requests, and an answer is accepted only if it
// carries the same tag.
CSectorRefresh::CSectorRefresh(HWND report, CBlockStatTable& table)
    : m_report(report), m_table(table), m_owner(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)))
{
}

// The worker uses this object and the table, so it must be joined before either goes away. The
// stop flag is seen between blocks, so the join may wait for the block being loaded.
CSectorRefresh::~CSectorRefresh()
{
    m_stop = true;
    m_running = 0;
    if (m_worker.joinable())
        m_worker.join();
    if (m_report && ::IsWindow(m_report))
        ::KillTimer(m_report, TimerId());
}

void CSectorRefresh::Tell(WPARAM code, LPARAM data)
{
    // Posted: the thread never waits on the window, so a report closing
    // while it runs cannot hold it.
    if (m_report && ::IsWindow(m_report))
        ::PostMessageA(m_report, RWM_COMPILE_DATA, code, data);
}

void CSectorRefresh::OnRefreshAborted(LPARAM why)
{
    if (why == kSectorRefreshNoBlocks)
        ShowFrameMessageBox(m_report, "对不起，没有板块定义文件。\n请用数据下载功能更新板块数据后再执行本功能！",
                            kReportCaption, MB_OK | MB_ICONWARNING);
}

bool CSectorRefresh::StartSectorRefresh()
{
    if (m_running.load())
        return false;
    // A finished worker stays joinable until joined, and assigning a new thread over a joinable
    // one would terminate the program.
    if (m_worker.joinable())
        m_worker.join();
    m_stop = false;
    // Set before the thread starts, so a second call is refused at once and the worker's own reset
    // to 0 cannot be overwritten.
    m_running = 1;
    try {
        m_worker = std::thread([this] { RefreshBlocks(); });
    } catch (const std::system_error&) {
        m_running = 0;
        ShowFrameMessageBox(m_report, "启动更新板块线程失败...", kSectorCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// Runs on the worker thread. Each exit clears the running flag before posting its message, so the
// window can start another refresh as soon as it handles it. A stop partway leaves the blocks
// added so far in the table and the categories empty.
int CSectorRefresh::RefreshBlocks()
{
    // The sector table's lock guards the block list against the readers;
    // the categories have the refresh's own.
    m_table.ClearBlocks();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_categories.clear();
    }
    CPublicData* data = GetPublicData();
    CStringArray names;
    if (data)
        data->LoadBlockDefinitions(kHotBlocks, &names, nullptr);
    if (m_stop.load()) {
        m_running = 0;
        Tell(kSectorRefreshAborted);
        return 0;
    }
    if (names.GetSize() == 0) {
        m_running = 0;
        Tell(kSectorRefreshAborted, kSectorRefreshNoBlocks);
        return 0;
    }
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (m_stop.load()) {
            m_running = 0;
            Tell(kSectorRefreshAborted);
            return 0;
        }
        CPtrArray members;
        // The data pointer needs no check here: without it the name list is empty and the method
        // has already returned.
        data->LoadUserBlockFile(&members, names[i], FALSE, nullptr, nullptr, nullptr);
        m_table.AddBlock(names[i], members);
    }
    CStringArray sections;
    const CString folder = GetFolderPath(FOLDER_MARKET_BLOCK);
    CPublicData::ReadIniKeys(nullptr, sections, folder + "UsrDefblock.def", folder + "block.def");
    {
        // Filled under a single lock, so a reader gets either an empty list or the complete one,
        // never a partial one.
        std::lock_guard<std::mutex> guard(m_lock);
        m_categories.push_back("热门板块");
        for (INT_PTR l = 0; l < sections.GetSize(); ++l)
            m_categories.push_back(sections[l]);
    }
    m_running = 0;
    Tell(m_stop.load() ? kSectorRefreshAborted : kSectorRefreshDone);
    return 1;
}

std::vector<CString> CSectorRefresh::Categories() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_categories;
}

// Every outcome except Requested also posts the aborted notice. For commands other than the forced
// one, a request goes out only when the saved data is invalid and the program is online; offline,
// the report is shown with what there is.
CSectorRefresh::Next CSectorRefresh::RefreshSectorData(int command, CQKChildFrame* frame, bool online)
{
    bool request = false;
    if (command == kRefreshNow) {
        if (!online) {
            ShowFrameMessageBox(m_report, "对不起，只有在线的情况下才能运行此功能！", kReportCaption,
                                MB_OK | MB_ICONWARNING);
            Tell(kSectorRefreshAborted);
            return Next::Show;
        }
        request = true;
    } else {
        if (!m_saved.Loaded() && m_saved.OpenFrom(nullptr) && m_saved.IsValid())
            request = false;
        else
            request = !m_saved.IsValid() && online;
    }
    if (!request) {
        Tell(kSectorRefreshAborted);
        return Next::Show;
    }
    if (!frame || !SendSectorRequest(*frame)) {
        Tell(kSectorRefreshAborted);
        return Next::Aborted;
    }
    return Next::Requested;
}

bool CSectorRefresh::SendSectorRequest(CQKChildFrame& frame)
{
    std::vector<uint8_t> packet = BuildSectorQuoteRequest(ExclusiveBlockStocks(m_table), NextRequestSerial(1), m_owner);
    // No stock in any block, or too many for the packet's count, means nothing is sent and no
    // timer starts.
    if (packet.empty())
        return false;
    // Keeps the low two bits, sets the third and clears the rest; the builder leaves this byte at
    // 0, so it becomes 4.
    packet[3] = static_cast<uint8_t>((packet[3] & 3) | 4);
    // Set before sending, so an answer that arrives at once is not dropped as unexpected.
    m_waiting = true;
    if (CRequestSender* sender = GetProgramRequestSender())
        sender->SendRequestPacket(packet.data(), static_cast<int>(packet.size()), 0, kMarketClassQuotes);
    (void)frame;
    if (m_report && ::IsWindow(m_report))
        ::SetTimer(m_report, TimerId(), kSectorQuoteTimeout, nullptr);
    return true;
}

// Returns 1 only when quotes were stored. Other events, including those with another type or tag,
// give 0.
int CSectorRefresh::OnCommDataAlt(const CommEvent* event)
{
    if (!event || !event->m_pData || event->m_nReceived <= 15 || event->m_nTotal < 8)
        return 0;
    uint16_t type = 0;
    uint32_t owner = 0;
    std::memcpy(&type, event->m_pData, 2);
    std::memcpy(&owner, event->m_pData + 4, 4);
    if (type != kSectorQuoteType || owner != m_owner)
        return 0;
    if (m_report && ::IsWindow(m_report))
        ::KillTimer(m_report, TimerId());
    // An unfinished answer restarts the timer, so the timeout measures the silence between parts,
    // not the whole transfer.
    if (event->m_nState != kAnswerComplete) {
        if (m_report && ::IsWindow(m_report))
            ::SetTimer(m_report, TimerId(), kSectorQuoteTimeout, nullptr);
        return 0;
    }
    if (!m_waiting)
        return 0;
    // Reset before the copy, so a repeated answer is ignored and a refused one is not awaited
    // again.
    m_waiting = false;
    if (CopySectorAnswer(event->m_pData, event->m_nTotal, m_table, SectorQuoteLogPath()) < 0)
        return 0;
    // The frame asks the report for its calculation request next.
    if (CQKChildFrame* frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame()))
        frame->PostMessage(RWM_COMPILE_DATA, kSectorReport, 0);
    return 1;
}

bool CSectorRefresh::OnTimer(UINT_PTR id)
{
    if (id != TimerId())
        return false;
    // Window timers repeat, so this one is stopped before the box opens; otherwise it could fire
    // again while the user reads the message.
    if (m_report && ::IsWindow(m_report))
        ::KillTimer(m_report, id);
    // Still waiting: quotes that come late are taken all the same.
    ShowFrameMessageBox(m_report,
                        IsSectorReportOnline() ? "对不起，网络等待超时。请检查网络连接状态！"
                                               : "对不起，与服务器的连接断开。请连接成功后再使用本功能！",
                        kReportCaption, MB_OK | MB_ICONWARNING);
    return true;
}

// One connected channel among 1 to 6 is enough. Without an active page frame or a channel manager
// the result is false.
bool IsSectorReportOnline()
{
    if (!GetActivePageFrame())
        return false;
    CCommDataManager* manager = GetCommDataManager();
    for (int channel = 1; manager && channel <= 6; ++channel)
        if (CCommChannel* c = manager->GetChannel(channel); c && c->IsConnected())
            return true;
    return false;
}
