#pragma once
// What page frames and views reach of the main frame's bars. They cannot
// link the shell, so the main frame installs an implementation here when it
// is created; until then (and in programs without the shell) there is none
// and GetShellBars() answers NULL.

#include <functional>

#include "platform/base/CString.h"
#include "platform/base/Map.h"
#include "platform/base/WinTypes.h"

class CControlBar;
class CFrameWnd;
class CView;
class CWnd;

class IShellBars {
public:
    virtual ~IShellBars() = default;

    // The left tree bar, made in the main frame on request; NULL when the
    // main window is no main frame.
    virtual CWnd* GetLeftTreeBar(BOOL create) = 0;
    // SW_SHOW (5) shows the left tree bar (made and filled on first use),
    // any other command hides it.
    virtual CWnd* ShowLeftTreeBar(int showCommand) = 0;
    // The window of the left tree bar's folder with the id (the folder
    // strip itself when the folder has no window of its own); NULL without
    // the bar or the folder.
    virtual CWnd* GetMainWndData(int id) = 0;

    // A frame's bar map: the bar of the type, made on first request (4096
    // to 4105); see the shell's bar factory.
    virtual CControlBar* CreateFrameBar(CMapWordToPtr* map, CFrameWnd* frame, CView* pageView, UINT type) = 0;
    virtual CControlBar* FindFrameBar(CMapWordToPtr* map, UINT type) = 0;
    virtual void RemoveAllFrameBars(CMapWordToPtr* map, BOOL destroy) = 0;
    // The page view a right chart or level-2 bar hosts; NULL for other bars.
    virtual CWnd* GetBarView(CControlBar* bar) = 0;
    // The bar map of a bar's parent: the main frame's, or a page frame's;
    // NULL otherwise (and in programs without the shell).
    virtual CMapWordToPtr* OwnerBarMapOf(CWnd* parent)
    {
        (void)parent;
        return nullptr;
    }

    // The please-wait prompt.
    virtual void ShowPromptText(const CString& text) = 0;

    // Reloads the main menu for a market class's menu resource (-1: none),
    // as a page frame asks when its page or stock changes; FALSE when the
    // menu was not reloaded.
    virtual BOOL RebuildMainMenu(int menuResource)
    {
        (void)menuResource;
        return FALSE;
    }
};

void SetShellBars(IShellBars* bars);
IShellBars* GetShellBars();

// A frame's bar map (bar type -> bar): the bar of the type, NULL when the
// map has none; every bar, visited from a copy so a visit may change the map.
CControlBar* FindFrameBar(CMapWordToPtr* map, UINT type);
void ForEachFrameBar(CMapWordToPtr* map, const std::function<void(CControlBar*)>& visit);

// Bar classes that live with higher folders (the information bar, the
// right chart and level-2 bars) are made by their owners, registered here
// before the shell's bar factory first asks: the creator makes and creates
// the bar in the frame and links it with the page view; NULL on failure.
// The map owns what it makes (the bar must not delete itself when its
// window goes).
using FrameBarCreator = CControlBar* (*)(CFrameWnd* frame, CView* pageView);
void RegisterFrameBarCreator(UINT type, FrameBarCreator creator);
FrameBarCreator FindFrameBarCreator(UINT type);
