/*
 * Ties the number field to one formula parameter. A text change reaches OnEditUpdate, which stores
 * the limited number and then notifies the parent.
 */
#include "formgate/wizard/ParamSpinEdit.h"

#include <cstdlib>

#include "formgate/wizard/PymNumEdit.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/NumericValue.h"

void CParamSpinEdit::AttachParam(CValue* value)
{
    CNumericValue* param = CNumericValue::FromValue(value);
    if (!param) {
        m_param = nullptr;
        return;
    }
    // The range is set before the binding: showing the old value must not
    // be written into the new parameter.
    m_param = nullptr;
    SetRange(param->GetMinimum(), param->GetMaximum(), param->GetValue(nullptr), true);
    m_param = param;
}

void CParamSpinEdit::MoveTo(int x, int y)
{
    if (!m_hWnd)
        return;
    CRect rect;
    GetWindowRect(&rect);
    // The screen rectangle serves only for its size. The base class's own MoveWindow is needed
    // because it also lays out the edit and the arrows.
    CPymNumSpinEdit::MoveWindow(x, y, rect.Width(), rect.Height(), TRUE);
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
}

LRESULT CParamSpinEdit::OnEditUpdate(WPARAM, LPARAM)
{
    if (!m_param || !GetEdit())
        return 0;
    CString text;
    // Printing and reading back does the rounding: 1.23456 is stored as 1.235. The parameter is
    // written before the message is sent, so the parent's handler already finds the new number.
    text.Format("%.3f", GetEdit()->GetValue());
    m_param->SetValue(std::atof(text.GetString()));
    if (CWnd* parent = GetParent())
        parent->SendMessage(GetFormulaMessages().compileUpdateData, 0, 0);
    return 0;
}
