/*
 * Gives page views two services that act on other windows. One copies a stock record into a window
 * that can hold it and repaints that window. The other finds the splitter above a view and asks
 * the frame to zoom the cell, changing the pane's style around the command. Both return early,
 * with nothing changed, when a window they need is absent.
 */
#include "pages/ViewRelays.h"

#include <algorithm>

#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "pages/PageFrameBase.h"
#include "pages/QKSplitterWnd.h"

namespace {

constexpr UINT kPaneStyleA = 0x10;
constexpr UINT kPaneStyleB = 0x20;

}  // namespace

void SetViewParamBlock(CWnd* window, const void* record)
{
    if (!record || !window)
        return;
    // The cast goes sideways from CWnd to an unrelated base, so it succeeds only for a window
    // class that derives from both.
    auto* holder = dynamic_cast<CViewParamHolder*>(window);
    if (!holder)
        return;
    const auto* bytes = static_cast<const uint8_t*>(record);
    // The record must have at least 52 readable bytes. The block is filled even when the window
    // has no handle yet; only the repaint needs one.
    std::copy_n(bytes, CViewParamHolder::kBlockSize, holder->m_paramBlock.begin());
    if (::IsWindow(window->GetSafeHwnd()))
        window->Invalidate(TRUE);
}

int SplitPaneRelayCommand(CWnd* view)
{
    if (!view || !::IsWindow(view->GetSafeHwnd()))
        return 0;
    // A page view hosted in a split cell reaches the splitter through the
    // cell that holds it.
    CQKSplitterWnd* splitter = CQKSplitterWnd::NearestAbove(view, &view);
    if (!splitter || splitter->IsCurrentCell() == -1)
        return 0;
    CQKDrawObj* pane = nullptr;
    if (auto* qkView = dynamic_cast<CQKView*>(view))
        pane = qkView->GetCurrentPane();
    // All early returns lie above this line, so sending is not left switched off. SendMessage
    // comes back only after the frame has handled the command, which keeps the whole resize inside
    // the pair.
    CPageFrameBase::SetSendEnabled(FALSE);
    if (pane)
        pane->RemoveStyle(kPaneStyleA | kPaneStyleB);
    if (CFrameWnd* frame = view->GetParentFrame())
        frame->SendMessage(WM_COMMAND, kZoomCellCommand, 0);
    // Both style bits were taken off before the command; only 0x10 is put back, and 0x20 stays
    // off.
    if (pane)
        pane->AddStyle(kPaneStyleA);
    CPageFrameBase::SetSendEnabled(TRUE);
    return 1;
}
