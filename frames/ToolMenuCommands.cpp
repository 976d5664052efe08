/*
 * Carries out tool-bar and quick-menu commands for a page frame. OnToolMenuCommand picks a branch
 * by id range; within a range, the distance from its first id is usually an index into a list read
 * afresh from a settings file, the page list or the frame registry. Indices past the end of such a
 * list do nothing. Some commands are passed on to the page, its current pane or the registered
 * command handlers. Pages and main window are tested with IsWindow before use, because their
 * objects can outlast their windows.
 */
#include "frames/ToolMenuCommands.h"

#include <algorithm>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/QKBase.h"
#include "frames/FrameMenus.h"
#include "frames/FunctionCommands.h"
#include "frames/IndicatorMenus.h"
#include "frames/StyleTemplate.h"
#include "frames/InfoTreeCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Array.h"
#include "platform/base/PathMap.h"
#include "platform/controls/Menu.h"
#include "platform/frame/Shell.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "pages/PageInfo.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

// A button's exact market type, and the class searched when that type is not loaded.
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
    // The type is compared again, so a record returned for another type does not count as the
    // exact market.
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
    // Index 1 needs at least two sub-markets.
    case 28768: return count > 1 ? 1 : -1;
    // The last sub-market: with 4 of them, index 3.
    case 28769: return count > 0 ? count - 1 : -1;
    case 28770: return count > 0 ? 1 : -1;
    case 28771: {
        if (count <= 0)
            return -1;
        // The count comes from market data, so the scan is held to the array's size.
        const int last = std::min(count, static_cast<int>(MAX_SUB_MARKETS));
        for (int i = 0; i < last; ++i)
            if (market.m_subMarkets[i].IsNamed())
                return i;
        // With no named sub-market the first one serves.
        return 0;
    }
    case 28772: return count > 0 ? 0 : -1;
    default: return -1;
    }
}

// The frame's active view, or null when its window is gone; callers test only for null.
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
    // A failed lookup has already written its log line.
    if (command == 0)
        return;
    if (id == 28772) {
        CString line;
        line.Format("打开外汇ID %d", id);
        WriteRunLog(line);
    }
    // The board opens on the market alone: the page's own list fields go.
    if (CQKBaseView* page = LivePage(frame)) {
        // A copy is changed and set back whole, so the other fields of the page's context survive.
        PageStockRecord context = *page->GetContextBlock();
        // The record's last six 32-bit words.
        std::fill(std::begin(context.m_values), std::end(context.m_values), int16_t{0});
        page->SetContextBlock(&context);
    }
    // Sent after the context is cleared, because SendMessage runs the command before it returns.
    frame.SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void OpenProfileLink(UINT id)
{
    CString key;
    // The command id in decimal is the profile key, for example "29005".
    key.Format("%u", id);
    CWinApp* app = AfxGetApp();
    const CString address = app ? app->GetProfileString("system", key, "") : CString();
    if (address.IsEmpty())
        return;
    CWnd* main = AfxGetMainWnd();
    ::ShellExecuteA(main ? main->m_hWnd : nullptr, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

// The ini section's key order gives the item's number, and the third comma-separated field of its
// value names what to open.
void OpenUserMenuItem(CQKChildFrame& frame, UINT id)
{
    const CString file = GetFolderPath(FOLDER_SETTING) + "STockMenu.ini";
    CStringArray keys;
    ReadIniSectionKeys("新增菜单", keys, file);
    // Id 28955 gives index 2, the third key. The caller's range check keeps the index from going
    // below zero.
    const INT_PTR index = static_cast<INT_PTR>(id - USER_MENU_FIRST);
    if (index >= keys.GetSize())
        return;
    const CString value = ReadIniStringOr("新增菜单", keys[index], "", file);
    CStringArray fields;
    CString rest = value;
    // Cuts at each comma and keeps empty fields, so positions hold: "a,,c" gives "a", "" and "c".
    // The text after the last comma is added below the loop.
    for (int at = rest.Find(','); at >= 0; at = rest.Find(',')) {
        fields.Add(rest.Left(at));
        rest = rest.Mid(at + 1);
    }
    fields.Add(rest);
    if (fields.GetSize() >= 3)
        OpenInfoTreeItem(frame, fields[2], "", "");
}

// --- schemes ------------------------------------------------------------------

// Scheme n of the file's section list; empty beyond the list.
CString SchemeName(const char* file, int n)
{
    CStringArray names;
    ReadIniSectionKeys(nullptr, names, GetFolderPath(FOLDER_SETTING) + file);
    return n >= 0 && n < names.GetSize() ? names[n] : CString();
}

// Stores the picked colour or font scheme in the style file, then applies it to the open pages. An
// id past the file's list, or the scheme already in use, changes nothing.
void SwitchScheme(UINT id)
{
    // Colour ids lie below the font ids: 29095 is colour scheme 5, 29100 is font scheme 0.
    const bool font = id >= FONT_SCHEME_FIRST;
    const CString chosen = font ? SchemeName("FontTempl.cfg", static_cast<int>(id - FONT_SCHEME_FIRST))
                                : SchemeName("ColorTempl.cfg", static_cast<int>(id - COLOR_SCHEME_FIRST));
    if (chosen.IsEmpty())
        return;
    CString colors;
    CString fonts;
    GetPublicData()->LoadStyleTemplates(&colors, &fonts, nullptr);
    // Must be read before the new name is written. ApplyStyleTemplate reads the file again and
    // compares with this name; read later, both would be equal and nothing would be applied.
    const CString previous = font ? fonts : colors;
    if (chosen.CompareNoCase(previous) == 0)
        return;
    const HWND focus = ::GetFocus();
    // Only the scheme chosen is stored; the style's other templates stay.
    CPublicData::WriteSetting(STYLE_SECTION, font ? STYLE_KEY_FONTS : STYLE_KEY_COLORS, chosen, GetWindowStylePath());
    // A new font scheme starts at zoom 1.0, set before the schemes are applied so that they use
    // it.
    if (font)
        GetPublicData()->StepFontZoom(0);
    ApplyStyleTemplate(previous, TRUE, font ? TRUE : FALSE);
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    if (font)
        return;
    // The main window is shown afresh so every bar takes the new colours.
    if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd) && main->IsWindowVisible()) {
        // A main window that is hidden already is left hidden, since the test above requires a
        // visible one.
        main->ShowWindow(SW_HIDE);
        ::Sleep(10);
        main->ShowWindow(SW_SHOW);
    }
}

// --- external programs -----------------------------------------------------------

// "title;program;parameters;identifier;start folder;flags" of the profile.
void RunExternalProgram(UINT id)
{
    CString key;
    key.Format("%u", id);
    const CString value = ReadIniStringAnyLength("外部程序", key, "", ProfilePath());
    CStringArray fields;
    CString rest = value;
    // Empty fields are kept, because the meaning of each field depends on its position.
    for (int at = rest.Find(';'); at >= 0; at = rest.Find(';')) {
        fields.Add(rest.Left(at));
        rest = rest.Mid(at + 1);
    }
    fields.Add(rest);
    // Entries with fewer fields are allowed: a missing one reads as empty.
    auto field = [&fields](INT_PTR i) { return i < fields.GetSize() ? fields[i] : CString(); };
    const CString name = field(0);
    const CString program = field(1);
    // Empty and "无" both count as not set; without a usable title and program nothing is started.
    auto usable = [](const CString& text) { return !text.IsEmpty() && text != "无"; };
    if (!usable(name) || !usable(program))
        return;
    // The settings page stores "无" for a field left empty: no parameters,
    // no start folder, no identifier.
    auto given = [&usable, &field](INT_PTR i) { return usable(field(i)) ? field(i) : CString(); };
    // The call takes the start folder before the identifier, the reverse of their order in the
    // entry. "A;b.exe;无;x;c" runs b.exe without parameters, in folder c, with identifier x.
    OpenFileByType(program, given(2), given(4), given(3));
}

// --- pages and menus ---------------------------------------------------------------

void OpenUserPage(UINT id)
{
    const size_t index = id - USER_PAGE_FIRST;
    std::vector<CString> names;
    // Hidden and unnamed pages take no number. With A shown, B hidden and C shown, id 29327 (index
    // 1) opens C.
    for (const PageInfo& page : ReadMainMenuPages())
        if (page.m_nShowInMainMenu && !page.m_strName.IsEmpty())
            names.push_back(page.m_strName);
    if (index < names.size())
        CQKChildFrame::OpenPageDialog(names[index], 1);
}

// The home page: the web one through the main window, else the local page
// of the user menu folder in the information page.
void OpenHomePage(CQKChildFrame& frame)
{
    CWinApp* app = AfxGetApp();
    // Without the setting or the application object the web page is chosen.
    const CString web = app ? app->GetProfileString("启用网站", "启用网站", "1") : CString("1");
    if (web == "1") {
        if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
            main->SendMessage(WM_COMMAND, 26203, 0);
        // Asked for only after the main window has handled the command, since that may have
        // changed the active page.
        if (auto* active = dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); active && ::IsWindow(active->m_hWnd)) {
            active->ActivateFrame(-1);
            if (CQKBaseView* view = LivePage(*active))
                active->SetActiveView(view);
        }
        return;
    }
    auto* info = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(INFO_PAGE_TEMPLATE, TRUE));
    CQKBaseView* view = info ? LivePage(*info) : nullptr;
    // The text can only be shown in an information view, so a page holding another kind of view is
    // left as it is.
    if (!view || !IsKindOfClassName(view, "CViewInfo"))
        return;
    CString page;
    page.Format("%swebmenu.htm", static_cast<const char*>(GetFolderPath(FOLDER_SELF_MENU)));
    CQKChildFrame::ShowInfoText(view, page, 1);
    (void)frame;
}

// Horizontal place of the quick popups: the right edge of the main frame's
// bar window; the cursor's otherwise.
POINT QuickPopupPoint()
{
    POINT at{};
    ::GetCursorPos(&at);
    if (const HWND bar = FindMainBarWindow()) {
        RECT rect{};
        ::GetWindowRect(bar, &rect);
        // Only x is replaced; y stays at the cursor's height.
        at.x = rect.right;
    }
    return at;
}

// Loads a popup menu, adapts it to the stock or pane in front and shows it with the frame as
// owner, so the chosen item reaches the frame as a command.
void TrackQuickPopup(CQKChildFrame& frame, UINT resource, UINT id)
{
    CMenu menu;
    if (!menu.LoadMenu(resource))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    if (id == QUICK_PERIOD_POPUP) {
        // The top four bits of the market give its class: 0x8100 masks to 0x8000 and keeps the
        // item, 0x1100 masks to 0x1000 and loses it. Without a stock the item goes too.
        CStockInfo* stock = frame.GetCurrentStock();
        // The 180-minute period is a foreign-exchange one.
        if (!stock || (stock->m_code.m_wMarket & 0xF000) != 0x8000)
            popup->RemoveMenu(30063, MF_BYCOMMAND);
    } else {
        CQKBaseView* page = LivePage(frame);
        // The pane receives the popup itself, before it is shown.
        if (CQKDrawObj* pane = page ? page->GetCurrentPane() : nullptr)
            pane->OnMenuCommand(id, reinterpret_cast<LPARAM>(popup));
    }
    const POINT at = QuickPopupPoint();
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, &frame);
}

}  // namespace

int MarketQuoteCommand(UINT id)
{
    const auto* button = std::find_if(std::begin(kMarketButtons), std::end(kMarketButtons),
                                      [id](const MarketButton& b) { return b.id == id; });
    // An id that is no market button returns 0 without a log line.
    if (button == std::end(kMarketButtons))
        return 0;
    const CMarketData* market = MarketOf(*button);
    // A missing market and a failed sub-market choice both become -1, so one check covers them.
    const int sub = market ? SubMarketOf(id, *market) : -1;
    if (sub < 0) {
        LogFault();
        return 0;
    }
    return market->m_nCommandIds[sub];
}

// Branches are tested from top to bottom and the first match ends the search, so where ranges
// overlap the order decides.
void OnToolMenuCommand(CQKChildFrame& frame, UINT id)
{
    if (id >= MARKET_QUOTE_FIRST && id <= MARKET_QUOTE_LAST) {
        OpenMarketQuote(frame, id);
    } else if (id >= PROFILE_LINK_FIRST && id <= PROFILE_LINK_LAST) {
        OpenProfileLink(id);
    } else if (id >= USER_MENU_FIRST && id <= USER_MENU_LAST) {
        OpenUserMenuItem(frame, id);
    } else if (id >= OPEN_WINDOW_FIRST && id <= OPEN_WINDOW_LAST) {
        // Numbered as the open-windows menu numbers them: live frames of the registry.
        std::vector<CQKChildFrame*> frames;
        // The index must count live frames alone: if the first of three registered frames has lost
        // its window, 29368 means the second.
        for (CQKChildFrame* open : CQKChildFrame::RegisteredPageFrames())
            if (open && ::IsWindow(open->m_hWnd))
                frames.push_back(open);
        const size_t index = id - OPEN_WINDOW_FIRST;
        if (index < frames.size()) {
            // The list is complete before any frame is activated, so activation cannot disturb the
            // walk through the registry.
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
        // A frame of another class or a failed opening gives null from the cast, and nothing is
        // activated.
        auto* home = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(HOME_VIEW_COMMAND, TRUE));
        if (home && LivePage(*home)) {
            home->ActivateFrame(-1);
            home->RequestAllCells();
        }
    } else if (id >= COLOR_SCHEME_FIRST && id <= FONT_SCHEME_LAST) {
        // The shell may carry the scheme entries out itself.
        if (!RunRegisteredCommand(frame, id))
            SwitchScheme(id);
    } else if (id >= EXTERNAL_PROGRAM_FIRST && id <= EXTERNAL_PROGRAM_LAST) {
        RunExternalProgram(id);
    } else if (id >= USER_PAGE_FIRST && id <= USER_PAGE_LAST) {
        OpenUserPage(id);
    } else if (id >= COMMON_INDICATOR_FIRST && id <= COMMON_INDICATOR_LAST) {
        // With a live page the indicator id goes to the page; without one only the first id of the
        // range still has an action.
        if (CQKBaseView* page = LivePage(frame))
            page->SendMessage(WM_COMMAND, id, 0);
        else if (id == COMMON_INDICATOR_FIRST)
            RunRegisteredCommand(frame, id);  // the system settings at the indicators
    } else if (id == FONT_SMALLER_COMMAND || id == FONT_LARGER_COMMAND) {
        ApplyFontZoomStep(id == FONT_SMALLER_COMMAND ? -1 : 1);
    } else if (id >= TECH_BUTTON_FIRST && id <= TECH_BUTTON_LAST) {
        RunTechListPopup(frame, id);
    } else if (id >= DECISION_ITEM_FIRST && id <= DECISION_ITEM_LAST) {
        RunDecisionItem(frame, id);
    } else if (id >= FORMULA_SHORTCUT_FIRST && id <= FORMULA_SHORTCUT_LAST) {
        RunFormulaShortcut(id);
    } else if (id == HOME_PAGE_COMMAND) {
        OpenHomePage(frame);
    } else if (id == 29459 || id == 29460) {
        // Both ids take the pane branch of TrackQuickPopup; only the period popup looks at the
        // stock.
        TrackQuickPopup(frame, id == 29459 ? 110 : 111, id);
    } else if (id == QUICK_PERIOD_POPUP) {
        TrackQuickPopup(frame, 26033, id);
    } else if (id == FEEDBACK_COMMAND || id == EXTERNAL_SETTINGS_COMMAND || id == AH_COMPARE_COMMAND ||
               id == INFO_TREE_BAR_COMMAND) {
        // Windows of the settings tools and the shell.
        RunRegisteredCommand(frame, id);
    } else if (id == 29442) {
        // The display fields dialog belongs to the settings tools.
        RunRegisteredCommand(frame, id);
    } else if (id >= STAR_FIELD_FIRST && id <= STAR_FIELD_LAST) {
        // 29442 lies inside this range but is taken by its own branch above, which has to stay
        // ahead of this one.
        CQKBaseView* page = LivePage(frame);
        if (CQKDrawObj* pane = page ? page->GetCurrentPane() : nullptr)
            pane->OnMenuCommand(id, 0);
    }
}
