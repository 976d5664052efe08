/*
 * Passes a key that reached the frame on to its page, and finds the split view around a window by
 * climbing its parents.
 */
#include "frames/FrameKeys.h"

#include "platform/frame/SplitterWnd.h"
#include "pages/QKSplitViewBase.h"

#include "frames/FunctionCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/window/WinUser.h"

void PassKeyToActivePage(CQKChildFrame& frame, UINT key, UINT repeatWord)
{
    CQKBaseView* page = frame.GetActiveBaseView();
    if (page && ::IsWindow(page->m_hWnd) && frame.GetActiveView() != page) {
        frame.SetActiveView(page);
        page->SetFocus();
        page->SendMessage(WM_KEYDOWN, key, 0);
    }
    // Either mark is enough: the bit in the caller's word or the program-wide flag. The selection
    // is handled even when the page was already active and got no key here.
    const bool generated = (repeatWord & 0x1000) != 0 || GeneratedInputFlag() != 0;
    if (key == VK_RETURN && !generated)
        StoreLastSelection(nullptr);
}

CQKSplitViewBase* FindEnclosingSplitView(CWnd* window)
{
    for (CWnd* at = window; at; at = at->GetParent()) {
        // Tested before the split view, so a split view outside a splitter is not found.
        if (!::IsWindow(at->m_hWnd) || dynamic_cast<CSplitterWnd*>(at))
            return nullptr;
        if (auto* split = dynamic_cast<CQKSplitViewBase*>(at))
            return split;
    }
    return nullptr;
}

CQKSplitViewBase* FindEnclosingSplitView(CQKChildFrame& frame) { return FindEnclosingSplitView(frame.GetActiveView()); }
