#pragma once
// CDlgToolBarStatus: the bottom bar of the main frame that hosts the
// program's status window (and, when the option file asks for it, the room
// of a hypertext strip above it). Not resizable; docked at the bottom; its
// menu offers no left or right docking.

#include <memory>

#include "frames/DlgToolBarBase.h"
#include "shell/MainFrmTopTitle.h"

class CQKStatusBarWnd;

// The status window's control id and the strip's template.
constexpr UINT IDC_STATUS_WINDOW = 1001;

class CDlgToolBarStatus : public CDlgToolBarBase {
    DECLARE_DYNAMIC(CDlgToolBarStatus)
public:
    CDlgToolBarStatus();
    ~CDlgToolBarStatus() override;

    // Makes the status window as the bar's child and records it in the
    // creator's slot; NULL when it cannot be made.
    CQKStatusBarWnd* CreateStatusWindow(CQKStatusBarWnd** ownerSlot);
    CQKStatusBarWnd* StatusWindow() const { return m_statusWindow; }

    void LayoutContent() override;
    void ReleaseContent() override;
    CSize GetDefaultSize() const override;
    BOOL OffersSideDocking() const override { return FALSE; }
    // The status window's share of the bar (the strip's room stays).
    BOOL SetContentHeight(int height) override;

    // The strip's height option of "FilterMenu.cfg" (0: no strip).
    static int HypertextStripHeight();
    // Makes the hypertext strip above the status window when the option
    // file switches it on (mode 2 only); an existing strip is returned.
    CMainFrmTopTitle* CreateHypertextStrip(int mode);
    CMainFrmTopTitle* HypertextStrip() const { return m_strip.get(); }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    CQKStatusBarWnd* m_statusWindow = nullptr;
    int m_statusHeight = 20;  // until the status window fits it to its font
    CQKStatusBarWnd** m_ownerSlot = nullptr;
    std::unique_ptr<CMainFrmTopTitle> m_strip;
};
