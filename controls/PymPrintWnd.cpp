/*
 * Ties the end of a preview frame to its opener through two window handles and the address of the
 * opener's pointer. OnDestroy notifies the view and restores the focus, and the destructor clears
 * the pointer afterwards.
 */
#include "controls/PymPrintWnd.h"

#include "core/startup/RegisteredMessages.h"
#include "platform/frame/View.h"

IMPLEMENT_DYNCREATE(CPymPrintWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CPymPrintWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPymPrintWnd::CPymPrintWnd() = default;

CPymPrintWnd::CPymPrintWnd(CWnd* focusWindow, CPymPrintWnd** frameSlot, CView* openingView)
    : m_focusWindow(focusWindow ? focusWindow->m_hWnd : nullptr), m_frameSlot(frameSlot),
      m_openingView(openingView ? openingView->m_hWnd : nullptr)
{
}

CPymPrintWnd::~CPymPrintWnd()
{
    if (m_frameSlot && *m_frameSlot)
        *m_frameSlot = nullptr;
    m_frameSlot = nullptr;
}

// Both links are cleared before DestroyWindow because that call runs OnDestroy, which would
// otherwise message the dying view. A CFrameWnd deletes itself once its window is gone, so no
// member may be touched after the call.
void CPymPrintWnd::OpenerGone()
{
    m_frameSlot = nullptr;
    m_openingView = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

int CPymPrintWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    return CFrameWnd::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CPymPrintWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_ESCAPE) {
        PostMessage(WM_CLOSE);
        return;
    }
    Default();
}

void CPymPrintWnd::OnDestroy()
{
    CFrameWnd::OnDestroy();
    // Either window, and its object, may be gone already: only the handles
    // are kept, and asked whether they still stand.
    if (m_openingView && ::IsWindow(m_openingView))
        ::SendMessage(m_openingView, RWM_PYM_PRINT_ONPRINT, 0, 0);
    if (m_focusWindow && ::IsWindow(m_focusWindow))
        ::SetFocus(m_focusWindow);
}
