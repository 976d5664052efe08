// The page tools: the automatic page turn, the K-line pan mode and object
// actions, the trading window, and the user's menu items of F9 and F11.

#include <memory>

#include "comm/tools/DataMaintainDlg.h"
#include "core/DateValues.h"
#include "core/MarketTable.h"
#include "draw/figures/MinuteFigure.h"
#include "core/OutsideLibraries.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/CutPageBox.h"
#include "frames/FrameTools.h"
#include "frames/HisMainWnd.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "controls/PymMessageBox.h"
#include "pages/PopupListBox.h"
#include "views/PageKinds.h"
#include "views/AreaStatisticsDlg.h"
#include "views/DlgDrawLineList.h"
#include "views/StockMenuItems.h"
#include "views/ViewCutPage.h"

namespace {

constexpr UINT kPanStyle = 0x8000;
constexpr UINT kMoreIndicators = 30072;  // 选择其他指标...
constexpr int kPanOn = 5;
constexpr int kPanOff = 6;


// The root pane's command for the pan mode: the flags word with its low
// byte replaced by the command byte.
void SendPanCommand(CQKDrawObj* root, WPARAM flags, int command)
{
    int word = static_cast<int>((flags & ~0xFFu) | static_cast<unsigned>(command));
    root->OnCommand(static_cast<UINT>(-1), reinterpret_cast<LPARAM>(&word));
}

// The pick list that a chart's object asks for (28741 with 256): one for the
// program, made anew at every request, outliving the page that made it. A
// popup list deletes itself when its window goes and then clears `shown`.
struct PopupListState {
    CPopupListBox* box = nullptr;
    int shown = 0;
};

PopupListState& PopupList()
{
    static PopupListState state;
    return state;
}

}  // namespace

BOOL CViewCutPage::IsPanMode()
{
    CQKDrawObj* root = GetRootPane();
    return root && root->TestStyle(kPanStyle);
}

LRESULT CViewCutPage::OnObjectAction(WPARAM flags, LPARAM lParam)
{
    const PaneStockCommand* record = tidemark::window::PayloadFrom<ObjectActionMessage>(lParam);
    // A grid hands its dropped row with its own window handle as wParam:
    // a handle, not a command word, so none of its bits may switch the pan
    // mode or reach the pane as a command.
    if (record && record->page && flags == reinterpret_cast<WPARAM>(record->page->m_hWnd))
        flags = 0;
    CQKDrawObj* root = GetRootPane();
    if ((flags & kPanStyle) && root) {
        if (root->TestStyle(kPanStyle)) {
            root->RemoveStyle(kPanStyle);
            Invalidate(FALSE);
            SendPanCommand(root, flags, kPanOff);
            return 0;
        }
        PymMessageBox(m_hWnd, "将切换到K线平移状态。\n可用Esc键返回到非平移状态!", "提示", 0x2000030, 0, FALSE,
                      "K线平移状态");
        root->AddStyle(kPanStyle);
        Invalidate(FALSE);
        SendPanCommand(root, flags, kPanOn);
        return 0;
    }
    if (!record)
        return 0;
    CViewCutPage* target = nullptr;
    if (record->code >= 11 && record->code <= 13) {
        target = dynamic_cast<CViewCutPage*>(record->page);
    } else {
        if (!record->code || !record->page || !record->stock)
            return 0;
        POINT cursor{};
        ::GetCursorPos(&cursor);
        target = dynamic_cast<CViewCutPage*>(CWnd::FromHandle(::WindowFromPoint(cursor)));
        if (!target)
            return 0;
    }
    if (record->code == 1 || record->code == 2) {
        PageStockRecord block = m_context;
        block.m_code = record->stock->m_code;
        return ChangeStock(&block, 1, 1, 0, 0);
    }
    if (target && target->GetRootPane())
        target->GetRootPane()->OnCommand(static_cast<UINT>(flags), lParam);
    return 0;
}

CQkjyLib& CViewCutPage::TradingBinding()
{
    static CQkjyLib binding;
    return binding;
}

void CViewCutPage::ToggleTradingWindow()
{
    CQkjyLib& binding = TradingBinding();
    if (CWnd* window = binding.m_tradingWindow; window && ::IsWindow(window->m_hWnd)) {
        window->ShowWindow((window->GetStyle() & WS_VISIBLE) ? SW_HIDE : SW_SHOW);
        return;
    }
    CViewCutPage* owner = m_pPartner ? m_pPartner : (IsSidePanel() ? this : GetActivePage());
    if (!owner || !::IsWindow(owner->m_hWnd))
        return;
    if (!binding.m_create)
        binding.Load();
    binding.m_tradingWindow = binding.CreateJyWindow(owner->m_hWnd, 0);
}

void CViewCutPage::TrackFrequentIndicators()
{
    CMenu popup;
    if (!popup.CreatePopupMenu())
        return;
    if (FillFrequentIndicators(&popup) > 0)
        popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kMoreIndicators, "选择其他指标...");
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // The frame routes the choice: the indicators to its page, 30072 to the
    // indicator dialog.
    CWnd* frame = GetActivePageFrame();
    if (!frame)
        frame = GetParentFrame();
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, frame ? frame : this);
}

CPopupListBox* CViewCutPage::GetPopupListBox()
{
    PopupListState& state = PopupList();
    return state.shown ? state.box : nullptr;
}

void CViewCutPage::ShowPopupListBox()
{
    PopupListState& state = PopupList();
    if (state.shown && state.box && ::IsWindow(state.box->m_hWnd))
        state.box->DestroyWindow();
    state.box = nullptr;
    auto box = std::make_unique<CPopupListBox>();
    CPoint cursor;
    ::GetCursorPos(&cursor);
    const CRect place(cursor.x, cursor.y, cursor.x + 60, cursor.y + 100);
    if (!box->Create(&state.shown, 0x10200083, place, this))
        return;
    state.box = box.release();
    state.box->SetWindowPos(nullptr, cursor.x, cursor.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    MSG message;
    if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

void CViewCutPage::ShowIntervalStatistics(UINT command, CQKDrawObj* pane)
{
    // A minute chart's interval: the statistics of the day's trades.
    if (auto* trend = dynamic_cast<CCutStockTrend*>(pane ? pane : GetRootPane())) {
        IntervalStatsRecord interval;
        interval.fromDate = -1;
        interval.toDate = -1;
        interval.callerByte = command == 30275 ? 1 : 0;
        const int kind = GetDisplayKind();
        if (kind == 4 || kind == 5 || !trend->GetIntervalStats(&interval))
            return;
        CStockInfo* stock = CurrentStock();
        const StockCode code = stock ? stock->m_code : interval.stock;
        CAreaStatisticsDlg dialog(code, stock ? stock->GetName() : CString(code.GetCode()), nullptr);
        dialog.SetInterval(interval);
        dialog.DoModal();
        return;
    }
    auto* chart = dynamic_cast<CCutTechAnalysis*>(pane ? pane : GetRootPane());
    if (!chart)
        chart = dynamic_cast<CCutTechAnalysis*>(GetRootPane());
    CDrawTechKLine* figure = chart ? chart->ContextFigure() : nullptr;
    IntervalStatsRecord interval;
    interval.fromDate = -1;
    interval.toDate = -1;
    interval.callerByte = command == 30275 ? 1 : 0;
    if (!figure || !figure->GetIntervalStats(&interval))
        return;
    // Only K-line pages have bars to count; the trades of a minute page
    // are not offered here.
    const int kind = GetDisplayKind();
    if ((kind != 4 && kind != 5) || !figure->Bars() || figure->BarCount() < 1)
        return;
    // Minute bars carry packed times: the dialog takes their dates.
    const int period = chart->Period();
    int mode = 1;
    int dates = 0;  // 1: the packed times become dates, 2: the market's trading date
    if (period >= 1 && period <= 5) {
        mode = 2;
        dates = 1;
    } else if (period < 6 || period > 8) {
        const int kindOfDays = ::GetPrivateProfileIntA("多日线天数", "多周期类型", 0, GetProgramProfilePath());
        if (kindOfDays == 1) {
            mode = 2;
            dates = 1;
        } else if (kindOfDays == 2) {
            mode = 2;
            dates = 2;
        }
    }
    if (dates == 1) {
        interval.fromDate = PackedTimeToDate(static_cast<uint32_t>(interval.fromDate));
        interval.toDate = PackedTimeToDate(static_cast<uint32_t>(interval.toDate));
    } else if (dates == 2) {
        const CMarketData* market = GetMarketInfo(interval.stock.m_wMarket & 0xFFF0);
        const CTime now = CTime::GetCurrentTime();
        const int32_t today = market && market->m_nTradeDate > 0
                                  ? market->m_nTradeDate
                                  : now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
        interval.fromDate = today;
        interval.toDate = today;
    }
    CStockInfo* stock = CurrentStock();
    const StockCode code = stock ? stock->m_code : interval.stock;
    CAreaStatisticsDlg dialog(code, stock ? stock->GetName() : CString(code.GetCode()), figure->Bars(),
                              figure->BarCount(), mode, this);
    dialog.SetInterval(interval);
    dialog.DoModal();
}

int CViewCutPage::ExecutePageCommand(UINT command, WPARAM wParam, LPARAM record)
{
    switch (command) {
    case 30066:
        OpenTemplatePage(30066);
        return 0;
    case 28741:
        switch (record) {
        case 32:
            TrackFrequentIndicators();
            break;
        case 128:
            // The side panel's flag of the display options.
            if (GetPublicData()->TestOption(0x80))
                GetPublicData()->ClearStyleFlags(0x80, 0);
            else
                GetPublicData()->SetStyleFlags(0x80, 0);
            ShowSidePanel(GetPublicData()->TestOption(0x80) ? 1 : 0, 0);
            Invalidate(FALSE);
            break;
        case 256:
            ShowPopupListBox();
            break;
        default:
            break;
        }
        return 2;
    case 30228: {
        CWnd* trading = TradingBinding().m_tradingWindow;
        if (!trading || !::IsWindow(trading->m_hWnd) || !(trading->GetStyle() & WS_VISIBLE))
            return 1;
        if (const auto* rect = reinterpret_cast<const RECT*>(record)) {
            RECT place = *rect;
            LogicalToDeviceRect(&place);
            trading->MoveWindow(&place, TRUE);
        } else {
            trading->ShowWindow(SW_HIDE);
        }
        return 1;
    }
    case PAGE_COMMAND_HISTORY_DAY: {
        // A chart's day (its record opens with the command itself; the
        // right panel's trend page passes a record of its own).
        auto* day = reinterpret_cast<PageCommandRecord*>(record);
        if (day && day->command == PAGE_COMMAND_HISTORY_DAY)
            ShowPageHistoryDay(day);
        return 0;
    }
    case 30229:
        // The figure's double click on an ex-rights mark: the program's
        // modeless window on the page's stock.
        ShowExRightsWindow(AfxGetMainWnd(), CurrentStock());
        return 1;
    case 26006:
    case 26009:
    case 26080: {
        const auto* point = reinterpret_cast<const POINT*>(record);
        CMenu menu;
        if (!point || !menu.LoadMenu(command))
            return 0;
        CMenu* popup = menu.GetSubMenu(0);
        if (!popup)
            return 0;
        if (command == 26009)
            MarkChartType(popup);
        CPoint screen(*point);
        LogicalToDevicePoint(&screen);
        ClientToScreen(&screen);
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
        return 1;
    }
    case 28716:
    case 30275:
        ShowIntervalStatistics(command, reinterpret_cast<CQKDrawObj*>(wParam));
        return 0;
    case 28729: {
        // {the program's slot of the maintenance window, the chart}: the
        // window is made for this page and kept in the slot.
        auto* request = reinterpret_cast<DataMaintainRequest*>(record);
        if (!request || !request->slot || !request->chart)
            return 0;
        *request->slot = new CDataMaintainDlg(request->chart, this, request->slot);
        if (!::IsWindow((*request->slot)->m_hWnd)) {
            *request->slot = nullptr;
            return 0;
        }
        return 1;
    }
    case 30311: {
        auto* figure = reinterpret_cast<CQKMinuteFigure*>(record);
        if (!figure)
            return 0;
        CDlgDrawLineList list(figure, this, this);
        list.DoModal();
        return 0;
    }
    case 30220: {
        // {title, text}: a text that is not empty is shown.
        const auto* texts = reinterpret_cast<const char* const*>(record);
        if (!texts || !texts[1] || !*texts[1])
            return 0;
        ::MessageBoxA(m_hWnd, texts[1], texts[0] ? texts[0] : "", MB_OK);
        return 1;
    }
    default:
        return 0;
    }
}

void CViewCutPage::MarkChartType(CMenu* popup)
{
    // The K-line styles of the menu are radio items: the one the price chart draws is marked.
    constexpr UINT kFirstStyle = 28724;
    constexpr UINT kLastStyle = 28728;
    auto* chart = dynamic_cast<CCutTechAnalysis*>(GetRootPane());
    const CDrawTechKLine* main = chart ? chart->MainFigure() : nullptr;
    const CTechAnalysisObj* indicator = main ? main->GetIndicator() : nullptr;
    const UINT type = indicator ? indicator->GetChartType() : 0;
    if (type >= kFirstStyle && type <= kLastStyle)
        popup->CheckMenuRadioItem(kFirstStyle, kLastStyle, type, MF_BYCOMMAND);
}

CCutPageBox* CViewCutPage::GetFloatingBox()
{
    if (IsLinkedDisplay())
        return m_pageBox.get();
    auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame());
    return frame ? frame->GetPageBox() : nullptr;
}

int CViewCutPage::ShowPageBox(BOOL own)
{
    if (!own) {
        if (auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame()))
            frame->GetPageBox();
        return 0;
    }
    if (!m_pageBox) {
        auto box = std::make_unique<CCutPageBox>(this, TRUE);
        if (box->Create(this, this, "CCutPageBox"))
            m_pageBox = std::move(box);
    }
    return 0;
}

void CViewCutPage::FillPageBox(CStringArray* texts, int mode, int b, const CStockInfo* stock, int extra)
{
    const BOOL own = IsLinkedDisplay();
    ShowPageBox(own);
    if (b == 8)
        return;
    CCutPageBox* box = GetFloatingBox();
    if (!box || !::IsWindow(box->m_hWnd))
        return;
    if (stock) {
        box->SetContent(texts, stock, mode, this, extra);
        return;
    }
    if (box->IsWindowVisible())
        box->Invalidate(FALSE);
}

BOOL CViewCutPage::SetAutoPageTimer(BOOL on)
{
    if (!GetRootPane())
        return FALSE;
    m_bAutoTurnOn = on ? 1 : 0;
    if (!on) {
        KillTimer(kPageTurnTimer);
        return TRUE;
    }
    COptionItem* option = GetPublicData()->FindOptionItem(kPageTurnOption);
    const views::PageTurnInterval interval =
        views::PageTurnIntervalOf(option ? option->m_strValue.GetString() : nullptr);
    // An option that gives no time is corrected, so the settings page shows what runs.
    if (interval.resetOption && option)
        option->m_strValue = "1";
    SetTimer(kPageTurnTimer, static_cast<UINT>(interval.milliseconds), nullptr);
    return TRUE;
}

void CViewCutPage::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kPageTurnTimer) {
        CQKBaseView::OnTimer(nIDEvent);
        return;
    }
    if (!GetRootPane())
        return;
    KillTimer(kPageTurnTimer);
    m_bAutoTurnOn = 0;
    PageAction(VK_NEXT, 1, 0);
    // The option is read again at every tick, so a changed interval applies at the next one.
    SetAutoPageTimer(TRUE);
}

int CViewCutPage::RunStockMenuItemsF9()
{
    return RunStockMenuItemsForCode(m_context.m_code.GetCode(), views::kStockMenuCodeF9);
}

int CViewCutPage::RunStockMenuItemsF11()
{
    return RunStockMenuItemsForCode(m_context.m_code.GetCode(), views::kStockMenuCodeF11);
}

int CViewCutPage::RunStockMenuItemsForCode(const CString& code, int menuCode)
{
    for (const CString& link : views::StockMenuLinks(views::StockMenuPath(), menuCode, code))
        OpenInfoLink(link);
    return 1024;
}

void CViewCutPage::OpenInfoLink(const CString& link)
{
    if (InfoLinkOpener())
        InfoLinkOpener()(link);
}
