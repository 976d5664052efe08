#include "frames/FrameCommandActions.h"

#include <cstring>
#include <filesystem>
#include <utility>
#include <map>
#include <system_error>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "frames/BlockImport.h"
#include "frames/CalcHost.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "frames/FormulaHost.h"
#include "frames/FrameKeys.h"
#include "frames/FrameTools.h"
#include "frames/FrameUtilities.h"
#include "frames/QKBaseView.h"
#include "core/StockInfo.h"
#include "frames/ClientVersion.h"
#include "frames/OwnBlock.h"
#include "frames/ProgramData.h"
#include "frames/SharedWindows.h"
#include "frames/ShortcutKeys.h"
#include "frames/QKChildFrame.h"
#include "frames/UserMenuLinks.h"
#include "platform/base/PathMap.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "controls/PymMessageBox.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKSplitViewBase.h"
#include "pages/QKStatusBarWnd.h"

namespace {

std::function<bool(CQKChildFrame&)>& MultiPeriodPrompt()
{
    static std::function<bool(CQKChildFrame&)> prompt;
    return prompt;
}

using Table = std::map<UINT, FunctionCommandHandler>;

FrameMessageBox& MessageBoxSlot()
{
    static FrameMessageBox box;
    return box;
}

CQKBaseView* LiveView(CQKChildFrame& frame)
{
    CQKBaseView* view = frame.GetActiveBaseView();
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

CQKBaseView* CutPage(CQKChildFrame& frame)
{
    CQKBaseView* view = LiveView(frame);
    return view && IsKindOfClassName(view, "CViewCutPage") ? view : nullptr;
}

void SendKey(CQKBaseView* view, UINT key, LPARAM lParam = 0)
{
    if (view)
        view->SendMessage(WM_KEYDOWN, key, lParam);
}

// A key the view must take as generated, not typed.
void SendGeneratedKey(CQKBaseView* view, UINT key)
{
    if (!view)
        return;
    GeneratedInputFlag() = 1;
    view->SendMessage(WM_KEYDOWN, key, 0);
    GeneratedInputFlag() = 0;
}

// 左插入 30192, 上插入 30193, 右插入 30194, 下插入 30195, 删除单元 30196,
// 放大/缩小单元 30197.
void RunPageCellOperation(CQKBaseView& page, UINT command)
{
    switch (command) {
    case kZoomCellCommand: page.InsertCellRight(kZoomCellCommand); break;
    case 30192: page.InsertCellRight(TRUE); break;
    case 30193: page.InsertCellBelow(TRUE); break;
    case 30194: page.InsertCellRight(FALSE); break;
    case 30195: page.InsertCellBelow(FALSE); break;
    case 30196: page.DeleteCell(); break;
    default: break;
    }
}

void ToggleDisplayOption(uint32_t bit)
{
    CPublicData* data = GetPublicData();
    if (data->TestOption(bit))
        data->ClearStyleFlags(bit, 0);
    else
        data->SetStyleFlags(bit, 0);
}

// --- keys and messages to the view ---------------------------------------------

void AddViewKeys(Table& table)
{
    table[30016] = [](CQKChildFrame& frame, UINT) {
        CQKBaseView* view = LiveView(frame);
        if (view && IsKindOfClassName(view, "CViewReport"))
            SendKey(view, VK_TAB);
    };
    table[30073] = [](CQKChildFrame& frame, UINT) { SendKey(CutPage(frame), VK_DELETE); };
    table[30092] = [](CQKChildFrame& frame, UINT) { SendKey(LiveView(frame), VK_DELETE); };
    constexpr UINT kMoves[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT};
    for (UINT i = 0; i < 6; ++i)
        table[30185 + i] = [key = kMoves[i]](CQKChildFrame& frame, UINT) { SendKey(CutPage(frame), key); };
    table[30191] = [](CQKChildFrame& frame, UINT) {
        if (CQKBaseView* view = CutPage(frame))
            view->SendMessage(WM_USER + 101, 0x8000, 0);
    };
    table[30224] = [](CQKChildFrame& frame, UINT) { SendKey(CutPage(frame), VK_F10, 0x1000); };
    // The cell operations are the active view's: a split-page cell's own
    // (which its page unit takes when it shows one), or a page's, which acts
    // on the cell that holds it.
    for (UINT id = 30192; id <= 30197; ++id) {
        table[id] = [](CQKChildFrame& frame, UINT command) {
            auto* cell = dynamic_cast<CQKSplitViewBase*>(frame.GetActiveView());
            if (cell && ::IsWindow(cell->m_hWnd))
                cell->OnCellCommand(static_cast<int>(command));
            else if (CQKBaseView* page = CutPage(frame))
                RunPageCellOperation(*page, command);
            else if (CQKSplitViewBase* holder = FindEnclosingSplitView(frame))
                holder->OnCellCommand(static_cast<int>(command));
        };
    }
    // The broker-name display: the view's own command.
    for (UINT id = 30198; id <= 30200; ++id) {
        table[id] = [](CQKChildFrame& frame, UINT command) {
            if (CQKBaseView* view = LiveView(frame))
                view->SendMessage(WM_COMMAND, command, 0);
        };
    }
    // 当日分时 and 最近N日: the page shows the stock's minute chart over the days.
    for (UINT id : {30068u, 30147u, 30148u, 30149u, 30150u, 30151u, 30152u, 30153u, 30154u, 30155u, 30156u, 30157u}) {
        table[id] = [](CQKChildFrame& frame, UINT command) {
            if (CQKBaseView* view = CutPage(frame))
                view->SendMessage(WM_COMMAND, command, 0);
        };
    }
    // Interval statistics on the view's current pane.
    table[30275] = [](CQKChildFrame& frame, UINT id) {
        if (CQKBaseView* view = LiveView(frame))
            view->ExecutePageCommand(id, reinterpret_cast<WPARAM>(view->GetCurrentPane()), 0);
    };
    table[30225] = [](CQKChildFrame& frame, UINT) { SendKey(LiveView(frame), VK_RETURN); };
    table[30260] = [](CQKChildFrame& frame, UINT) { SendGeneratedKey(CutPage(frame), VK_RETURN); };
    // Back: a menu page climbs a level; a cut page returns to its previous
    // entry (30219) or the next page comes forward (30227).
    table[30219] = [](CQKChildFrame& frame, UINT) {
        CQKBaseView* view = LiveView(frame);
        if (view && IsKindOfClassName(view, "CViewMenuPage"))
            SendKey(view, VK_ESCAPE);
        else if (view && IsKindOfClassName(view, "CViewCutPage"))
            view->RestorePreviousEntry();
    };
    table[30227] = [](CQKChildFrame& frame, UINT) {
        CQKBaseView* view = LiveView(frame);
        if (view && IsKindOfClassName(view, "CViewMenuPage")) {
            SendKey(view, VK_ESCAPE);
        } else if (view && IsKindOfClassName(view, "CViewCutPage")) {
            if (HWND client = ::GetParent(frame.m_hWnd))
                ::SendMessage(client, WM_MDINEXT, 0, 1);
        }
    };
    // Generated double-clicks with a code to the linked view.
    constexpr WPARAM kClickCodes[] = {4, 5, 2, 3};
    for (UINT i = 0; i < 4; ++i) {
        table[30030 + i] = [code = kClickCodes[i]](CQKChildFrame& frame, UINT) {
            CQKBaseView* view = LiveView(frame);
            CQKView* linked = view ? view->GetLinkedViewObj() : nullptr;
            HWND target = linked ? linked->GetSafeHwnd() : nullptr;
            if (!target || !::IsWindow(target))
                return;
            GeneratedInputFlag() = 1;
            ::SendMessage(target, WM_LBUTTONDBLCLK, code, 0);
            GeneratedInputFlag() = 0;
        };
    }
    // Chart periods: n = id - 30053, as the generated F8 the views take for a
    // period command (marker in the low word, period in the high word).
    auto period = [](CQKChildFrame& frame, UINT id) {
        CQKBaseView* view = CutPage(frame);
        if (!view)
            return;
        if (id == 30062 && MultiPeriodPrompt() && !MultiPeriodPrompt()(frame))
            return;
        const UINT n = id == 30062 ? 9 : id - 30053;
        SendKey(view, VK_F8, static_cast<LPARAM>((n << 16) | (RWM_PYM_PARENT_MSG & 0xFFFF)));
    };
    for (UINT id = 30054; id <= 30063; ++id)
        table[id] = period;
}

// --- display options ---------------------------------------------------------------

void AddDisplayOptions(Table& table)
{
    table[30011] = [](CQKChildFrame& frame, UINT) {
        ToggleDisplayOption(DISPLAY_VIEW_OPTION);
        frame.RefreshViews();
    };
    table[30184] = [](CQKChildFrame& frame, UINT) {
        if (!CutPage(frame))
            return;
        ToggleDisplayOption(DISPLAY_RIGHT_INFO_BAR);
        CPublicData* data = GetPublicData();
        // The copy bit follows the bar bit.
        if (data->TestOption(DISPLAY_RIGHT_INFO_BAR))
            data->SetStyleFlags(DISPLAY_RIGHT_INFO_COPY, 0);
        else
            data->ClearStyleFlags(DISPLAY_RIGHT_INFO_COPY, 0);
        frame.RefreshViews();
    };
}

// --- ex-rights ----------------------------------------------------------------------

bool IsSmallView(CQKBaseView* view) { return view && view->IsSmallView() == 1; }

void SetExRights(CQKChildFrame& frame, UINT id)
{
    CPublicData* data = GetPublicData();
    uint32_t& calc = FormulaCalcOptions();
    switch (id) {
    case 30135:
        data->SetStyleFlags(DISPLAY_EXRIGHTS_AUTO, 0);
        data->ClearStyleFlags(DISPLAY_EXRIGHTS_BACKWARD, 0);
        calc = (calc & ~CALC_EXRIGHTS_BACKWARD) | CALC_EXRIGHTS_FORWARD;
        break;
    case 30136:
        data->SetStyleFlags(DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD, 0);
        calc = (calc & ~CALC_EXRIGHTS_FORWARD) | CALC_EXRIGHTS_BACKWARD;
        break;
    default:
        data->ClearStyleFlags(DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD, 0);
        calc &= ~(CALC_EXRIGHTS_FORWARD | CALC_EXRIGHTS_BACKWARD);
        break;
    }
    // The page's charts read the mode again and adjust their bars; the
    // stock's events take part (1) or not (0).
    ApplyExRightsToView(LiveView(frame), frame.GetCurrentStock(), id == 30138 ? 0 : 1);
}

void AddExRights(Table& table)
{
    table[30135] = [](CQKChildFrame& frame, UINT id) {
        CQKBaseView* view = LiveView(frame);
        if (IsSmallView(view)) {
            view->ExecutePageCommand(id, 0, 0);
            return;
        }
        CPublicData* data = GetPublicData();
        // Pressed again while forward is on: ex-rights off.
        if (data->TestOption(DISPLAY_EXRIGHTS_AUTO) && !data->TestOption(DISPLAY_EXRIGHTS_BACKWARD)) {
            frame.SendMessage(WM_COMMAND, 30138, 0);
            return;
        }
        if (view)
            SetExRights(frame, id);
    };
    auto other = [](CQKChildFrame& frame, UINT id) {
        CQKBaseView* view = LiveView(frame);
        if (IsSmallView(view))
            view->ExecutePageCommand(id, 0, 0);
        else
            SetExRights(frame, id);
    };
    table[30136] = other;
    table[30138] = other;
    table[30139] = [](CQKChildFrame& frame, UINT) {
        const uint32_t calc = FormulaCalcOptions();
        const UINT next = (calc & CALC_EXRIGHTS_FORWARD) ? 30136 : (calc & CALC_EXRIGHTS_BACKWARD) ? 30138 : 30135;
        frame.SendMessage(WM_COMMAND, next, 0);
    };
}

// --- the transport -------------------------------------------------------------------

// The quote channel's transport gets the batch-timing switch, so the packets
// it carries and the timing prefixes of the batches can be told apart.
void SwitchTransportTrace(CQKChildFrame& frame)
{
    CCommChannel* channel = GetCommDataManager()->GetChannel(1);
    if (!channel)
        return;
    if (!channel->GetTransport()) {
        ShowFrameMessageBox(frame.m_hWnd, "与服务器的连接已断开", "提示", MB_ICONWARNING);
        return;
    }
    // The handle travels as a pointer-sized value, as the transport reads it.
    CPtrArray list;
    list.Add(reinterpret_cast<void*>(static_cast<uintptr_t>(channel->GetHandle())));
    list.Add(GetTraceSwitch());
    channel->SetCommOptions(relaywire::OPTION_TRACE_SWITCH, reinterpret_cast<intptr_t>(&list));
}

// --- the main window ----------------------------------------------------------------

void ToggleFullScreen(CQKChildFrame& frame, UINT)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !::IsWindow(main->m_hWnd))
        return;
    CPublicData* data = GetPublicData();
    auto* mainFrame = dynamic_cast<CFrameWnd*>(main);
    if (!data->TestOption(DISPLAY_FULL_SCREEN)) {
        ShowFrameMessageBox(frame.m_hWnd,
                            "将切换到全屏状态。\n可用Alt+Enter组合键或是单击左下角的“菜单”返回到非全屏状态!",
                            "提示", MB_PYM_SHOW_AGAIN | MB_ICONWARNING, "切换到全屏状态");
        data->SetStyleFlags(DISPLAY_FULL_SCREEN, 0);
        ::SetWindowLong(main->m_hWnd, GWL_STYLE, static_cast<LONG>(FULL_SCREEN_STYLE));
        main->ShowWindow(SW_SHOWMAXIMIZED);
        // The status bar carries the "菜单" button that leaves full screen.
        if (CControlBar* bar = mainFrame ? mainFrame->GetControlBar(MAIN_STATUS_BAR_ID) : nullptr;
            bar && !bar->IsWindowVisible())
            mainFrame->ShowControlBar(bar, TRUE, FALSE);
    } else {
        data->ClearStyleFlags(DISPLAY_FULL_SCREEN, 0);
        ::SetWindowLong(main->m_hWnd, GWL_STYLE, static_cast<LONG>(NORMAL_WINDOW_STYLE));
        main->ShowWindow(SW_SHOWNORMAL);
        main->ShowWindow(SW_SHOWMAXIMIZED);
    }
    if (mainFrame)
        mainFrame->RecalcLayout();
}

// Shows the main frame's bar of the key when hidden, hides it when shown.
void ToggleMainBar(UINT key)
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CControlBar* bar = main ? main->GetControlBar(key) : nullptr;
    if (!bar || !::IsWindow(bar->m_hWnd))
        return;
    main->ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
}

DrawingToolBarHooks& DrawingToolBar()
{
    static DrawingToolBarHooks hooks;
    return hooks;
}


void AddMainWindow(Table& table)
{
    // The data search page, brought forward.
    table[30264] = [](CQKChildFrame& frame, UINT) {
        if (!LiveView(frame))
            return;
        if (CPageFrameBase* opened = OpenPageByTemplateId(TEMPLATE_DATA_SEARCH, TRUE))
            opened->ActivateFrame(-1);
    };
    table[30006] = [](CQKChildFrame&, UINT) { ToggleMainBar(MAIN_TOOL_BAR_ID); };
    table[30007] = [](CQKChildFrame&, UINT) {
        if (const DrawingToolBarHooks& bar = DrawingToolBar(); bar.toggle)
            bar.toggle();
    };
    table[30009] = [](CQKChildFrame&, UINT) { ToggleMainBar(MAIN_STATUS_BAR_ID); };
    // The news ticker shown or hidden in the status bar; kept for the next start.
    table[30008] = [](CQKChildFrame&, UINT) {
        CWnd* ticker = GetProgramTicker();
        CQKStatusBarWnd* status = GetStatusBarWnd();
        if (!ticker || !::IsWindow(ticker->m_hWnd) || !status || !::IsWindow(status->m_hWnd))
            return;
        const bool show = !ticker->IsWindowVisible();
        ticker->ShowWindow(show ? SW_SHOW : SW_HIDE);
        status->RecalcLayout(TRUE);
        if (CWinApp* app = AfxGetApp())
            app->WriteProfileInt("system", "滚动条是否显示", show ? SW_SHOW : SW_HIDE);
    };
    // The page tabs: the style's show-window-tab flag flipped and kept in the
    // page-style file; the main frame lays its tab bar out again.
    table[30012] = [](CQKChildFrame&, UINT) {
        GetPublicData()->SetShowWindowTab(-1);
        if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); main && ::IsWindow(main->m_hWnd))
            main->RecalcLayout();
    };
    table[30206] = ToggleFullScreen;
    // The ticker's index rows edited as from the status bar, which keeps them.
    table[30202] = [](CQKChildFrame&, UINT) {
        if (CQKStatusBarWnd* bar = GetStatusBarWnd())
            bar->EditIndexSettings();
    };
    // The initialisation data asked for again from scratch: the folder the
    // last transfer filled goes, and every open channel transfers everything.
    // Only over an open quote channel: without one the market tables would
    // be gone with nothing to bring them back.
    table[30104] = [](CQKChildFrame& frame, UINT) {
        CCommChannel* channel = GetCommDataManager()->GetOpenChannel(ChannelOfConnectKind(CONNECT_KIND_QUOTES));
        if (!channel || channel->GetHandle() == 0)
            return;
        DeleteFolderTree(GetFolderPath(FOLDER_INIT_DAT));
        // Every kind in turn; a kind whose channel is not open sends nothing.
        for (int kind : {CONNECT_KIND_QUOTES, CONNECT_KIND_INFO, CONNECT_KIND_FUTURES, CONNECT_KIND_FOREX,
                         CONNECT_KIND_HONGKONG, CONNECT_KIND_FOREIGN})
            frame.StartInitialTransfer(2, kind);
    };
    // The formula manager, when the library bound is our own; the main
    // window takes the focus either way.
    table[30216] = [](CQKChildFrame& frame, UINT) {
        OpenFormulaManager(frame.m_hWnd);
        if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
            main->SetFocus();
    };
    table[30214] = [](CQKChildFrame& frame, UINT) { frame.ConnectServer(); };
    table[30215] = [](CQKChildFrame& frame, UINT) { frame.DisconnectServer(); };
    table[30256] = [](CQKChildFrame& frame, UINT) { frame.Reconnect(); };
    table[30226] = [](CQKChildFrame& frame, UINT) { CheckClientVersion(frame, 3); };
    table[30231] = [](CQKChildFrame& frame, UINT) { CheckClientVersion(frame, 3 | VERSION_CHECK_BY_USER); };
    table[30207] = [](CQKChildFrame& frame, UINT) {
        CQKBaseView* view = LiveView(frame);
        if (CStockInfo* stock = view ? view->GetCurStockInfo(0) : nullptr)
            ToggleOwnBlockStock(OwnBlockName(), stock->m_code);
    };
    for (UINT id = USER_LINK_FIRST; id <= USER_LINK_LAST; ++id)
        table[id] = OpenUserMenuLink;
    table[30143] = [](CQKChildFrame& frame, UINT) { SwitchTransportTrace(frame); };
    table[30273] = [](CQKChildFrame& frame, UINT) {
        const bool ok = RestoreDefaultSchemes(GetFolderPath(FOLDER_SETTING));
        CString caption;
        if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
            main->GetWindowText(caption);
        ShowFrameMessageBox(frame.m_hWnd, ok ? "恢复默认设置成功,重新运行软件." : "恢复默认设置失败.", caption,
                            MB_OK);
    };
}

// --- requests to the formula library ------------------------------------------------

// The active page takes the focus back from a library window: its focused
// view first, then the frame itself.
void FocusActiveFrame()
{
    auto* active = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (!active || !::IsWindow(active->m_hWnd))
        return;
    if (CView* view = active->GetFocusedView(); view && ::IsWindow(view->m_hWnd))
        view->SetFocus();
    active->SetFocus();
}

void AddFormulaRequests(Table& table)
{
    struct Named {
        UINT id;
        int type;
        const char* text;
        int argument;
    };
    // Requests that carry a text and this frame as their owner.
    constexpr Named kNamed[] = {
        {30072, 0x0701, "请选择技术指标", 0},  {30084, 0x070E, "系统指示", 0},
        {30090, 0x0711, "请选择技术指标", 0},  {30108, 0x0711, "请选择财务指标", 0x10000000},
        {30110, 0x0704, "交易系统指示", 0},    {30111, 0x0708, "五彩K线指示", 0},
    };
    for (const Named& n : kNamed)
        table[n.id] = [n](CQKChildFrame& frame, UINT) { OpenFormulaRequest(n.type, n.text, nullptr, n.argument, frame.m_hWnd); };
    // Plain requests.
    for (const auto& [id, type] : {std::pair{30018u, 0x0B00}, std::pair{30096u, 0x0D00}, std::pair{30113u, 0x0E00}})
        table[id] = [kind = type](CQKChildFrame&, UINT) { OpenFormulaRequest(kind); };
    // The formula alarm monitor: the status bar hears of it first; the
    // window the library answers with receives the alarm hits.
    table[30079] = [](CQKChildFrame& frame, UINT) {
        auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        if (CControlBar* bar = main ? main->GetControlBar(MAIN_STATUS_BAR_ID) : nullptr; bar && ::IsWindow(bar->m_hWnd))
            bar->SendMessage(RWM_COMPILE_DATA, 1, 0);
        if (HWND window = OpenFormulaRequest(0x0E00))
            frame.OnCompileData(28, reinterpret_cast<LPARAM>(window));  // the alarm window
    };
    // Back tests on the shared stock range.
    table[30083] = [](CQKChildFrame&, UINT) { OpenFormulaRequest(0x0960, nullptr, SharedStockRange()); };
    table[30086] = [](CQKChildFrame&, UINT) { OpenFormulaRequest(0x0950, nullptr, SharedStockRange()); };
    // Screening, then the page takes the focus back. The library records its
    // screening window through the request's data, so the data is the slot
    // the progress and result notices look in; handing it the stock range
    // would have the window's address written over the range.
    // 指标选股 and 智能选股 open the library's indicator and intelligent
    // screening, as the report grids' screening buttons do for the same ids.
    auto screening = [](CQKChildFrame& frame, UINT id) {
        const int type = id == 30076 ? 0x0920 : id == 30077 ? 0x0930 : id == 30078 ? 0x0980 : 0x0900;
        OpenFormulaRequest(type, nullptr, &ScreeningWindow(), 0, frame.m_hWnd);
        FocusActiveFrame();
    };
    for (UINT id = 30074; id <= 30078; ++id)
        table[id] = screening;
}

// The multi-chart page's view: the frame's active view or the page whose
// grid holds it.
CQKBaseView* MultiChartView(CPageFrameBase* frame)
{
    auto* child = DYNAMIC_DOWNCAST(CQKChildFrame, frame);
    CWnd* wnd = child ? child->GetActiveBaseView() : nullptr;
    for (; wnd && !IsKindOfClassName(wnd, "CViewMulti"); wnd = wnd->GetParent())
        if (DYNAMIC_DOWNCAST(CFrameWnd, wnd))
            return nullptr;
    return wnd && ::IsWindow(wnd->m_hWnd) ? static_cast<CQKBaseView*>(wnd) : nullptr;
}

// 多股票组合, 多周期组合 and 多分时组合: the multi-chart page opens on the view's stock
// and its list, and builds the combination of the command.
void OpenMultiChart(CQKChildFrame& frame, UINT id)
{
    CQKBaseView* view = LiveView(frame);
    if (!view)
        return;
    CPtrArray stocks;
    if (CPtrArray* list = view->GetStockList())
        stocks.Copy(*list);
    PageStockRecord record = *view->GetContextBlock();
    if (CStockInfo* stock = view->GetCurStock())
        record.m_code = stock->m_code;
    CQKBaseView* page = MultiChartView(OpenPageByTemplateId(TEMPLATE_MULTI_CHART, TRUE));
    if (!page)
        return;
    page->SetContextBlock(&record);
    page->SetStockList(&record, &stocks, 0);
    page->SendMessage(WM_COMMAND, id, 0);
}

// The analysis reports of the menus: the report analysis page opens on the
// view's stock with the report's page kind, and its grid is told it was
// asked for (-1), which brings it forward; the run starts with the
// indicators the formula library's picker hands the frame. Reports whose
// grids the program has are listed in BuildTable.
void OpenAnalysisReport(CQKChildFrame& frame, UINT id)
{
    CQKBaseView* view = LiveView(frame);
    if (!view)
        return;
    auto* opened = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(TEMPLATE_REPORT_ANALYSIS, TRUE));
    if (!opened)
        return;
    PageStockRecord record{};
    if (const PageStockRecord* current = view->GetCurCode())
        record = *current;
    CQKBaseView* page = opened->GetActiveBaseView();
    const int kind = MapScreeningCommandToKind(id);
    if (!page || kind == -1)
        return;
    // An interval report already on the page ranks its rows by the new
    // command's column without computing again.
    CWnd* shown = GetCalcHooks().reportGrid ? GetCalcHooks().reportGrid(*opened) : nullptr;
    if (id >= 30123 && id <= 30127 && shown && IsKindOfClassName(shown, "CGridPhaseReport")) {
        shown->SendMessage(RWM_COMPILE_DATA, id, -2);
        return;
    }
    record.m_nPageKind = kind;
    // The report's grid reads its command from the first four bytes of the
    // code, as the report page's tab caption does.
    const auto command = static_cast<int32_t>(id);
    std::memcpy(static_cast<void*>(&record.m_code), &command, sizeof command);
    page->SetContextBlock(&record);
    // 30082 re-runs the sector report already on the page.
    if (id != 30082)
        page->OpenRelatedPageB(TEMPLATE_REPORT_ANALYSIS);
    opened->ActivateFrame();
    if (CWnd* grid = GetCalcHooks().reportGrid ? GetCalcHooks().reportGrid(*opened) : nullptr)
        grid->SendMessage(RWM_COMPILE_DATA, id, -1);
}

// The report page's settings commands (添加/更改分析指标, 时间股票设置, the
// sector report's category and leading stocks): the report page is opened
// or brought forward and its grid takes the command as a setting.
void ReportSettingsCommand(CQKChildFrame&, UINT id)
{
    auto* opened = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(TEMPLATE_REPORT_ANALYSIS, TRUE));
    if (!opened)
        return;
    if (CWnd* grid = GetCalcHooks().reportGrid ? GetCalcHooks().reportGrid(*opened) : nullptr)
        grid->SendMessage(RWM_COMPILE_DATA, id, 0);
}

Table BuildTable()
{
    Table table;
    AddViewKeys(table);
    AddDisplayOptions(table);
    AddExRights(table);
    AddMainWindow(table);
    AddFormulaRequests(table);
    AddFrameToolCommands(table);
    table[30066] = &OpenMultiChart;
    table[30067] = &OpenMultiChart;
    table[MULTI_DAY_TREND_ID] = &OpenMultiChart;
    for (UINT id : {30080u, 30082u, 30106u, 30107u, 30123u, 30124u, 30125u, 30126u, 30127u})
        table[id] = &OpenAnalysisReport;
    for (UINT id : {30129u, 30130u, 30131u, 30145u, 30146u})
        table[id] = &ReportSettingsCommand;
    table[30128] = [](CQKChildFrame& frame, UINT) {
        if (GetCalcHooks().intervalSettings)
            GetCalcHooks().intervalSettings(frame);
    };
    table[30276] = [](CQKChildFrame& frame, UINT) { ImportBlockFromText(ImportTargetBlock(LiveView(frame))); };
    // The main menu page, on its start page.
    table[30331] = [](CQKChildFrame&, UINT) { OpenPageByTemplateId(30331, TRUE); };
    ForEachSharedWindowCommand([&table](UINT id, SharedWindowCommand action) { table[id] = std::move(action); });
    return table;
}

}  // namespace

CWnd* ShowScreeningResultPage(UINT command)
{
    auto* active = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    const auto reportGrid = GetCalcHooks().reportGrid;
    CWnd* shown = active && reportGrid ? reportGrid(*active) : nullptr;
    if (!shown || IsKindOfClassName(shown, "CGridScreenResult"))
        return shown;
    OpenAnalysisReport(*active, command);
    auto* opened = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    CWnd* grid = opened ? reportGrid(*opened) : nullptr;
    return grid && IsKindOfClassName(grid, "CGridScreenResult") ? grid : nullptr;
}

void SetDrawingToolBarHooks(DrawingToolBarHooks hooks) { DrawingToolBar() = std::move(hooks); }

void SetMultiPeriodPrompt(std::function<bool(CQKChildFrame& frame)> prompt) { MultiPeriodPrompt() = std::move(prompt); }

const DrawingToolBarHooks& GetDrawingToolBarHooks() { return DrawingToolBar(); }

const FunctionCommandHandler* FindBuiltInFunctionCommand(UINT id)
{
    static const Table table = BuildTable();
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

void SetFrameMessageBox(FrameMessageBox box) { MessageBoxSlot() = std::move(box); }

int ShowFrameMessageBox(HWND owner, const CString& text, const char* caption, UINT type, const char* section)
{
    if (MessageBoxSlot())
        return MessageBoxSlot()(owner, text, caption, type, section);
    return PymMessageBox(owner, text, caption, type, 0, FALSE, section);
}

bool RestoreDefaultSchemes(const CString& settingsFolder)
{
    namespace fs = std::filesystem;
    // The program's folders are written with backslashes; the files are reached natively.
    const fs::path folder(ToNativePath(static_cast<const char*>(settingsFolder)));
    bool ok = true;
    for (const char* name : {"ColorTempl.cfg", "FontTempl.cfg"}) {
        std::error_code error;
        const fs::path target = folder / name;
        fs::path backup = target;
        backup += ".bak";
        // Each scheme on its own: a missing backup leaves that scheme as it is.
        if (!fs::copy_file(backup, target, fs::copy_options::overwrite_existing, error) || error)
            ok = false;
    }
    return ok;
}
