/*
 * Filters typing into a number, limits what is read and formats what is shown. Each text change is
 * passed on to the containing spin edit at once, while text beyond the range is corrected only
 * when the focus leaves. The range class plugs in through the virtual CheckRange, GetMin, GetMax
 * and SetValue.
 */
#include "formgate/wizard/PymNumEdit.h"

#include <cstdio>
#include <cstdlib>

#include "formgate/wizard/PymNumSpinEdit.h"
#include "formula/engine/FormulaText.h"

IMPLEMENT_DYNAMIC(CPymNumEdit, CEdit)
IMPLEMENT_DYNAMIC(CPymNumRangeEdit, CPymNumEdit)

BEGIN_MESSAGE_MAP(CPymNumEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_CONTROL_REFLECT(EN_UPDATE, OnUpdate)
END_MESSAGE_MAP()

namespace {

bool IsNumberKey(UINT c) { return (c >= '0' && c <= '9') || c == VK_BACK || c == '+' || c == '-' || c == '.'; }

}  // namespace

bool CPymNumEdit::IsAcceptedText(const CString& text)
{
    if (text.IsEmpty())
        return true;
    const char first = text[0];
    if (!((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.'))
        return false;
    // A leading point counts already, so ".5." fails at its second point while "-1.5" passes.
    int points = first == '.' ? 1 : 0;
    for (int i = 1; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '+' || c == '-')
            return false;
        if (c == '.' && ++points > 1)
            return false;
    }
    return true;
}

CString CPymNumEdit::FormatValue(double x, int precision)
{
    // Half a unit of the next decimal is added so the cut rounds.
    double half = 0.5;
    // For precision 3 the loop divides four times, giving 0.00005, and the pattern becomes
    // "%0.3f".
    for (int i = 0; i <= precision; ++i)
        half /= 10.0;
    CString pattern;
    pattern.Format("%%0.%df", precision);
    CString text;
    text.Format(pattern.GetString(), x + half);
    return TrimNumberText(text);
}

double CPymNumEdit::GetValue()
{
    CString text;
    GetWindowText(text);
    const double x = std::atof(text.GetString());
    // Reading limits but does not wrap: with 0..100, the text "250" reads as 100.
    switch (CheckRange(x)) {
    case -1: return GetMin();
    case 1: return GetMax();
    default: return x;
    }
}

void CPymNumEdit::SetValue(double x) { SetWindowText(FormatValue(x, m_precision)); }

int CPymNumEdit::CheckRange(double) { return 0; }

void CPymNumEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!IsNumberKey(nChar))
        return;
    CString before;
    GetWindowText(before);
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // The edit applies the key first, because whether a sign or point fits depends on the caret
    // and selection. If the result is refused, the old text and selection are restored.
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    CString after;
    GetWindowText(after);
    if (!IsAcceptedText(after)) {
        SetWindowText(before);
        SetSel(start, end);
    }
}

void CPymNumEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    CString text;
    GetWindowText(text);
    const double limited = GetValue();
    // Numbers are compared, not texts, so "1.50" within the range is left as typed.
    if (std::atof(text.GetString()) != limited)
        SetValue(limited);
}

void CPymNumEdit::OnUpdate()
{
    if (auto* container = dynamic_cast<CPymNumSpinEdit*>(GetParent()))
        container->OnEditUpdate(0, 0);
}

void CPymNumRangeEdit::SetValue(double x)
{
    // With 0..100, 101 becomes 0 when wrapping and 100 otherwise; -1 becomes 100 or 0.
    if (x > m_max)
        x = m_wrap ? m_min : m_max;
    else if (x < m_min)
        x = m_wrap ? m_max : m_min;
    CPymNumEdit::SetValue(x);
}

int CPymNumRangeEdit::CheckRange(double x)
{
    if (x < m_min)
        return -1;
    if (x > m_max)
        return 1;
    return 0;
}
