#pragma once
// CMainFrame: the program's one MDI main window. It carries the docking
// kit's menu bar (and the hidden main tool bar), the boss key and the
// one-shot start-up timer, passes the program's registered messages and its
// commands on to the active page frame, turns page-tab clicks into page
// actions, and closes the program: after the optional confirmation it
// writes its settings back, saves the bar layout and leaves the message loop.

#include <cstdint>
#include <map>

#include "platform/base/Map.h"
#include "platform/frame/ExtMenuControlBar.h"
#include "platform/frame/ExtToolControlBar.h"
#include "platform/frame/MDIFrameWnd.h"

class CPageFrameBase;
class CPymCoolTab;
class CQKStatusBarWnd;

// The frame's own marker in WM_SETTEXT: only texts carrying it change the caption.
constexpr WPARAM MAINFRAME_TEXT_MARKER = 12;
// The boss key's hot-key id.
constexpr int BOSS_KEY_ID = 99998;
// Resources of the frame.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_MAIN_TOOLBAR = 26151;
constexpr UINT IDI_MAINFRAME = 10111;
constexpr UINT ID_MAIN_TOOLBAR = 59423;
// The line-study tool bar the drawing-tool command floats (same bar id).
constexpr UINT IDR_DRAWING_TOOLBAR = 10162;
// The program is asked from outside to end: closes as the exit command
// does, without the confirmation.
constexpr UINT ID_END_ON_REQUEST = 0xE7F0;
// 资讯 → 资料浏览 and 信息树浏览: the pages of these templates.
constexpr UINT ID_INFO_BROWSE_PAGE = 28491;
constexpr UINT ID_INFO_TREE_PAGE = 28496;

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CFrameWnd* GetActiveFrame() override;
    HMENU GetWindowMenuPopup(HMENU hMenuBar) override;
    // The active page changed (or its title): the caption band shows it.
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    // The active MDI child when it is live and shown (or not pseudo-inactive).
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;

    // Reads the frame's options of the public data: boss key, data-tip limits.
    void ApplyFrameOptions();
    // Rebuilds the page-tab strip (shown when "页面管理是否显示" of "Tab设置" in
    // AdvanceFile.cfg is not 0).
    void RebuildTabManager();
    // Boss key: hides a visible main window, brings a hidden one back on top.
    void ToggleBossKey();
    // The orderly end after the confirmation: writes the settings back,
    // saves the bar layout, closes the channels and leaves the loop with 0.
    void EndProgram();
    // Whether closing asks "是否退出系统？" when the option says so; an
    // update about to be installed turns the question off.
    static void SetExitQuestion(bool ask);
    // Sends WM_CLOSE to every live frame of the thread but this one and `except`.
    void CloseAllFrames(CWnd* except);

    // The caption text of a page frame, shown in the caption band while the
    // page is active; empty for a page without one.
    void SetPageCaption(HWND page, const CString& text);
    CString GetPageCaption(HWND page) const;
    // The program's title (string resource 128).
    const CString& TitleText() const { return m_titleText; }

    CExtMenuControlBar& MenuBar() { return m_menuBar; }
    CExtToolControlBar& MainToolBar() { return m_mainToolBar; }
    CQKStatusBarWnd* StatusWindow() const { return m_statusWindow; }
    // The order-entry bar: made and shown on the first call, then shown or hidden.
    void ToggleOrderEntryBar();
    // The floating drawing-tool bar (line studies): made on the first call,
    // then shown when hidden and hidden when shown; each time it shows it
    // floats 200 pixels left of the window's right edge and 50 below its top.
    void ToggleFloatingToolBar();
    // 1 while the drawing-tool bar shows, 0 while hidden, -1 before it exists.
    int FloatingToolBarVisible() const;
    CExtToolControlBar& FloatingToolBar() { return m_floatingToolBar; }
    // Saves the kit's bar state into the bar-layout file; failures are logged.
    void SaveBarLayout();
    // Restores the bars from the bar-layout file; a missing or damaged file
    // leaves them as they were made.
    BOOL LoadBarLayout();
    CMapWordToPtr& BarMap() { return m_barMap; }
    uint16_t Options() const { return m_options; }
    void SetOptions(uint16_t options) { m_options = options; }

    // Registered-message handlers (the forwarding rule: the same message to
    // the active page frame, its result back).
    virtual LRESULT OnPymCommData(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnPymWindowDataExchange(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCompileData(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCompileUpdateData(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDownloadMessage(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnGetPymMain(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnMenuSelectMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnChangeActiveTab(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnTabRightButtonUp(WPARAM wParam, LPARAM lParam);

    // The page action of a tab: code -8 (the strip's close button) closes
    // the page frame of the window, saving its page, unless it is the only
    // one; any other code activates it and has it request its cells. FALSE
    // when the window is no page frame or nothing happened.
    BOOL ActivateOrClosePage(HWND pageWindow, int code);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
    afx_msg LRESULT OnDownloadOtherMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInformationRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnForwardAllMenu(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDownloadDataMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOutsideShowStock(WPARAM wParam, LPARAM lParam);
    afx_msg void OnHelpTopics();
    afx_msg void OnEndOnRequest();
    afx_msg void OnContextHelp();
    afx_msg void OnOrderEntry() { ToggleOrderEntryBar(); }
    afx_msg void OnInfoTree();
    afx_msg void OnInfoPage(UINT id);
    afx_msg void OnUpdateInfoTree(CCmdUI* pCmdUI);
    // The tip of the day on command (a page frame that has a page answers it first).
    afx_msg void OnDailyTip();
    afx_msg void OnUpdateWindowMenu(CCmdUI* pCmdUI);
    // Main-menu popups completed when they open (MainMenu.cpp).
    afx_msg void OnUpdateInfoMenu(CCmdUI* pCmdUI);
    afx_msg void OnUpdateMainMenuAdditions(CCmdUI* pCmdUI);
    afx_msg void OnUpdateExternalPrograms(CCmdUI* pCmdUI);
    afx_msg void OnUpdateServiceNotice(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSchemeList(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSchemeEntry(CCmdUI* pCmdUI);
    afx_msg void OnSchemeEntry(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateBars();
    // Opens the page a tab stands for and links the tab to its frame.
    LRESULT OpenTabPage(CPymCoolTab* strip, int index, const CString& name);
    // The right-click menu of a page tab.
    void ShowPageTabMenu(CPymCoolTab* strip, int index);
    // The page dialog on the tab's page: a rename the page settings take
    // renames the tab; the edited record goes back into the frame.
    void EditPageProperties(CPymCoolTab* strip, int index, CPageFrameBase* page);
    // The right-click menu of the strip's empty part: the work areas.
    void ShowWorkAreaMenu();
    UINT_PTR StartupTimerId() const { return reinterpret_cast<UINT_PTR>(this) + 101; }

    CExtMenuControlBar m_menuBar;
    CExtToolControlBar m_floatingToolBar;
    CExtToolControlBar m_mainToolBar;
    CMapWordToPtr m_barMap;
    CQKStatusBarWnd* m_statusWindow = nullptr;  // cleared by its bar when it goes
    uint16_t m_options = 0;
    CString m_titleText;
    // Kept by window, so a closed page's text goes with it.
    std::map<HWND, CString> m_pageCaptions;
};

// The active page frame of the main frame (NULL: the application's main
// window): its active MDI child, or NULL before the first page opens.
CFrameWnd* GetActiveChildFrame(CMainFrame* frame = nullptr);
// Sets the active page's caption: "page-title", the title alone for a page
// without a name, empty for a named page without a title. An empty title is
// replaced by the active view's title unless `keep` is set.
void UpdateMainTitle(const char* title, BOOL keep);
// Calls ShowWindow only when it changes something; the show command (0 for NULL).
int ShowWindowIfNeeded(CWnd* wnd, int showCommand);
// The stock code an outside program passes in wParam: its hexadecimal
// digits, left-padded with "0" to six characters.
CString OutsideStockCodeText(WPARAM wParam);
// Shows the menu (its first item's submenu when that opens one) through the
// docking kit's popup at the screen point with the kit's flags; the chosen
// command, 0 without owner or menu or when nothing was chosen.
UINT TrackOwnerDrawPopupMenu(CWnd* owner, CMenu* menu, int x, int y, UINT flags);
// TRUE when the DC (NULL: the screen's) has 1 to 8 bits per pixel.
BOOL IsLowColorDisplay(HDC dc);
// The folder chosen in the shell's folder browser, with a trailing
// backslash; empty when nothing was chosen.
CString BrowseForFolderPath(const char* title, UINT flags);
// Whether "PYM_DOWNLOADDATA_MSG" is passed on: the update reminder date of
// update.ini is 0, -1 or after today (a YYYYMMDD integer).
BOOL UpdateReminderAllowsForward(int reminderDate, int today);

// Gives the page frames' drawing-tool command (30007) and its check mark to
// the main frame's floating drawing-tool bar; the main frame installs it
// when it is made.
void InstallDrawingToolBarHooks();
