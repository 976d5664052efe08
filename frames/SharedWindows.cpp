/*
 * Keeps one pointer each to the block-membership and linked-analysis windows and makes them
 * through installed functions, so this code needs no knowledge of their classes beyond the common
 * dialog base. The makers must be set before the first show call; the forget functions must run
 * once a window is destroyed, or the next call would show a dead one. The rest finds the view a
 * window belongs to, reaches the left tree bar through the shell's bars, recolours the control
 * groups and places windows over the main one.
 */
#include "frames/SharedWindows.h"

#include <utility>

#include "core/ControlPaintData.h"
#include "draw/base/PublicData.h"
#include "core/FormgateAbi.h"
#include "frames/FormulaLibrary.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "controls/PymBaseDialog.h"
#include "pages/ShellBars.h"

namespace {

// The makers and the windows live side by side: forgetting a window keeps its maker, so the window
// can be made again.
struct SharedWindowSlots {
    SharedWindowMakers makers;
    CPymBaseDialog* blockInclude = nullptr;
    CPymBaseDialog* uniteAnalysis = nullptr;
};

SharedWindowSlots& Slots()
{
    static SharedWindowSlots slots;
    return slots;
}

// The background and text colour items of the eight control groups, in
// the order the library's record keeps them.
constexpr int kGroupItems[8][2] = {{59, 60}, {61, 62}, {63, 64}, {65, 66}, {67, 68}, {69, 70}, {71, 72}, {73, 74}};

// The record handed to the library: its layout is the library's.
ControlColorScheme& LibraryRecord()
{
    // Static storage keeps the address handed to the library valid after the call returns.
    static ControlColorScheme record;
    return record;
}

// The record has one brush more than the slots: brushes[0] belongs to the first group, so slot 0
// fills groups[0] but brushes[1]. The handles are only borrowed from the paint data, so this must
// run again whenever a brush is remade.
void FillLibraryRecord(const CControlPaintData& paint)
{
    ControlColorScheme& record = LibraryRecord();
    record.firstGroup[0] = paint.m_clrBackground;
    record.firstGroup[1] = paint.m_clrText;
    record.brushes[0] = static_cast<HBRUSH>(paint.m_brBackground.GetSafeHandle());
    for (size_t i = 0; i < paint.m_slots.size(); ++i) {
        const auto& slot = paint.m_slots[i];
        record.groups[i][0] = slot.background;
        record.groups[i][1] = slot.text;
        record.groups[i][2] = slot.flags;
        record.brushes[i + 1] = static_cast<HBRUSH>(slot.brush.GetSafeHandle());
    }
}

BOOL IsLive(CWnd* window) { return window && ::IsWindow(window->m_hWnd); }

// The main window's client area on the screen (its MDI client when it has one).
BOOL MainClientRect(CWnd* main, CRect& rect)
{
    HWND client = nullptr;
    if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(main))
        client = mdi->m_hWndMDIClient;
    // The MDI client's window rectangle is already in screen coordinates, whereas the client
    // rectangle of a plain window starts at 0,0 and has to be converted below.
    if (client && ::IsWindow(client)) {
        ::GetWindowRect(client, &rect);
        return TRUE;
    }
    main->GetClientRect(&rect);
    main->ClientToScreen(&rect);
    return TRUE;
}

}  // namespace

CQKBaseView* FindChildBaseView(CWnd* parent, CWnd* start)
{
    if (parent) {
        if (auto* view = DYNAMIC_DOWNCAST(CQKBaseView, parent->GetWindow(GW_CHILD)))
            return view;
    }
    if (!start)
        return nullptr;
    // The two pointers climb together, so that at the first frame window `below` is the child that
    // leads to `start`. For a button in a view in a frame, the second step has the view below and
    // the frame above. The walk ends at that frame even when the child is no base view.
    for (CWnd *below = start, *above = start->GetParent(); above; below = above, above = above->GetParent()) {
        if (above->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return DYNAMIC_DOWNCAST(CQKBaseView, below);
    }
    return nullptr;
}

void RefreshSchemeColors(int mode)
{
    CPublicData* data = GetPublicData();
    CControlPaintData& paint = GetControlPaintData();
    // The slots are matched to kGroupItems by index, so there must be no more than its eight rows.
    for (size_t i = 0; i < paint.m_slots.size(); ++i) {
        auto& slot = paint.m_slots[i];
        slot.background = data->ColorOf(kGroupItems[i][0]);
        slot.text = data->ColorOf(kGroupItems[i][1]);
        // The old brush has to go first, since a brush object that still holds a handle cannot
        // take a new one properly.
        if (slot.brush.GetSafeHandle())
            slot.brush.DeleteObject();
        slot.brush.CreateSolidBrush(slot.background);
    }
    // The record still holds the handles of the deleted brushes until this call, so it comes
    // before the library sees it.
    FillLibraryRecord(paint);
    CFormulaLibrary* library = CFormulaLibrary::IfLoaded();
    if (library && library->setControlColor)
        library->setControlColor(mode, &LibraryRecord());
}

CWnd* GetLeftTreeBar(BOOL create)
{
    IShellBars* bars = GetShellBars();
    return bars ? bars->GetLeftTreeBar(create) : nullptr;
}

CWnd* GetMainWndData(int id)
{
    IShellBars* bars = GetShellBars();
    return bars ? bars->GetMainWndData(id) : nullptr;
}

void ShowLeftTreeBar(int, int showCommand, int)
{
    if (IShellBars* bars = GetShellBars())
        bars->ShowLeftTreeBar(showCommand);
}

BOOL IsLeftTreeBarVisible()
{
    // FALSE, so that asking about visibility does not create the bar.
    CWnd* bar = GetLeftTreeBar(FALSE);
    return IsLive(bar) && bar->IsWindowVisible();
}

void SetSharedWindowMakers(SharedWindowMakers makers) { Slots().makers = std::move(makers); }

const SharedWindowMakers& GetSharedWindowMakers() { return Slots().makers; }

CPymBaseDialog* ShowBlockIncludeWnd(CStockInfo* stock, CWnd* parent)
{
    SharedWindowSlots& slots = Slots();
    // The stock reaches a new window through its maker and an existing one through the setter. The
    // parent counts only when the window is made. A failed making stores NULL, so the next call
    // tries again.
    if (!slots.blockInclude) {
        if (!slots.makers.makeBlockInclude)
            return nullptr;
        slots.blockInclude = slots.makers.makeBlockInclude(stock, parent);
        if (!slots.blockInclude)
            return nullptr;
    } else if (stock && slots.makers.setBlockIncludeStock) {
        slots.makers.setBlockIncludeStock(slots.blockInclude, stock);
    }
    // Runs for new and existing windows alike, before the window appears.
    if (slots.makers.refreshBlockInclude)
        slots.makers.refreshBlockInclude(slots.blockInclude);
    slots.blockInclude->AnimatedShowWindow(SW_SHOW);
    return slots.blockInclude;
}

CPymBaseDialog* ShowUniteAnalysisWnd(CWnd* parent)
{
    SharedWindowSlots& slots = Slots();
    if (!slots.uniteAnalysis) {
        if (!slots.makers.makeUniteAnalysis)
            return nullptr;
        slots.uniteAnalysis = slots.makers.makeUniteAnalysis(parent);
        if (!slots.uniteAnalysis)
            return nullptr;
    }
    slots.uniteAnalysis->AnimatedShowWindow(SW_SHOW);
    return slots.uniteAnalysis;
}

void ForgetSharedWindows()
{
    // Only the pointers are dropped; nothing is destroyed here.
    Slots().blockInclude = nullptr;
    Slots().uniteAnalysis = nullptr;
}

void ForgetUniteAnalysisWnd(CPymBaseDialog* window)
{
    // The comparison keeps a late notice from an older window from dropping a newer one.
    if (Slots().uniteAnalysis == window)
        Slots().uniteAnalysis = nullptr;
}

int PlaceWindowOnMainWindow(CWnd* window, int mode)
{
    CWnd* main = AfxGetMainWnd();
    if (!window || !IsLive(main))
        return 0;
    CRect area;
    MainClientRect(main, area);
    switch (mode) {
    case 0:
        // SWP_NOSIZE makes the zero width and height ignored. The position is in screen
        // coordinates, which suits a top-level window; a child's position would be taken relative
        // to its parent.
        return window->SetWindowPos(nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    case 1:
        window->CenterWindow(main);
        return 1;
    case 2:
        return window->SetWindowPos(nullptr, area.right, area.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    default:
        return mode - 2;
    }
}

// Calls `add` once per command. The handlers capture nothing, so the receiver may keep them as
// long as it likes.
void ForEachSharedWindowCommand(const std::function<void(UINT id, SharedWindowCommand action)>& add)
{
    add(30094, [](CQKChildFrame&, UINT) { ShowLeftTreeBar(0, IsLeftTreeBarVisible() ? SW_HIDE : SW_SHOW, 0); });
    add(30019, [](CQKChildFrame& frame, UINT) { ShowUniteAnalysisWnd(&frame); });
    add(30255, [](CQKChildFrame& frame, UINT) {
        CQKBaseView* view = frame.GetActiveBaseView();
        // Without an active view the stock is NULL, and an existing window keeps its own.
        ShowBlockIncludeWnd(view ? view->GetCurStockInfo(0) : nullptr, &frame);
    });
}
