#pragma once
// A flat owner-drawn push button that lights up under the mouse.

#include "platform/controls/Button.h"
#include "controls/XPDraw.h"

class CXPButton : public CButton {
    DECLARE_DYNAMIC(CXPButton)
public:
    CXPButton() = default;
    bool IsHover() const { return m_tracker.IsHover(); }

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    CMouseHoverTracker m_tracker;
};
