#pragma once
// CCompletionList: the popup list of built-in functions (or of a formula's
// output lines after "NAME.") that the formula source view offers for the
// word being typed; a double click or Enter puts the chosen name in place
// of the word.

#include "platform/controls/ListCtrl.h"

class CCompileEditView;
class CSymbolMap;

class CCompletionList : public CListCtrl {
public:
    explicit CCompletionList(CCompileEditView* view) : m_view(view) {}

    // Fills the list for word, which replaces start ... end of the view;
    // returns the number of items.
    int Fill(const CString& word, int noListAll, int start, int end);
    int GetWordStart() const { return m_start; }
    int GetWordEnd() const { return m_end; }
    // Takes the selected item (or the first) into the view.
    void Accept();

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

private:
    void AddBuiltins(const CString& word, CSymbolMap* builtins, bool all);
    void AddOutputLines(const CString& formulaName, CSymbolMap* formulas);

    CCompileEditView* m_view;
    int m_start = 0;
    int m_end = 0;
};
