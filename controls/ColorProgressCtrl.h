#pragma once
// CColorProgressCtrl: a progress bar painted as a colour gradient from its
// start to its end colour, with the percentage written over it.

#include "platform/controls/ProgressCtrl.h"

class CColorProgressCtrl : public CProgressCtrl {
    DECLARE_DYNAMIC(CColorProgressCtrl)
public:
    CColorProgressCtrl();
    ~CColorProgressCtrl() override;

    // The fraction done, 0 to 1; the control's own position gets its integer part.
    void SetPos(float fraction);
    float GetFraction() const { return m_fraction; }

    COLORREF m_startColor = 0x0000FF;
    COLORREF m_endColor = 0xFF0000;
    COLORREF m_backColor;
    COLORREF m_textColor = 0xFFFFFF;
    bool m_showPercent = true;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    float m_fraction = 0.0f;
};

// The formula library's name for the same bar.
using CPercentProgressCtrl = CColorProgressCtrl;
