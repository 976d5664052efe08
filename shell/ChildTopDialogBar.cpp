#include "shell/ChildTopDialogBar.h"

#include "platform/frame/Frame.h"
#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"

BEGIN_MESSAGE_MAP(CChildTopDialogBar, CDialogBarBase)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_COMMAND(10070, OnNothing)
END_MESSAGE_MAP()

namespace {

// The rectangles page frames had before they were made to fill the client
// area, by frame window.
std::map<HWND, CRect>& FilledFrames()
{
    static std::map<HWND, CRect> frames;
    return frames;
}

}  // namespace

BOOL CChildTopDialogBar::CreateIn(CFrameWnd* pageFrame)
{
    // The strip goes with the page frame's window tree.
    m_bAutoDelete = TRUE;
    return Create(pageFrame, IDD_CHILD_TOP_BAR, CHILD_TOP_BAR_STYLE, IDD_CHILD_TOP_BAR);
}

BOOL CChildTopDialogBar::ToggleFillClientArea(CWnd* pageFrame)
{
    if (!pageFrame || !pageFrame->m_hWnd)
        return FALSE;
    CWnd* client = pageFrame->GetParent();
    if (!client)
        return FALSE;
    auto& filled = FilledFrames();
    // Forget frames that are gone, so a new window on a reused handle starts afresh.
    std::erase_if(filled, [](const auto& entry) { return !::IsWindow(entry.first); });
    const auto found = filled.find(pageFrame->m_hWnd);
    if (found != filled.end()) {
        pageFrame->MoveWindow(&found->second);
        filled.erase(found);
        return FALSE;
    }
    CRect rect;
    pageFrame->GetWindowRect(&rect);
    client->ScreenToClient(&rect);
    filled[pageFrame->m_hWnd] = rect;
    CRect area;
    client->GetClientRect(&area);
    pageFrame->MoveWindow(&area);
    return TRUE;
}

void CChildTopDialogBar::OnPaint() { CPaintDC dc(this); }

void CChildTopDialogBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The press moves the page frame as a press on its caption does.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
    CControlBar::OnLButtonDown(nFlags, point);
}

void CChildTopDialogBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
        ToggleFillClientArea(frame);
    CControlBar::OnLButtonDblClk(nFlags, point);
}
