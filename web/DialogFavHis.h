#pragma once
// CQKDialogFavHis: the browser's favourites and history pane: a tree of the
// Favorites folder (sub-folders, then shortcuts) or of the visited pages
// (newest first), with buttons to switch between the two. Choosing an entry
// shows its address in the program's browser page. One pane at a time; it
// deletes itself when closed.

#include <vector>

#include "platform/controls/TreeCtrl.h"
#include "controls/PymBaseDialog.h"
#include "web/FavoritesStore.h"

// The folder-and-shortcut tree. Item data: 1 a folder, 0 a shortcut, a
// history item's index + 2 in the history list.
class CQKDirTreeCtrl : public CTreeCtrl {
public:
    static constexpr DWORD_PTR kFolderItem = 1;
    static constexpr DWORD_PTR kFileItem = 0;
    static constexpr DWORD_PTR kHistoryBase = 2;

    // The root folder's sub-folders and (files) shortcuts.
    BOOL DisplayTree(const CString& root, BOOL files);
    BOOL DisplayHistory(const CString& storePath = HistoryFilePath());
    // The shortcut file or folder of an item: the root, then the item
    // texts from the top down; a shortcut ends in ".url".
    CString GetFullPath(HTREEITEM item) const;
    const HistoryEntry* HistoryOf(HTREEITEM item) const;
    // Expands the tree along the path's folders below the root (names
    // compared without case; a shortcut's ".url" may be given) and selects
    // the last; FALSE when the path does not exist or the tree lacks it.
    BOOL SetSelPath(const CString& path);

    CString m_strError;

private:
    void Fill(const std::vector<FavoriteEntry>& entries, HTREEITEM parent);

    CString m_strRoot;
    std::vector<HistoryEntry> m_history;
    BOOL m_bFiles = TRUE;
};

class CQKDialogFavHis : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 145;
    // Opens the one pane on the folder, or brings it forward.
    static CQKDialogFavHis* Open(CWnd* opener, const CString& folder);
    static CQKDialogFavHis* Current();

    CQKDialogFavHis(CWnd* opener, const CString& folder);
    ~CQKDialogFavHis() override;

    CQKDirTreeCtrl& Tree() { return m_wndTree; }
    int Mode() const { return m_nMode; }

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnFavorites();
    afx_msg void OnHistory();
    afx_msg void OnOrganize();
    afx_msg void OnInternetOptions();
    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    // The address goes to the browser page of the active page frame.
    void OpenAddress(const CString& address);

    CWnd* m_pOpener;
    CString m_strFolder;
    CQKDirTreeCtrl m_wndTree;
    int m_nMode = 0;  // 0 favourites, 1 history, -1 while the tree fills
};
