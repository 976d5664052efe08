/*
 * Shows favourites or visited pages in one tree and hands the chosen address to the active page
 * frame. Each refill deletes the items and builds them again from the store, and the number kept
 * with an item tells folder, shortcut and history entry apart when a selection arrives. Selections
 * also arrive while the tree is being filled, so m_nMode must be -1 before a refill and the new
 * mode after it. The pane lives from Open until its window is destroyed.
 */
#include "web/DialogFavHis.h"

#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "web/QKHtmlManView.h"
#include "web/QKIEView.h"

namespace {

constexpr UINT kTree = 1015;
constexpr UINT kInternetOptions = 10276;
constexpr const char* kSection = "Favorite";
constexpr int kUrlFrameKind = 1;

// Set by the constructor and cleared by the destructor, so it can point to a pane without a
// window; Open therefore tests the window too.
CQKDialogFavHis*& Instance()
{
    static CQKDialogFavHis* pane = nullptr;
    return pane;
}

}  // namespace

// --- the tree ---------------------------------------------------------------------

void CQKDirTreeCtrl::Fill(const std::vector<FavoriteEntry>& entries, HTREEITEM parent)
{
    for (const FavoriteEntry& entry : entries) {
        const bool folder = entry.IsFolder();
        HTREEITEM item = InsertItem(entry.name, parent);
        // The text shown is the bare name for both kinds, so this number is what later tells a
        // shortcut from a folder.
        SetItemData(item, folder ? kFolderItem : kFileItem);
        if (folder)
            Fill(entry.children, item);
    }
}

BOOL CQKDirTreeCtrl::DisplayTree(const CString& root, BOOL files)
{
    m_bFiles = files;
    m_strRoot = root;
    // GetFullPath appends item texts straight to the root and SetSelPath cuts the root off by its
    // length, so both need the separator: "C:\Fav" becomes "C:\Fav\".
    if (!m_strRoot.IsEmpty() && m_strRoot.Right(1) != "\\" && m_strRoot.Right(1) != "/")
        m_strRoot += "\\";
    DeleteAllItems();
    m_history.clear();
    std::vector<FavoriteEntry> entries = ReadFavorites(m_strRoot, true);
    if (!files)
        std::erase_if(entries, [](const FavoriteEntry& e) { return !e.IsFolder(); });
    Fill(entries, TVI_ROOT);
    return TRUE;
}

BOOL CQKDirTreeCtrl::DisplayHistory(const CString& storePath)
{
    DeleteAllItems();
    m_history = ReadHistory(storePath);
    for (size_t i = 0; i < m_history.size(); ++i) {
        const HistoryEntry& e = m_history[i];
        HTREEITEM item = InsertItem(e.strTitle.IsEmpty() ? e.strUrl : e.strTitle, TVI_ROOT);
        // Counting from kHistoryBase keeps clear of the folder and shortcut values: the first
        // entry gets 2, the second 3.
        SetItemData(item, kHistoryBase + i);
    }
    return TRUE;
}

CString CQKDirTreeCtrl::GetFullPath(HTREEITEM item) const
{
    if (!item)
        return CString();
    CString path;
    // Climbs to the top, putting each text in front. For "Daily" inside "News" under "C:\Fav\" the
    // path grows from "Daily" to "News\Daily" and ends as "C:\Fav\News\Daily.url"; the folder
    // gives "C:\Fav\News\".
    for (HTREEITEM at = item; at; at = GetParentItem(at))
        path = GetItemText(at) + (path.IsEmpty() ? "" : "\\") + path;
    path = m_strRoot + path;
    return GetItemData(item) == kFileItem ? path + ".url" : path + "\\";
}

BOOL CQKDirTreeCtrl::SetSelPath(const CString& path)
{
    if (path.IsEmpty() || ::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    auto upper = [](CString text) {
        text.Replace('/', '\\');
        text.MakeUpper();
        return text;
    };
    CString rest = upper(path);
    const CString root = upper(m_strRoot);
    // The root ends in a separator, so a neighbour such as "C:\FAVOLD\X" does not pass for a path
    // below "C:\FAV\".
    if (root.IsEmpty() || rest.Find(root) != 0)
        return FALSE;
    rest = rest.Mid(root.GetLength());
    CStringArray parts;
    for (int at = 0; at < rest.GetLength();) {
        int end = rest.Find('\\', at);
        if (end < 0)
            end = rest.GetLength();
        if (end > at)
            parts.Add(rest.Mid(at, end - at));
        at = end + 1;
    }
    if (parts.GetSize() == 0)
        return FALSE;
    // Items are shown without the extension, so the last part loses it too; the text is already in
    // upper case.
    if (parts[parts.GetSize() - 1].Right(4) == ".URL")
        parts[parts.GetSize() - 1] = parts[parts.GetSize() - 1].Left(parts[parts.GetSize() - 1].GetLength() - 4);
    HTREEITEM found = nullptr;
    HTREEITEM level = GetRootItem();
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        found = nullptr;
        for (HTREEITEM item = level; item; item = GetNextSiblingItem(item))
            if (upper(GetItemText(item)) == parts[i]) {
                found = item;
                break;
            }
        if (!found)
            return FALSE;
        if (i + 1 < parts.GetSize())
            Expand(found, TVE_EXPAND);
        level = GetChildItem(found);
    }
    // This raises TVN_SELCHANGED, so with m_nMode at 0 a selected shortcut is also opened; a
    // caller that only wants the selection must hold the mode at -1.
    SelectItem(found);
    return TRUE;
}

const HistoryEntry* CQKDirTreeCtrl::HistoryOf(HTREEITEM item) const
{
    const DWORD_PTR data = item ? GetItemData(item) : 0;
    // The lower bound is tested first because the subtraction is unsigned and would wrap for 0 and
    // 1. The pointer returned is good only until the next DisplayTree or DisplayHistory.
    if (data < kHistoryBase || data - kHistoryBase >= m_history.size())
        return nullptr;
    return &m_history[data - kHistoryBase];
}

// --- the pane ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CQKDialogFavHis, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_BN_CLICKED(10274, OnFavorites)
    ON_BN_CLICKED(10275, OnHistory)
    ON_BN_CLICKED(10277, OnOrganize)
    ON_BN_CLICKED(kInternetOptions, OnInternetOptions)
    ON_NOTIFY(TVN_SELCHANGED, kTree, OnSelChanged)
END_MESSAGE_MAP()

CQKDialogFavHis* CQKDialogFavHis::Current() { return Instance(); }

CQKDialogFavHis* CQKDialogFavHis::Open(CWnd* opener, const CString& folder)
{
    // A pane that is already open keeps its own opener and folder; the arguments are not applied
    // to it.
    if (CQKDialogFavHis* pane = Instance(); pane && ::IsWindow(pane->m_hWnd)) {
        pane->ShowWindow(SW_SHOW);
        pane->SetActiveWindow();
        return pane;
    }
    auto* pane = new CQKDialogFavHis(opener, folder);
    if (!pane->Create(IDD, AfxGetMainWnd())) {
        delete pane;
        return nullptr;
    }
    pane->ShowWindow(SW_SHOW);
    return pane;
}

CQKDialogFavHis::CQKDialogFavHis(CWnd* opener, const CString& folder)
    : CPymBaseDialog(IDD, nullptr), m_pOpener(opener), m_strFolder(folder)
{
    Instance() = this;
}

CQKDialogFavHis::~CQKDialogFavHis()
{
    if (Instance() == this)
        Instance() = nullptr;
}

// The pane must be made with new, and nothing may touch it once its window has been destroyed.
void CQKDialogFavHis::PostNcDestroy() { delete this; }

BOOL CQKDialogFavHis::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_wndTree.SubclassDlgItem(kTree, this);
    // The system has no Internet-options sheet to open: the button is greyed
    // rather than left to do nothing when pressed.
    if (CWnd* options = GetDlgItem(kInternetOptions))
        options->EnableWindow(FALSE);
    m_nMode = -1;
    m_wndTree.DisplayTree(m_strFolder, TRUE);
    char current[MAX_PATH + 1] = {};
    // Preselects the entry for the current directory when that lies below the folder; otherwise
    // SetSelPath returns FALSE and selects nothing. The mode is still -1, so nothing opens.
    if (::GetCurrentDirectoryA(MAX_PATH, current) > 0)
        m_wndTree.SetSelPath(current);
    m_nMode = 0;
    const char* profile = GetProgramProfilePath();
    const int left = static_cast<int>(GetPrivateProfileIntA(kSection, "NormalLeft", 400, profile));
    const int top = static_cast<int>(GetPrivateProfileIntA(kSection, "NormalTop", 200, profile));
    const int right = static_cast<int>(GetPrivateProfileIntA(kSection, "NormalRight", 650, profile));
    const int bottom = static_cast<int>(GetPrivateProfileIntA(kSection, "NormalBottom", 500, profile));
    // A stored rectangle without width or height is ignored and the dialog keeps the size it was
    // created with.
    if (right > left && bottom > top)
        MoveWindow(left, top, right - left, bottom - top);
    return TRUE;
}

void CQKDialogFavHis::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the dialog is being created, before OnInitDialog attaches the tree.
    if (!::IsWindow(m_wndTree.m_hWnd))
        return;
    CRect tree;
    m_wndTree.GetWindowRect(&tree);
    ScreenToClient(&tree);
    // The tree keeps its top edge and takes the area below it: with cx 250, cy 300 and a top of 40
    // it becomes 249 by 260. The height stops at 0 when the client area is shorter than the top.
    m_wndTree.MoveWindow(0, tree.top, cx - 1, std::max(0, cy - tree.top));
}

void CQKDialogFavHis::OnClose()
{
    // A minimised window has no useful rectangle, so the last stored one stays.
    if (!IsIconic()) {
        CRect rect;
        GetWindowRect(&rect);
        const char* profile = GetProgramProfilePath();
        auto put = [&](const char* key, int value) {
            CString text;
            text.Format("%d", value);
            WritePrivateProfileStringA(kSection, key, text, profile);
        };
        put("NormalLeft", rect.left);
        put("NormalTop", rect.top);
        put("NormalRight", rect.right);
        put("NormalBottom", rect.bottom);
    }
    // Ends in PostNcDestroy, which deletes this object, so it has to be the last step.
    DestroyWindow();
}

void CQKDialogFavHis::OnFavorites()
{
    m_nMode = -1;
    m_wndTree.DisplayTree(m_strFolder, TRUE);
    m_nMode = 0;
}

void CQKDialogFavHis::OnHistory()
{
    m_nMode = -1;
    m_wndTree.DisplayHistory();
    m_nMode = 1;
}

// The browser page opens the Favorites folder for the user to arrange; the
// tree then shows the folder as it is now.
void CQKDialogFavHis::OnOrganize()
{
    if (auto* page = dynamic_cast<CQKHtmlManView*>(m_pOpener); page && ::IsWindow(page->m_hWnd))
        page->OrganizeFavorites();
    OnFavorites();
}

// Without the system's Internet-options object nothing opens (the button is
// greyed).
void CQKDialogFavHis::OnInternetOptions() {}

void CQKDialogFavHis::OnSelChanged(NMHDR*, LRESULT* pResult)
{
    if (pResult)
        *pResult = 0;
    if (m_nMode < 0)
        return;  // selections while the tree fills
    HTREEITEM item = m_wndTree.GetSelectedItem();
    if (!item)
        return;
    if (m_nMode == 1) {
        if (const HistoryEntry* entry = m_wndTree.HistoryOf(item))
            OpenAddress(entry->strUrl);
        return;
    }
    if (m_wndTree.GetItemData(item) == CQKDirTreeCtrl::kFolderItem) {
        m_wndTree.Expand(item, TVE_EXPAND);
        return;
    }
    // The address is read from the shortcut file now, not taken from the scan that filled the
    // tree, so a later change to the file counts.
    const CString address = CQKIEView::ReadUrlFile(m_wndTree.GetFullPath(item));
    if (address.IsEmpty()) {
        AfxMessageBox("不能打开！");
        return;
    }
    OpenAddress(address);
}

void CQKDialogFavHis::OpenAddress(const CString& address)
{
    CPageFrameBase* frame = GetActivePageFrame();
    if (!frame || address.IsEmpty())
        return;
    DragDataRecord record;
    record.Reset();
    record.code = kUrlFrameKind;
    record.SetText(address);
    tidemark::window::SendPayload<drag::OpenLink>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
}
