#pragma once
// The main frame's side of the page frames' road to the bars (IShellBars)
// and of the views' road to the hot-key table.

#include "pages/ShellBars.h"

class CMainFrameShellBars : public IShellBars {
public:
    CWnd* GetLeftTreeBar(BOOL create) override;
    CWnd* ShowLeftTreeBar(int showCommand) override;
    CWnd* GetMainWndData(int id) override;
    CControlBar* CreateFrameBar(CMapWordToPtr* map, CFrameWnd* frame, CView* pageView, UINT type) override;
    CControlBar* FindFrameBar(CMapWordToPtr* map, UINT type) override;
    void RemoveAllFrameBars(CMapWordToPtr* map, BOOL destroy) override;
    CWnd* GetBarView(CControlBar* bar) override;
    CMapWordToPtr* OwnerBarMapOf(CWnd* parent) override;
    void ShowPromptText(const CString& text) override;
    BOOL RebuildMainMenu(int menuResource) override;
};

// Installs the program's one implementation and the hot-key look-up the
// page views dispatch through; the main frame calls it when it is created.
void InstallShellBars();
