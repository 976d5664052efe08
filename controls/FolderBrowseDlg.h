#pragma once
// CFolderBrowseDlg: the program's folder chooser over the shell name space.
// Branches are filled when first opened; the file-system path of the
// selected folder shows in the edit and is handed back on OK.

#include "platform/controls/ShellFolder.h"
#include "platform/controls/TreeCtrl.h"
#include "controls/PymBaseDialog.h"

// The shell data of one tree item (shell allocator memory, owned by the item).
struct ShellTreeItem {
    IShellFolder* parentFolder;  // one reference held
    LPITEMIDLIST relative;       // one level, relative to the parent folder
    LPITEMIDLIST absolute;
};

// Shell helpers of the chooser.
void* ShellAllocZero(size_t size);
LPITEMIDLIST ConcatIDLists(LPCITEMIDLIST first, LPCITEMIDLIST second);
LPITEMIDLIST CopyItemID(LPCITEMIDLIST list);
BOOL StrRetToAnsi(IShellFolder* folder, LPCITEMIDLIST item, STRRET* name, char* buffer);
int GetShellIconIndex(LPCITEMIDLIST absolute, UINT flags);

class CFolderBrowseDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 26114;
    static constexpr int kTree = 26115;
    static constexpr int kPath = 26116;
    static constexpr int kNewFolder = 26117;

    CFolderBrowseDlg(CWnd* parent, CString* result);
    ~CFolderBrowseDlg() override;

    BOOL OnInitDialog() override;
    void PopulateShellTree();
    const CString& GetCurrentPath() const { return m_path; }
    CTreeCtrl& GetTree() { return m_tree; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnNewFolder() {}
    DECLARE_MESSAGE_MAP()

private:
    CTreeCtrl m_tree;
    CString m_path;
    CString* m_result;

    void EnumerateChildren(IShellFolder* folder, LPCITEMIDLIST parentAbsolute, HTREEITEM parent);
    void SortChildren(HTREEITEM parent);
    IShellFolder* BindFolder(HTREEITEM item);
};
