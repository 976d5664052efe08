#pragma once
// CDlgToolBarMain: a left bar with a tool bar of eleven function buttons.

#include <memory>

#include "frames/DlgToolBarBase.h"

class CToolBarCtrlEx;

constexpr UINT IDB_MAIN_TOOLS = 28598;

class CDlgToolBarMain : public CDlgToolBarBase {
    DECLARE_DYNAMIC(CDlgToolBarMain)
public:
    CDlgToolBarMain();
    ~CDlgToolBarMain() override;

    // The commands of the buttons, in order.
    static const UINT* Commands(int* count);
    CToolBarCtrlEx* ToolBar() const { return m_toolBar.get(); }

    void LayoutContent() override;
    void ReleaseContent() override;
    CSize GetDefaultSize() const override { return CSize(30, 30); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CToolBarCtrlEx> m_toolBar;
};
