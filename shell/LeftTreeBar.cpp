/*
 * Runs a side bar whose outlook-style control holds several trees, and turns double-clicks on
 * function and stock items into WM_COMMAND messages for the active child frame. ShowLeftTreeBar
 * gets the single bar from GetLeftTreeBar and adds and fills the folders while the formula folder
 * is still absent. In the function and stock trees a leaf's item data is a command number; in the
 * information tree it points to a record owned by m_infoItems, so the two must not be mixed. A
 * timer, started when the information folder's caption is asked for, keeps that tree in step with
 * its template file.
 */
#include "shell/LeftTreeBar.h"

#include "info/FavoriteStore.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "draw/base/PublicData.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "controls/LomCoolOutBarCtrl.h"
#include "pages/ReportTabMenus.h"
#include "shell/FormulaTreeHost.h"
#include "shell/MainFrame.h"

IMPLEMENT_DYNAMIC(CLeftTreeBar, CDlgToolBarBase)

BEGIN_MESSAGE_MAP(CLeftTreeBar, CDlgToolBarBase)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

namespace {

constexpr int kTitleHeight = 19;
constexpr DWORD kTreeStyle = 0x50800023;
constexpr DWORD kOutlookFlags = 0x1FC;
constexpr int kImageTopFolder = 29;
constexpr int kImageFolder = 30;
constexpr int kImageLeaf = 42;
constexpr int kImageLeafSelected = 65;
constexpr UINT kFunctionMenu = 26026;
constexpr DWORD_PTR kTradeCommand = 29122;
// Item data of the user-block root in the stock tree. A double-click sends it as a command and
// then reloads the leaves below that root.
constexpr DWORD_PTR kUserBlocks = 241;
constexpr UINT kFirstSystemBlock = 26265;
// The markets whose sub-markets make the classification branch, in order.
constexpr uint16_t kClassifiedMarkets[] = {0x1100, 0x1200, 0x4000, 0x1140};
// User-block leaves are numbered from here in the order of the loaded names, so the third block
// gets 26239.
constexpr DWORD_PTR kUserBlockFirst = 26237;
constexpr UINT kTitleBitmap = 30999;
constexpr COLORREF kTitleBitmapKey = 0xCED3D6;
constexpr const char* kInfoTemplateDefault = "InfoTempl.cfg";
constexpr const char* kInfoSection = "资讯";
constexpr int kColorBackground = 83;
constexpr int kColorText = 84;
constexpr int kFontInfo = 2009;

// Does not own the bar: once created, the bar is deleted with its window, and its destructor
// clears this pointer.
CLeftTreeBar* g_leftTreeBar = nullptr;

// Appends the section names of an INI file to `names`, in file order, without clearing what is
// already there. The result is just the path passed in.
CString SectionNameList(const CString& path, CStringArray* names)
{
    std::vector<char> buffer(4096);
    for (;;) {
        const DWORD length =
            ::GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), path.GetString());
        // When the buffer is too small the call returns its size less 2. A cut list in 4096
        // characters gives 4094, and 4094 + 2 is not below 4096, so the buffer doubles to 8192 and
        // the read is repeated. Without this test the last names would be lost unnoticed.
        if (length + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    // The names lie one after another, each ended by a null, with one more null after the last. A
    // file without sections starts with that null and adds nothing.
    for (const char* name = buffer.data(); *name; name += std::strlen(name) + 1)
        names->Add(name);
    return path;
}

}  // namespace

CLeftTreeBar::CLeftTreeBar() { SetInitialSize(CSize(180, 200), CSize(180, 200)); }

// Both globals are cleared only if they still point at this bar, so that a registration made by
// someone else survives. FillFunctionTree is what registers the function tree.
CLeftTreeBar::~CLeftTreeBar()
{
    if (g_leftTreeBar == this)
        g_leftTreeBar = nullptr;
    if (GetMainFunctionTree() == &m_functionTree)
        SetMainFunctionTree(nullptr);
}

// Only a failing base class stops the creation. The trees are made here as empty children of the
// outlook bar; they become folders later, in ShowLeftTreeBar.
int CLeftTreeBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDlgToolBarBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (m_tip.Create(this)) {
        m_tip.AddTool(this, m_tipText.GetString());
        m_tip.Activate(TRUE);
    }
    m_outlook = std::make_unique<CLomCoolOutBarCtrl>();
    if (m_outlook->Create(WS_CHILD, CRect(0, 0, 0, 0), this, IDC_OUTLOOK_BAR, kOutlookFlags)) {
        m_outlook->SetOwner(AfxGetMainWnd());
        if (CPublicData* data = GetPublicData(); data && data->m_pImageList) {
            m_outlook->SetImageList(data->m_pImageList, 1);
            m_outlook->SetImageList(data->m_pImageList, 2);
        }
        m_outlook->SetSmallIconView(TRUE);
        for (auto [tree, id] : {std::pair{&m_infoTree, IDC_LEFT_INFO_TREE}, std::pair{&m_functionTree, IDC_FUNCTION_TREE},
                                std::pair{&m_stockTree, IDC_STOCK_TREE}}) {
            tree->Create(kTreeStyle, CRect(0, 0, 0, 0), m_outlook.get(), id);
            if (CPublicData* data = GetPublicData(); data && data->m_pImageList)
                tree->SetImageList(data->m_pImageList, TVSIL_NORMAL);
        }
    } else {
        // A null m_outlook is the sign for "no outlook bar" that LayoutContent, AddTreeFolder and
        // GetFolderWindow test for, so a half-made control must not stay behind.
        m_outlook.reset();
    }
    SetBorders(0, 0, 0, 0);
    return 0;
}

CRect CLeftTreeBar::CloseBox() const
{
    CRect client;
    GetClientRect(&client);
    return CRect(client.right - 21, 0, client.right - 7, 21);
}

// Gives the outlook bar all the space below the title strip; OnSize calls it after the base class
// has handled the new size.
void CLeftTreeBar::LayoutContent()
{
    if (!m_outlook || !m_outlook->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // With a client height of 200 the outlook bar gets 181. A client lower than the strip gives 0
    // instead of a negative height.
    m_outlook->SetWindowPos(nullptr, 0, kTitleHeight, client.Width(), std::max<int>(client.Height() - kTitleHeight, 0),
                            SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(CRect(client.left, 0, client.right, kTitleHeight), FALSE);
    // The outlook bar was created with an empty rectangle and without WS_VISIBLE, so it is shown
    // here, once it has a real size.
    if (!m_outlook->IsWindowVisible())
        m_outlook->ShowWindow(SW_SHOW);
}

void CLeftTreeBar::OnSize(UINT nType, int cx, int cy)
{
    CDlgToolBarBase::OnSize(nType, cx, cy);
    LayoutContent();
}

void CLeftTreeBar::OnGetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize.x = 120;
    info->ptMinTrackSize.y = 120;
}

// Paints the title strip, then the close picture at its right end with the key colour left
// transparent. If the bitmap cannot be loaded, a white "X" is drawn instead.
void CLeftTreeBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect strip = client;
    strip.bottom = strip.top + 128;
    dc.FillSolidRect(&strip, ::GetSysColor(COLOR_SCROLLBAR));
    CBitmap close;
    BITMAP info{};
    if (close.LoadBitmap(kTitleBitmap) && close.GetBitmap(&info)) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&close);
        dc.TransparentBlt(client.right - info.bmWidth, 1, info.bmWidth, info.bmHeight, &memory, 0, 0, info.bmWidth,
                          info.bmHeight, kTitleBitmapKey);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back before both objects are destroyed.
        memory.SelectObject(old);
    } else {
        dc.FillSolidRect(&strip, ::GetSysColor(COLOR_SCROLLBAR));
        CRect cross(client.right - 15, 0, client.right, kTitleHeight);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.DrawText("X", &cross, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    // The dotted grip line of the title strip.
    const COLORREF dots = ::GetSysColor(COLOR_BTNSHADOW);
    // Draws bars 1 pixel wide and 4 high on every second pixel, leaving a small margin at both
    // ends. For a width of 180, x runs from 4 to 174.
    for (int x = 4; x - 4 < client.Width() - 8; x += 2)
        dc.FillSolidRect(x, 4, 1, 4, dots);
}

// The tool tip covers the whole bar as one tool, so its text is switched by the pointer's
// position. The control is updated only when the text really changes, not on every move.
void CLeftTreeBar::OnMouseMove(UINT nFlags, CPoint point)
{
    const CString text = CloseBox().PtInRect(point) ? "关闭" : "袖里匣";
    if (text != m_tipText) {
        m_tipText = text;
        if (m_tip.m_hWnd)
            m_tip.UpdateTipText(m_tipText.GetString(), this);
    }
    CDlgToolBarBase::OnMouseMove(nFlags, point);
}

// A click in the close box goes through ShowLeftTreeBar, so that the frame's layout is redone as
// well, and it does not reach the base class.
void CLeftTreeBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (CloseBox().PtInRect(point)) {
        ShowLeftTreeBar(IsVisible() ? 0 : 5);
        return;
    }
    CDlgToolBarBase::OnLButtonDown(nFlags, point);
}

BOOL CLeftTreeBar::PreTranslateMessage(MSG* pMsg)
{
    // The tool tip sees no mouse messages of its own accord; without this relay it would not
    // appear.
    if (m_tip.m_hWnd)
        m_tip.RelayEvent(pMsg);
    return CDlgToolBarBase::PreTranslateMessage(pMsg);
}

// Works by raw tree messages because the formula tree is known here only as a CWnd. A missing
// tree, window or public data leaves everything as it is, and a missing font leaves the old one.
void CLeftTreeBar::ApplyTreeColors(CWnd* tree)
{
    CPublicData* data = GetPublicData();
    if (!tree || !tree->m_hWnd || !data)
        return;
    tree->SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(data->ColorOf(kColorBackground)));
    tree->SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(data->ColorOf(kColorText)));
    if (CFont* font = data->FontOf(kFontInfo))
        tree->SetFont(font, TRUE);
}

LRESULT CLeftTreeBar::OnColorChange(WPARAM, LPARAM)
{
    ApplyTreeColors(&m_infoTree);
    ApplyTreeColors(&m_functionTree);
    ApplyTreeColors(&m_stockTree);
    // The formula tree is no member of the bar and has to be found through its folder. Before the
    // folders are added this gives null, which ApplyTreeColors ignores.
    ApplyTreeColors(GetFolderWindow(LEFT_FOLDER_FORMULAS));
    return 0;
}

CString CLeftTreeBar::GetFolderCaption(int kind)
{
    switch (kind) {
    case LEFT_FOLDER_FUNCTIONS:
        return "功能";
    case LEFT_FOLDER_FORMULAS:
        return "公式";
    case LEFT_FOLDER_STOCKS:
        return "股票";
    case LEFT_FOLDER_FAVOURITES:
        return "我的收藏夹";
    case LEFT_FOLDER_INFO:
        // The flag keeps repeated requests from setting the timer again. Without a window no timer
        // is set and the flag stays false, so a later request can still start it.
        if (!m_watching && m_hWnd) {
            m_watching = true;
            SetTimer(WatchTimerId(), INFO_TEMPLATE_WATCH_MS, nullptr);
        }
        return kInfoSection;
    default:
        return CString();
    }
}

// The kind is stored as the folder's data, and GetFolderWindow finds the folder by it. Without a
// tree the folder is added with no child window.
int CLeftTreeBar::AddTreeFolder(CWnd* tree, int kind)
{
    if (!m_outlook)
        return -1;
    const CString caption = GetFolderCaption(kind);
    if (!tree)
        return m_outlook->AddFolder(caption.GetString(), static_cast<DWORD>(kind));
    ApplyTreeColors(tree);
    return m_outlook->AddFolderBar(caption.GetString(), tree, static_cast<DWORD>(kind), m_outlook.get());
}

CWnd* CLeftTreeBar::GetFolderWindow(int kind) const
{
    if (!m_outlook)
        return nullptr;
    for (int i = 0; i < m_outlook->GetFolderCount(); ++i)
        if (m_outlook->GetFolderData(i) == static_cast<DWORD>(kind)) {
            CWnd* child = m_outlook->GetFolderChild(i);
            // A folder without a child answers with the outlook bar itself, so null means that the
            // kind has no folder. ShowLeftTreeBar relies on this to tell whether the formula
            // folder was already added, even if no formula tree could be made.
            return child ? child : m_outlook.get();
        }
    return nullptr;
}

// Calls itself for popups, with the new folder as parent. It only adds items, so a caller that
// refills a tree must empty it first. Item texts longer than 255 characters are cut.
void CLeftTreeBar::FillTreeFromMenu(HMENU menu, CTreeCtrl* tree, HTREEITEM parent)
{
    if (!menu || !tree || !tree->m_hWnd)
        return;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (HMENU popup = ::GetSubMenu(menu, i)) {
            // Popups directly under the tree's root get the top-folder picture. The stock tree
            // passes its own branch as the parent, so its popups get the plain folder picture.
            const int image = parent == TVI_ROOT ? kImageTopFolder : kImageFolder;
            HTREEITEM folder = tree->InsertItem(text, image, image, parent);
            tree->SetItemData(folder, static_cast<DWORD_PTR>(-1));
            FillTreeFromMenu(popup, tree, folder);
        } else {
            HTREEITEM leaf = tree->InsertItem(text, kImageLeaf, kImageLeafSelected, parent);
            // The menu's command number becomes the item data, which OnTreeDoubleClick later sends
            // unchanged to the page.
            tree->SetItemData(leaf, ::GetMenuItemID(menu, i));
        }
    }
}

// Adds to the tree without clearing it, so a second call would double the entries. The trade entry
// is added even when the menu cannot be loaded.
void CLeftTreeBar::FillFunctionTree(CTreeCtrl* tree)
{
    if (!tree || !tree->m_hWnd)
        return;
    CMenu menu;
    if (menu.LoadMenu(kFunctionMenu))
        FillTreeFromMenu(menu.GetSafeHmenu(), tree, TVI_ROOT);
    HTREEITEM trade = tree->InsertItem("交易委托", kImageLeaf, kImageLeafSelected, TVI_ROOT);
    tree->SetItemData(trade, kTradeCommand);
    // The user's indicator combinations, under "我的收藏夹".
    SetMainFunctionTree(tree);
    FillFavoriteList(nullptr);
}

namespace {

// The block catalogue's categories as popups of their blocks, the blocks
// numbered from 26265 in file order (the numbering the page views' block
// commands use).
BOOL BuildSystemBlockMenu(CMenu& menu)
{
    // The caller owns the finished menu. False is returned only when the outer popup cannot be
    // made; a missing or empty catalogue gives an empty menu.
    if (!menu.CreatePopupMenu())
        return FALSE;
    const CString file = GetFolderPath(FOLDER_MARKET_BLOCK) + "block.def";
    CStringArray categories;
    ReadIniSectionKeys(nullptr, categories, file.GetString());
    // The number runs on across categories: if the first has three blocks they get 26265 to 26267,
    // and the next category starts at 26268. The user section and empty categories use up no
    // numbers. Changing the order or the skipping would make leaves send the commands of other
    // blocks.
    UINT id = kFirstSystemBlock;
    for (const CString& category : categories) {
        if (category == USER_BLOCK_SECTION)
            continue;
        CStringArray names;
        ReadIniSectionKeys(category.GetString(), names, file.GetString());
        if (names.GetSize() == 0)
            continue;
        CMenu popup;
        popup.CreatePopupMenu();
        for (const CString& name : names)
            popup.AppendMenu(MF_STRING, id++, name.GetString());
        // Detach hands the popup over to the outer menu. Otherwise the local CMenu would destroy
        // it at the end of this pass.
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), category.GetString());
    }
    return TRUE;
}

}  // namespace

// Rebuilds the whole tree from three branches, and gives up at once if the old items cannot be
// removed.
void CLeftTreeBar::FillStockTree()
{
    if (!m_stockTree.m_hWnd || !m_stockTree.DeleteAllItems())
        return;
    // The classification and system-block menus come from the report tab
    // menus and the block catalogue of the page views; the user blocks are
    // the public data's.
    HTREEITEM classes = m_stockTree.InsertItem("系统分类", kImageTopFolder, kImageTopFolder);
    // Zero marks an item without a command; OnTreeDoubleClick ignores it.
    m_stockTree.SetItemData(classes, 0);
    CMenu classMenu;
    if (classMenu.CreatePopupMenu()) {
        for (uint16_t market : kClassifiedMarkets)
            AppendMarketItems(classMenu, market, 0, {});
        FillTreeFromMenu(classMenu.GetSafeHmenu(), &m_stockTree, classes);
        // The tree has taken over texts and numbers only, so the menu is no longer needed once it
        // has been copied.
        classMenu.DestroyMenu();
    }
    HTREEITEM blocks = m_stockTree.InsertItem("系统板块", kImageTopFolder, kImageTopFolder);
    m_stockTree.SetItemData(blocks, 0);
    CMenu blockMenu;
    if (BuildSystemBlockMenu(blockMenu)) {
        FillTreeFromMenu(blockMenu.GetSafeHmenu(), &m_stockTree, blocks);
        blockMenu.DestroyMenu();
    }
    HTREEITEM user = m_stockTree.InsertItem("自定义板块", kImageTopFolder, kImageTopFolder);
    m_stockTree.SetItemData(user, kUserBlocks);
    FillBlockItems(user);
}

// Replaces the leaves below `parent` and leaves the parent itself in place, so its handle stays
// valid for the caller. Without public data the branch ends up empty.
void CLeftTreeBar::FillBlockItems(HTREEITEM parent)
{
    for (HTREEITEM child = m_stockTree.GetChildItem(parent); child;) {
        // The next sibling must be fetched first, because the handle of a deleted item can no
        // longer be asked for it.
        HTREEITEM next = m_stockTree.GetNextSiblingItem(child);
        m_stockTree.DeleteItem(child);
        child = next;
    }
    CPublicData* data = GetPublicData();
    if (!data)
        return;
    CStringArray names;
    data->LoadBlockDefinitions(1, &names, nullptr);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        HTREEITEM leaf = m_stockTree.InsertItem(names[i].GetString(), kImageLeaf, kImageLeafSelected, parent);
        m_stockTree.SetItemData(leaf, kUserBlockFirst + static_cast<DWORD_PTR>(i));
    }
}

CString CLeftTreeBar::GetInfoTemplatePath()
{
    CString name;
    if (CWinApp* app = AfxGetApp()) {
        name = app->GetProfileString(kInfoSection, "文件名", "");
        if (name.IsEmpty()) {
            name = kInfoTemplateDefault;
            app->WriteProfileString(kInfoSection, "文件名", name.GetString());
        }
    } else {
        name = kInfoTemplateDefault;
    }
    const CString path = GetFolderPath(FOLDER_SETTING) + name;
    CFileStatus status;
    // CheckInfoTemplate comes through here on each timer tick, so a template deleted while the bar
    // runs is made again as an empty file.
    if (!CFile::GetStatus(path.GetString(), status))
        ReplaceFileContent(path.GetString(), "", 0);
    return path;
}

// Section "Group" lists the top folders under the keys 1, 2, 3 and so on. A section named
// "group,sub" makes a folder below its group, its keys become the leaf texts, and its values give
// each leaf's kind and target.
void CLeftTreeBar::FillInfoTree(CTreeCtrl* tree)
{
    if (!tree || !tree->m_hWnd)
        return;
    // The leaves hold plain pointers into m_infoItems, so they are removed before the records are
    // freed.
    tree->DeleteAllItems();
    m_infoItems.clear();
    const CString path = GetInfoTemplatePath();
    CStringArray sections;
    SectionNameList(path, &sections);
    // "Group" is the list of folders and not a branch, so it is taken out, whatever its case. If
    // no other section remains, no group is shown.
    for (INT_PTR i = 0; i < sections.GetSize(); ++i)
        if (sections[i].CompareNoCase("Group") == 0) {
            sections.RemoveAt(i);
            break;
        }
    for (int n = 1;; ++n) {
        CString key;
        key.Format("%d", n);
        CString group;
        // The first missing or empty number ends the list: with keys 1, 2 and 4, the fourth is
        // never read.
        if (!ReadIniString("Group", key.GetString(), group, path.GetString()) || group.IsEmpty())
            break;
        if (sections.GetSize() == 0)
            continue;
        HTREEITEM groupItem = tree->InsertItem(group.GetString(), kImageTopFolder, kImageTopFolder);
        tree->SetItemData(groupItem, 0);
        for (INT_PTR s = 0; s < sections.GetSize(); ++s) {
            CStringArray parts;
            // The first part must equal the group's name exactly, including case. For the group
            // "A", the section "A,B" gives the folder "B".
            if (SplitString(sections[s], ",", parts) != 2 || parts[0] != group)
                continue;
            CStringArray keys;
            ReadIniSectionKeys(sections[s].GetString(), keys, path.GetString());
            if (keys.GetSize() == 0)
                continue;
            HTREEITEM sub = tree->InsertItem(parts[1].GetString(), kImageFolder, kImageFolder, groupItem);
            tree->SetItemData(sub, 0);
            for (INT_PTR k = 0; k < keys.GetSize(); ++k) {
                CString value;
                ReadIniString(sections[s].GetString(), keys[k].GetString(), value, path.GetString());
                // The value is cut to 260 characters before it is split, so a long target loses
                // its end.
                value = value.Left(260);
                CStringArray fields;
                auto item = std::make_unique<LeftInfoItem>();
                if (SplitString(value, ",", fields) >= 2) {
                    const char first = fields[0].IsEmpty() ? '\0' : fields[0][0];
                    // The value "0,abc" gives kind 1 and target "abc", and "1,abc" gives kind 2.
                    // Another first character is kept as its code, so "x,abc" gives 120. A value
                    // that does not split into two fields becomes kind 1 with the whole value as
                    // its target.
                    item->kind = first == '0' ? 1 : first == '1' ? 2 : static_cast<uint8_t>(first);
                    item->target = fields[1];
                } else {
                    item->kind = 1;
                    item->target = value;
                }
                HTREEITEM leaf = tree->InsertItem(keys[k].GetString(), kImageLeaf, kImageLeafSelected, sub);
                // Moving the unique_ptr into the vector below, or the vector growing, does not
                // move the record itself, so this pointer holds until m_infoItems is cleared.
                tree->SetItemData(leaf, reinterpret_cast<DWORD_PTR>(item.get()));
                m_infoItems.push_back(std::move(item));
            }
        }
    }
}

void CLeftTreeBar::CheckInfoTemplate()
{
    CFileStatus status;
    if (!CFile::GetStatus(GetInfoTemplatePath().GetString(), status))
        return;
    const time_t changed = status.m_mtime.GetTime();
    // The test is for a different time, not a later one, so putting back an older file also
    // refills the tree. The first check has no stored time and always goes on to fill.
    if (m_infoTemplateTime && *m_infoTemplateTime == changed)
        return;
    m_infoTemplateTime = changed;
    FillInfoTree(&m_infoTree);
}

void CLeftTreeBar::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == WatchTimerId()) {
        CheckInfoTemplate();
        return;
    }
    Default();
}

// Reached through CLeftTreeCtrl::OnChildNotify. The item whose label was hit wins over the
// selected one; a double-click on an icon or on empty space falls back to the selection. Nothing
// is sent for item data 0 or without an active page frame.
void CLeftTreeBar::OnTreeDoubleClick(CTreeCtrl& tree)
{
    HTREEITEM item = tree.GetSelectedItem();
    // Where the double-click happened, not where the pointer is now: by the
    // time a busy program handles the click the pointer may be elsewhere.
    const DWORD at = ::GetMessagePos();
    // The position is packed as two signed 16-bit values. The macros keep the sign, which matters
    // on a monitor to the left of or above the main one.
    CPoint point(GET_X_LPARAM(at), GET_Y_LPARAM(at));
    tree.ScreenToClient(&point);
    UINT flags = 0;
    if (HTREEITEM hit = tree.HitTest(point, &flags); hit && (flags & TVHT_ONITEMLABEL))
        item = hit;
    else if (!item)
        return;
    const DWORD_PTR data = tree.GetItemData(item);
    CFrameWnd* page = GetActiveChildFrame();
    if (!data || !page)
        return;
    // The information tree matches neither branch: its item data is a pointer and must not go out
    // as a command number.
    if (&tree == &m_functionTree) {
        if (data != 1)
            page->SendMessage(WM_COMMAND, static_cast<WPARAM>(data), 0);
    } else if (&tree == &m_stockTree) {
        page->SendMessage(WM_COMMAND, static_cast<WPARAM>(data), 0);
        // SendMessage returns only after the page has handled the command, so the reload picks up
        // block definitions the command has changed.
        if (data == kUserBlocks || data == kUserBlocks + 1)
            FillBlockItems(item);
    }
}

// The tree's parent is the outlook bar, which gets the notification first; catching it here, when
// it is reflected back to the tree, takes it to the left bar without the outlook bar knowing about
// it.
BOOL CLeftTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message == WM_NOTIFY && header && header->code == NM_DBLCLK && m_bar) {
        m_bar->OnTreeDoubleClick(*this);
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

CLeftTreeBar* GetLeftTreeBar(bool create)
{
    // Without `create` the stored pointer is returned as it stands, which may be null. With
    // `create`, a bar that has no window does not count and is replaced.
    if ((g_leftTreeBar && g_leftTreeBar->m_hWnd) || !create)
        return g_leftTreeBar;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame)
        return g_leftTreeBar;
    delete g_leftTreeBar;
    g_leftTreeBar = nullptr;
    auto bar = std::make_unique<CLeftTreeBar>();
    // If creation fails, the unique_ptr frees the new object and the global stays null, so a later
    // request can try again.
    if (!bar->Create(frame, IDD_LEFT_TREE_BAR, 0x1408, ID_LEFT_TREE_BAR))
        return nullptr;
    bar->m_bAutoDelete = TRUE;  // goes with the main frame's window
    // Ownership passes to the window here, since m_bAutoDelete makes the bar delete itself;
    // keeping the unique_ptr would delete it twice.
    g_leftTreeBar = bar.release();
    // Unfilled until its first show.
    frame->ShowControlBar(g_leftTreeBar, FALSE, FALSE);
    return g_leftTreeBar;
}

CLeftTreeBar* ShowLeftTreeBar(int mode)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CLeftTreeBar* bar = frame ? GetLeftTreeBar(true) : nullptr;
    if (!bar)
        return nullptr;
    // The formula folder serves as the mark that the folders have been added. The order below
    // fixes their indexes: functions come first, and SetSelFolder(0) opens them.
    if (!bar->GetFolderWindow(LEFT_FOLDER_FORMULAS)) {
        bar->AddTreeFolder(&bar->FunctionTree(), LEFT_FOLDER_FUNCTIONS);
        bar->FillFunctionTree(&bar->FunctionTree());
        // The formula tree is the formula library's window, made inside the outlook bar.
        bar->AddTreeFolder(MakeFormulaTree(bar->OutlookBar()), LEFT_FOLDER_FORMULAS);
        bar->AddTreeFolder(&bar->StockTree(), LEFT_FOLDER_STOCKS);
        bar->FillStockTree();
        bar->AddTreeFolder(&bar->InfoTree(), LEFT_FOLDER_INFO);
        // Adding the information folder has only started the timer. This call fills the tree now
        // instead of 3 seconds later.
        bar->CheckInfoTemplate();
        if (bar->OutlookBar())
            bar->OutlookBar()->SetSelFolder(0);
        bar->LayoutContent();
    }
    // The last FALSE asks for the change at once and not delayed, so RecalcLayout already works
    // with the bar's new state.
    frame->ShowControlBar(bar, mode == 5, FALSE);
    frame->RecalcLayout();
    return bar;
}
