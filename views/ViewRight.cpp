#include "views/ViewRight.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRMainManager.h"
#include "frames/FormulaHost.h"
#include "platform/base/Archive.h"

IMPLEMENT_DYNCREATE(CViewRight, CViewCutPage)

namespace {
constexpr UINT kStripId = 0xFFFF;
const UINT g_stripChange = CoolTabChangeMessage();
}

BEGIN_MESSAGE_MAP(CViewRight, CViewCutPage)
    ON_WM_CREATE()
    ON_REGISTERED_MESSAGE(g_stripChange, OnStripChange)
    ON_COMMAND_RANGE(40000, 40040, SelectPanel)
END_MESSAGE_MAP()

// --- the strip --------------------------------------------------------------------

CTabRight::CTabRight() : CPymCoolTab(0x80000 | 0x8000) {}

int CTabRight::AddTab(UINT id, int index)
{
    const int found = FindPanelTab(id);
    if (found >= 0)
        return found;
    const CString text = GetRightPanelName(id, TRUE);
    if (text.IsEmpty())
        return -1;
    return InsertItem(TCIF_TEXT | TCIF_PARAM, index < 0 ? GetItemCount() : index, text, -1, static_cast<LPARAM>(id));
}

UINT CTabRight::GetPanelAt(int index) const
{
    return index >= 0 && index < GetItemCount() ? static_cast<UINT>(GetItemData(index)) : 0;
}

int CTabRight::RebuildTabs(const RightTabContext& context)
{
    if (GetItemCount() > 0 &&
        SameRightTabSet(context.displayKind, context.marketType, m_nLastDisplayKind, m_wLastMarketType))
        return 1;
    m_nLastDisplayKind = context.displayKind;
    m_wLastMarketType = context.marketType;
    DeleteAllItems();
    int index = 0;
    for (UINT id : RightPanelTabIds(context))
        AddTab(id, index++);
    if (GetItemCount() > 0)
        SetCurSel(0, FALSE);
    return 0;
}

// --- the view ---------------------------------------------------------------------

CViewRight::~CViewRight() = default;

int CViewRight::OnCreate(LPCREATESTRUCT create)
{
    if (CViewCutPage::OnCreate(create) == -1)
        return -1;
    m_pStrip = std::make_unique<CTabRight>();
    m_pStrip->SetOwnerView(this);
    if (!m_pStrip->Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, kStripId))
        m_pStrip.reset();
    // The panels that are windows, in the order the strip's set-up makes them.
    std::vector<std::pair<UINT, std::unique_ptr<CDefRightBase>>> made;
    made.emplace_back(kPanelValue, std::make_unique<CDefRightChartValue>());
    made.emplace_back(kPanelPlacing, std::make_unique<CDefRightPlacing>());
    made.emplace_back(kPanelFinance, std::make_unique<CDefFinance>());
    for (auto& [id, panel] : made) {
        if (!panel->CreatePanel(this, id))
            continue;
        panel->ShowWindow(SW_HIDE);
        m_panels[id] = std::move(panel);
    }
    return 0;
}

void CViewRight::CleanUp()
{
    if (m_pStrip && ::IsWindow(m_pStrip->GetSafeHwnd()))
        m_pStrip->DestroyWindow();
    for (auto& [id, panel] : m_panels) {
        panel->DestroyGrid();
        if (::IsWindow(panel->GetSafeHwnd()))
            panel->DestroyWindow();
    }
    m_pStrip.reset();
    m_panels.clear();
    CViewCutPage::CleanUp();
}

void CViewRight::ShowStockPanels(const StockCode& code, int displayKind)
{
    m_code = code;
    const CString filterMenu = GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg";
    const bool webOnly = ReadIniIntOr("选项", "右边小图只显示ie页面", 0, filterMenu.GetString()) != 0;
    // A web-only strip shows its web page at once.
    bool turnPane = webOnly;
    if (m_pStrip) {
        RightTabContext context;
        context.isIndex = IsIndexType(code.m_wMarket);
        context.displayKind = displayKind;
        context.marketType = code.m_wMarket;
        context.webOnly = webOnly;
        const bool kept = m_pStrip->RebuildTabs(context) != 0 && m_pStrip->FindPanelTab(m_nCurPanelId) >= 0;
        if (!kept) {
            // A new strip chooses the tab of the page the pane shows: the
            // pane, made for the stock, starts on the page of the page's kind
            // and has asked for its data. A pane on a page the strip lacks
            // turns to the first tab, so that the chosen tab always names
            // what the bar shows.
            const std::optional<UINT> shown = ShownPanePage();
            if (shown && m_pStrip->FindPanelTab(*shown) >= 0) {
                m_nCurPanelId = static_cast<int>(*shown);
            } else {
                m_nCurPanelId = static_cast<int>(m_pStrip->GetPanelAt(0));
                turnPane = turnPane || shown.has_value();
            }
        } else if (auto* manager = dynamic_cast<CCutRMainManager*>(m_pRightManager)) {
            // Paging to another stock of the same market keeps the tab set,
            // and so the user's tab: the new stock's pane turns to its page
            // before the view asks for the pane's data.
            manager->SwitchPage(static_cast<UINT>(m_nCurPanelId));
        }
    }
    // Switching a pane that shows the chosen page already would send a
    // second round of requests that leaves the first answers unused.
    ShowPanel(static_cast<UINT>(m_nCurPanelId), turnPane);
}

std::optional<UINT> CViewRight::ShownPanePage() const
{
    auto* manager = dynamic_cast<CCutRMainManager*>(m_pRightManager);
    CCutRBottom* bottom = manager ? manager->GetRightBottomPane() : nullptr;
    if (!bottom || manager->ActiveSubPane() != bottom)
        return std::nullopt;
    return bottom->CurrentPage();
}

void CViewRight::SelectPanel(UINT id) { ShowPanel(id, true); }

void CViewRight::ShowOnlyTab(UINT id, const CString& text, BOOL showStrip)
{
    if (m_pStrip && ::IsWindow(m_pStrip->m_hWnd)) {
        m_pStrip->DeleteAllItems();
        m_pStrip->InsertItem(TCIF_TEXT | TCIF_PARAM, 0, text, -1, static_cast<LPARAM>(id));
        m_pStrip->ShowWindow(showStrip ? SW_SHOW : SW_HIDE);
    }
    ShowPanel(id, true);
}

void CViewRight::ShowPanel(UINT id, bool switchMainPane)
{
    m_nCurPanelId = static_cast<int>(id);
    if (m_pStrip) {
        const int tab = m_pStrip->FindPanelTab(id);
        if (tab >= 0)
            m_pStrip->SetCurSel(tab, FALSE);
    }
    ShowPanelWindow(id);
    if (switchMainPane)
        SwitchMainPane(id);
    LayoutContent(RECT{}, -1);
    Invalidate(TRUE);
}

int CViewRight::OnTabNotify(int tabIndex, int notifyCode)
{
    if (notifyCode == kCoolTabDoubleClick || notifyCode == kCoolTabFixedItem ||
        notifyCode == kCoolTabFixedItemRight || notifyCode == kCoolTabHover)
        return 0;
    if (!m_pStrip || tabIndex < 0 || tabIndex >= m_pStrip->GetItemCount())
        return 0;
    const UINT id = m_pStrip->GetPanelAt(tabIndex);
    ShowPanelWindow(id);
    SwitchMainPane(id);
    m_nCurPanelId = static_cast<int>(id);
    LayoutContent(RECT{}, -1);
    Invalidate(TRUE);
    return 0;
}

LRESULT CViewRight::OnStripChange(WPARAM wParam, LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    if (!notify || notify->strip != m_pStrip.get())
        return 0;
    return OnTabNotify(static_cast<int>(wParam), notify->code);
}

CDefRightBase* CViewRight::FindPanel(UINT id) const
{
    const auto found = m_panels.find(id);
    return found != m_panels.end() ? found->second.get() : nullptr;
}

CDefRightPlacing* CViewRight::GetPlacingPanel() const
{
    return static_cast<CDefRightPlacing*>(FindPanel(kPanelPlacing));
}

void CViewRight::ShowPanelWindow(UINT id)
{
    CStockInfo* stock = FindStockByCode(&m_code, FALSE);
    for (auto& [panelId, panel] : m_panels) {
        if (panelId != id) {
            panel->ShowWindow(SW_HIDE);
            continue;
        }
        panel->OnPanelCommand(id, stock);
        if (!stock)
            panel->GetGrid(nullptr);
        panel->ShowWindow(SW_SHOW);
    }
}

namespace {
constexpr UINT kCostPanelPage = 40008;
}

void CViewRight::SwitchMainPane(UINT id)
{
    auto* manager = dynamic_cast<CCutRMainManager*>(m_pRightManager);
    if (!manager)
        return;
    const UINT before = manager->GetRightBottomPane() ? manager->GetRightBottomPane()->CurrentPage() : 0;
    manager->SwitchPage(id);
    // 成: the chart beside the bar hands the new panel its cursor bar's
    // distribution now, not at its next paint.
    if (id == kCostPanelPage)
        RefreshCostDistribution();
    // A page shown for the first time has nothing yet: it asks for its data.
    const UINT after = manager->GetRightBottomPane() ? manager->GetRightBottomPane()->CurrentPage() : 0;
    if (after != before && ::IsWindow(GetSafeHwnd()))
        RequestData();
}

int CViewRight::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    if ((key == VK_ADD || key == VK_SUBTRACT) && m_pStrip && m_pStrip->GetItemCount() > 0) {
        const int count = m_pStrip->GetItemCount();
        const int cur = m_pStrip->GetCurSel();
        int next = 0;
        if (key == VK_ADD)
            next = cur < 0 || cur + 1 >= count ? 0 : cur + 1;
        else
            next = cur <= 0 ? count - 1 : cur - 1;
        SelectPanel(m_pStrip->GetPanelAt(next));
        return 1;
    }
    return CViewCutPage::HandleKeyDown(key, repeat, flags);
}

void CViewRight::LayoutContent(RECT rect, int flags)
{
    CRect client;
    GetClientRect(&client);
    // The strip along the bottom, the panel and the main pane above it.
    int stripHeight = 0;
    if (m_pStrip && ::IsWindow(m_pStrip->GetSafeHwnd())) {
        stripHeight = m_pStrip->GetIdealHeight();
        m_pStrip->MoveWindow(client.left, client.bottom - stripHeight, client.Width(), stripHeight);
    }
    CRect above = client;
    above.bottom = std::max(above.top, above.bottom - stripHeight - 1);
    for (auto& [id, panel] : m_panels)
        if (::IsWindow(panel->GetSafeHwnd()))
            panel->MoveWindow(&above);
    CRect area(rect);
    CViewCutPage::LayoutContent(area.IsRectEmpty() ? RECT(above) : rect, flags);
}

void CViewRight::OnPartnerContextChanged(const PageStockRecord& record)
{
    if (!::IsWindow(GetSafeHwnd()))
        return;
    CStockInfo* stock = FindStockByCode(&record.m_code, FALSE);
    if (!stock)
        return;
    // The right main pane takes its stock when it is made: a new stock gets a new pane.
    // A new pane turns the bar to its first panel as it takes its page kind;
    // the panel the user chose comes back when the tab set stays.
    const int chosen = m_nCurPanelId;
    if (m_pRightManager && !(m_paneCode == record.m_code)) {
        if (m_pCurrentPane == m_pRightManager)
            m_pCurrentPane = nullptr;
        DeletePane(m_pRightManager);
    }
    PageStockRecord block = record;
    SetContextBlock(&block);
    if (!m_pRightManager && ShowRightManagerPane(stock, nullptr))
        m_paneCode = record.m_code;
    if (m_pRightManager)
        SetCurrentPane(m_pRightManager);
    m_nCurPanelId = chosen;
    ShowStockPanels(record.m_code, GetDisplayKind(&block));
    RequestData();
}

void CViewRight::RequestData()
{
    CQKDrawObj* manager = m_pRightManager;
    if (!manager)
        return;
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray stocks;
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    CStockInfo* stock = nullptr;
    void* packet = manager->MakeRequest(&stock, serial, &length, 0, &stocks, &packets, &lengths);
    // A pane may have put its packet in the list itself.
    bool listed = false;
    for (INT_PTR i = 0; i < packets.GetSize(); ++i)
        listed = listed || packets[i] == packet;
    if (packet && length > 0 && !listed) {
        packets.Add(packet);
        lengths.Add(static_cast<WORD>(length));
    }
    if (packets.GetSize() == 0)
        return;
    // The page registered its stock's pushes already; the answers and later
    // pushes reach this view through its page.
    SendDataRequests(serial, &packets, &lengths, &stocks, REQUEST_NOW | REQUEST_NO_REGISTER);
}

int CViewRight::ProcessCommData(WPARAM wParam, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (event && event->m_nState == COMM_DATA_COMPLETE && event->m_pData && event->m_nTotal >= 16)
        if (CDefRightBase* panel = FindPanel(kPanelValue))
            if (auto* grid = dynamic_cast<CGridFinance*>(panel->Grid()); grid && ::IsWindow(grid->GetSafeHwnd())) {
                const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grid->GetSafeHwnd()));
                grid->DispatchAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal), owner);
            }
    return CViewCutPage::ProcessCommData(wParam, lParam);
}

void LinkRightBarView(CView* pageView, CWnd* barView)
{
    auto* page = DYNAMIC_DOWNCAST(CViewCutPage, pageView);
    auto* right = DYNAMIC_DOWNCAST(CViewRight, barView);
    if (page && right)
        page->LinkView(right);
}

void CViewRight::ShowHistoryPages(const PageStockRecord& context)
{
    constexpr UINT kQuotePage = 40000;
    constexpr UINT kHistoryStyles = 0x804000;
    constexpr UINT kHistoryWindowStyle = 0x800000;
    // The cell starts without a right main pane: it is made for the day's
    // stock, as a partner's stock change makes it.
    if (!m_pRightManager) {
        PageStockRecord block = context;
        SetContextBlock(&block);
        if (CStockInfo* stock = FindStockByCode(&context.m_code, FALSE); stock && ShowRightManagerPane(stock, nullptr)) {
            m_paneCode = context.m_code;
            SetCurrentPane(m_pRightManager);
        }
    }
    if (m_pStrip && ::IsWindow(m_pStrip->GetSafeHwnd())) {
        int selected = m_pStrip->GetCurSel();
        if (selected < 0 || selected >= 1)
            selected = 0;
        m_pStrip->DeleteAllItems();
        m_pStrip->AddTab(kQuotePage, 0);
        m_pStrip->SetCurSel(selected, FALSE);
    }
    m_nCurPanelId = static_cast<int>(kQuotePage);
    ShowPanelWindow(kQuotePage);
    AddPaneStyle(kHistoryStyles, FALSE);
    if (auto* manager = dynamic_cast<CCutRMainManager*>(GetRightManager())) {
        manager->AddStyle(kHistoryStyles);
        manager->ShowIndexPage(static_cast<UINT>(GetPaneKind(&context)));
        if (CCutBase* active = manager->ActiveSubPane()) {
            active->AddStyle(kHistoryWindowStyle);
            if (auto* bottom = dynamic_cast<CCutRBottom*>(active))
                bottom->SwitchPage(kQuotePage);
        }
    }
    LayoutContent(RECT{}, -1);
    Invalidate(TRUE);
}

void LinkHistoryCells(CView* left, CView* right, CStockInfo* stock)
{
    auto* page = DYNAMIC_DOWNCAST(CViewCutPage, left);
    auto* cell = DYNAMIC_DOWNCAST(CViewRight, right);
    if (!page || !cell)
        return;
    page->LinkView(cell);
    if (auto* manager = dynamic_cast<CCutRMainManager*>(cell->GetRightManager()); manager && stock)
        manager->OnStockChanged(stock);
}

void CViewRight::SerializeRightState(CArchive& ar)
{
    SerializePageState(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_nCurPanelId);
    } else {
        int32_t id = 0;
        ar >> id;
        SelectPanel(static_cast<UINT>(id));
    }
}
