#pragma once
// CPymNumEdit: an edit of one number with a fixed number of decimals; only
// a sign, digits and one point can be typed, anything else is undone.
// CPymNumRangeEdit adds a range: values beyond it read as the bound, or
// wrap to the other bound when the edit wraps. Every change of the text
// (typed or set) calls OnEditUpdate of the container window (CPymNumSpinEdit).

#include "platform/controls/Edit.h"
#include "platform/window/MessageMap.h"

class CPymNumEdit : public CEdit {
    DECLARE_DYNAMIC(CPymNumEdit)
public:
    CPymNumEdit() = default;
    ~CPymNumEdit() override = default;

    // The number of the text, limited to the range (the text is not changed).
    virtual double GetValue();
    // Shows x with the precision's decimals, trailing zeros cut; 0 shows empty.
    virtual void SetValue(double x);
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    // -1 below the range, 1 above, 0 inside (no range here: always 0).
    virtual int CheckRange(double x);
    virtual double GetMin() { return 0.0; }
    virtual double GetMax() { return 0.0; }

    void SetPrecision(int precision) { m_precision = precision; }

    // Whether a text may stand in the edit: empty, or a sign, a digit or a
    // point first, no sign after it and at most one point.
    static bool IsAcceptedText(const CString& text);
    // The text SetValue shows for x with that many decimals.
    static CString FormatValue(double x, int precision);

protected:
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnUpdate();
    DECLARE_MESSAGE_MAP()

    int m_precision = 3;
};

class CPymNumRangeEdit : public CPymNumEdit {
    DECLARE_DYNAMIC(CPymNumRangeEdit)
public:
    CPymNumRangeEdit() = default;
    ~CPymNumRangeEdit() override = default;

    void SetValue(double x) override;
    int CheckRange(double x) override;
    double GetMin() override { return m_min; }
    double GetMax() override { return m_max; }

    void SetRange(double min, double max)
    {
        m_min = min;
        m_max = max;
    }
    void SetWrap(bool wrap) { m_wrap = wrap ? 1 : 0; }

private:
    double m_max = 0.0;
    double m_min = 0.0;
    BYTE m_wrap = 0;
};
