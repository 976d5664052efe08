#include "frames/ProgramData.h"

#include <cstring>

#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "comm/local/DataAccessLinks.h"
#include "comm/local/LocalCommHandler.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/HostAlloc.h"
#include "core/MarketTable.h"
#include "core/PinyinTable.h"
#include "core/MarketTableLoader.h"
#include "draw/base/FormerNames.h"
#include "draw/base/HostLinks.h"
#include "draw/base/PublicData.h"
#include "draw/figures/ChartDC.h"
#include "draw/figures/ChartImages.h"
#include "draw/figures/CostDistribution.h"
#include "draw/figures/TechKLine.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/HostLink.h"
#include "frames/FormulaHost.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"
#include "frames/DataWindowList.h"
#include "pages/QKStatusBarWnd.h"

namespace {

BOOL g_initialised = FALSE;
CWnd* g_ticker = nullptr;

TickerHooks& Ticker()
{
    static TickerHooks hooks;
    return hooks;
}

// The ticker stands in the status bar window's information strip, receives
// every distributed packet, and is shown as the user last left it.
void CreateProgramTicker(CWnd* mainWindow)
{
    CQKStatusBarWnd* status = GetStatusBarWnd();
    if (g_ticker || !status || !::IsWindow(status->m_hWnd) || !Ticker().create)
        return;
    CWnd* ticker = Ticker().create(status, mainWindow);
    if (!ticker)
        return;
    g_ticker = ticker;
    RegisterDataWindow(ticker);
    status->SetInfoWindow(ticker);
    const int show = AfxGetApp() ? AfxGetApp()->GetProfileInt("system", "滚动条是否显示", -1) : -1;
    if (show != -1)
        ticker->ShowWindow(show);
    status->RecalcLayout(TRUE);
}

// The report columns' groups the formula library is handed; the report
// tables fill them.
CPtrArray& ColumnGroups()
{
    static CPtrArray groups;
    return groups;
}

// The local store answers the market request (0x0101) from its own files
// with the index pair, which the status bar's ticker shows before any
// server has answered.
void AskLocalStoreForMarkets(uint32_t local)
{
    if (!local)
        return;
    uint8_t request[REQUEST_HEADER_SIZE] = {};
    const uint16_t type = PKT_MARKET_INIT;
    std::memcpy(request, &type, sizeof type);
    LocalSendDescriptor descriptor;
    descriptor.m_wKind = LOCAL_ASK;
    descriptor.m_dwLength = sizeof request;
    descriptor.m_pData = request;
    descriptor.m_dwExtra = LOCAL_MODE_ALL;
    GetLocalCommHandler()->Send(local, &descriptor);
}

}  // namespace

BOOL IsProgramDataInitialised() { return g_initialised; }

uint32_t OpenLocalDataServer(HWND owner)
{
    CRequestSender* sender = GetProgramRequestSender();
    if (uint32_t old = sender->GetLocalConnection())
        GetLocalCommHandler()->Close(old);
    sender->SetLocalConnection(0);
    SiteRecord site{};
    site.SetSiteName("行情站点信息");
    std::strncpy(site.m_szKeyPrefix, "Socket/Http/Https", sizeof site.m_szKeyPrefix - 1);
    site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner));
    uint32_t handle = 0;
    if (!GetLocalCommHandler()->Open(&site, &handle))
        return 0;
    sender->SetLocalConnection(handle);
    return handle;
}

int InitProgramData(CQKChildFrame* frame, CWnd* mainWindow)
{
    if (g_initialised)
        return 0;
    // Set first: a page opened while loading must not load again.
    g_initialised = TRUE;
    CWnd* owner = mainWindow && ::IsWindow(mainWindow->m_hWnd) ? mainWindow : frame;
    HWND ownerHwnd = owner ? owner->m_hWnd : nullptr;

    // 1. Pinyin first: the markets loaded below take their stocks' initials from it.
    LoadPinyinTable();
    CreateSpecialMarkets();
    // 3. The formula library's links to the program's tables and hooks.
    BuildHostLinks(GetPublicData(), &ColumnGroups(), reinterpret_cast<void*>(&HostAllocHook),
                   reinterpret_cast<void*>(&ReleaseTyped), const_cast<std::map<std::string, int32_t>*>(&GetLevel2CodeIndex()));
    // The program's own formula engine releases the lines the library
    // calculates for the charts: it frees through the same pair, or each
    // calculation's series would be dropped unfreed.
    SetHostHooks(&HostAllocHook, &ReleaseTyped);
    // The program's own engine asks this side's windows for what its data
    // sources need (finance blocks, ex-rights, quotes, price units): the
    // main window passes each request to the active page's frame. Without
    // a target every such figure (turnover, a sector's P/E) came out empty.
    SetDataRequestTarget(ownerHwnd);
    InstallDataAccessLinks();
    // 4. The chart DC's printing pen and brush, the cost distribution's
    // layer colours, and its settings as the user left them.
    CChartDC::InitChartDCObjects();
    InitCostLayerColors();
    if (CWinApp* app = AfxGetApp())
        CDrawTechKLine::CostDistribution().LoadSettings(*app);
    // 5.
    const uint32_t local = OpenLocalDataServer(ownerHwnd);

    // 6. Channels are made here but connect only when the start-up asks for it.
    CCommDataManager* manager = GetCommDataManager();
    manager->m_byTimerAtCreation = 0;
    if (ownerHwnd)
        manager->ConnectChannels(ownerHwnd, RWM_PYM_COMM_DATA, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, nullptr);

    // 7. The markets, the block-index and former-name markets over them, the
    // report columns.
    ReadStockByFile("");
    GetPublicData()->InitBlockIndexMarket(0);
    LoadFormerNames(0);
    ReloadMarketCaches();
    BuildColumnCatalogue();
    // 8.
    LoadFinanceFile("");
    LoadExRightsFile("");
    // 9.
    AskLocalStoreForMarkets(local);
    // 10.
    CreateProgramTicker(mainWindow && ::IsWindow(mainWindow->m_hWnd) ? mainWindow : nullptr);
    // 11. The grids mark the user's own block's stocks.
    RefreshSelfBlockCodeSet();
    return 1;
}

void SetTickerHooks(TickerHooks hooks) { Ticker() = std::move(hooks); }

CWnd* GetProgramTicker() { return g_ticker; }

void RefreshProgramTicker()
{
    if (g_ticker && ::IsWindow(g_ticker->m_hWnd) && Ticker().refresh)
        Ticker().refresh(g_ticker);
}

void ShutDownProgramTicker()
{
    if (g_ticker)
        UnregisterDataWindow(g_ticker);
    g_ticker = nullptr;
    if (Ticker().destroyAll)
        Ticker().destroyAll();
}
