// The indicator menus of a page: the moving-average groups and the
// indicator combinations, filled when a popup opens, and their commands.

#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "draw/base/IndicatorRegistry.h"
#include "draw/base/PublicData.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "draw/base/QKBase.h"
#include "draw/panes/CutStockTrend.h"
#include "frames/FrameUtilities.h"
#include "frames/FunctionCommands.h"
#include "grid/detail/GridHisBuySellOrder.h"
#include "grid/table/QKGridTable.h"
#include "info/FavoriteStore.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "pages/PageFrameBase.h"
#include "pages/TableBaseWnd.h"
#include "views/MassDataWindowOpener.h"
#include "views/PageContextMenu.h"
#include "views/PageMenus.h"
#include "frames/QKChildFrame.h"
#include "views/ViewCutPage.h"
#include "formula/engine/DragCodes.h"

namespace {

// The pane menus of chart pages.
constexpr int kTrendPageMenu = 24300;
constexpr int kKLinePageMenu = 24400;
constexpr int kIndexPageMenu = 26036;
constexpr int kRightPaneMenu = 26007;
constexpr int kSidePanelMenu = 31911;
constexpr int kPeriodMenu = 26033;
// "设置常用指标..." and the frequent indicators of the 常用指标 popup.
constexpr UINT kFrequentSettings = 29036;
constexpr int kFrequentFirst = 29037;
constexpr int kFrequentLast = 29066;
// The line-study menu, and the pan mode that refuses a new study.
constexpr UINT kLineStudyMenu = 26150;
constexpr UINT kFirstLineStudyKind = 30291;
constexpr UINT kLastLineStudyKind = 30310;
constexpr UINT kStoreLineStudies = 30316;
constexpr UINT kReloadLineStudies = 30317;
constexpr UINT kPanStyle = 0x8000;
// The trading window among the main frame's children.
constexpr UINT kTradingWindowId = 4103;

bool IsTradingWindowVisible()
{
    CWnd* main = AfxGetMainWnd();
    CWnd* trade = main ? main->GetDlgItem(static_cast<int>(kTradingWindowId)) : nullptr;
    return trade && ::IsWindow(trade->m_hWnd) && (trade->GetStyle() & WS_VISIBLE);
}

const UINT g_compileDragMessage = RegisterWindowMessageA("Compile Drag Data");

// The combination names of the profile; the default one is written first
// when the section lacks it.
CStringArray FavoriteNames()
{
    CStringArray keys;
    GetFavoriteNames(keys);
    for (int i = 0; i < keys.GetSize(); ++i)
        if (keys[i] == views::kDefaultFavorite)
            return keys;
    WriteFavorite(views::kDefaultFavorite, views::kDefaultFavoriteValue);
    GetFavoriteNames(keys);
    return keys;
}

}  // namespace

void CViewCutPage::FillIndicatorMenus(CMenu* popup)
{
    if (!popup || !GetCurrentPane())
        return;
    if (CMenu* frequent = views::FindSubMenuByText(popup, "常用指标")) {
        CSymbolMap* list = GetGlobalNameMap();
        if (list && list->GetOrderSize() > 0)
            frequent->AppendMenu(MF_SEPARATOR);
        FillFrequentIndicators(frequent);
    }
    if (CMenu* groups = views::FindSubMenuByText(popup, "均线组切换")) {
        groups->RemoveMenu(0, MF_BYPOSITION);  // the placeholder
        int added = 0;
        for (int i = 0; i < 10; ++i) {
            CString name = views::MaGroupFormulaName(i);
            name.MakeUpper();
            if (!GetPublicData()->FindFormula(name, 1))
                continue;
            CString text("均线组");
            if (i > 0)
                text.Format("均线组%d", i);
            groups->AppendMenu(MF_STRING, static_cast<UINT_PTR>(views::kMaGroupFirst + i), text);
            ++added;
        }
        if (added == 0)
            groups->AppendMenu(MF_STRING, views::kNoMaGroup, "无均线");
    }
    if (CMenu* combos = views::FindSubMenuByText(popup, "指标图选择")) {
        const CStringArray names = FavoriteNames();
        if (names.GetSize() > 0)
            combos->AppendMenu(MF_SEPARATOR);
        int k = 0;
        for (int i = 0; i < names.GetSize(); ++i) {
            if (names[i].IsEmpty())
                continue;
            // A new column at every 15th name.
            const UINT flags = MF_STRING | ((k > 0 && k % 15 == 0) ? MF_MENUBARBREAK : 0u);
            combos->AppendMenu(flags, static_cast<UINT_PTR>(views::kFavoriteFirst + k), names[i]);
            ++k;
        }
    }
}

int CViewCutPage::FillFrequentIndicators(CMenu* menu)
{
    if (!menu)
        return 0;
    // The indicators of the program's registry, "name description"; a new
    // column at every 15th.
    CSymbolMap* list = GetGlobalNameMap();
    const int32_t count = list ? list->GetOrderSize() : 0;
    int k = 0;
    for (int32_t i = 0; i < count && kFrequentFirst + k <= kFrequentLast; ++i) {
        CValue* value = list->GetOrderAt(i);
        CExpression* formula = value ? value->GetFormula() : nullptr;
        if (!formula)
            continue;
        CString text;
        text.Format("%s %s", formula->GetName().GetString(), formula->GetDescription().GetString());
        const UINT flags = MF_STRING | ((k > 0 && k % 15 == 0) ? MF_MENUBARBREAK : 0u);
        menu->AppendMenu(flags, static_cast<UINT_PTR>(kFrequentFirst + k), text);
        ++k;
    }
    return k;
}

void CViewCutPage::OnFrequentIndicatorCommand(UINT id)
{
    // The indicator goes to the technical-analysis page's pane.
    CViewCutPage* page = this;
    if (!IsChartKind()) {
        auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame());
        if (auto* chart = frame ? dynamic_cast<CViewCutPage*>(frame->ShowStockInTechPage(this)) : nullptr)
            page = chart;
    }
    if (id == kFrequentSettings) {
        // The system settings at the common indicators, over the page's frame.
        if (auto* pageFrame = dynamic_cast<CQKChildFrame*>(page->GetParentFrame()))
            RunRegisteredCommand(*pageFrame, id);
        return;
    }
    if (CQKDrawObj* pane = page->GetCurrentPane())
        pane->OnMenuCommand(id, 0);
}

void CViewCutPage::OnMaGroupCommand(UINT id)
{
    if (id < static_cast<UINT>(views::kMaGroupFirst) || id >= static_cast<UINT>(views::kNoMaGroup))
        return;
    CString name = views::MaGroupFormulaName(static_cast<int>(id) - views::kMaGroupFirst);
    name.MakeUpper();
    CExpression* formula = GetPublicData()->FindFormula(name, 1);
    CFrameWnd* frame = GetParentFrame();
    if (formula && frame)
        tidemark::window::SendPayload<drag::FormulaToViews>(frame->m_hWnd, g_compileDragMessage, formula);
}

void CViewCutPage::OnFavoriteComboCommand(UINT id)
{
    const int index = static_cast<int>(id) - views::kFavoriteFirst;
    CStringArray names;
    GetFavoriteNames(names);
    CFrameWnd* frame = GetParentFrame();
    if (index < 0 || index >= names.GetSize() || !frame)
        return;
    const CString name = names[index];
    tidemark::window::SendPayload<drag::FavoritesName>(frame->m_hWnd, g_compileDragMessage, &name);
}

void CViewCutPage::OnDetailCommand(UINT id)
{
    switch (id) {
    case 28402:
        ShowTickDetail(this, nullptr);
        return;
    case 28407:
        ShowPriceTable(this, nullptr);
        return;
    case 28408:
        if (MassDataWindowOpener())
            MassDataWindowOpener()(this);
        return;
    case 28403: case 28404: case 28405: case 28406:
        break;
    default:
        return;
    }
    // The lower indicator of the minute chart: of a side panel's main page.
    CViewCutPage* page = IsSidePanel() && m_pPartner ? m_pPartner : this;
    auto* trend = dynamic_cast<CCutStockTrend*>(page->GetCurrentPane());
    if (!trend)
        return;
    if (trend->TestStyle(0x400000)) {
        ::MessageBoxA(m_hWnd, "分笔成交图不能切换,请在分时走势下切换。", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // 分时走势, 量比指标, 买卖力道, 总持指标.
    static constexpr int kChartTypes[] = {48, 50, 49, 51};
    trend->SetChartType(kChartTypes[id - 28403]);
    page->Invalidate(FALSE);
}

MassDataWindowFn& MassDataWindowOpener()
{
    static MassDataWindowFn opener;
    return opener;
}

void CViewCutPage::OnUpdateDetailCommand(CCmdUI* ui)
{
    if ((ui->m_nID == 28402 || ui->m_nID == 28407) && m_context.m_nPageKind == 144)
        ui->Enable(FALSE);
}

void CViewCutPage::ForwardToCurrentPane(UINT id)
{
    if (CQKDrawObj* pane = GetCurrentPane())
        pane->OnMenuCommand(id, 0);
}

void CViewCutPage::OnRightPageCommand(UINT id)
{
    // The right-side panel takes them: the page's linked partner, or the
    // page itself when it is that panel (which handles them in its own map).
    CViewCutPage* target = m_pPartner && ::IsWindow(m_pPartner->m_hWnd) ? m_pPartner : nullptr;
    if (!target || target == this)
        return;
    target->SendMessage(WM_COMMAND, id, 0);
}

void CViewCutPage::OnLineStudyCommand(UINT id)
{
    const bool kind = id >= kFirstLineStudyKind && id <= kLastLineStudyKind;
    if (kind) {
        CQKDrawObj* root = GetRootPane();
        if (root && root->TestStyle(kPanStyle)) {
            ::MessageBoxA(m_hWnd, "在平移状态下不能画线!", "", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    CQKDrawObj* pane = GetCurrentPane();
    const int handled = pane ? pane->OnMenuCommand(id, 0) : -1;
    // A pane without studies of its own still lets the view keep the tool.
    if (handled < 0 && kind)
        m_nDrawingTool = id;
}

BOOL CViewCutPage::AppendLineStudyMenu(CMenu* popup)
{
    if (!popup)
        return FALSE;
    CMenu studies;
    if (!studies.LoadMenu(kLineStudyMenu))
        return FALSE;
    CMenu* kinds = studies.GetSubMenu(0);
    CMenu copy;
    if (!kinds || !copy.CreatePopupMenu())
        return FALSE;
    // A copy of the items: the loaded menu takes its popups with it.
    for (UINT i = 0; i < kinds->GetMenuItemCount(); ++i) {
        const UINT id = kinds->GetMenuItemID(static_cast<int>(i));
        CString text;
        kinds->GetMenuString(i, text, MF_BYPOSITION);
        if (id == 0 && text.IsEmpty())
            copy.AppendMenu(MF_SEPARATOR);
        else
            copy.AppendMenu(MF_STRING, id, text);
    }
    // Storing and reloading are the tool bar's last buttons; the menu
    // carries them too so a user without the bar keeps the studies.
    copy.AppendMenu(MF_SEPARATOR);
    copy.AppendMenu(MF_STRING, kStoreLineStudies, "保存画线");
    copy.AppendMenu(MF_STRING, kReloadLineStudies, "恢复画线");
    popup->AppendMenu(MF_SEPARATOR);
    return popup->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(copy.Detach()), "画线工具");
}

namespace {

// A report table without a menu of its own shows its page's menu.
const bool g_tablePageMenu = [] {
    CQKGridTable::SetPageMenuHook([](CWnd* page, int request, CPoint screen) {
        if (auto* view = dynamic_cast<CViewCutPage*>(page)) {
            view->ScreenToClient(&screen);
            view->BuildContextMenu(request, screen.x, screen.y);
        }
    });
    CGridHisBuySellOrder::DayHooks days;
    days.setCaption = [](CWnd* page, const CString& title) {
        if (auto* view = dynamic_cast<CViewCutPage*>(page))
            view->SetCaptionText(title);
    };
    CGridHisBuySellOrder::SetDayHooks(std::move(days));
    return true;
}();

}  // namespace

void CViewCutPage::SetCaptionText(const CString& title)
{
    if (CWnd* bar = GetTitleBar(); bar && ::IsWindow(bar->m_hWnd)) {
        bar->SetWindowText(title);
        return;
    }
    // Without a title bar the caption is the page's own title, which the
    // main window shows; the page title names the table's day.
    if (GetParentFrame() == GetActivePageFrame())
        CPageFrameBase::RefreshMainTitle();
}

void CViewCutPage::OnRButtonUp(UINT nFlags, CPoint point)
{
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    if (CQKDrawObj* root = GetRootPane(); root && root->OnRButtonUp(nFlags, logical.x, logical.y, this, nullptr))
        return;
    if (IsEmptyPage() || GetHostedReportWindow())
        BuildContextMenu(0, point.x, point.y);
    else
        BuildTradeMenu(0, point.x, point.y, TRUE);
}

int CViewCutPage::TradeMenuResource(int request, int x, int y)
{
    CQKDrawObj* pane = GetCurrentPane();
    const bool sidePanel = IsSidePanel() && HasViewStyle(2);
    if (sidePanel)
        return kSidePanelMenu;
    const int own = pane ? pane->GetContextMenuId(static_cast<UINT>(request), x, y) : -1;
    // The pane showed a menu of its own (the fund-line chart's).
    if (own == -100)
        return 0;
    const bool hasOwn = own > 0;
    switch (GetDisplayKind()) {
    case 3: return hasOwn ? own : (IsSidePanel() ? kRightPaneMenu : kTrendPageMenu);
    case 4:
    case 5:
        if (own == kPeriodMenu)
            return 0;
        if (hasOwn)
            return own;
        return IsSidePanel() && GetDisplayKind() == 4 ? kRightPaneMenu : kKLinePageMenu;
    case 6: case 7: case 8: case 9: return kIndexPageMenu;
    case 15: return IsSidePanel() ? kRightPaneMenu : (hasOwn ? own : 0);
    case 17: return hasOwn ? own : 0;
    default: return -1;
    }
}

void CViewCutPage::BuildTradeMenu(int request, int x, int y, BOOL withTrade)
{
    CQKDrawObj* pane = GetCurrentPane();
    if (!pane || pane->TestStyle(0x800000)) {
        if (GetHostedReportWindow())
            BuildContextMenu(request, x, y);
        return;
    }
    const int resource = TradeMenuResource(request, x, y);
    if (resource < 0) {
        CViewCutPage* active = GetActivePage();
        if (active && active != this)
            active->BuildTradeMenu(request, x, y, FALSE);
        return;
    }
    if (resource == 0)
        return;
    CMenu menu;
    if (!menu.LoadMenu(static_cast<UINT>(MapCommandByMarket(resource, m_context.m_code.m_wMarket ? m_context.m_code.m_wMarket : 0x1000))) &&
        !menu.LoadMenu(static_cast<UINT>(resource)))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    const int kind = GetDisplayKind();
    if (kind == 4 || kind == 5)
        FillIndicatorMenus(popup);
    // The minute chart, the star field and the Gann tools make their menus
    // up to date themselves; a text they give names 返回.
    if (kind == 3 || kind == 15 || kind == 17)
        if (std::unique_ptr<CString> back = pane->GetMenuItemText(popup->GetSafeHmenu()))
            popup->ModifyMenu(30219, MF_BYCOMMAND | MF_STRING, 30219, *back);
    // Line studies are drawn on the K-line chart of the technical-analysis page.
    if (kind == 4 && !IsSidePanel())
        AppendLineStudyMenu(popup);
    if (resource == kIndexPageMenu)
        popup->CheckMenuItem(static_cast<UINT>(m_context.m_nPageKind + 28449), MF_BYCOMMAND | MF_CHECKED);
    // No stock information for an index or without a stock.
    if (!CurrentStock() || kind == 5 || IsIndexType(m_context.m_code.m_wMarket))
        popup->DeleteMenu(30224, MF_BYCOMMAND);
    if (resource == kRightPaneMenu) {
        if (withTrade && IsTradingWindowVisible()) {
            popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 30033, "卖出");
            popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 30032, "买入");
            popup->InsertMenu(2, MF_BYPOSITION | MF_SEPARATOR);
        }
        popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 30031, "闪电卖出");
        popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 30030, "闪电买入");
        popup->InsertMenu(2, MF_BYPOSITION | MF_SEPARATOR);
    }
    TrackPageMenu(*popup, x, y);
}

void CViewCutPage::BuildContextMenu(int request, int x, int y)
{
    CMenu popup;
    if (!popup.CreatePopupMenu())
        return;
    const bool report = GetHostedReportWindow() != nullptr;
    views::FillPageMenu(popup, report);
    // The report grids' own commands come with their class; the day detail
    // offers the next day only while it shows an earlier one.
    auto* host = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow());
    CQKGridTable* grid = host ? host->GetGrid() : nullptr;
    const views::ReportGridKind kind = !report ? views::ReportGridKind::None
                                       : grid  ? views::ReportGridKindOfClass(grid->GetRuntimeClass()->m_lpszClassName)
                                               : views::ReportGridKind::Plain;
    const auto* days = dynamic_cast<const CGridHisBuySellOrder*>(grid);
    views::AdaptPageMenuForGrid(popup, request, kind, report, days && days->HasLaterDay());
    views::AddAlarmEntry(popup);
    if (grid)
        views::AddReportTextEntry(popup);
    TrackPageMenu(popup, x, y);
}

void CViewCutPage::TrackPageMenu(CMenu& popup, int x, int y)
{
    CPoint screen(x, y);
    ClientToScreen(&screen);
    // Owned by the main window, a choice takes the road of the main menu's
    // commands: the active page frame, its view, then the frame's own table.
    CWnd* main = AfxGetMainWnd();
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y,
                         main && ::IsWindow(main->m_hWnd) ? main : this);
}

void CViewCutPage::OnExportReportText()
{
    if (auto* host = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow()))
        host->ExportText();
}

void CViewCutPage::OnAddToAlarm()
{
    // The library asks the page for its stock (code 32) and says so when
    // there is none.
    CWnd* frame = GetParentFrame();
    OpenFormulaRequest(EXPRESS_ADD_TO_ALARM, nullptr, nullptr, 0, frame ? frame->m_hWnd : nullptr);
}
