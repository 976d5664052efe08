#pragma once
// CPymSplitViewInfo: the view of a page frame's information bar: a tab
// view whose tabs are information pages: "信息地雷", "分类资料" and the
// pages the program profile lists under "InfoTabPage". Each tab's page
// shows the stock of the page that was active when the bar was made.

#include "draw/base/PageStockRecord.h"
#include "pages/QKSplitViewBase.h"

class CViewCutPage;
class CDialogBarBaseEx;

// One tab of the view.
struct SplitUnitRecord {
    CString name;
    CString text;  // a path or address for the tab's page
    PageStockRecord block;
    int id = -1;  // page template id, -1 for none
    CRuntimeClass* viewClass = nullptr;
};

class CPymSplitViewInfo : public CQKSplitViewBase {
    DECLARE_DYNCREATE(CPymSplitViewInfo)
public:
    CPymSplitViewInfo() = default;

    // The tab of the record; NULL without a record or class, or when its
    // page cannot be made.
    CView* AddInfoUnit(const SplitUnitRecord* record, BOOL activate);
    CDialogBarBaseEx* GetParentBar() const;
    CViewCutPage* GetLinkedPage() const { return m_pLinkedPage; }
    void SetLinkedPage(CViewCutPage* page) { m_pLinkedPage = page; }
    // The strip's notifications (codes of CPymCoolTab); 1 when acted on.
    BOOL OnTabNotify(int index, int code);
    int OnTabSelChange(int index, int code) override { return OnTabNotify(index, code); }
    int OnUnitCommand(int, BOOL) override { return 0; }

    // The strip's fixed items: "^" lists the tabs, "操" opens the bar's menu.
    static constexpr int kTabListItem = 0x1000;
    static constexpr int kBarMenuItem = 0x4000;

protected:
    void AddFixedItems();
    afx_msg void OnContextMenu(CWnd*, CPoint) {}
    afx_msg LRESULT OnStripNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStripRightButton(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CViewCutPage* m_pLinkedPage = nullptr;  // not owned
};
