/*
 * Runs a side bar whose tab strip switches between a formula tree, an information tree and an
 * optional page panel. OnCreateBar builds the panels and then joins the data window list; after
 * that WindowProc leads tab choices to ShowPanel, refresh requests to the current panel and
 * definition notices to FillTreeFromDefinitions. Information tree items may carry a raw pointer to
 * a record owned by m_records, so a record has to be dropped through DeleteItemRecords before its
 * item is deleted. The free functions towards the end find or make the bar in the main frame and
 * act on it.
 */
#include "shell/DlgToolBarInfoTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "frames/InfoMenuPage.h"
#include "info/InfoPaths.h"
#include "info/InfoTreeBarItems.h"
#include "info/views/DlgPrompt.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/CommCtrl.h"
#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "pages/PymCoolTab.h"
#include "shell/FormulaTreeHost.h"
#include "shell/FrameBars.h"
#include "shell/MainFrame.h"

IMPLEMENT_DYNCREATE(CDlgToolBarInfoTree, CExtControlBarPym)

BEGIN_MESSAGE_MAP(CDlgToolBarInfoTree, CExtControlBarPym)
END_MESSAGE_MAP()

namespace {

bool g_previewEnabled = true;
CDlgToolBarInfoTree::FolderSource g_favouritesFolder = nullptr;
CDlgToolBarInfoTree::FolderSource g_searchFolder = nullptr;
constexpr int kColorBackground = 83;
constexpr int kColorText = 84;
constexpr int kFontInfo = 2009;
constexpr int kImageFolder = 9;
constexpr int kImageItem = 2;
constexpr DWORD kTreeStyle = 0x50000823;
// The tab keys: each is stored as its tab's id, and SelectPanelByKey looks tabs up by them, also
// for ShowInfoTreePage.
constexpr WORD kIndicatorTreeKey = 0;
constexpr WORD kInfoTreeKey = 1;
constexpr WORD kInfoPageKey = 2;
constexpr const char* kInfoMenuPage = "leftInfo.htm";
CDlgToolBarInfoTree::PagePanelMaker g_pagePanelMaker = nullptr;
CDlgToolBarInfoTree::PagePanelNavigator g_pagePanelNavigator = nullptr;

// The section names of an ini file, in file order.
CStringArray SectionNames(const CString& path)
{
    std::vector<char> buffer(4096);
    DWORD length = 0;
    for (;;) {
        length = ::GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), path.GetString());
        // A buffer that is too small makes the call return its size minus 2. With 4096 bytes a
        // result of 4094 therefore means the list was cut, and the read is repeated with 8192.
        if (length + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    CStringArray names;
    // The names lie one after another, each zero-terminated, and an empty name ends the list. The
    // buffer starts zeroed, so a file without sections gives no names.
    for (const char* name = buffer.data(); *name; name += std::strlen(name) + 1)
        names.Add(name);
    return names;
}

}  // namespace

// Keyed by the text of a tree item. A value reads "width,height,address"; an empty one makes the
// item's text itself the definition. OnItemInfoTip does the parsing.
std::map<CString, CString>& InfoPreviewDefinitions()
{
    static std::map<CString, CString> definitions;
    return definitions;
}

void SetInfoPreviewEnabled(bool on) { g_previewEnabled = on; }

// The record gives back its owner key as it dies, so erasing it from m_records is all the clean-up
// it needs.
InfoTreeItem::~InfoTreeItem() { ReleaseOwnerKey(ownerKey); }

CDlgToolBarInfoTree::CDlgToolBarInfoTree() = default;

CDlgToolBarInfoTree::~CDlgToolBarInfoTree()
{
    // Leaving the list comes first, so that no notice is sent to a bar whose panels are going
    // away.
    LeaveDataWindows(this);
    if (m_preview)
        m_preview->DestroyWindow();
    // Unlike the preview, which deletes itself with its window, the strip object is owned here and
    // needs both steps.
    if (m_strip) {
        if (m_strip->m_hWnd)
            m_strip->DestroyWindow();
        delete m_strip;
    }
}

int CDlgToolBarInfoTree::OnCreateBar(LPCREATESTRUCT lpCreateStruct)
{
    if (CExtControlBarPym::OnCreateBar(lpCreateStruct) == -1)
        return -1;
    if (!m_strip)
        m_strip = CreateCoolTab(this, 0x80000);
    if (m_strip)
        m_strip->SetStripStyle(m_strip->GetStripStyle() | 0x8000);
    AddIndicatorTreeTab();
    AddInfoTreeTab();
    AddPagePanelTab();
    ShowPanel(InfoTree(), FALSE);
    if (m_strip)
        m_strip->SetCurSel(0, FALSE);
    // The information service's notices of changed definition files reach it through the list.
    EnterDataWindows(this);
    return 0;
}

// Does nothing when the tree already exists. Without a strip the tree still joins m_panels, so
// ShowPanel can manage it, but it gets no tab.
void CDlgToolBarInfoTree::AddIndicatorTreeTab()
{
    if (m_indicatorTree)
        return;
    m_indicatorTree = MakeFormulaTree(this);
    if (!m_indicatorTree)
        return;
    m_panels.push_back(m_indicatorTree);
    if (!m_strip)
        return;
    if (CPublicData* data = GetPublicData()) {
        m_indicatorTree->SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(data->ColorOf(kColorBackground)));
        m_indicatorTree->SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(data->ColorOf(kColorText)));
        if (CFont* font = data->FontOf(kFontInfo))
            m_indicatorTree->SetFont(font, TRUE);
    }
    // The item data is the panel's CWnd pointer; SelectPanelByKey and WindowProc cast it back to
    // find the panel to show.
    const int index = m_strip->InsertItem(TCIF_TEXT | TCIF_PARAM, m_strip->GetItemCount(), "指标树", -1,
                                          reinterpret_cast<LPARAM>(m_indicatorTree));
    if (CoolTabItem* item = m_strip->GetItemRecord(index))
        item->id = kIndicatorTreeKey;
}

void CDlgToolBarInfoTree::AddInfoTreeTab()
{
    // The empty rectangle is enough, because LayoutContent gives a panel its size when it becomes
    // the current one.
    if (!m_tree.Create(kTreeStyle, CRect(0, 0, 0, 0), this, IDC_INFO_TREE))
        return;
    if (CPublicData* data = GetPublicData(); data && data->m_pImageList)
        m_tree.SetImageList(data->m_pImageList, TVSIL_NORMAL);
    m_panels.push_back(&m_tree);
    if (m_strip) {
        const int index = m_strip->InsertItem(TCIF_TEXT | TCIF_PARAM, m_strip->GetItemCount(), "资讯", -1,
                                              reinterpret_cast<LPARAM>(&m_tree));
        if (CoolTabItem* item = m_strip->GetItemRecord(index))
            item->id = kInfoTreeKey;  // the tab's key
    }
    // Items go before the records, so no item is left pointing to a freed record.
    m_tree.DeleteAllItems();
    m_records.clear();
    // This root has no record. FillTreeFromDefinitions spares it by its text, so the user's
    // folders below it survive each refill.
    HTREEITEM root = m_tree.InsertItem(INFO_TREE_ROOT, kImageFolder, kImageFolder);
    // The user's saved and searched information files.
    if (g_favouritesFolder)
        AddFolderFiles(g_favouritesFolder(), "我的收藏", root);
    if (g_searchFolder)
        AddFolderFiles(g_searchFolder(), "我的检索", root);
    FillTreeFromDefinitions(&m_tree, INFO_TREE_FILE);
}

// The two hooks are read at different times: the maker when AddPagePanelTab runs, the navigator at
// each refill of the tree. A maker set after the bar was built therefore adds no tab to it.
void CDlgToolBarInfoTree::SetPagePanel(PagePanelMaker maker, PagePanelNavigator navigator)
{
    g_pagePanelMaker = maker;
    g_pagePanelNavigator = navigator;
}

CString CDlgToolBarInfoTree::InfoMenuPageText()
{
    // The panel names its pages from the first face folder; the made page
    // lies in the settings folder beside it, both below the program folder.
    const CString made = GetInfoMenuPagePath();
    const CString program = GetProgramFolder();
    // With the program folder "C:\App\" and the page "C:\App\Set\m.htm", the result is
    // "..\..\Set\m.htm". A page outside the program folder, or one that does not exist, gives way
    // to the stock page name.
    if (made.Find(program) == 0 && ::GetFileAttributesA(made.GetString()) != INVALID_FILE_ATTRIBUTES)
        return "..\\..\\" + made.Mid(program.GetLength());
    return kInfoMenuPage;
}

// The information menu page in a tab of its own beside the tree.
void CDlgToolBarInfoTree::AddPagePanelTab()
{
    if (m_pagePanel || !g_pagePanelMaker)
        return;
    m_pagePanel = g_pagePanelMaker(this, &m_pagePanel, InfoMenuPageText());
    if (!m_pagePanel)
        return;
    // Out of sight until its tab is chosen.
    m_pagePanel->ShowWindow(SW_HIDE);
    m_panels.push_back(m_pagePanel);
    if (!m_strip)
        return;
    const int index = m_strip->InsertItem(TCIF_TEXT | TCIF_PARAM, m_strip->GetItemCount(), "资讯菜单", -1,
                                          reinterpret_cast<LPARAM>(m_pagePanel));
    if (CoolTabItem* item = m_strip->GetItemRecord(index))
        item->id = kInfoPageKey;
}

void CDlgToolBarInfoTree::OnSearchCommand()
{
    if (CFrameWnd* frame = GetActiveChildFrame())
        frame->SendMessage(WM_COMMAND, ID_VIEW_INFO_TREE, 0);
}

// Both sources have to be set before the bar is made, because AddInfoTreeTab calls them while it
// builds the tree. A null source leaves its folder out.
void CDlgToolBarInfoTree::SetMyInfoFolders(FolderSource favourites, FolderSource search)
{
    g_favouritesFolder = favourites;
    g_searchFolder = search;
}

void CDlgToolBarInfoTree::DoPaint(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    CPublicData* data = GetPublicData();
    pDC->FillSolidRect(&client, data ? data->ColorOf(kColorBackground) : RGB(0, 0, 0));
}

// The strip takes its ideal height at the top and the current panel the rest. Other panels keep
// their old size until ShowPanel makes them current and calls this again.
void CDlgToolBarInfoTree::LayoutContent()
{
    CRect client;
    GetClientRect(&client);
    if (m_strip && m_strip->m_hWnd) {
        const int height = m_strip->GetIdealHeight();
        m_strip->MoveWindow(client.left, client.top, client.Width(), height);
        client.top += height;
    }
    if (m_currentPanel && m_currentPanel->m_hWnd)
        m_currentPanel->MoveWindow(&client);
    Invalidate(FALSE);
}

// Makes the panel current and enabled and disables the others; only with show TRUE does visibility
// change too. The panel must be in m_panels, otherwise the loop disables them all and
// m_currentPanel stays as it was.
void CDlgToolBarInfoTree::ShowPanel(CWnd* panel, BOOL show)
{
    if (!panel)
        return;
    for (CWnd* each : m_panels) {
        if (!each->m_hWnd)
            continue;
        if (each == panel) {
            if (show)
                each->ShowWindow(SW_SHOW);
            each->EnableWindow(TRUE);
            m_currentPanel = each;
        } else {
            if (show)
                each->ShowWindow(SW_HIDE);
            each->EnableWindow(FALSE);
        }
    }
    LayoutContent();
}

// Returns 1 when a tab has the key and 0 otherwise. Choosing the information tree also opens its
// first root. With no match found stays -1, no panel changes, and -1 is passed on as the strip's
// selection.
int CDlgToolBarInfoTree::SelectPanelByKey(WORD key)
{
    if (!m_strip)
        return 0;
    int found = -1;
    for (int i = 0; i < m_strip->GetItemCount(); ++i) {
        CoolTabItem* item = m_strip->GetItemRecord(i);
        if (item && item->id == key) {
            found = i;
            auto* panel = reinterpret_cast<CWnd*>(m_strip->GetItemData(i));
            if (panel == &m_tree)
                if (HTREEITEM root = m_tree.GetRootItem())
                    m_tree.Expand(root, TVE_EXPAND);
            ShowPanel(panel, TRUE);
            break;
        }
    }
    m_strip->SetCurSel(found, FALSE);
    m_strip->Invalidate();
    return found >= 0;
}

// The returned pointer stays good while m_records grows, since the container moves only the
// unique_ptr and not the record. It ends when DeleteItemRecords erases the record or the container
// is cleared.
InfoTreeItem* CDlgToolBarInfoTree::NewRecord(uint8_t kind, const CString& text, const CString& path)
{
    auto record = std::make_unique<InfoTreeItem>();
    record->kind = kind;
    record->text = text;
    record->path = path;
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

// Frees the records of the item and of everything below it, children first, but leaves the tree
// items in place. The caller deletes the item afterwards; in the other order the item data could
// no longer be read.
void CDlgToolBarInfoTree::DeleteItemRecords(HTREEITEM item)
{
    for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
        DeleteItemRecords(child);
    auto* record = reinterpret_cast<InfoTreeItem*>(m_tree.GetItemData(item));
    // Folder items have no record, so there is nothing to free.
    if (!record)
        return;
    m_tree.SetItemData(item, 0);
    std::erase_if(m_records, [record](const std::unique_ptr<InfoTreeItem>& each) { return each.get() == record; });
}

HTREEITEM CDlgToolBarInfoTree::FindChild(HTREEITEM parent, const CString& text) const
{
    // TVI_ROOT is a marker and not a real item, so the top level is reached through GetRootItem.
    // Only direct children are compared, unlike in FindText.
    HTREEITEM child = parent == TVI_ROOT ? m_tree.GetRootItem() : m_tree.GetChildItem(parent);
    for (; child; child = m_tree.GetNextSiblingItem(child))
        if (m_tree.GetItemText(child) == text)
            return child;
    return nullptr;
}

// Searches depth first: an item, then its whole subtree, then its next sibling. The first match
// wins, so of two items with the same text the upper one is found. A null start gives null.
HTREEITEM CDlgToolBarInfoTree::FindText(HTREEITEM first, const CString& text) const
{
    for (HTREEITEM item = first; item; item = m_tree.GetNextSiblingItem(item)) {
        if (m_tree.GetItemText(item) == text)
            return item;
        if (HTREEITEM found = FindText(m_tree.GetChildItem(item), text))
            return found;
    }
    return nullptr;
}

HTREEITEM CDlgToolBarInfoTree::InsertInfoItems(const CString& parentText, const CString& itemText, uint8_t kind,
                                               const CString& section, BOOL expand)
{
    if (!m_tree.m_hWnd)
        return nullptr;
    HTREEITEM parent = FindText(m_tree.GetRootItem(), parentText);
    // The same text anywhere below the parent, not only directly under it, refuses the insertion.
    if (parent && FindText(m_tree.GetChildItem(parent), itemText))
        return nullptr;
    // With no such parent the item becomes a root, and the next FillTreeFromDefinitions removes it
    // along with the other roots.
    HTREEITEM item = m_tree.InsertItem(itemText.GetString(), kImageItem, kImageItem, parent ? parent : TVI_ROOT);
    if (!item)
        return nullptr;
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(NewRecord(kind, itemText, section)));
    if (expand) {
        m_tree.Expand(item, TVE_EXPAND);
        m_tree.SelectItem(item);
    }
    return item;
}

BOOL CDlgToolBarInfoTree::RemoveInfoItem(const CString& folderText, const CString& itemText)
{
    if (!m_tree.m_hWnd)
        return FALSE;
    HTREEITEM folder = FindText(m_tree.GetRootItem(), folderText);
    // Without the folder the whole tree is searched for the item.
    HTREEITEM item = FindText(folder ? m_tree.GetChildItem(folder) : m_tree.GetRootItem(), itemText);
    if (!item)
        return FALSE;
    DeleteItemRecords(item);
    return m_tree.DeleteItem(item);
}

// Rebuilds the roots that come from a definition file. Only this bar's own tree is accepted, since
// the records belong to m_records.
void CDlgToolBarInfoTree::FillTreeFromDefinitions(CTreeCtrl* tree, const CString& fileName)
{
    if (!tree || tree != &m_tree || !m_tree.m_hWnd)
        return;
    // The page is named afresh because InfoMenuPageText depends on which files exist at the
    // moment.
    if (m_pagePanel && g_pagePanelNavigator)
        g_pagePanelNavigator(m_pagePanel, InfoMenuPageText());
    const CString path = GetFolderPath(FOLDER_SETTING) + fileName;
    // Every root but "我的资讯" goes, with its records.
    for (HTREEITEM root = m_tree.GetRootItem(); root;) {
        // The sibling is fetched first, as a deleted item can no longer be asked for it.
        HTREEITEM next = m_tree.GetNextSiblingItem(root);
        if (m_tree.GetItemText(root) != INFO_TREE_ROOT) {
            DeleteItemRecords(root);
            m_tree.DeleteItem(root);
        }
        root = next;
    }
    const bool stockSelection = fileName.CompareNoCase("SelectStockTree.ini") == 0;
    const CStringArray sections = SectionNames(path);
    for (INT_PTR s = 0; s < sections.GetSize(); ++s) {
        CString section = sections[s];
        section.Trim();
        if (section.IsEmpty() || IsReservedInfoMenuName(section))
            continue;
        CStringArray folders;
        // The section "A-B" becomes folder B inside folder A. A later "A-C" finds A through
        // FindChild and adds only C.
        SplitString(section, "-", folders);
        HTREEITEM parent = TVI_ROOT;
        for (INT_PTR f = 0; f < folders.GetSize(); ++f) {
            HTREEITEM folder = FindChild(parent, folders[f]);
            if (!folder)
                folder = m_tree.InsertItem(folders[f].GetString(), kImageFolder, kImageFolder, parent);
            parent = folder;
        }
        CStringArray keys;
        // The ini calls get the section name as it was listed; the trimmed copy serves the tree
        // and the records.
        ReadIniSectionKeys(sections[s].GetString(), keys, path.GetString());
        for (INT_PTR k = 0; k < keys.GetSize(); ++k) {
            // Keys that begin with this text are menu separators and get no item.
            if (keys[k].Find("菜单分割条") == 0)
                continue;
            CString value;
            ReadIniString(sections[s].GetString(), keys[k].GetString(), value, path.GetString());
            CStringArray parts;
            // The second part is read just below, so a value without a ";" is passed over.
            if (SplitString(value, ";", parts) < 2)
                continue;
            // A second part "url" in any letter case gives kind 6; otherwise items from
            // SelectStockTree.ini get 7 and those from other files 4. The value "abc;URL" thus
            // makes a record of kind 6 with the text "abc" and the section name as its path.
            const uint8_t kind = parts[1].CompareNoCase("url") == 0 ? 6 : stockSelection ? 7 : 4;
            HTREEITEM leaf = m_tree.InsertItem(keys[k].GetString(), kImageItem, kImageItem, parent);
            m_tree.SetItemData(leaf, reinterpret_cast<DWORD_PTR>(NewRecord(kind, parts[0], section)));
        }
    }
    // The refill ends with the last root selected.
    HTREEITEM last = nullptr;
    for (HTREEITEM root = m_tree.GetRootItem(); root; root = m_tree.GetNextSiblingItem(root))
        last = root;
    if (last)
        m_tree.SelectItem(last);
}

void CDlgToolBarInfoTree::AddFolderFiles(const CString& folderPath, const CString& caption, HTREEITEM parent)
{
    const DWORD attributes = ::GetFileAttributesA(folderPath.GetString());
    // A path that is not an existing folder adds nothing, not even the caption item.
    if (!m_tree.m_hWnd || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    // With an empty caption the files go straight under the given parent.
    if (!caption.IsEmpty())
        parent = m_tree.InsertItem(caption.GetString(), kImageFolder, kImageFolder, parent);
    CString folder = folderPath;
    // Backslashes throughout and one at the end let the file name be appended directly, for the
    // search and for the record's path.
    folder.Replace('/', '\\');
    if (folder.Right(1) != "\\")
        folder += "\\";
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA((folder + "*").GetString(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Skips "." and "..", other names with a leading dot, and subfolders, so the listing stays
        // one level deep.
        if (found.cFileName[0] == '.' || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        CString title = found.cFileName;
        // Only the last extension is cut: "a.b.txt" shows as "a.b". The record keeps the full
        // path.
        const int dot = title.ReverseFind('.');
        if (dot > 0)
            title = title.Left(dot);
        HTREEITEM item = m_tree.InsertItem(title.GetString(), kImageItem, kImageItem, parent);
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(NewRecord(5, title, folder + found.cFileName)));
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

// Forgets the waiting item and stops its timer; the value -1 stands for no timer running.
void CDlgToolBarInfoTree::ClearPending()
{
    m_pendingItem = nullptr;
    m_pendingText.Empty();
    m_pendingDefinition.Empty();
    if (m_previewTimer != static_cast<UINT_PTR>(-1) && m_hWnd)
        KillTimer(m_previewTimer);
    m_previewTimer = static_cast<UINT_PTR>(-1);
}

void CDlgToolBarInfoTree::OnItemInfoTip(HTREEITEM item)
{
    if (!g_previewEnabled || !item)
        return;
    const CString text = m_tree.GetItemText(item);
    const auto found = InfoPreviewDefinitions().find(text);
    if (found == InfoPreviewDefinitions().end())
        return;
    CString definition = text;
    if (!found->second.IsEmpty()) {
        int width = 400;
        int height = 300;
        char rest[1024] = {};
        // For an item T, "640,480,addr" becomes "addr;640;480;T". With fewer than three fields the
        // text after the last comma is the address and the size returns to 400 by 300, even if a
        // width was already read: "500,addr" gives "addr;400;300;T".
        if (std::sscanf(found->second.GetString(), "%d,%d,%1023[^\n]", &width, &height, rest) < 3) {
            const int comma = found->second.ReverseFind(',');
            std::snprintf(rest, sizeof rest, "%s", comma >= 0 ? found->second.Mid(comma + 1).GetString() : "");
            width = 400;
            height = 300;
        }
        definition.Format("%s;%d;%d;%s", rest, width, height, text.GetString());
    }
    if (m_pendingItem) {
        // Repeated tips for the same text leave the running timer alone, so they do not put the
        // preview off; another item starts the wait again.
        if (m_pendingText.CompareNoCase(text) == 0)
            return;  // the same item keeps waiting
        ClearPending();
    }
    m_pendingItem = item;
    m_pendingText = text;
    m_pendingDefinition = definition;
    m_previewTimer = SetTimer(INFO_PREVIEW_TIMER, INFO_PREVIEW_DELAY_MS, nullptr);
}

// The timer serves once: ClearPending at the end stops it whether or not a preview came up.
void CDlgToolBarInfoTree::OnPreviewTimer()
{
    if (m_tree.m_hWnd && m_pendingItem && !m_pendingText.IsEmpty() && !m_pendingDefinition.IsEmpty()) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        CPoint inTree = cursor;
        m_tree.ScreenToClient(&inTree);
        CRect itemText;
        // The preview appears only if the cursor still rests on the item's text and no other
        // window covers the tree at that point.
        if (::WindowFromPoint(cursor) == m_tree.m_hWnd && m_tree.GetItemRect(m_pendingItem, &itemText, TRUE) &&
            itemText.PtInRect(inTree)) {
            if (m_preview)
                m_preview->DestroyWindow();
            // The definition is the notice's "address;width;height;caption".
            new info::CDlgPrompt(this, m_pendingDefinition, &m_preview);  // held in the slot, deletes itself
            if (m_preview)
                m_preview->ShowPrompt(SW_SHOW);
        }
    }
    ClearPending();
}

BOOL CDlgToolBarInfoTree::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The tree's tip request only starts the preview wait; it is answered here and does not reach
    // the base class.
    if (header && header->idFrom == IDC_INFO_TREE && header->code == TVN_GETINFOTIP) {
        OnItemInfoTip(reinterpret_cast<NMTVGETINFOTIP*>(lParam)->hItem);
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CExtControlBarPym::OnNotify(wParam, lParam, pResult);
}

LRESULT CDlgToolBarInfoTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == INFO_PREVIEW_TIMER) {
        OnPreviewTimer();
        return 0;
    }
    if (message == CoolTabChangeMessage() && m_strip) {
        // A tab chosen in the strip: its panel comes up (a second click on
        // it changes nothing; the strip's fixed items are not used here).
        const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
        // A missing notice counts as a hover and so changes nothing.
        const int code = notify ? notify->code : kCoolTabHover;
        if (code == kCoolTabHover || code == kCoolTabFixedItem || code == kCoolTabFixedItemRight ||
            code == kCoolTabDoubleClick || static_cast<int>(wParam) < 0 ||
            static_cast<int>(wParam) >= m_strip->GetItemCount())
            return 0;
        ShowPanel(reinterpret_cast<CWnd*>(m_strip->GetItemData(static_cast<int>(wParam))), TRUE);
        return 1;
    }
    // A registered message number is 0 if registration failed; the second test keeps WM_NULL from
    // being taken for it. The message has two uses: with its own number as wParam it asks for a
    // refresh, otherwise lParam points to a CommEvent.
    if (message == RWM_PYM_COMM_DATA && message != 0) {
        if (wParam == RWM_PYM_COMM_DATA) {
            // Refresh the current panel.
            if (m_currentPanel && m_currentPanel->m_hWnd && m_currentPanel != &m_tree)
                m_currentPanel->SendMessage(RWM_PYM_COMM_DATA, RWM_PYM_COMM_DATA, 0);
            return 0;
        }
        const auto* event = reinterpret_cast<const CommEvent*>(lParam);
        // The packet type is the first two bytes, so shorter data is ignored. It is copied out
        // because the buffer need not be aligned for a 16-bit read.
        if (event && event->m_nEvent == COMM_EVENT_DATA && event->m_pData && event->m_nTotal >= 2) {
            uint16_t type = 0;
            std::memcpy(&type, event->m_pData, sizeof type);
            if (type == PKT_INFO_DEFINITION_FILE)
                FillTreeFromDefinitions(&m_tree, INFO_TREE_FILE);
            // The information tree's stock-selection items ask for stock
            // lists; the tree takes the answers to its own records.
            else if (type == PKT_INFO_STOCK_LIST && m_tree.m_hWnd)
                m_tree.SendMessage(RWM_PYM_COMM_DATA, wParam, lParam);
        }
        return 0;
    }
    return CExtControlBarPym::WindowProc(message, wParam, lParam);
}

namespace {

CDlgToolBarInfoTree* FindInfoTreeBar(CMainFrame& frame)
{
    // A bar without a window counts as absent, so callers may use the result's window at once.
    auto* bar = dynamic_cast<CDlgToolBarInfoTree*>(FindFrameBar(&frame.BarMap(), BAR_INFO_TREE));
    return bar && bar->m_hWnd ? bar : nullptr;
}

CDlgToolBarInfoTree* MakeInfoTreeBar(CMainFrame& frame)
{
    auto* bar = dynamic_cast<CDlgToolBarInfoTree*>(CreateFrameBar(&frame.BarMap(), &frame, nullptr, BAR_INFO_TREE));
    if (!bar)
        return nullptr;
    // Made from the main frame, the bar stands along its left edge.
    bar->EnableDocking(CBRS_ALIGN_ANY);
    frame.DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT);
    return bar;
}

}  // namespace

BOOL ToggleInfoTreeBar()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame)
        return FALSE;
    CDlgToolBarInfoTree* bar = FindInfoTreeBar(*frame);
    // Decided before the bar is made: a missing bar counts as hidden, so the toggle shows it.
    const bool show = !bar || !bar->IsVisible();
    if (!bar && !(bar = MakeInfoTreeBar(*frame)))
        return FALSE;
    frame->ShowControlBar(bar, show ? TRUE : FALSE, FALSE);
    // Posted and not sent, so the refresh runs after this call has returned to the message loop.
    if (show)
        bar->PostMessage(RWM_PYM_COMM_DATA, RWM_PYM_COMM_DATA, 0);
    return show ? TRUE : FALSE;
}

// Works only on an existing bar; it returns FALSE and makes none when there is no bar.
BOOL ReloadInfoTreeBar()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CDlgToolBarInfoTree* bar = frame ? FindInfoTreeBar(*frame) : nullptr;
    if (!bar)
        return FALSE;
    if (CTreeCtrl* tree = bar->InfoTree())
        bar->FillTreeFromDefinitions(tree, INFO_TREE_FILE);
    bar->PostMessage(RWM_PYM_COMM_DATA, RWM_PYM_COMM_DATA, 0);
    return TRUE;
}

namespace {

BOOL AddToMainInfoTreeBar(const CString& parentText, const CString& itemText, uint8_t kind, const CString& section,
                          BOOL expand)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CDlgToolBarInfoTree* bar = frame ? FindInfoTreeBar(*frame) : nullptr;
    return bar && bar->InsertInfoItems(parentText, itemText, kind, section, expand) ? TRUE : FALSE;
}

BOOL RemoveFromMainInfoTreeBar(const CString& folderText, const CString& itemText)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CDlgToolBarInfoTree* bar = frame ? FindInfoTreeBar(*frame) : nullptr;
    return bar && bar->RemoveInfoItem(folderText, itemText) ? TRUE : FALSE;
}

// Runs during static initialisation and hands the two functions to the item interface, so callers
// there need not know the bar. The comma expression only supplies a value for the constant.
const bool g_itemsInstalled = (SetInfoTreeBarItems({&AddToMainInfoTreeBar, &RemoveFromMainInfoTreeBar}), true);

}  // namespace

BOOL IsInfoTreeBarVisible()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CDlgToolBarInfoTree* bar = frame ? FindInfoTreeBar(*frame) : nullptr;
    return bar && bar->IsVisible() ? TRUE : FALSE;
}

// Returns 1 only when the bar already existed. A bar made by this call gives 0, as does a failure,
// so 0 does not mean that nothing is shown.
int ShowInfoTreePage(int key)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame)
        return 0;
    CDlgToolBarInfoTree* bar = FindInfoTreeBar(*frame);
    const bool existed = bar != nullptr;
    if (!existed && !(bar = MakeInfoTreeBar(*frame)))
        return 0;
    if (!bar->IsVisible())
        frame->ShowControlBar(bar, TRUE, FALSE);
    // The key is cut to 16 bits to match the tab ids. An unknown key still leaves the bar visible.
    bar->SelectPanelByKey(static_cast<WORD>(key));
    bar->PostMessage(RWM_PYM_COMM_DATA, RWM_PYM_COMM_DATA, 0);
    return existed ? 1 : 0;
}
