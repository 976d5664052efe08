#pragma once
// The drop palette window: CFOPaletteWnd hosts a palette control and passes
// its notifications on to the owner; CFODropColorPaletteWnd is the popup an
// owner opens next to a rectangle with the current colour. The owner deletes
// the window object when done (the palette stays alive, hidden, after a
// choice until then).

#include <memory>

#include "controls/FODropColorPaletteControl.h"

class CFOPaletteWnd : public CWnd {
public:
    CFOPaletteWnd();
    ~CFOPaletteWnd() override;

    CFODropColorPaletteControl* GetPalette() const { return m_palette.get(); }
    void ShowLineStyleRow(BOOL show, BOOL redraw);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnPaletteNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CFODropColorPaletteControl> m_palette;
    CWnd* m_notify = nullptr;
};

class CFODropColorPaletteWnd : public CFOPaletteWnd {
public:
    // Placement flag of the style: below the anchor, left-aligned with it.
    static constexpr DWORD kBelowAnchor = 0x1;

    // A popup at the anchor (screen coordinates) with a client area of the
    // size given; the owner hears the choice. Nonzero on success.
    virtual BOOL Create(DWORD style, const CRect& anchor, CWnd* notify, COLORREF color, int clientWidth,
                        int clientHeight, int reserved);

protected:
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()
};
