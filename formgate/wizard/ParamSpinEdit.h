#pragma once
// CParamSpinEdit: the parameter wizard's number field, bound to one numeric
// parameter of a formula: every change of the number is written into the
// parameter (rounded to three decimals) and announced to the wizard with
// "Compile Update Data" (0, 0).

#include "formgate/wizard/PymNumSpinEdit.h"

class CNumericValue;
class CValue;

class CParamSpinEdit : public CPymNumSpinEdit {
public:
    CParamSpinEdit() = default;
    ~CParamSpinEdit() override = default;

    // Binds a numeric parameter and shows its range and value; anything
    // else (null, not a parameter) unbinds and leaves the edit as it is.
    void AttachParam(CValue* value);
    CNumericValue* GetParam() const { return m_param; }
    // Moves to (x, y) of the parent keeping the size; shows a hidden field.
    void MoveTo(int x, int y);

    LRESULT OnEditUpdate(WPARAM wParam, LPARAM lParam) override;

private:
    CNumericValue* m_param = nullptr;
};
