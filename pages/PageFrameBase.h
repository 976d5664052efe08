#pragma once

#include <functional>
// What the page framework needs of a page frame. The program's page frames
// (the child frame hub and its subclasses) derive from CPageFrameBase; a
// template whose frame class is not part of the program yet gets this class
// itself, so its pages still open.

#include <vector>

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"
#include "pages/PageInfo.h"

class CPageFrameBase : public CMDIChildWnd {
    DECLARE_DYNCREATE(CPageFrameBase)
protected:
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    DECLARE_MESSAGE_MAP()

public:
    CPageFrameBase();
    ~CPageFrameBase() override;

    // The frame's copy of its page record; a NULL record leaves the defaults.
    void SetPageInfo(const PageInfo* page) { m_pageInfo.CopyFrom(page); }
    PageInfo& GetPageInfo() { return m_pageInfo; }

    // Hooks the frame hub fills in; the framework calls them at page loads.
    virtual void RequestAllCells() {}
    virtual void ExecuteOnActiveView(int, int) {}
    virtual void OnFormulaCommand(int /*command*/, int /*argument*/) {}
    virtual BOOL IsMultiViewFrame() const { return FALSE; }
    // Whether the frame carries data pages (the child frame hub and the
    // frames derived from it do); a bare page frame shows no reports.
    virtual BOOL IsDataPageFrame() const { return FALSE; }
    // The page's template id (26043 a split page) and a split page's group,
    // by which the tables placed in the page choose their layout.
    virtual int GetPageTemplateId() const { return m_pageInfo.GetTemplateId(); }
    int GetPageGroup() const { return m_pageInfo.m_nGroup; }
    // Reconnects every communication channel (the status bar's menu).
    virtual void ReconnectAll() {}
    // Sends the market request list with the frame's own requests under the
    // serial (the status bar's changed indices).
    virtual void RequestMarketQuotes(int /*serial*/) {}
    // Runs before the frame window is destroyed by its document's close.
    virtual void OnPreCloseFrame() {}
    // The frame hub places its bars and starts the connection or the login
    // here; the framework calls it once per program run (RunFirstPageHook).
    virtual void StartFirstPage() {}
    // Runs a configured link (the value of a profile key of the section) for
    // the page, as the 下单 button of the tab strips asks; the data page
    // frames act on it.
    virtual void RunConfiguredLink(const CString& /*value*/, const CString& /*section*/, const CString& /*text*/) {}
    // The market class (type & 0xF000) of the active page's current stock,
    // 4096 when it shows none, 0 for no page (the status bar's clock
    // watches it).
    virtual int CurrentMarketClass() { return 0; }
    // Puts up the menus and the tool bar of the current market class again.
    virtual void ApplyFrameMenus(int /*flags*/) {}
    // After a change of colours, fonts or options: the views refresh.
    virtual BOOL UpdateAllViews()
    {
        Invalidate();
        return TRUE;
    }

    // The page's document: the active view's, else that of a view below the
    // frame (a split page's active view is a unit inside a cell, which
    // belongs to no document).
    CDocument* GetPageDocument();

    // Runs the frame's StartFirstPage when no page has started the program
    // yet; 1 when it ran. Called after a page frame's initial update.
    static int RunFirstPageHook(CPageFrameBase* frame);
    // A restarted program (and a test standing for one) starts afresh.
    static void ResetFirstPageHook();

    // Bit 1 while a page switch activates another frame.
    int m_nSwitching = 0;

    // Live page frames, oldest first.
    static const std::vector<CPageFrameBase*>& Frames();
    static CPageFrameBase* GetLastFrame();
    static CPageFrameBase* FindFrameByPageName(const char* name);
    static int CountFrames();
    // More than one page frame, or all of them being closed at once.
    static BOOL IsMultiFrame();
    // Closes every page frame (the program's close and a work-area change).
    static void CloseAllFrames();
    static BOOL IsClosingAll();

    // No data request leaves while a page loads or frames switch.
    static void SetSendEnabled(BOOL enabled);
    static BOOL IsSendEnabled();
    // Set by the main frame once it has begun to close.
    static void SetProgramClosing(BOOL closing);
    static BOOL IsProgramClosing();
    // What names the active page in the main window's caption band (the
    // shell's); run when a page comes to the front and after a report's request.
    static void SetMainTitleRefresher(std::function<void()> refresher);
    static void RefreshMainTitle();

protected:
    PageInfo m_pageInfo;
};

// The main window's active MDI child as a page frame, or NULL.
CPageFrameBase* GetActivePageFrame();
// Refreshes every open page, so a changed colour or font shows at once.
void RefreshAllPages();
