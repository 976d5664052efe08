/*
 * Fills a tree with shell folders one level at a time and turns the selection into a path.
 * PopulateShellTree lists the desktop; deeper levels come from EnumerateChildren, called by the
 * expanding and selection handlers, which use the TVIS_EXPANDEDONCE state to tell that a branch is
 * already filled. A ShellTreeItem travels in the item's lParam: BindFolder opens the folder from
 * it, CompareShellItems sorts by it and OnDeleteItem releases it. OnSelChanged writes the path to
 * the edit, and OnOK reads it back from there.
 */
#include "controls/FolderBrowseDlg.h"

#include <cstring>

#include "platform/base/TextEncoding.h"
#include "platform/controls/ShellFileInfo.h"

namespace {

// The lookup runs once and its outcome is kept, so after a failure callers go on getting null and
// must test for it.
IMalloc* ShellAllocator()
{
    static IMalloc* allocator = [] {
        IMalloc* found = nullptr;
        return SUCCEEDED(::SHGetMalloc(&found)) ? found : nullptr;
    }();
    return allocator;
}

void ShellFree(void* memory)
{
    if (memory && ShellAllocator())
        ShellAllocator()->Free(memory);
}

int CALLBACK CompareShellItems(LPARAM first, LPARAM second, LPARAM)
{
    const auto* a = reinterpret_cast<const ShellTreeItem*>(first);
    const auto* b = reinterpret_cast<const ShellTreeItem*>(second);
    if (!a || !b || !a->parentFolder)
        return 0;
    const HRESULT result = a->parentFolder->CompareIDs(0, a->relative, b->relative);
    // CompareIDs returns a signed 16-bit order in the code part of the HRESULT. The cast restores
    // the sign: 0xFFFF becomes -1 instead of 65535, which would reverse the pair.
    return FAILED(result) ? 0 : static_cast<short>(HRESULT_CODE(result));
}

}  // namespace

// The zero fill matters: CopyItemID takes its list terminator from it, as does ConcatIDLists
// without a second list. The caller owns the block and returns it through ShellFree.
void* ShellAllocZero(size_t size)
{
    IMalloc* allocator = ShellAllocator();
    void* memory = allocator ? allocator->Alloc(size) : nullptr;
    if (memory)
        std::memset(memory, 0, size);
    return memory;
}

// The first list loses its two-byte terminator so that the second follows directly: sizes 22 and
// 14 give 20 + 14 = 34 bytes. A null first list, as at the desktop level, makes this a plain copy
// of the second.
LPITEMIDLIST ConcatIDLists(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    const UINT firstSize = first ? ::ILGetSize(first) - 2 : 0;  // without its terminator
    const UINT secondSize = second ? ::ILGetSize(second) : 2;
    auto* list = static_cast<BYTE*>(ShellAllocZero(firstSize + secondSize));
    if (!list)
        return nullptr;
    if (first)
        std::memcpy(list, first, firstSize);
    if (second)
        std::memcpy(list + firstSize, second, secondSize);
    return reinterpret_cast<LPITEMIDLIST>(list);
}

// Copies the first level of the list. An item with cb 18 gets 20 bytes, the last two staying zero
// as the terminator.
LPITEMIDLIST CopyItemID(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    const UINT size = list->mkid.cb;
    auto* copy = static_cast<BYTE*>(ShellAllocZero(size + 2));
    if (copy)
        std::memcpy(copy, list, size);
    return reinterpret_cast<LPITEMIDLIST>(copy);
}

// The buffer must hold MAX_PATH bytes. strncpy adds no terminator when it reaches its limit, so
// the cases that copy set the last byte themselves.
BOOL StrRetToAnsi(IShellFolder*, LPCITEMIDLIST item, STRRET* name, char* buffer)
{
    if (!name || !buffer)
        return FALSE;
    switch (name->uType) {
    case STRRET_WSTR: {
        std::string text;
        // Builds UTF-8: U+00E9 becomes 0xC3 0xA9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
        for (const WCHAR* p = name->pOleStr; p && *p; ++p) {
            const char32_t c = *p;  // the names the shell gives here are in the basic plane
            if (c < 0x80)
                text += static_cast<char>(c);
            else if (c < 0x800)
                text += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            else
                text += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (c & 0x3F))};
        }
        ::CoTaskMemFree(name->pOleStr);
        name->pOleStr = nullptr;
        std::strncpy(buffer, text.c_str(), MAX_PATH - 1);
        buffer[MAX_PATH - 1] = '\0';
        return TRUE;
    }
    case STRRET_OFFSET:
        if (!item)
            return FALSE;
        std::strncpy(buffer, reinterpret_cast<const char*>(item) + name->uOffset, MAX_PATH - 1);
        buffer[MAX_PATH - 1] = '\0';
        return TRUE;
    case STRRET_CSTR:
        std::strncpy(buffer, name->cStr, MAX_PATH - 1);
        buffer[MAX_PATH - 1] = '\0';
        return TRUE;
    default:
        return FALSE;
    }
}

int GetShellIconIndex(LPCITEMIDLIST absolute, UINT flags)
{
    SHFILEINFOA info{};
    ::SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info, flags);
    return info.iIcon;
}

BEGIN_MESSAGE_MAP(CFolderBrowseDlg, CPymBaseDialog)
    ON_NOTIFY(TVN_ITEMEXPANDING, kTree, OnItemExpanding)
    ON_NOTIFY(TVN_SELCHANGED, kTree, OnSelChanged)
    ON_NOTIFY(TVN_DELETEITEM, kTree, OnDeleteItem)
    ON_NOTIFY(NM_RCLICK, kTree, OnRightClick)
    ON_BN_CLICKED(kNewFolder, OnNewFolder)
END_MESSAGE_MAP()

CFolderBrowseDlg::CFolderBrowseDlg(CWnd* parent, CString* result) : CPymBaseDialog(IDD, parent), m_result(result) {}

CFolderBrowseDlg::~CFolderBrowseDlg() = default;

void CFolderBrowseDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kTree, m_tree);
}

BOOL CFolderBrowseDlg::OnInitDialog()
{
    // The base call comes first because m_tree has no window until the data exchange attaches it.
    CPymBaseDialog::OnInitDialog();
    SHFILEINFOA info{};
    // With SHGFI_SYSICONINDEX the call returns the system image list, which the indices from
    // GetShellIconIndex refer to. The system owns it.
    const auto images =
        static_cast<LPARAM>(::SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    m_tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, images);
    PopulateShellTree();
    return TRUE;
}

void CFolderBrowseDlg::PopulateShellTree()
{
    IShellFolder* desktop = nullptr;
    if (!ShellAllocator() || FAILED(::SHGetDesktopFolder(&desktop)) || !desktop)
        return;
    m_tree.DeleteAllItems();
    EnumerateChildren(desktop, nullptr, TVI_ROOT);
    SortChildren(TVI_ROOT);
    // Expanding sends TVN_ITEMEXPANDING, which fills the first branch; selecting then runs
    // OnSelChanged, which shows the path if there is one.
    if (HTREEITEM first = m_tree.GetRootItem()) {
        m_tree.Expand(first, TVE_EXPAND);
        m_tree.SelectItem(first);
    }
    desktop->Release();
}

void CFolderBrowseDlg::EnumerateChildren(IShellFolder* folder, LPCITEMIDLIST parentAbsolute, HTREEITEM parent)
{
    IEnumIDList* items = nullptr;
    if (FAILED(folder->EnumObjects(m_hWnd, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items)) || !items)
        return;
    HTREEITEM after = TVI_FIRST;
    LPITEMIDLIST child = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
        // GetAttributesOf reads the wanted flags from this variable and overwrites it with those
        // that apply, so it is set anew for each child.
        SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
        LPCITEMIDLIST one = child;
        folder->GetAttributesOf(1, &one, &attributes);
        if (!(attributes & SFGAO_FOLDER)) {
            ShellFree(child);
            continue;
        }
        STRRET name{};
        char text[MAX_PATH] = {};
        auto* data = static_cast<ShellTreeItem*>(ShellAllocZero(sizeof(ShellTreeItem)));
        if (FAILED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &name)) || !StrRetToAnsi(folder, child, &name, text) ||
            !data) {
            ShellFree(data);
            ShellFree(child);
            break;
        }
        // The item holds its own reference, given back in OnDeleteItem, so callers can release
        // their folder as soon as this method returns.
        data->parentFolder = folder;
        folder->AddRef();
        data->relative = CopyItemID(child);
        data->absolute = ConcatIDLists(parentAbsolute, child);
        ShellFree(child);
        TVINSERTSTRUCTA insert{};
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = text;
        insert.item.iImage = GetShellIconIndex(data->absolute, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        insert.item.iSelectedImage =
            GetShellIconIndex(data->absolute, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
        insert.item.lParam = reinterpret_cast<LPARAM>(data);
        if (attributes & SFGAO_HASSUBFOLDER) {
            insert.item.mask |= TVIF_CHILDREN;
            insert.item.cChildren = 1;
        }
        after = m_tree.InsertItem(&insert);
    }
    items->Release();
}

void CFolderBrowseDlg::SortChildren(HTREEITEM parent)
{
    TVSORTCB sort{parent, &CompareShellItems, 0};
    m_tree.SortChildrenCB(&sort);
}

// Returns a new reference that the caller must release, or null when there is no item, no data or
// the bind fails.
IShellFolder* CFolderBrowseDlg::BindFolder(HTREEITEM item)
{
    auto* data = item ? reinterpret_cast<ShellTreeItem*>(m_tree.GetItemData(item)) : nullptr;
    IShellFolder* folder = nullptr;
    if (!data || !data->parentFolder ||
        FAILED(data->parentFolder->BindToObject(data->relative, nullptr, IID_IShellFolder,
                                                reinterpret_cast<void**>(&folder))))
        return nullptr;
    return folder;
}

void CFolderBrowseDlg::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* notice = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    HTREEITEM item = notice->itemNew.hItem;
    // The tree sets this state once a branch has opened. Without the test, a second expansion
    // would add the same children again.
    if (m_tree.GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE)
        return;
    if (IShellFolder* folder = BindFolder(item)) {
        auto* data = reinterpret_cast<ShellTreeItem*>(m_tree.GetItemData(item));
        EnumerateChildren(folder, data->absolute, item);
        SortChildren(item);
        folder->Release();
    }
}

void CFolderBrowseDlg::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* notice = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    HTREEITEM item = m_tree.GetSelectedItem();
    IShellFolder* folder = BindFolder(item);
    if (!folder)
        return;
    auto* data = reinterpret_cast<ShellTreeItem*>(m_tree.GetItemData(item));
    SFGAOF attributes = SFGAO_FILESYSTEM;
    LPCITEMIDLIST one = data->relative;
    data->parentFolder->GetAttributesOf(1, &one, &attributes);
    char path[MAX_PATH] = {};
    if ((attributes & SFGAO_FILESYSTEM) && ::SHGetPathFromIDListA(data->absolute, path)) {
        m_path = path;
        SetDlgItemText(kPath, m_path);
    }
    // A click fills the branch without opening it, so the tree does not set TVIS_EXPANDEDONCE
    // itself. Setting it here keeps OnItemExpanding from adding the children twice. Selection by
    // keyboard or code leaves the filling to the expansion.
    if (notice->action == TVC_BYMOUSE && !(m_tree.GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE)) {
        EnumerateChildren(folder, data->absolute, item);
        SortChildren(item);
        m_tree.SetItemState(item, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
    }
    folder->Release();
}

void CFolderBrowseDlg::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* notice = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    // A deletion passes the item's lParam in itemOld. The struct is freed last because its members
    // are needed to free the rest.
    auto* data = reinterpret_cast<ShellTreeItem*>(notice->itemOld.lParam);
    if (!data)
        return;
    if (data->parentFolder)
        data->parentFolder->Release();
    ShellFree(data->relative);
    ShellFree(data->absolute);
    ShellFree(data);
}

void CFolderBrowseDlg::OnRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CPoint point;
    ::GetCursorPos(&point);
    m_tree.ScreenToClient(&point);
    if (HTREEITEM item = m_tree.HitTest(point))
        m_tree.SelectItem(item);
}

void CFolderBrowseDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Takes the text standing in the edit, not m_path, and does so before the base call ends the
    // dialog. The caller's string must outlive the dialog.
    if (m_result)
        GetDlgItemText(kPath, *m_result);
    CPymBaseDialog::OnOK();
}
