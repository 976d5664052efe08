#pragma once
// A progress bar that draws its own bar and a centred text whose colour
// flips where the bar covers it.

#include <string>

#include "platform/controls/ProgressCtrl.h"
#include "platform/window/MessageMap.h"

class CTextProgressCtrl : public CProgressCtrl {
public:
    CTextProgressCtrl();
    void SetRange(int lower, int upper);
    int SetPos(int position);
    int GetPos() const { return m_pos; }
    void SetShowText(bool show);
    void SetBarColour(COLORREF colour) { m_bar = colour; }
    void SetBgColour(COLORREF colour) { m_bg = colour; }
    // How many times the control was painted (redraws are counted by tests).
    int PaintCount() const { return m_paints; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int BarWidth() const;

    int m_pos = 0;
    int m_lower = 0;
    int m_upper = 100;
    std::string m_text;
    bool m_showText = true;
    int m_barWidth = -1;
    COLORREF m_bar;
    COLORREF m_bg;
    COLORREF m_textOverBg;
    COLORREF m_textOverBar;
    int m_paints = 0;
};
