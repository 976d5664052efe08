#include "draw/panes/CutBase.h"

#include "platform/window/WinUser.h"

CCutBase::CCutBase(const RECT* rect, CQKView* view) : CQKDrawObj(rect) { m_pView = view; }

// The tips are members: their destructors kill the timers before the pane's
// memory goes, so no timer reaches a freed pane.
CCutBase::~CCutBase() = default;

int CCutBase::LayoutChildren(const RECT&, CQKView*, int) { return 0; }

int CCutBase::EndTracking()
{
    // The labels go with the lines, with or without a view to repaint.
    OnCrossCursorMove(-1, -1, m_pView);
    const int previous = m_nCursorMode;
    m_nCursorMode = 0;
    return previous == 2 ? 0 : previous;
}

HWND CCutBase::ViewWindow() const { return m_pView != nullptr ? m_pView->GetSafeHwnd() : nullptr; }

void CCutBase::Repaint()
{
    m_oldRect = m_rect;
    if (m_pView != nullptr)
        m_pView->InvalidateObject(this);
}
