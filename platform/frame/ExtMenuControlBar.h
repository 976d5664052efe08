#pragma once
// The docking kit's menu bar: a menu bar that docks like the kit's other
// bars, with hooks through which its frame paints the band (it may double
// as a caption) and takes the mouse in the band's free space, where a
// group of buttons of the frame's own may sit.

#include <functional>

#include "platform/frame/MenuBar.h"

class CExtMenuControlBar : public CMenuBar {
    DECLARE_DYNCREATE(CExtMenuControlBar)
public:
    CExtMenuControlBar();
    ~CExtMenuControlBar() override;

    // The kit's creation: a caption, the frame, an id and the bar style.
    virtual BOOL Create(LPCSTR lpszWindowName, CWnd* pParentWnd, UINT nID = 0xE808,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM |
                                        CBRS_TOOLTIPS | CBRS_HIDE_INPLACE | CBRS_SIZE_FIXED);
    // Loads the menu resource as the bar's menu (and the frame's).
    BOOL LoadMenuBar(UINT nResourceID);
    void SetInitDesiredSizeHorizontal(CSize size) { m_sizeDesired = size; }
    // The frame's keyboard for the menu (Alt, F10, mnemonics).
    BOOL TranslateMainFrameMessage(MSG* pMsg) { return TranslateFrameMessage(pMsg); }

    // Hooks of the frame. Paint band: draws the background, answers the
    // width it used. Band mouse: left-button downs and double clicks in free
    // band space. The "Top" group: painted in the free rectangle, and its
    // mouse (moves, downs, double clicks). A mouse hook answers TRUE when
    // it took the message.
    std::function<int(CDC*, const CRect&)> m_pfnPaintBand;
    std::function<BOOL(UINT, CPoint)> m_pfnBandMouse;
    std::function<void(CDC*, const CRect&)> m_pfnPaintGroup;
    std::function<BOOL(UINT, CPoint)> m_pfnGroupMouse;

    int PaintBand(CDC* pDC, const CRect& rcBand) override;
    void PaintFreeArea(CDC* pDC, const CRect& rcFree) override;
    BOOL OnFreeAreaMouse(UINT message, CPoint point) override;
    BOOL FillsDockRow() const override { return TRUE; }
};
