#pragma once
// CMenuBar: the menu of a frame (or of a dialog that has one) shown as a
// control bar across its top. It
// shows the frame's menu (GetMenu of the frame, or a menu of its own given
// with SetMenu), opens an item's popup below it (TrackPopupMenu with the
// frame as owner, so the command reaches the frame), keeps the items' update
// handlers in charge of their states (WM_INITMENUPOPUP), and answers Alt
// and the items' mnemonics. A frame with a menu and no menu bar of its own
// gets one at its first layout.

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/frame/ControlBar.h"

class CMenuBar : public CControlBar {
    DECLARE_DYNAMIC(CMenuBar)
public:
    CMenuBar();
    ~CMenuBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = 0xE808);
    // The menu shown: the frame's menu unless one is set here (not owned).
    void SetMenu(HMENU hMenu);
    HMENU GetMenu() const;
    // Items laid out in the bar: their texts and rectangles (client coordinates).
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CRect GetItemRect(int nIndex) const;
    CString GetItemText(int nIndex) const;
    int HitTestItem(CPoint point) const;
    // Opens the popup of the item (its command goes to the frame); the
    // chosen command id, 0 when none.
    virtual UINT TrackItem(int nIndex);
    // Alt+letter and F10: opens the item; TRUE when the message was used.
    virtual BOOL TranslateFrameMessage(MSG* pMsg);
    // Re-reads the menu's items (after the menu changed).
    void UpdateMenuBar();

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void DoPaint(CDC* pDC) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // Painting and mouse hooks of free band space (the area right of the
    // items): the band painter draws the background; the rest of the band
    // is reported through OnPaintFreeArea and OnFreeAreaMouse.
    virtual int PaintBand(CDC* pDC, const CRect& rcBand);
    virtual void PaintFreeArea(CDC* pDC, const CRect& rcFree);
    virtual BOOL OnFreeAreaMouse(UINT message, CPoint point);
    CRect GetFreeArea() const;

    int m_nHotItem = -1;
    int m_nTrackingItem = -1;
    CSize m_sizeDesired{0, 0};  // desired size; 0: measured from the items

protected:
    struct Item {
        CString text;
        UINT id = 0;
        HMENU hSubMenu = nullptr;
        CRect rect;
    };
    void LayoutItems(int cx, int cy) const;
    int BarHeight() const;
    HMENU MenuOfFrame() const;
    // Where the menu comes from and its commands go: the top-level frame,
    // or the dialog the bar stands in.
    CWnd* CommandWindow() const;

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    HMENU m_hMenu = nullptr;
    mutable std::vector<Item> m_items;
    HMENU m_hMenuShown = nullptr;
    int m_nShownCount = -1;
};

// A dialog whose template names a menu shows it as a bar across its top:
// the bar is made, every other control moves down by its height, and the
// bar's height is returned in height. Null when the dialog has no menu or
// the bar could not be made.
std::unique_ptr<CMenuBar> CreateDialogMenuBar(CWnd* dialog, int& height);
