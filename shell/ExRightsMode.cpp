/*
 * Translates the profile value for ex-rights (-1 forward, 1 backward, anything else off) into
 * display bits and calculation bits, and back. Applying a value updates both sets together, while
 * reading the current value looks only at the calculation flags.
 */
#include "shell/ExRightsMode.h"

#include "draw/base/PublicData.h"

ExRightsBits ExRightsBitsFromProfile(int value)
{
    switch (value) {
    case -1:
        return {DISPLAY_EXRIGHTS_AUTO, CALC_EXRIGHTS_FORWARD};
    case 1:
        return {DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD, CALC_EXRIGHTS_BACKWARD};
    default:
        return {};
    }
}

int ExRightsProfileValue(uint32_t calcFlags)
{
    // Forward is tested first, so it wins if both bits are set.
    if (calcFlags & CALC_EXRIGHTS_FORWARD)
        return -1;
    if (calcFlags & CALC_EXRIGHTS_BACKWARD)
        return 1;
    return 0;
}

void ApplyExRightsProfileValue(int value)
{
    const ExRightsBits bits = ExRightsBitsFromProfile(value);
    CPublicData* data = GetPublicData();
    data->ClearStyleFlags(DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD, 0);
    data->SetStyleFlags(bits.options, 0);
    uint32_t& calc = FormulaCalcOptions();
    calc = (calc & ~(CALC_EXRIGHTS_FORWARD | CALC_EXRIGHTS_BACKWARD)) | bits.calc;
}

int CurrentExRightsProfileValue() { return ExRightsProfileValue(FormulaCalcOptions()); }
