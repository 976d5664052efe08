#include "frames/FrameKeys.h"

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
    const bool generated = (repeatWord & 0x1000) != 0 || GeneratedInputFlag() != 0;
    if (key == VK_RETURN && !generated)
        StoreLastSelection(nullptr);
}
