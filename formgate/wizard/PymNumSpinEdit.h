#pragma once
// CPymNumSpinEdit: a numeric range edit and its spin arrows in one child
// window. Page Up and Page Down step ten times; the focus goes to the edit.
// Every change of the edit's text calls OnEditUpdate, which a subclass
// (CParamSpinEdit) uses to write the number somewhere.

#include <memory>

#include "platform/window/MessageMap.h"
#include "platform/window/Wnd.h"

class CFont;
class CPymNumRangeEdit;
class CPymSpin;

class CPymNumSpinEdit : public CWnd {
    DECLARE_DYNAMIC(CPymNumSpinEdit)
public:
    CPymNumSpinEdit();
    ~CPymNumSpinEdit() override;

    // The window (hidden) under parent at (0, 0, width, height), with the
    // defaults: three decimals, range 0..100 wrapping, value 0, step 1, red text.
    BOOL Create(CWnd* parent, int width, int height, UINT id);
    void SetRange(double min, double max, double value, bool wrap);
    void SetStep(double step);
    void SetTextColor(BYTE r, BYTE g, BYTE b);
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
    void SetFont(CFont* font, BOOL redraw = TRUE);

    CPymNumRangeEdit* GetEdit() const { return m_edit.get(); }
    CPymSpin* GetSpin() const { return m_spin.get(); }
    COLORREF GetTextColor() const { return m_textColor; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The registered "PYM NumEdit EditUpdate" and the edit's text changes
    // come here; nothing in this class.
    virtual LRESULT OnEditUpdate(WPARAM wParam, LPARAM lParam);

    // The registered message "PYM NumEdit EditUpdate".
    static UINT EditUpdateMessage();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg LRESULT OnEditUpdateMessage(WPARAM wParam, LPARAM lParam) { return OnEditUpdate(wParam, lParam); }
    DECLARE_MESSAGE_MAP()

private:
    // The edit takes the width less the spin's 15 pixels from `threshold` up.
    void LayoutChildren(int width, int height, int threshold);

    std::unique_ptr<CPymSpin> m_spin;
    std::unique_ptr<CPymNumRangeEdit> m_edit;
    COLORREF m_textColor = RGB(255, 0, 0);
};
