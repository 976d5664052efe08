/*
 * Makes, finds and removes the bars held in a frame's type-to-bar map. A request first looks in
 * the map, replaces an entry whose window is gone, and otherwise builds the bar by type: a dialog
 * bar, a docking-kit bar, or one from a registered creator. A finished bar is taken out of the
 * frame's own bar list and stored in the map, which owns it from then on. Removal undoes this in a
 * fixed order, ending with the delete.
 */
#include "shell/FrameBars.h"

#include <memory>
#include <vector>

#include "frames/DlgToolBarBase.h"
#include "platform/frame/DockBar.h"
#include "platform/frame/ExtControlBar.h"
#include "platform/frame/FrameWnd.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/DlgToolBarInfoXiaDan.h"
#include "shell/DlgToolBarMain.h"
#include "shell/DlgToolBarPage.h"
#include "shell/DlgToolBarRight.h"
#include "shell/DlgToolBarStatus.h"
#include "shell/MainFrame.h"

// The map owns its bars (they never delete themselves): a bar whose window
// was destroyed elsewhere stays a valid object until the map lets it go,
// so a later lookup can see that its window is gone.

namespace {

PageFrameBarMapResolver g_pageResolver = nullptr;

// The control-bar styles of the dialog bars the factory makes itself.
constexpr UINT kStyleLeft = 0x1400;
constexpr UINT kStyleBottom = 0x8200;
constexpr UINT kStyleRight = 0x4108;
// The kit bars' window styles.
constexpr DWORD kInfoTreeStyle = 0x5040143C;
constexpr DWORD kOrderEntryStyle = 0x5000823C;

// Takes a freshly made dialog bar out of the frame's bar list (the frame's
// layout still reaches it as a child window) and stores it.
CControlBar* Adopt(CMapWordToPtr* map, CFrameWnd* frame, UINT type, CControlBar* bar)
{
    if (frame)
        frame->RemoveControlBar(bar);
    map->SetAt(static_cast<WORD>(type), bar);
    return bar;
}

// A dialog bar of the factory's own classes; NULL when its creation fails
// (the object goes with its failed window).
template <typename Bar>
Bar* MakeDialogBar(CFrameWnd* frame, UINT style)
{
    auto bar = std::make_unique<Bar>();
    if (!bar->Create(frame, IDD_EMPTY_BAR, style, static_cast<UINT>(-1))) {
        // The smart pointer still owns the object here, so only a window left by the failed
        // creation has to be destroyed by hand.
        if (bar->m_hWnd)
            bar->DestroyWindow();
        return nullptr;
    }
    // Ownership passes to the caller, which must store the bar in the map at once or it leaks.
    return bar.release();
}

// Unlike the dialog bars, a kit bar gets its starting sizes before creation and stays with its
// smart pointer until creation has succeeded.
CControlBar* MakeKitBar(CMapWordToPtr* map, CFrameWnd* frame, UINT type)
{
    std::unique_ptr<CExtControlBar> bar;
    if (type == BAR_ORDER_ENTRY)
        bar = std::make_unique<CDlgToolBarInfoXiaDan>();
    else
        bar = std::make_unique<CDlgToolBarInfoTree>();
    if (frame) {
        CRect client;
        frame->GetClientRect(&client);
        const int w = client.Width();
        const int h = client.Height();
        if (type == BAR_INFO_TREE) {
            bar->SetInitDesiredSizeHorizontal(CSize(180, 900));
            bar->SetInitDesiredSizeVertical(CSize(180, 900));
            bar->SetInitDesiredSizeFloating(CSize(180, 900));
        } else {
            // Divides before multiplying, so the height is a multiple of three: a client height of
            // 805 gives 805 / 8 = 100, then 300.
            bar->SetInitDesiredSizeHorizontal(CSize(200, (h / 8) * 3));
            bar->SetInitDesiredSizeVertical(CSize(200, (h / 8) * 3));
            bar->SetInitDesiredSizeFloating(CSize(w / 2, h / 2));
        }
    }
    const DWORD style = type == BAR_INFO_TREE ? kInfoTreeStyle : kOrderEntryStyle;
    if (!bar->Create(nullptr, frame, static_cast<UINT>(-1), style)) {
        if (bar->m_hWnd)
            bar->DestroyWindow();
        return nullptr;
    }
    CExtControlBar* made = bar.release();
    // Docking must be enabled on the bar before the frame can dock it, and docking comes before
    // the bar leaves the frame's list below. The information tree is not docked here.
    if (type == BAR_ORDER_ENTRY && frame) {
        made->EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        frame->DockControlBar(made);
    }
    map->SetAt(static_cast<WORD>(type), made);
    if (frame)
        frame->RemoveControlBar(made);
    return made;
}

}  // namespace

CControlBar* CreateFrameBar(CMapWordToPtr* map, CFrameWnd* frame, CView* pageView, UINT type)
{
    if (!map)
        return nullptr;
    if (CControlBar* bar = FindFrameBar(map, type)) {
        if (bar->m_hWnd && ::IsWindow(bar->m_hWnd))
            return bar;
        // Deletes the object whose window is gone and frees its key; storing the new bar over it
        // would leak the old one.
        RemoveFrameBar(map, type, TRUE);
    }
    // Checked after the lookup, so a live bar already in the map is returned whatever its type.
    // Past this point the type fits the WORD key.
    if (type < BAR_RIGHT_CHART || type > BAR_LEVEL2_SIMPLE)
        return nullptr;
    switch (type) {
    case BAR_MAIN_TOOLS:
        if (auto* bar = MakeDialogBar<CDlgToolBarMain>(frame, kStyleLeft))
            return Adopt(map, frame, type, bar);
        return nullptr;
    case BAR_STATUS:
    case BAR_STATUS_SECOND:
        if (auto* bar = MakeDialogBar<CDlgToolBarStatus>(frame, kStyleBottom))
            return Adopt(map, frame, type, bar);
        return nullptr;
    case BAR_PAGE_TABS:
        if (auto* bar = MakeDialogBar<CDlgToolBarPage>(frame, kStyleBottom)) {
            bar->GetTabStrip();
            return Adopt(map, frame, type, bar);
        }
        return nullptr;
    case BAR_RIGHT_CHART:
        if (auto* bar = MakeDialogBar<CDlgToolBarRight>(frame, kStyleRight)) {
            bar->LinkPageView(pageView);
            return Adopt(map, frame, type, bar);
        }
        return nullptr;
    case BAR_LEVEL2_RIGHT:
        if (auto* bar = MakeDialogBar<CLvl2Right>(frame, kStyleRight))
            return Adopt(map, frame, type, bar);
        return nullptr;
    case BAR_LEVEL2_SIMPLE:
        if (auto* bar = MakeDialogBar<CLvl2Simple>(frame, kStyleRight))
            return Adopt(map, frame, type, bar);
        return nullptr;
    case BAR_INFO_TREE:
    case BAR_ORDER_ENTRY:
        return MakeKitBar(map, frame, type);
    default:
        break;
    }
    // Within the accepted range only BAR_BOTTOM_HUB has no case above, so it is the type that
    // depends on a registered creator.
    const FrameBarCreator creator = FindFrameBarCreator(type);
    if (!creator)
        return nullptr;
    CControlBar* bar = creator(frame, pageView);
    return bar ? Adopt(map, frame, type, bar) : nullptr;
}

void RemoveFrameBar(CMapWordToPtr* map, UINT type, BOOL destroy)
{
    if (!map)
        return;
    // Looked up before the key is removed, since the map holds the pointer needed below.
    CControlBar* bar = FindFrameBar(map, type);
    map->RemoveKey(static_cast<WORD>(type));
    // Without destroy the bar is only forgotten: its window and object live on, and the caller
    // must have kept the pointer.
    if (!destroy || !bar)
        return;
    // The order matters: the dock site lets go of the bar while it still exists, the content is
    // released while the window may still be there, and the object is deleted last.
    if (bar->m_pDockSite)
        bar->m_pDockSite->RemoveControlBar(bar);
    if (auto* dialogBar = dynamic_cast<CDlgToolBarBase*>(bar))
        dialogBar->ReleaseContent();
    if (bar->m_hWnd && ::IsWindow(bar->m_hWnd))
        bar->DestroyWindow();
    delete bar;
}

void RemoveAllFrameBars(CMapWordToPtr* map, BOOL destroy)
{
    if (!map)
        return;
    if (destroy) {
        // The keys are collected first because RemoveFrameBar takes entries out of the map, which
        // would upset a traversal still under way.
        std::vector<WORD> types;
        POSITION pos = map->GetStartPosition();
        while (pos) {
            WORD type = 0;
            void* value = nullptr;
            map->GetNextAssoc(pos, type, value);
            types.push_back(type);
        }
        for (WORD type : types)
            RemoveFrameBar(map, type, TRUE);
    }
    // When destroy is FALSE this drops the pointers without deleting a single bar.
    map->RemoveAll();
}

CMapWordToPtr* OwnerBarMapOf(CWnd* parent)
{
    if (!parent)
        return nullptr;
    if (auto* main = dynamic_cast<CMainFrame*>(parent))
        return &main->BarMap();
    return g_pageResolver ? g_pageResolver(parent) : nullptr;
}

void SetPageFrameBarMapResolver(PageFrameBarMapResolver resolver) { g_pageResolver = resolver; }
