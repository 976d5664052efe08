#pragma once
// A static text with its own colours that can act as a link: a hand cursor
// and a click that opens its target (or its caption) with the shell.

#include <functional>
#include <string>

#include "platform/controls/Static.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/MessageMap.h"

class CTextStatic : public CStatic {
public:
    CTextStatic();
    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    void EnableLink(bool enable);
    void SetLinkCursor(HCURSOR cursor) { m_cursor = cursor; }
    void SetLink(const std::string& target) { m_target = target; }
    // What opens a link; the shell by default (tests watch it here).
    void SetOpener(std::function<void(const std::string&)> open) { m_open = std::move(open); }

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_text;
    CBrush m_brush;
    CFont m_font;
    bool m_link = false;
    HCURSOR m_cursor = nullptr;
    std::string m_target;
    std::function<void(const std::string&)> m_open;
};
