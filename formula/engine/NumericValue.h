#pragma once
// CNumericValue: a numeric formula parameter with its range and step. Each
// number may be unset; an unset number reads as 0.0.

#include <optional>

#include "formula/engine/Value.h"

class CNumericValue : public CValue {
    DECLARE_DYNCREATE(CNumericValue)
public:
    // The value as a CNumericValue by its class flag, else null (see CExpValue::FromValue).
    static CNumericValue* FromValue(CValue* value)
    {
        return value && value->TestFlags(kValueIsNumeric) ? static_cast<CNumericValue*>(value) : nullptr;
    }
    CNumericValue();
    ~CNumericValue() override = default;

    void Serialize(CArchive& ar) override;
    double GetValue(ExprResult* result) override { return m_value.value_or(0.0); }

    double GetMaximum() const { return m_maximum.value_or(0.0); }
    double GetMinimum() const { return m_minimum.value_or(0.0); }
    double GetStep() const { return m_step.value_or(0.0); }
    CString GetText() const { return m_text; }
    void SetValue(double x) { m_value = x; }
    void SetMaximum(double x) { m_maximum = x; }
    void SetMinimum(double x) { m_minimum = x; }
    void SetStep(double x) { m_step = x; }
    void SetText(const CString& text) { m_text = text; }
    bool HasValue() const { return m_value.has_value(); }
    bool HasMaximum() const { return m_maximum.has_value(); }
    bool HasMinimum() const { return m_minimum.has_value(); }
    bool HasStep() const { return m_step.has_value(); }

    // From an imported parameter item: three floats minimum, maximum, value.
    void SetFromFloats(const float* item);
    // Value and range of another numeric parameter (unset ones become 0.0);
    // the text is not copied; no effect for other classes.
    void CopyFrom(CValue* other);

private:
    std::optional<double> m_value;
    std::optional<double> m_maximum;
    std::optional<double> m_minimum;
    std::optional<double> m_step;
    CString m_text;
};
