/*
 * Moves a parameter's numbers to and from an archive and between objects; an unset number arrives
 * as a set 0.0.
 */
#include "formula/engine/NumericValue.h"

#include "platform/base/Archive.h"

IMPLEMENT_DYNCREATE(CNumericValue, CValue)

CNumericValue::CNumericValue()
{
    // FromValue tests this flag before casting, and CopyFrom relies on it.
    m_flags = kValueIsNumeric;
}

void CNumericValue::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Every stored parameter has four numbers and a text; unset ones as 0.0.
        ar << m_value.value_or(0.0) << m_maximum.value_or(0.0) << m_minimum.value_or(0.0);
        ar << m_text;
        ar << m_step.value_or(0.0);
        return;
    }
    // Must mirror the stored order, with the text between minimum and step.
    double value = 0.0;
    double maximum = 0.0;
    double minimum = 0.0;
    double step = 0.0;
    ar >> value;
    m_value = value;
    ar >> maximum;
    m_maximum = maximum;
    ar >> minimum;
    m_minimum = minimum;
    ar >> m_text;
    m_step = 0.0;
    ar >> step;
    m_step = step;
}

void CNumericValue::SetFromFloats(const float* item)
{
    if (!item)
        return;
    // Items {1, 100, 14} give minimum 1, maximum 100 and value 14; step and text stay.
    m_value = static_cast<double>(item[2]);
    m_maximum = static_cast<double>(item[1]);
    m_minimum = static_cast<double>(item[0]);
}

void CNumericValue::CopyFrom(CValue* other)
{
    // Copying onto itself is skipped, as it would turn unset numbers into set zeros.
    if (!other || !other->TestFlags(kValueIsNumeric) || other == this)
        return;
    auto* numeric = CNumericValue::FromValue(other);
    if (!numeric)
        return;
    m_value = numeric->GetValue(nullptr);
    m_maximum = numeric->GetMaximum();
    m_minimum = numeric->GetMinimum();
    m_step = numeric->GetStep();
}
