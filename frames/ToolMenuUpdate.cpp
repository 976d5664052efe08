// The menu items and buttons of the tool-bar and quick-menu commands: their
// enable and check state, and the popups filled while they open.

#include <algorithm>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "frames/BlockCatalogueMenu.h"
#include "frames/FrameMenus.h"
#include "frames/FunctionCommandUpdate.h"
#include "frames/IndicatorMenus.h"
#include "frames/InfoTreeCommands.h"
#include "frames/PageStyleCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/ToolMenuCommands.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/base/Array.h"
#include "platform/controls/Menu.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"
#include "pages/ReportTabMenus.h"

namespace {

// Indexed by the distance from the first id of both the class menus (28763-28767) and the quote
// buttons (28768-28772), so the order must match both: 28765 and 28770 each give 0x4000.
constexpr uint16_t kMarketClasses[] = {0x1000, 0x2000, 0x4000, 0x5000, 0x8000};

// The walker goes on after the items a builder made.
void AfterBuild(CCmdUI* ui, UINT lastIndex)
{
    // The count is unsigned, so an empty menu is handled apart; 0 - 1 would wrap to a huge index.
    const UINT count = ui->m_pMenu->GetMenuItemCount();
    ui->m_nIndex = std::min(lastIndex, count > 0 ? count - 1 : 0);
    ui->m_nIndexMax = count;
    // Marks the enable state as settled by this handler.
    ui->m_bEnableChanged = TRUE;
}

void EmptyMenu(CMenu* menu)
{
    // Position 0 is deleted each time because the remaining items move up.
    while (menu->GetMenuItemCount() > 0)
        menu->DeleteMenu(0, MF_BYPOSITION);
}

// Rebuilds the popup from the market types of one class, with separators between their groups.
// Clearing it first also removes the placeholder.
void FillMarketClassMenu(CCmdUI* ui, uint16_t marketClass)
{
    CMenu* menu = ui->m_pMenu;
    EmptyMenu(menu);
    bool any = false;
    for (uint16_t type : MarketTypesOfClass(marketClass)) {
        if (any)
            menu->AppendMenu(MF_SEPARATOR);
        // The call stands left of the ||, so it runs for each type even after items were added.
        any = AppendMarketItems(*menu, type, 0, {}) || any;
    }
    const UINT count = menu->GetMenuItemCount();
    AfterBuild(ui, count > 0 ? count - 1 : 0);
}

// Whether the scheme of the item is the style's current one.
bool IsCurrentColorScheme(UINT id)
{
    CStringArray names;
    ReadIniSectionKeys(nullptr, names, GetFolderPath(FOLDER_SETTING) + "ColorTempl.cfg");
    const INT_PTR index = static_cast<INT_PTR>(id - COLOR_SCHEME_FIRST);
    // Menu entries beyond the schemes in the file are never checked.
    if (index >= names.GetSize())
        return false;
    CString colors;
    GetPublicData()->LoadStyleTemplates(&colors, nullptr, nullptr);
    return names[index].CompareNoCase(colors) == 0;
}

// "X可选" / "Y可选": the columns the profile offers for the axis, those the
// column catalogue knows, the current one radio-marked.
void FillStarFieldAxisMenu(CCmdUI* ui)
{
    CMenu* menu = ui->m_pMenu;
    const UINT base = ui->m_nID;
    const char* section = base == STAR_FIELD_X_PLACEHOLDER ? "星空图X" : "星空图Y";
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // Taken before the placeholder is deleted; the first entry then goes in at the same position.
    UINT at = ui->m_nIndex;
    // Must come before the inserts: the first candidate uses the placeholder's own id, and a later
    // delete by id could hit the new entry.
    menu->DeleteMenu(base, MF_BYCOMMAND);
    const int current = app->GetProfileInt(section, "Current", 0);
    int shown = 0;
    UINT checked = 0;
    // Each id is also its profile key: 29400 to 29419 for the X axis, 29421 to 29440 for the Y
    // axis.
    for (UINT id = base; id < base + 20; ++id) {
        CString key;
        key.Format("%u", id);
        const int column = app->GetProfileInt(section, key, 0);
        // 0 is the default for a missing key, so gaps in the profile are passed over.
        if (column == 0 || !IsCatalogueColumn(column))
            continue;
        // A new column of the menu before the eleventh candidate.
        const UINT breakFlag = shown == 10 ? MF_MENUBARBREAK : 0;
        menu->InsertMenu(at++, MF_BYPOSITION | MF_STRING | breakFlag, id, GetColumnCaption(column));
        ++shown;
        if (column == current)
            checked = id;
    }
    // No mark is set when the current column is not among the entries shown.
    if (checked)
        menu->CheckMenuRadioItem(base, base + 20, checked, MF_BYCOMMAND);
    // The last entry made: from position 3 with two entries, at ends as 5 and the index becomes 4.
    AfterBuild(ui, at > 0 ? at - 1 : 0);
}

// "%d.%s" per window style, the current one checked, in the placeholder's place.
void FillWindowStyles(CCmdUI* ui)
{
    CMenu* menu = ui->m_pMenu;
    CPublicData* data = GetPublicData();
    const CStringArray& styles = data->GetStyleNames();
    // Returns before any deletion, so the menu keeps its placeholder and old entries.
    if (styles.GetSize() == 0) {
        WriteErrorLog(MODULE_PROGRAM, "QKChildFrame", __LINE__, "无界面风格设置");
        return;
    }
    // Earlier entries go first: the menu is filled afresh each time.
    for (UINT id = PAGE_STYLE_SWITCH_FIRST; id <= PAGE_STYLE_SWITCH_LAST; ++id)
        menu->DeleteMenu(id, MF_BYCOMMAND);
    UINT at = ui->m_nIndex;
    for (INT_PTR i = 0; i < styles.GetSize(); ++i) {
        CString text;
        text.Format("%d.%s", static_cast<int>(i + 1), static_cast<const char*>(styles[i]));
        const bool current = styles[i].CompareNoCase(data->GetCurrentStyleName()) == 0;
        // Entries go in at the placeholder's position and push it down, which is why it is removed
        // by id afterwards.
        menu->InsertMenu(at++, MF_BYPOSITION | MF_STRING | (current ? MF_CHECKED : MF_UNCHECKED),
                         PAGE_STYLE_SWITCH_FIRST + static_cast<UINT>(i), text);
    }
    menu->DeleteMenu(WINDOW_STYLES_PLACEHOLDER, MF_BYCOMMAND);
    AfterBuild(ui, at > 0 ? at - 1 : 0);
}

void FillPageFiles(CCmdUI* ui)
{
    const UINT at = ui->m_nIndex;
    const int added = FillPageFilesMenu(ui->m_pMenu, at, GetFolderPath(FOLDER_SPLIT_STOCK_POOL));
    // At least 1 is assumed so the index never falls before the start: at 2 with three files gives
    // 4, with none it stays 2.
    AfterBuild(ui, at + static_cast<UINT>(std::max(added, 1)) - 1);
}

// The cast also gives null for a missing view or one of another class, and the answer is then
// false.
bool HasCurrentViewStyle(CQKChildFrame& frame, UINT mask)
{
    auto* view = dynamic_cast<CQKBaseView*>(frame.GetCurrentView());
    return view && ::IsWindow(view->m_hWnd) && view->HasViewStyle(mask);
}

}  // namespace

// Settles the state of one item or button, or fills the popup it heads. Registered rules come
// first and end the update when they take the item; then the information tree's own ids; then the
// ranges below. Popups are filled only when the item belongs to a menu and heads no submenu.
void OnToolMenuUpdate(CQKChildFrame& frame, CCmdUI* ui)
{
    if (!ui)
        return;
    // Rules the shell and the page views install come first.
    if (RunRegisteredCommandUpdate(frame, ui))
        return;
    const UINT id = ui->m_nID;
    if (id >= INFO_TREE_COMMAND_FIRST && id <= INFO_TREE_COMMAND_LAST) {
        OnUpdateInfoTreeCommand(frame, ui);
        return;
    }
    // A placeholder heading a popup of the menu being opened: its popup is
    // filled when it opens itself.
    const bool menu = ui->m_pMenu != nullptr && ui->m_pSubMenu == nullptr;
    if (id >= MARKET_CLASS_MENU_FIRST && id <= MARKET_CLASS_MENU_LAST) {
        if (menu)
            FillMarketClassMenu(ui, kMarketClasses[id - MARKET_CLASS_MENU_FIRST]);
    } else if (id >= MARKET_QUOTE_FIRST && id <= MARKET_QUOTE_LAST) {
        CPtrArray markets;
        // Only the number of markets matters here: a button is enabled when its class has at least
        // one.
        ui->Enable(CollectMarkets(kMarketClasses[id - MARKET_QUOTE_FIRST], &markets) > 0);
    } else if (id == FONT_SMALLER_COMMAND || id == FONT_LARGER_COMMAND) {
        // The argument selects which limit is asked about: 0 for the smaller button, 1 for the
        // larger.
        ui->Enable(!GetPublicData()->IsFontZoomAtLimit(id == FONT_SMALLER_COMMAND ? 0 : 1));
    } else if (id == DECISION_MENU_PLACEHOLDER) {
        if (menu) {
            const int count = FillDecisionMenu(ui->m_pMenu);
            AfterBuild(ui, count > 0 ? static_cast<UINT>(count - 1) : 0);
        }
    } else if (id >= COLOR_SCHEME_FIRST && id <= COLOR_SCHEME_LAST) {
        // Only colour schemes are checked here; font scheme ids fall through to the last branch.
        ui->SetCheck(IsCurrentColorScheme(id) ? 1 : 0);
    } else if (id == PAGE_MENU_PLACEHOLDER) {
        if (menu) {
            const int added = FillPageMenu(ui->m_pMenu, ui->m_nIndex, ReadMainMenuPages());
            AfterBuild(ui, ui->m_nIndex + static_cast<UINT>(std::max(added, 1)) - 1);
        }
    } else if (id == OPEN_PAGES_PLACEHOLDER || id == OPEN_WINDOW_FIRST) {
        if (menu) {
            CWnd* main = AfxGetMainWnd();
            // Without an MDI main window or an active page, a null handle is passed and the list
            // is still filled.
            auto* mdi = dynamic_cast<CMDIFrameWnd*>(main);
            CWnd* active = mdi ? mdi->MDIGetActive() : nullptr;
            const UINT at = ui->m_nIndex;
            const int added = FillOpenPagesMenu(ui->m_pMenu, at, active ? active->m_hWnd : nullptr);
            AfterBuild(ui, at + static_cast<UINT>(std::max(added, 1)) - 1);
        }
    } else if (id == STAR_FIELD_X_PLACEHOLDER || id == STAR_FIELD_Y_PLACEHOLDER) {
        if (menu)
            FillStarFieldAxisMenu(ui);
    } else if (id >= LOCK_CELL_COMMAND && id <= LINK_CODES_COMMAND) {
        // One style bit per id from 40510 to 40513, so the order is fixed: 40511 reads 0x2000.
        constexpr UINT kMasks[] = {0x800, 0x2000, 0x4000, 0x8000};
        ui->SetCheck(HasCurrentViewStyle(frame, kMasks[id - LOCK_CELL_COMMAND]) ? 1 : 0);
    } else if (id == WINDOW_STYLES_PLACEHOLDER) {
        if (menu)
            FillWindowStyles(ui);
    } else if (id == PAGE_FILES_PLACEHOLDER) {
        if (menu)
            FillPageFiles(ui);
    } else if (id >= BLOCK_FILE_MENU_FIRST && id <= BLOCK_FILE_MENU_LAST) {
        OnUpdateBlockFileMenu(ui);
    } else {
        ui->ContinueRouting();
    }
}
