#pragma once
// CRichEditView: a view that is a rich edit control (class "RichEdit20A"):
// the window's messages reach the view's message map first and the
// control's own handling after, so the view paints, types and scrolls as
// the control does. GetRichEditCtrl gives the control's interface on the
// same window. A view made without a document (as a child of a dialog)
// gets a rich-edit document of its own, deleted with it.
//
// Printing lays the text out on the printer's page less the margins
// (m_rectMargin, twips), page after page from where the last one ended
// (EM_FORMATRANGE); the pages are counted as they are printed.
//
// The edit commands (cut, copy, paste, clear, undo, redo, select all)
// act on the control; FindText and the replace operations search the text.

#include <vector>

#include "platform/controls/RichEditCtrl.h"
#include "platform/frame/Document.h"
#include "platform/frame/View.h"

class CRichEditView;

class CRichEditDoc : public CDocument {
    DECLARE_DYNCREATE(CRichEditDoc)
public:
    CRichEditDoc();
    ~CRichEditDoc() override;

    // The first view of the document that is a rich-edit view.
    CRichEditView* GetView() const;

    BOOL m_bRTF = FALSE;  // stored as RTF rather than plain text
};

class CRichEditView : public CView {
    DECLARE_DYNCREATE(CRichEditView)
public:
    enum WordWrapType { WrapNone = 0, WrapToWindow = 1, WrapToTargetDevice = 2 };

    CRichEditView();
    ~CRichEditView() override;

    // The control's interface on the view's own window.
    CRichEditCtrl& GetRichEditCtrl() const;
    CRichEditDoc* GetDocument() const;

    // Margins of the printed page in twips (left, top, right, bottom).
    void SetMargins(const CRect& rectMargin) { m_rectMargin = rectMargin; }
    CRect GetMargins() const { return m_rectMargin; }
    // The paper in twips; the page's text area (paper less margins) in twips.
    CSize GetPaperSize() const { return m_sizePaper; }
    void SetPaperSize(CSize sizePaper) { m_sizePaper = sizePaper; }
    CRect GetPageRect() const;
    CRect GetPrintRect() const;
    int GetPrintWidth() const { return GetPrintRect().Width(); }

    // Prints the text from nIndexStart (up to nIndexStop, -1 for the end)
    // in the page's print rectangle on the DC; the first character left.
    long PrintPage(CDC* pDC, long nIndexStart, long nIndexStop);
    // The same in a rectangle of the DC's device units; only measures when
    // !bOutput.
    long PrintInsideRect(CDC* pDC, RECT& rectLayout, long nIndexStart, long nIndexStop, BOOL bOutput);

    // Word wrap of the window (m_nWordWrap) after a change.
    virtual void WrapChanged();
    int m_nWordWrap = WrapToWindow;

    // Searching: the next match from the selection, selected; FALSE (and
    // OnTextNotFound) when there is none.
    BOOL FindText(LPCSTR lpszFind, BOOL bCase = TRUE, BOOL bWord = TRUE, BOOL bNext = TRUE);
    virtual void OnFindNext(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord);
    virtual void OnReplaceSel(LPCSTR lpszFind, BOOL bNext, BOOL bCase, BOOL bWord, LPCSTR lpszReplace);
    virtual void OnReplaceAll(LPCSTR lpszFind, LPCSTR lpszReplace, BOOL bCase, BOOL bWord);
    virtual void OnTextNotFound(LPCSTR lpszFind);

    // The character format of the selection; sets the masked properties of
    // the selection (or of the insertion point).
    CHARFORMAT2& GetCharFormatSelection();
    void SetCharFormat(CHARFORMAT2 cf);
    PARAFORMAT& GetParaFormatSelection();
    void SetParaFormat(PARAFORMAT& pf);
    long GetTextLength() const;

    // A context menu for a right click (none here: the control's default).
    virtual HMENU GetContextMenu(WORD seltype, void* lpoleobj, CHARRANGE* lpchrg);

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    CRect m_rectMargin;
    CSize m_sizePaper;
    DWORD m_dwDefaultStyle;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnEditCut();
    afx_msg void OnEditCopy();
    afx_msg void OnEditPaste();
    afx_msg void OnEditClear();
    afx_msg void OnEditUndo();
    afx_msg void OnEditRedo();
    afx_msg void OnEditSelectAll();
    afx_msg void OnUpdateNeedSel(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditRedo(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // The first character of each page printed so far.
    std::vector<long> m_aPageStart;

private:
    mutable CRichEditCtrl m_control;  // the control's interface over the view's window
    CRichEditDoc* m_pOwnDocument = nullptr;
    CHARFORMAT2 m_charFormat{};
    PARAFORMAT m_paraFormat{};

    // Lays out pages until the current one's start is known; FALSE past the text.
    bool PaginateTo(CDC* pDC, CPrintInfo* pInfo);
};
