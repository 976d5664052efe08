/*
 * Builds the menus that offer formulas and runs the chosen item. An item leads to a formula name,
 * which is looked up in the public data and sent to the active page frame. List and decision items
 * first switch to the technical-analysis page, because the formula goes to whichever frame is
 * active at that moment; the fixed shortcuts stay on the current page. The decision menu and its
 * command each read the same file, and a name's position in it ties it to its id.
 */
#include "frames/IndicatorMenus.h"

#include <fstream>
#include <string>
#include <utility>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "frames/BlockImport.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ReportTabMenus.h"
#include "formula/engine/DragCodes.h"

namespace {

// The technical-analysis page's template.
constexpr int kTechPageTemplate = -1;
constexpr uint8_t kIndicatorType = 1;

struct Shortcut {
    UINT id;
    const char* name;
    uint8_t type;
};
constexpr Shortcut kShortcuts[] = {
    {29463, "红绿灯", 8},   {29464, "红白圈", 1},   {29465, "澈川通道", 1},
    {29466, "薛斯通道", 1}, {29467, "澈川彩虹", 1},
};

CString DecisionFile() { return GetFolderPath(FOLDER_SETTING) + "NewTechList.ini"; }

// A line of the file as UTF-8 (a file in the original encoding is GBK).
CString DecodeLine(std::string line)
{
    // The file is read in binary mode, so the carriage return of a line end is still there.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return CString(IsValidUtf8(line) ? line : GbkToUtf8(line));
}

void DeleteAllItems(CMenu* menu)
{
    while (menu->GetMenuItemCount() > 0)
        menu->DeleteMenu(0, MF_BYPOSITION);
}

std::function<HWND()>& BarFinder()
{
    static std::function<HWND()> finder;
    return finder;
}

}  // namespace

void SetMainBarWindowFinder(std::function<HWND()> finder) { BarFinder() = std::move(finder); }

HWND FindMainBarWindow()
{
    const HWND bar = BarFinder() ? BarFinder()() : nullptr;
    // A handle whose window is gone counts as none, so callers can use the result directly.
    return bar && ::IsWindow(bar) ? bar : nullptr;
}

// A group joins the result only when the next header line arrives. The lines "[A]", "x", "y",
// "[B]", "z" give x and y; z has no header after it and is left out. A '[' anywhere in a line
// makes it a header, and a file that cannot be opened gives an empty list.
std::vector<CString> ReadDecisionItems(const CString& path)
{
    std::vector<CString> items;
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    if (!in)
        return items;
    std::vector<CString> group;
    for (std::string raw; std::getline(in, raw);) {
        CString line = DecodeLine(raw);
        line.Trim();
        if (line.Find('[') >= 0) {
            items.insert(items.end(), group.begin(), group.end());
            group.clear();
        } else if (!line.IsEmpty()) {
            group.push_back(line);
        }
    }
    return items;
}

// Removes the items of ids from `first` on, in the popups as well.
static void RemoveItemsFrom(CMenu* menu, UINT first)
{
    // Runs backwards, so a deletion does not shift the positions still to be visited.
    for (int i = static_cast<int>(menu->GetMenuItemCount()) - 1; i >= 0; --i) {
        if (CMenu* sub = menu->GetSubMenu(i)) {
            RemoveItemsFrom(sub, first);
            // A popup left without items goes as well.
            if (sub->GetMenuItemCount() == 0)
                menu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
            continue;
        }
        const UINT id = menu->GetMenuItemID(i);
        // The upper bound keeps items of other commands with higher ids.
        if (id >= first && id <= DECISION_ITEM_LAST)
            menu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
    }
}

int FillDecisionMenu(CMenu* menu)
{
    if (!menu)
        return 0;
    DeleteAllItems(menu);
    AppendTechGroupMenu(*menu);
    // Names after the last header cannot be run: they are not offered.
    const size_t runnable = ReadDecisionItems(DecisionFile()).size();
    // With 5 runnable names the offsets 0 to 4 stay and everything from offset 5 on goes.
    RemoveItemsFrom(menu, DECISION_ITEM_FIRST + static_cast<UINT>(runnable));
    return static_cast<int>(menu->GetMenuItemCount());
}

// A null formula is ignored, so callers may pass a lookup's result unchecked.
void ShowFormula(CExpression* formula)
{
    CPageFrameBase* active = GetActivePageFrame();
    if (formula && active && ::IsWindow(active->m_hWnd))
        tidemark::window::SendPayload<drag::FormulaToViews>(active->m_hWnd, RWM_COMPILE_DRAG_DATA, formula);
}

CQKBaseView* SwitchToTechPage(CQKChildFrame& frame, CQKBaseView* page)
{
    if (!page)
        page = frame.GetActiveBaseView();
    // Read before the page is opened, while the asking page still tells which stock it shows.
    CStockInfo* stock = page ? page->GetCurStockInfo(0) : nullptr;
    auto* tech = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kTechPageTemplate, TRUE));
    // Callers repeat the switch until it answers NULL: at the latest once
    // the technical-analysis frame is the one asking.
    if (!tech || tech == &frame)
        return nullptr;
    CQKBaseView* view = tech->GetActiveBaseView();
    if (!view || !::IsWindow(view->m_hWnd))
        return nullptr;
    if (stock) {
        // Copies the view's own context and changes only the code, so its other settings are kept.
        PageStockRecord block = *view->GetContextBlock();
        block.m_code = stock->m_code;
        view->ChangeStock(&block, 1, 1, 0, 0);
    }
    return view;
}

UINT TrackNumberedPopup(CMenu& popup, const POINT& at, CQKChildFrame& frame)
{
    // Automatic enabling would grey out items whose ids have no command handler in the frame, so
    // it is off while the popup is open and put back afterwards.
    const BOOL autoEnable = std::exchange(frame.m_bAutoMenuEnable, FALSE);
    // The id comes back as the result and no command is sent; 0 means the popup was dismissed.
    const UINT chosen = static_cast<UINT>(
        popup.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, &frame));
    frame.m_bAutoMenuEnable = autoEnable;
    return chosen;
}

void RunTechListPopup(CQKChildFrame& frame, UINT buttonId)
{
    CMenu popup;
    if (!popup.CreatePopupMenu())
        return;
    FillTechListMenu(&popup, buttonId);
    POINT at{};
    ::GetCursorPos(&at);
    // Below the main frame's bar window when it has one.
    if (const HWND bar = FindMainBarWindow()) {
        RECT rect{};
        ::GetWindowRect(bar, &rect);
        // Only the height is changed; an empty rectangle leaves the popup at the cursor.
        if (!::IsRectEmpty(&rect))
            at.y = rect.bottom;
    }
    const UINT chosen = TrackNumberedPopup(popup, at, frame);
    if (chosen == 0)
        return;
    CString text;
    popup.GetMenuString(chosen, text, MF_BYCOMMAND);
    // The formula's name follows the tab in the item's text: "A\tMACD" has the tab at 1, and
    // Mid(2) gives "MACD". An item without a tab does nothing.
    const int tab = text.Find('\t');
    if (tab < 0)
        return;
    CExpression* formula = GetPublicData()->FindFormula(text.Mid(tab + 1), kIndicatorType);
    if (!formula)
        return;
    SwitchToTechPage(frame);
    ShowFormula(formula);
}

void RunDecisionItem(CQKChildFrame& frame, UINT id)
{
    const std::vector<CString> items = ReadDecisionItems(DecisionFile());
    // Unsigned, so an id below the first wraps to a huge index and is turned away by the size
    // check.
    const size_t index = id - DECISION_ITEM_FIRST;
    if (index >= items.size())
        return;
    CExpression* formula = GetPublicData()->FindFormula(items[index], kIndicatorType);
    if (!formula)
        return;
    SwitchToTechPage(frame);
    ShowFormula(formula);
}

// The type belongs to the lookup as much as the name does: 29463 searches type 8, the other
// shortcuts type 1. An id that is not in the table does nothing.
void RunFormulaShortcut(UINT id)
{
    for (const Shortcut& shortcut : kShortcuts)
        if (shortcut.id == id)
            ShowFormula(GetPublicData()->FindFormula(shortcut.name, shortcut.type));
}
