#pragma once
// The frame of the stock-pool page (沃澜股票池): a split page whose cells keep
// the places the page file gave them, drawn over a picture named after the
// page, where typing a character opens the keyboard wizard.

#include "pages/ChildFrameSplit.h"

class CChildFrameSuperStock : public CChildFrameSplit {
    DECLARE_DYNCREATE(CChildFrameSuperStock)
public:
    // The cells are not rescaled: the first non-empty client rectangle is
    // recorded and the frame repainted, later sizes change nothing.
    void LayoutCells() override;

    // The background picture: the page name followed by ".bmp", in the
    // program folder unless the name is a path of its own.
    CString BackgroundPictureName() const;
    // Characters that never open the keyboard wizard (editing and operator
    // keys the pages use themselves).
    static bool IsWizardCharacter(UINT ch);
    // Set to drop the next character the frame receives (a key that was
    // already acted on as a key-down).
    static int& SwallowNextChar();

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()
};
