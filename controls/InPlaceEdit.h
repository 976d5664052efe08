#pragma once
// The short-lived edit a grid places over a cell: it opens with the cell's
// text, grows while the user types, ends on Enter, Tab, Escape, an arrow or
// paging key or a lost focus, tells its owner once, and deletes itself.

#include <string>

#include "platform/controls/GridCtrl.h"
#include "controls/PymEdit.h"

class CInPlaceEdit : public CPymEdit {
public:
    // Creates the window; `startKey` is what began the edit (VK_LBUTTON for a
    // mouse start, Enter, Backspace, a navigation key or a typed character).
    // The object deletes itself when its window is destroyed: create it with new.
    CInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int column, const std::string& text,
                 UINT startKey);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    UINT EndKey() const { return m_key; }

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    void EndEdit();
    void Finish(UINT key);
    void Grow();

    int m_row;
    int m_column;
    std::string m_initial;
    UINT m_key = 0;
    bool m_exitOnArrows;
    bool m_ended = false;
};
