#pragma once
// CEditEidolon: the parameter wizard. It shows a formula's parameter text
// with a number field (CParamSpinEdit) in place of every "Param#n" marker
// (n = 1..9), flowing the sentence around the fields, or a list of such
// lines with their labels right-aligned. Each field is bound to the
// formula's parameter n, so a change of a number is written into the
// formula at once; the wizard passes the fields' "Compile Update Data"
// (0, 0) on to its parent. Tab and Enter go from field to field.

#include <memory>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/MessageMap.h"
#include "platform/window/Wnd.h"

class CDC;
class CClientDC;
class CParamSpinEdit;
class CSymbolMap;

// One placed piece of the layout: a label, the number field after it
// (none when the marker names no parameter), and the text that follows.
struct ParamRow {
    RECT label{};
    RECT suffix{};
    CString labelText;
    CString suffixText;
    CParamSpinEdit* edit = nullptr;  // not owned
};

class CEditEidolon : public CWnd {
    DECLARE_DYNCREATE(CEditEidolon)
public:
    CEditEidolon();
    ~CEditEidolon() override;

    // The owner's way to make it: client edge, child, visible, border, tab stop.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    void SetFont(CFont* font, BOOL redraw = TRUE);
    // Text mode: one text, "Param#n" marking the fields.
    void Layout(const CString& text, CSymbolMap* parameters, BOOL focusFirst);
    // Line mode: one row per line (as CExpression::GetParamPrompts gives them).
    void LayoutLines(CStringArray* lines, CSymbolMap* parameters, BOOL focusFirst);
    // Forgets the parameters and the text; no layout, no repaint.
    void ClearText();
    void MoveWindow(int x, int y, int w, int h);
    void MoveWindow(LPCRECT rect);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // What the layout made, for the owner and for checks.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const ParamRow& GetRow(int i) const { return *m_rows[static_cast<size_t>(i)]; }
    int GetEditCount() const { return static_cast<int>(m_edits.size()); }
    CParamSpinEdit* GetEdit(int i) const { return m_edits[static_cast<size_t>(i)].get(); }
    bool ShowsNoParams() const { return m_noParams != 0; }
    int GetContentHeight() const { return m_contentHeight; }
    const CString& GetText() const { return m_text; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return FALSE; }
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // The focus the dialog gives the wizard goes on to its first field.
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnCompileUpdateData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Geometry;

    Geometry LayoutGeometry(CClientDC& dc);
    void EnsureEdits(int n);
    void ClearRows();
    void NoParams();
    bool StartLayout(CSymbolMap* parameters, bool repaint);
    ParamRow& AppendRow();
    // Binds and places the field of the marker's digit after the row's label.
    void PlaceEdit(ParamRow& row, const CString& digit);
    void MeasureMarker(CDC& dc);
    void Finish(const Geometry& g, BOOL focusFirst);
    void Relayout();
    CFont* CurrentFont();

    CString m_text;
    CStringArray* m_lines = nullptr;
    std::vector<std::unique_ptr<CParamSpinEdit>> m_edits;
    CSymbolMap* m_params = nullptr;
    std::vector<std::unique_ptr<ParamRow>> m_rows;
    int m_layoutReady = 1;
    int m_rowCount = 0;
    int m_contentHeight = 0;
    int m_lineHeight = 0;
    int m_scrollPos = 0;
    int m_editWidth = 0;
    int m_editHeight = 0;
    BYTE m_noParams = 0;
    std::unique_ptr<CFont> m_font;
};
