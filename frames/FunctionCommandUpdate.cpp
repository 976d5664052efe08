/*
 * Brings a command item's enabled, checked, radio or text state in line with the current view,
 * panes, bars and display options. An update tries a registered rule first, then the market
 * popups, then a short list for a frame with no live view, and last the built-in rules; the first
 * stage that applies ends the search. Many built-in rules leave the item untouched when the page
 * or window they read is absent. The registered rules and the connection query sit in
 * function-local statics, so a change to them takes effect at the next update.
 */
#include "frames/FunctionCommandUpdate.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include "comm/CommDataManager.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "frames/FrameCommandActions.h"
#include "frames/FunctionCommands.h"
#include "frames/ProgramData.h"
#include "pages/QKStatusBarWnd.h"
#include "frames/QKBaseView.h"
#include "frames/FrameMenus.h"
#include "frames/QKChildFrame.h"
#include "frames/SharedWindows.h"
#include "platform/frame/FrameWnd.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {

std::map<UINT, FunctionCommandUpdater>& Updaters()
{
    // Built on the first call, so a registration made during another file's static initialisation
    // already finds the map.
    static std::map<UINT, FunctionCommandUpdater> updaters;
    return updaters;
}

std::function<bool()>& ConnectedQuery()
{
    static std::function<bool()> query;
    return query;
}

bool AnyChannelConnected()
{
    // An installed query replaces the manager's answer entirely; an empty one restores the count
    // of connected channels.
    if (ConnectedQuery())
        return ConnectedQuery()();
    return GetCommDataManager()->CountConnected() > 0;
}

bool OneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// An index type: a kind in the second nibble and a low nibble of 0 or 0xE.
bool IsIndexType(uint16_t type) { return (type & 0x0F00) != 0 && ((type & 0xF) == 0 || (type & 0xF) == 0xE); }

// The item is enabled exactly for cut pages of the chart kinds.
void EnableForChartKinds(CQKBaseView* view, CCmdUI* ui, int kind)
{
    // Other page classes and a null view leave the item as it was; on a cut page, kinds other than
    // 4 and 5 disable it.
    if (view && IsKindOfClassName(view, "CViewCutPage"))
        ui->Enable(kind == 4 || kind == 5);
}

CFrameWnd* MainFrame() { return dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); }

// The main frame's bar of the key is shown.
bool BarVisible(UINT key)
{
    // A main window that is absent or not a CFrameWnd gives null here, so its bars read as hidden.
    CFrameWnd* main = MainFrame();
    CControlBar* bar = main ? main->GetControlBar(key) : nullptr;
    return bar && ::IsWindow(bar->m_hWnd) && bar->IsWindowVisible();
}

void UpdateWithView(CQKBaseView* view, CCmdUI* ui)
{
    const UINT id = ui->m_nID;
    CPublicData* data = GetPublicData();
    // The defaults of -1 and 0 equal none of the kinds and markets listed below, so the rules can
    // compare them without asking again whether a record exists.
    const int kind = view ? view->GetPaneKind(nullptr) : -1;
    PageStockRecord* record = view ? view->GetCurCode() : nullptr;
    const int pageKind = record ? record->m_nPageKind : -1;
    const uint16_t market = record ? record->m_code.m_wMarket : 0;
    if (id >= 30054 && id <= 30063) {
        // The ids run in step with the period numbers: 30054 is period 1 and 30063 is period 10.
        if (view)
            ui->SetRadio(view->GetPeriod() == id - 30053);
        return;
    }
    if (id >= 30147 && id <= 30157) {
        if (view && IsKindOfClassName(view, "CViewCutPage"))
            ui->Enable(OneOf(kind, {3, 4, 15}));
        return;
    }
    if (id >= 30292 && id <= 30320) {
        EnableForChartKinds(view, ui, kind);
        return;
    }
    switch (id) {
    case 30006:
        // Without the bar the check stays as it was, whereas a bar that exists but is hidden
        // clears it.
        if (CFrameWnd* main = MainFrame(); main && main->GetControlBar(MAIN_TOOL_BAR_ID))
            ui->SetCheck(BarVisible(MAIN_TOOL_BAR_ID));
        break;
    case 30007:
        if (const DrawingToolBarHooks& bar = GetDrawingToolBarHooks(); bar.visible) {
            // A negative answer leaves the check alone; zero clears it.
            if (const int shown = bar.visible(); shown >= 0)
                ui->SetCheck(shown);
        }
        break;
    case 30009:
        ui->SetCheck(BarVisible(MAIN_STATUS_BAR_ID));
        break;
    case 30008:
        if (CWnd* ticker = GetProgramTicker(); ticker && ::IsWindow(ticker->m_hWnd) && GetStatusBarWnd()) {
            // The status window is visible only while its bar is.
            CQKStatusBarWnd* status = GetStatusBarWnd();
            const bool shown = ::IsWindow(status->m_hWnd) && status->IsWindowVisible();
            // The check needs both windows visible, and the item is enabled only while the status
            // window shows.
            ui->SetCheck(shown && ticker->IsWindowVisible());
            ui->Enable(shown);
        }
        break;
    case 30012:
        if (MainFrame())
            ui->SetCheck(TRUE);
        break;
    case 30011:
        if (view && IsKindOfClassName(view, "CViewCutPage")) {
            const bool chart = kind == 4 || kind == 5;
            ui->Enable(chart);
            // On a cut page of another kind the item is disabled and its check is left as it was.
            if (chart)
                ui->SetCheck(data->TestOption(DISPLAY_VIEW_OPTION));
        }
        break;
    case 30066:
    case 30067:
        if (pageKind == 144)
            ui->Enable(FALSE);
        break;
    case 30073:
    case 30084:
    case 30134:
        EnableForChartKinds(view, ui, kind);
        break;
    case 30083:
        ui->Enable(view && view->GetCurStockInfo(0));
        break;
    case 30087:
    case 30284:
    case 30285:
        // Masking with 0xFFF0 drops the low nibble, so 0x1403 counts as 0x1400 and is disabled,
        // while a view without a record has market 0 and is enabled.
        ui->Enable(view && !OneOf(market & 0xFFF0, {0x1400, 0x1800, 0x2400, 0x2800}));
        break;
    case 30135:
        // The backward option outranks this item: with both options on, 30135 is unchecked and
        // 30136 is checked.
        ui->SetCheck(data->TestOption(DISPLAY_EXRIGHTS_AUTO) && !data->TestOption(DISPLAY_EXRIGHTS_BACKWARD));
        break;
    case 30136:
        ui->SetCheck(data->TestOption(DISPLAY_EXRIGHTS_BACKWARD));
        break;
    case 30138:
        ui->SetCheck(!data->TestOption(DISPLAY_EXRIGHTS_AUTO));
        break;
    case 30184:
        // The wording is that of the next action: with the option on, the item offers to hide the
        // bar.
        ui->SetText(data->TestOption(DISPLAY_RIGHT_INFO_BAR) ? "隐藏右边信息栏" : "显示右边信息栏");
        break;
    case 30191:
        if (view && IsKindOfClassName(view, "CViewCutPage")) {
            const bool chart = kind == 4 || kind == 5;
            ui->Enable(chart);
            if (chart)
                ui->SetCheck(view->CurrentPaneHasStyle(0x8000, TRUE));
        }
        break;
    case 30094:
        ui->SetCheck(IsLeftTreeBarVisible());
        break;
    case 30206:
        ui->SetText(data->TestOption(DISPLAY_FULL_SCREEN) ? "关闭全屏显示\tALT+ENTER" : "全屏显示\tALT+ENTER");
        break;
    case 30215:
        ui->Enable(AnyChannelConnected());
        break;
    case 30222:
        if (view)
            ui->Enable(pageKind != 144 && kind != 4 && kind != 5);
        break;
    case 30223:
        if (view) {
            // For a kind 3 pane either style bit is enough. With no current pane, kind 3 falls to
            // the other branch and is disabled.
            if (view->GetCurrentPane() && kind == 3)
                ui->Enable(view->CurrentPaneHasStyle(0x400000, TRUE) || view->CurrentPaneHasStyle(0x200000, TRUE));
            else
                ui->Enable(!OneOf(kind, {3, 6, 7, 8, 9}));
        }
        break;
    case 30224:
        // In the 0x1100 and 0x1200 families a zero low nibble disables the item: 0x1100 is off,
        // 0x1101 is on. Other markets are enabled unless the page kind is 144.
        if (view && record) {
            if (pageKind == 144)
                ui->Enable(FALSE);
            else if (OneOf(market & 0xFFF0, {0x1100, 0x1200}))
                ui->Enable((market & 0xF) != 0);
            else
                ui->Enable(TRUE);
        }
        break;
    case 30234:
        // Index types are refused: 0x1100 and 0x110E disable the item, while 0x1101 enables it.
        ui->Enable(view && (market & 0xF000) == 0x1000 && !IsIndexType(market));
        break;
    case 30248:
        if (view) {
            // On a kind 3 pane the 0x400000 style blocks this item, though the same style enables
            // 30223.
            if (view->GetCurrentPane() && kind == 3)
                ui->Enable(!view->CurrentPaneHasStyle(0x400000, TRUE));
            else
                ui->Enable(kind == 4);
        }
        break;
    case 30250:
        // 272: the report kind of the quote board and block pages, whose
        // report window writes the file.
        ui->Enable(view && ((pageKind >= 16 && pageKind <= 40) || OneOf(pageKind, {96, 105, 117, 153, 272}) ||
                            (pageKind >= 130 && pageKind <= 133) || (pageKind >= 161 && pageKind <= 163)));
        break;
    case 30280:
        if (view)
            ui->Enable(kind >= 3 && kind <= 9);
        break;
    case 30281:
        if (view)
            ui->Enable(kind == 4 || kind == 5);
        break;
    default:
        break;
    }
}

}  // namespace

void RegisterFunctionCommandUpdate(UINT id, FunctionCommandUpdater updater)
{
    if (updater)
        Updaters()[id] = std::move(updater);
    else
        Updaters().erase(id);
}

bool RunRegisteredCommandUpdate(CQKChildFrame& frame, CCmdUI* ui)
{
    // A null item is turned into end() so that it takes the not-found exit.
    auto it = ui ? Updaters().find(ui->m_nID) : Updaters().end();
    if (it == Updaters().end())
        return false;
    // The rule runs from a copy, because it may remove its own registration, and erasing the map
    // entry would destroy the function while it runs.
    const FunctionCommandUpdater updater = it->second;
    updater(frame, ui);
    return true;
}

void SetConnectedQuery(std::function<bool()> query) { ConnectedQuery() = std::move(query); }

void UpdateFunctionCommand(CQKChildFrame& frame, CCmdUI* ui)
{
    if (!ui)
        return;
    // A registered rule is final even if it changes nothing. It runs before the view is looked up,
    // so it has to cope with a frame that has no page.
    if (auto it = Updaters().find(ui->m_nID); it != Updaters().end()) {
        const FunctionCommandUpdater updater = it->second;
        updater(frame, ui);
        return;
    }
    // The market popups fill themselves whatever the page.
    if (UpdateMarketMenu(ui))
        return;
    CQKBaseView* view = frame.GetActiveBaseView();
    // A view object whose window is gone counts as no view and gets the short list below.
    if (view && !::IsWindow(view->m_hWnd))
        view = nullptr;
    if (!view) {
        // Without a page view only the commands that need none are offered.
        constexpr UINT kWithoutView[] = {30007, 30104, 30135, 30136, 30138, 30208,
                                         30219, 30222, 30223, 30224, 30227, 30255};
        // Items outside the list are not touched. 30222, for example, is enabled here without
        // conditions, but depends on the page and pane kinds once there is a view.
        if (std::find(std::begin(kWithoutView), std::end(kWithoutView), ui->m_nID) != std::end(kWithoutView))
            ui->Enable(TRUE);
        return;
    }
    UpdateWithView(view, ui);
}
