#pragma once
// CLeftTreeBar ("袖里匣"): a resizable bar on the left of the main frame.
// Under a thin title strip with a close box, an outlook-style bar holds
// folders of trees: the program's functions, the formula tree, the stock
// classes and blocks, and the information tree filled from the template
// file "InfoTempl.cfg", which is watched and reloaded when it changes.
// Double-clicking a function or stock item sends its command to the
// active page.

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "frames/DlgToolBarBase.h"
#include "platform/controls/ToolTipCtrl.h"
#include "platform/controls/TreeCtrl.h"

class CLomCoolOutBarCtrl;

constexpr UINT IDD_LEFT_TREE_BAR = 30848;
constexpr UINT ID_LEFT_TREE_BAR = 4112;
constexpr UINT IDC_OUTLOOK_BAR = 32800;
constexpr UINT IDC_FUNCTION_TREE = 32801;
constexpr UINT IDC_STOCK_TREE = 32802;
constexpr UINT IDC_LEFT_INFO_TREE = 32803;
constexpr UINT INFO_TEMPLATE_WATCH_MS = 3000;
// Folder kinds of the outlook bar.
constexpr int LEFT_FOLDER_FUNCTIONS = 1;
constexpr int LEFT_FOLDER_FORMULAS = 2;
constexpr int LEFT_FOLDER_STOCKS = 3;
constexpr int LEFT_FOLDER_FAVOURITES = 4;
constexpr int LEFT_FOLDER_INFO = 5;

// An information item of the template: kind 1, 2 or a character code, and its target.
struct LeftInfoItem {
    uint8_t kind = 0;
    CString target;
};

class CLeftTreeBar;

// A tree of the bar: its double-click goes to the bar.
class CLeftTreeCtrl : public CTreeCtrl {
public:
    explicit CLeftTreeCtrl(CLeftTreeBar* bar) : m_bar(bar) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CLeftTreeBar* m_bar;
};

class CLeftTreeBar : public CDlgToolBarBase {
    DECLARE_DYNAMIC(CLeftTreeBar)
public:
    CLeftTreeBar();
    ~CLeftTreeBar() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT OnColorChange(WPARAM, LPARAM) override;
    void LayoutContent() override;
    CSize GetDefaultSize() const override { return CSize(180, 200); }
    virtual BOOL RefreshColors() { OnColorChange(0, 0); return TRUE; }

    // The caption of a folder kind; asking for the information folder's
    // caption starts the template file watch.
    CString GetFolderCaption(int kind);
    // Appends a folder of the kind with the tree (or none); its index, -1 without the outlook bar.
    int AddTreeFolder(CWnd* tree, int kind);
    CWnd* GetFolderWindow(int kind) const;
    // Copies a menu into the tree below the parent: popups as folders, commands as leaves.
    void FillTreeFromMenu(HMENU menu, CTreeCtrl* tree, HTREEITEM parent);
    void FillFunctionTree(CTreeCtrl* tree);
    void FillStockTree();
    void FillInfoTree(CTreeCtrl* tree);
    // The template file: the profile's "资讯"/"文件名", else "InfoTempl.cfg"
    // (written back); an empty file is made when it is missing.
    static CString GetInfoTemplatePath();
    // Checks the template file's time and refills the information tree when it changed.
    void CheckInfoTemplate();

    CTreeCtrl& FunctionTree() { return m_functionTree; }
    CTreeCtrl& StockTree() { return m_stockTree; }
    CTreeCtrl& InfoTree() { return m_infoTree; }
    CLomCoolOutBarCtrl* OutlookBar() const { return m_outlook.get(); }
    // A double-click on the tree's selected item (or the label under the
    // pointer): its command goes to the active page.
    void OnTreeDoubleClick(CTreeCtrl& tree);
    // The tool tip text now shown for the title strip.
    const CString& TipText() const { return m_tipText; }
    // The close box of the title strip, in client coordinates.
    CRect CloseBox() const;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyTreeColors(CWnd* tree);
    void FillBlockItems(HTREEITEM parent);
    UINT_PTR WatchTimerId() const { return 0x1F00; }

    CToolTipCtrl m_tip;
    CString m_tipText = "袖里匣";
    std::unique_ptr<CLomCoolOutBarCtrl> m_outlook;
    CLeftTreeCtrl m_functionTree{this};
    CLeftTreeCtrl m_stockTree{this};
    CLeftTreeCtrl m_infoTree{this};
    std::vector<std::unique_ptr<LeftInfoItem>> m_infoItems;
    // The template file's time when this bar's information tree was last
    // filled; a new bar has none, so it always fills its tree once.
    std::optional<time_t> m_infoTemplateTime;
    bool m_watching = false;
};

// The program's one left tree bar: made in the main frame on the first
// request and filled on its first show; mode 5 shows it, any other mode
// hides it. The bar, or NULL when the main window is no main frame.
CLeftTreeBar* ShowLeftTreeBar(int mode);
// The bar; with `create` it is made (hidden, unfilled) when there is none
// and the main window is a main frame.
CLeftTreeBar* GetLeftTreeBar(bool create = false);
