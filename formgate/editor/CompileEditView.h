#pragma once
// CCompileEditView: the editing behaviour of the formula source view: the
// keys, the context menu, the completion list, the help tip over built-in
// names, the texts and formula bodies other windows send to be inserted,
// the compile key and the password check before a tree deletes a formula.
// Made only as the base of CScriptEditViewFormula, which adds colouring.

#include <memory>

#include "platform/frame/RichEditView.h"

class CCompletionList;
class CDlgDisablePeriod;
class CDlgFormulaEdit;
class CExpression;
class CListCtrl;
class CPymMenu;
class CQKDataTip;
class CSymbolMap;

class CCompileEditView : public CRichEditView {
public:
    CCompileEditView();
    ~CCompileEditView() override;

    // The three shared tables the view compiles and completes against.
    void SetTables(CSymbolMap* formulas, CSymbolMap* shared, CSymbolMap* builtins);
    CSymbolMap* GetFormulaTable() const { return m_formulas; }
    CSymbolMap* GetSharedTable() const { return m_shared; }
    CSymbolMap* GetBuiltinTable() const { return m_builtins; }
    // The result pane's list, emptied before every compile.
    void SetResultList(CListCtrl* list) { m_resultList = list; }
    CListCtrl* GetResultList() const { return m_resultList; }

    // Builds keyword list 1 from the built-in table: every function of a
    // category other than 0 (the extension functions), " NAME " each.
    void BuildKeywords();

    virtual void SetKeywords(const CString& text) {}
    virtual void SetKeywords2(const CString& text) {}
    virtual void ClearKeywords() {}
    virtual void ClearKeywords2() {}
    virtual CString GetDefaultHelp() { return CString(); }
    virtual CString GetWordAtPoint(CString* word, int mode, int x, int y, int* start, int* end);
    virtual CString GetFunctionHelp(CString word);
    virtual CString GetWordAround(const CString& line, int column);
    virtual CString ExtractWord(const CString& text, bool backwards);
    virtual void ShowCompletionFor(int start, int end, const CString& word, int noListAll);

    // The compile of the active editor (command 1006, F7); the new formula,
    // null on failure, or kEmptySource for an empty text.
    static CExpression* CompileFormula(CDlgFormulaEdit* dialog, int unused);
    static CExpression* const kEmptySource;

    // Shows the list at a point of the view (client coordinates).
    void ShowCompletionAt(CPoint point, BOOL show, const CString& word, int noListAll, int start, int end);
    CCompletionList* GetCompletionList() const { return m_completion.get(); }
    void HideCompletionList();
    bool IsCompletionVisible() const;

    // Mode bit 0: editing commands active (set at construction).
    int GetModeFlags() const { return m_modeFlags; }
    // The floating help tip, when one was made.
    void HideDataTip();
    // The period settings (command 1007), once they were first shown.
    CDlgDisablePeriod* GetPeriodDialog() const { return m_periods.get(); }

    // Text positions of the view are characters; CString is UTF-8.
    static int CharCount(const CString& text);
    static CString CharLeft(const CString& text, int count);
    static CString CharMid(const CString& text, int first);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnInsertFormula(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFormulaPassword(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCompile();
    afx_msg void OnPeriods();
    afx_msg void OnCompleteAtCaret();
    afx_msg void OnCopy();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    // Below the caret: the caret's point plus the height of "a".
    CPoint PointBelowCaret();
    CSize CharBox();

    int m_completionPending = 0;

private:
    CSymbolMap* m_formulas = nullptr;
    CSymbolMap* m_shared = nullptr;
    CSymbolMap* m_builtins = nullptr;
    CListCtrl* m_resultList = nullptr;
    std::unique_ptr<CPymMenu> m_contextMenu;
    int m_modeFlags = 1;
    int m_cursorState = 0;
    std::unique_ptr<CQKDataTip> m_dataTip;
    std::unique_ptr<CCompletionList> m_completion;
    std::unique_ptr<CDlgDisablePeriod> m_periods;
};
