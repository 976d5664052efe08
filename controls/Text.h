/*
 * Declares an edit box whose colour setters return the previous colour.
 */
#pragma once
// An edit box with its own text and background colours and font.

#include <string>

#include "platform/gdi/GdiObject.h"
#include "controls/PymEdit.h"

class CText : public CPymEdit {
    DECLARE_DYNCREATE(CText)
public:
    CText();
    COLORREF SetBkColor(COLORREF colour);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_background; }

protected:
    // Run this after m_background changes, since the brush is built from it.
    virtual void CreateBkBrush();
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void PreSubclassWindow() override;
    DECLARE_MESSAGE_MAP()

    COLORREF m_background;
    COLORREF m_text;
    CBrush m_brush;
    // Must outlive its use by the window, which refers to the font without owning it.
    CFont m_font;
    std::string m_string;

private:
    void Redraw();
};
