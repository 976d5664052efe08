// Page-tab clicks reported by the strip above the MDI area become page
// actions here: activating, opening and closing pages, and the page menu.

#include <vector>

#include "platform/base/Profile.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/View.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PymCoolTab.h"
#include "pages/PymDlgNewPage.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TabManagerWnd.h"
#include "pages/WorkMan.h"
#include "shell/ActivePageView.h"
#include "shell/MainFrame.h"

namespace {

// Codes the strip puts in CoolTabNotify::code; they decide how wParam is read. The two fixed-item
// codes bring a CoolTabItem pointer, the others a tab index.
constexpr int kTabFixedClick = -3;
constexpr int kTabFixedRightClick = -5;
constexpr int kTabHover = -6;
constexpr int kTabCloseButton = -8;
constexpr int kFixedItemInert = 0x2000;
constexpr int kFixedItemTabList = 0x1000;
constexpr UINT kKitMenuFlags = 0xE81;
// Menu ids must not be 0, because TrackOwnerDrawPopupMenu returns 0 when nothing was chosen.
constexpr UINT kMenuRemoveFromWorkArea = 1;
constexpr UINT kMenuAddToWorkArea = 100;
constexpr UINT kMenuSavePageAs = 40505;
constexpr UINT kMenuPageSettings = 2;

// Turns a handle kept in a tab into its page frame. Null, dead or foreign handles give nullptr:
// FromHandlePermanent finds only windows that already have a lasting CWnd object and makes no
// temporary one.
CPageFrameBase* PageFrameOfWindow(HWND window)
{
    if (!window || !::IsWindow(window))
        return nullptr;
    return DYNAMIC_DOWNCAST(CPageFrameBase, CWnd::FromHandlePermanent(window));
}

// The document of the frame's page (a split page's active unit has none).
CDocument* PageDocument(CPageFrameBase* page) { return page->GetPageDocument(); }

// Work areas take the ids 1 to n in the same menu, so this id has to stay above the number of
// areas.
constexpr UINT kMenuManageWorkAreas = 1000;

CPymCoolTab* PageTabStrip()
{
    CTabManagerWnd* manager = GetTabManager();
    return manager ? manager->GetStrip() : nullptr;
}

}  // namespace

// Closes the page for kTabCloseButton; every other code brings it to the front. FALSE means that
// nothing was done: the window is no page frame, or it is the last page.
BOOL CMainFrame::ActivateOrClosePage(HWND pageWindow, int code)
{
    CPageFrameBase* page = PageFrameOfWindow(pageWindow);
    if (!page)
        return FALSE;
    if (code == kTabCloseButton) {
        // The last page stays: there is always a page to show.
        if (!CPageFrameBase::IsMultiFrame())
            return FALSE;
        // The document is fetched before the active view is cleared and another page is activated.
        // The page is hidden only after WM_MDINEXT has moved the activation on.
        CDocument* doc = PageDocument(page);
        page->SetActiveView(nullptr, TRUE);
        ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0);
        page->ShowWindow(SW_HIDE);
        if (auto* pageDoc = DYNAMIC_DOWNCAST(CQKDoc, doc)) {
            // A copy, so the data handed to SavePage does not live in the page that is being
            // closed.
            const PageInfo info = page->GetPageInfo();
            pageDoc->SavePage(&info, CQKDoc::kSaveAndClose);
        }
        return TRUE;
    }
    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(page->m_hWnd), 0);
    // Asked for again after the activation, so the request goes to the page that is active now,
    // which need not be the one the handle named.
    if (CPageFrameBase* active = GetActivePageFrame())
        active->RequestAllCells();
    return TRUE;
}

// Sorts a strip notification in this order: hovering is dropped, fixed items are answered here,
// index -1 acts on the active page, and a real tab is either opened by name or passed to
// ActivateOrClosePage with its window.
LRESULT CMainFrame::OnChangeActiveTab(WPARAM wParam, LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    if (!notify || notify->code == kTabHover)
        return 0;
    const int code = notify->code;
    CPymCoolTab* strip = PageTabStrip();
    if (!strip)
        return 0;
    if (code == kTabFixedClick || code == kTabFixedRightClick) {
        // Only for the fixed-item codes is wParam a pointer; reading it as an index, or an index
        // as a pointer, would be wrong, so this branch comes before the cast to int below.
        const auto* item = reinterpret_cast<const CoolTabItem*>(wParam);
        if (item && item->id == kFixedItemTabList) {
            // The "^" item lists the tabs; the chosen one's open page comes to the front.
            const int chosen = strip->ShowTabListMenu(-1, -1);
            // The list answers counting from 1, so a choice of 3 reads the data of tab 2. A tab
            // whose page is not open holds 0, gives no page frame, and the choice then does
            // nothing.
            if (chosen > 0) {
                auto* page = PageFrameOfWindow(reinterpret_cast<HWND>(strip->GetItemData(chosen - 1)));
                if (page && ::IsWindow(page->m_hWnd))
                    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(page->m_hWnd), 0);
            }
            return 1;
        }
        return item && item->id == kFixedItemInert ? 1 : 0;
    }
    const int index = static_cast<int>(wParam);
    // No particular tab is meant, so the code applies to the active page. Without one, a null
    // window is passed and the answer is FALSE.
    if (index == -1) {
        CPageFrameBase* active = GetActivePageFrame();
        return ActivateOrClosePage(active ? active->m_hWnd : nullptr, code);
    }
    char text[256] = {};
    TCITEM item{};
    // The text is the page's name, needed to open it; the param is the window handle OpenTabPage
    // stored, or 0 while the page is not open.
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    if (!strip->GetItem(index, &item))
        return 0;
    // A double-click on a tab without an open page does not open it: it falls through with a null
    // window and returns FALSE.
    if (code != kCoolTabDoubleClick && item.lParam == 0)
        return OpenTabPage(strip, index, text);
    return ActivateOrClosePage(reinterpret_cast<HWND>(item.lParam), code);
}

// Opens the page a tab names and stores its window in the tab. The result is 0 either way; success
// shows only in the tab's item data.
LRESULT CMainFrame::OpenTabPage(CPymCoolTab* strip, int index, const CString& name)
{
    // Held until the function returns, so it also covers the message box and the removal of the
    // tab.
    TabManagerBusyScope busy;
    // The new page starts on the stock the user was looking at.
    CStockInfo* stock = CurrentStockOfPage(GetActivePageFrame());
    PageInfo info;
    CPageFrameBase* opened = nullptr;
    // An empty name, settings that can't be read, an unknown template id and a failed opening all
    // leave the page null and end in the one error path below.
    if (!name.IsEmpty() && GetPageSettings().ReadPage(name.GetString(), &info) != 0) {
        if (CQKMultiDocTemplate* pageTemplate = FindTemplateById(info.GetTemplateId()))
            opened = pageTemplate->OpenPageByName(&info);
    }
    if (!opened || !::IsWindow(opened->m_hWnd)) {
        CString message;
        message.Format(" 抱歉！ \"%s\" 页面不存在或已经损坏,请重新建立。", name.GetString());
        ::MessageBoxA(m_hWnd, message.GetString(), "提示", MB_OK | MB_ICONINFORMATION);
        // The name goes from the work area as well as from the strip, so the broken page is not
        // listed there any longer.
        RemoveWorkAreaPage(name.GetString());
        strip->DeleteItem(index);
        return 0;
    }
    if (stock)
        ShowStockInPage(opened, stock);
    // With a nonzero handle here, the next click activates this page instead of opening it a
    // second time.
    strip->SetItemData(index, reinterpret_cast<LPARAM>(opened->m_hWnd));
    return 0;
}

// Chooses the menu for a right-click. The notification's code is compared with the index in
// wParam; equal values mean no selection is needed, and both being kCoolTabEmptyArea means the
// click hit no tab.
LRESULT CMainFrame::OnTabRightButtonUp(WPARAM wParam, LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    if (!notify)
        return 0;
    const int index = static_cast<int>(wParam);
    // A right-click on another tab selects it first.
    if (notify->code != index)
        OnChangeActiveTab(wParam, lParam);
    if (index == kCoolTabEmptyArea && notify->code == kCoolTabEmptyArea)
        ShowWorkAreaMenu();
    else if (CPymCoolTab* strip = PageTabStrip())
        ShowPageTabMenu(strip, index);
    return 0;
}

void CMainFrame::ShowWorkAreaMenu()
{
    CTabManagerWnd* manager = GetTabManager();
    if (!manager || !manager->GetStrip())
        return;
    // This list is kept until the choice is made, so the chosen id is looked up in the same names
    // the menu showed.
    const std::vector<CString> areas = GetWorkAreaNames();
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    const CString current = GetCurrentWorkArea();
    // Ids are position plus one to keep 0 free for "nothing chosen": the third area gets id 3 and
    // is loaded from areas[2].
    for (size_t i = 0; i < areas.size(); ++i) {
        CString text;
        text.Format("%i、%s", static_cast<int>(i + 1), areas[i].GetString());
        const UINT checked = areas[i].CompareNoCase(current) == 0 ? MF_CHECKED : MF_UNCHECKED;
        menu.AppendMenu(MF_STRING | checked, i + 1, text);
    }
    // Without any work area the manager alone is offered: it is where the
    // first one is made.
    if (!areas.empty())
        menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
    menu.AppendMenu(MF_STRING, kMenuManageWorkAreas, "管理工作区...");
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // The choice comes back as a return value, not as a command. Messages run while the menu is
    // open, which is why the manager is compared again before it is used to load an area.
    const UINT chosen = TrackOwnerDrawPopupMenu(this, &menu, cursor.x, cursor.y, kKitMenuFlags);
    if (chosen == kMenuManageWorkAreas) {
        CWorkMan dialog(this);
        dialog.DoModal();
    } else if (chosen >= 1 && chosen <= areas.size() && GetTabManager() == manager) {
        manager->LoadWorkArea(areas[chosen - 1].GetString(), TRUE);
    }
}

// Builds the menu from the tab's name and the current work area, then carries out the choice. The
// work-area entries are left out when no work area is current.
void CMainFrame::ShowPageTabMenu(CPymCoolTab* strip, int index)
{
    if (index < 0 || index >= strip->GetItemCount())
        return;
    const CString name = strip->GetItemText(index);
    const CString workArea = GetCurrentWorkArea();
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    if (!workArea.IsEmpty()) {
        // Each work area is a section of the ini file with page names as keys. A missing key reads
        // as the empty default, so any nonempty value counts as membership and offers removal
        // instead of adding.
        char value[129] = {};
        ::GetPrivateProfileStringA(workArea.GetString(), name.GetString(), "", value, sizeof(value),
                                   GetWindowTabIniPath().GetString());
        if (value[0])
            menu.AppendMenu(MF_STRING, kMenuRemoveFromWorkArea, "从当前工作区中删除");
        else
            menu.AppendMenu(MF_STRING, kMenuAddToWorkArea, "添加到当前工作区");
    }
    menu.AppendMenu(MF_STRING, kMenuSavePageAs, "页面另存为...");
    menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
    menu.AppendMenu(MF_STRING, kMenuPageSettings, "页面设置...");
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const UINT chosen = TrackOwnerDrawPopupMenu(this, &menu, cursor.x, cursor.y, kKitMenuFlags);
    // The strip may have changed while the menu was open: look the tab up again.
    if (index >= strip->GetItemCount())
        return;
    CoolTabItem* tab = strip->GetItemRecord(index);
    CPageFrameBase* page = PageFrameOfWindow(reinterpret_cast<HWND>(strip->GetItemData(index)));
    switch (chosen) {
    case kMenuAddToWorkArea:
        // A tab without an open page has no PageInfo to save, so adding does nothing for it. The
        // style bit is cleared only after the save has succeeded.
        if (page && SaveWorkAreaPage(&page->GetPageInfo()) && tab)
            tab->style &= ~kTabGoesWithWindow;
        break;
    // The style is set before the page is closed. The last page is taken out of the work area but
    // stays open, since ActivateOrClosePage refuses to close it.
    case kMenuRemoveFromWorkArea:
        if (tab)
            tab->style = kTabGoesWithWindow;
        RemoveWorkAreaPage(name.GetString());
        ActivateOrClosePage(page ? page->m_hWnd : nullptr, kTabCloseButton);
        break;
    case kMenuPageSettings:
        if (page)
            EditPageProperties(strip, index, page);
        break;
    case kMenuSavePageAs:
        // This goes to the active page, not to the tab at index.
        if (CPageFrameBase* active = GetActivePageFrame())
            active->SendMessage(WM_COMMAND, kMenuSavePageAs, 0);
        break;
    default:
        break;
    }
}

// The dialog edits a copy of the page's data, so cancelling leaves page, settings and tab
// untouched.
void CMainFrame::EditPageProperties(CPymCoolTab* strip, int index, CPageFrameBase* page)
{
    CPymDlgNewPage dialog(this);
    dialog.m_nMode = CPymDlgNewPage::kProperties;
    dialog.m_strTitle = "页面属性";
    dialog.m_page.CopyFrom(&page->GetPageInfo());
    // The handle is kept apart because the page may be destroyed while the dialog runs; the object
    // could then not be asked for its own handle.
    const HWND pageWindow = page->m_hWnd;
    if (dialog.DoModal() != IDOK || !::IsWindow(pageWindow))
        return;
    const CString oldName = page->GetPageInfo().m_strName;
    const CString& newName = dialog.m_page.m_strName;
    // A full copy, because the hot-key step still needs the former name and key.
    const PageInfo old = page->GetPageInfo();
    bool written = false;
    if (newName != oldName) {
        // The tab follows only a rename the page settings took.
        written = GetPageSettings().RenamePage(oldName.GetString(), newName.GetString()) != FALSE;
        if (written && index < strip->GetItemCount())
            strip->SetItemText(index, newName.GetString());
    } else {
        written = GetPageSettings().WritePageBasics(&dialog.m_page, TRUE) != FALSE;
    }
    // The page's key in the keyboard wizard follows its name and key.
    if (written && (old.m_strHotKey != dialog.m_page.m_strHotKey || newName != oldName)) {
        // The former entry is dealt with first, under the old name and key, and then the new one
        // is registered.
        GetPageSettings().RegisterPageHotKeys(&old, TRUE);
        GetPageSettings().RegisterPageHotKeys(&dialog.m_page);
    }
    page->SetPageInfo(&dialog.m_page);
}
