#pragma once
// One line of title text in a fixed colour and format, which the index
// panes put above their charts.

#include "draw/base/QKBase.h"
#include "platform/base/CString.h"

class CFont;

class CDrawTitle : public CQKDrawObj {
    DECLARE_DYNCREATE(CDrawTitle)
public:
    CDrawTitle();
    // A NULL text gives an empty title; the colour is read at every paint.
    CDrawTitle(const RECT* rect, const char* text, const COLORREF* color, UINT format);

    void Draw(CDC* dc, const RECT* clip) override;
    void SetText(const char* text, CQKView* view);
    const CString& GetText() const { return m_strText; }

    CString m_strText;
    const COLORREF* m_pColor = nullptr;
    UINT m_nFormat = 0;
};

// The title font the titles and the index panes select; the public data's
// "图元顶部标题" font unless a pane installs another.
CFont* GetSharedTitleFont();
void SetSharedTitleFont(CFont* font);
