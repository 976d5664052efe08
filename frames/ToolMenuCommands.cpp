#include "frames/ToolMenuCommands.h"

#include <algorithm>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/QKBase.h"
#include "frames/FunctionCommands.h"
#include "frames/InfoTreeCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Array.h"
#include "platform/frame/Shell.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "ui/pages/QKMultiDocTemplate.h"

namespace {

struct MarketButton {
    UINT id;
    uint16_t type;
    uint16_t fallbackClass;
};
constexpr MarketButton kMarketButtons[] = {
    {28768, 0x1100, 0x1000}, {28769, 0x2100, 0x2000}, {28770, 0x4200, 0x4000},
    {28771, 0x5000, 0x5000}, {28772, 0x8100, 0x8000},
};

void LogFault() { WriteErrorLog(MODULE_PROGRAM, "QKChildFrame", __LINE__, "出错了"); }

// The market of the exact type, else the first of its class by type.
const CMarketData* MarketOf(const MarketButton& button)
{
    if (const CMarketData* exact = GetMarketInfo(button.type); exact && exact->m_wType == button.type)
        return exact;
    CPtrArray markets;
    CollectMarkets(button.fallbackClass, &markets);
    return markets.GetSize() > 0 ? static_cast<const CMarketData*>(markets[0]) : nullptr;
}

// The sub-market whose command the button uses; -1 when its count fails.
int SubMarketOf(UINT id, const CMarketData& market)
{
    const int count = market.m_nSubMarkets;
    switch (id) {
    case 28768: return count > 1 ? 1 : -1;
    case 28769: return count > 0 ? count - 1 : -1;
    case 28770: return count > 0 ? 1 : -1;
    case 28771: {
        if (count <= 0)
            return -1;
        const int last = std::min(count, static_cast<int>(MAX_SUB_MARKETS));
        for (int i = 0; i < last; ++i)
            if (market.m_subMarkets[i].IsNamed())
                return i;
        return 0;
    }
    case 28772: return count > 0 ? 0 : -1;
    default: return -1;
    }
}

CQKBaseView* LivePage(CQKChildFrame& frame)
{
    CQKBaseView* view = frame.GetActiveBaseView();
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

CString ProfilePath()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pszProfileName ? CString(app->m_pszProfileName) : CString();
}

void OpenMarketQuote(CQKChildFrame& frame, UINT id)
{
    const int command = MarketQuoteCommand(id);
    if (command == 0)
        return;
    if (id == 28772) {
        CString line;
        line.Format("打开外汇ID %d", id);
        WriteRunLog(line);
    }
    // The board opens on the market alone: the page's own list fields go.
    if (CQKBaseView* page = LivePage(frame)) {
        PageStockRecord context = *page->GetContextBlock();
        // The record's last six 32-bit words.
        std::fill(std::begin(context.m_values), std::end(context.m_values), int16_t{0});
        page->SetContextBlock(&context);
    }
    frame.SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void OpenProfileLink(UINT id)
{
    CString key;
    key.Format("%u", id);
    CWinApp* app = AfxGetApp();
    const CString address = app ? app->GetProfileString("system", key, "") : CString();
    if (address.IsEmpty())
        return;
    CWnd* main = AfxGetMainWnd();
    ::ShellExecuteA(main ? main->m_hWnd : nullptr, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

void OpenUserMenuItem(CQKChildFrame& frame, UINT id)
{
    const CString file = GetFolderPath(FOLDER_SETTING) + "STockMenu.ini";
    CStringArray keys;
    ReadIniSectionKeys("新增菜单", keys, file);
    const INT_PTR index = static_cast<INT_PTR>(id - USER_MENU_FIRST);
    if (index >= keys.GetSize())
        return;
    const CString value = ReadIniStringOr("新增菜单", keys[index], "", file);
    CStringArray fields;
    CString rest = value;
    for (int at = rest.Find(','); at >= 0; at = rest.Find(',')) {
        fields.Add(rest.Left(at));
        rest = rest.Mid(at + 1);
    }
    fields.Add(rest);
    if (fields.GetSize() >= 3)
        OpenInfoTreeItem(frame, fields[2], "", "");
}

}  // namespace

int MarketQuoteCommand(UINT id)
{
    const auto* button = std::find_if(std::begin(kMarketButtons), std::end(kMarketButtons),
                                      [id](const MarketButton& b) { return b.id == id; });
    if (button == std::end(kMarketButtons))
        return 0;
    const CMarketData* market = MarketOf(*button);
    const int sub = market ? SubMarketOf(id, *market) : -1;
    if (sub < 0) {
        LogFault();
        return 0;
    }
    return market->m_nCommandIds[sub];
}

void OnToolMenuCommand(CQKChildFrame& frame, UINT id)
{
    if (id >= MARKET_QUOTE_FIRST && id <= MARKET_QUOTE_LAST) {
        OpenMarketQuote(frame, id);
    } else if (id >= PROFILE_LINK_FIRST && id <= PROFILE_LINK_LAST) {
        OpenProfileLink(id);
    } else if (id >= USER_MENU_FIRST && id <= USER_MENU_LAST) {
        OpenUserMenuItem(frame, id);
    } else if (id >= OPEN_WINDOW_FIRST && id <= OPEN_WINDOW_LAST) {
        const std::vector<CQKChildFrame*> frames = CQKChildFrame::RegisteredPageFrames();
        const size_t index = id - OPEN_WINDOW_FIRST;
        if (index < frames.size() && ::IsWindow(frames[index]->m_hWnd)) {
            frames[index]->ActivateFrame(-1);
            frames[index]->RequestAllCells();
        }
    } else if (id == INDEX_FUTURES_COMMAND) {
        // The index futures board: the block menu of its market's first sub-market.
        if (const CMarketData* market = GetMarketInfo(0x4500); market && market->m_wType == 0x4500)
            frame.SendMessage(WM_COMMAND, static_cast<WPARAM>(market->m_nCommandIds[1]), 0);
    } else if (id == HOME_VIEW_COMMAND) {
        if (!LivePage(frame))
            return;
        auto* home = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(HOME_VIEW_COMMAND, TRUE));
        if (home && LivePage(*home)) {
            home->ActivateFrame(-1);
            home->RequestAllCells();
        }
    } else if (id == 29442) {
        // The display fields dialog belongs to the settings tools.
        RunRegisteredCommand(frame, id);
    } else if (id >= STAR_FIELD_FIRST && id <= STAR_FIELD_LAST) {
        CQKBaseView* page = LivePage(frame);
        if (CQKDrawObj* pane = page ? page->GetCurrentPane() : nullptr)
            pane->OnMenuCommand(id, 0);
    }
}

void OnToolMenuUpdate(CQKChildFrame&, CCmdUI* ui)
{
    if (!ui || ui->m_nID < MARKET_QUOTE_FIRST || ui->m_nID > MARKET_QUOTE_LAST)
        return;
    CPtrArray markets;
    ui->Enable(CollectMarkets(kMarketButtons[ui->m_nID - MARKET_QUOTE_FIRST].fallbackClass, &markets) > 0);
}
