/*
 * Translates the profile's ex-rights value into paired option and calculation bits and back, and
 * holds the program's current pair.
 */
#include "ui/shell/ExRightsMode.h"

namespace {
ExRightsBits g_bits;
}

ExRightsBits ExRightsBitsFromProfile(int value)
{
    switch (value) {
    case -1:
        return {OPTION_EXRIGHTS_ON, CALC_EXRIGHTS_BACKWARD};
    case 1:
        return {OPTION_EXRIGHTS_ON | OPTION_EXRIGHTS_FORWARD, CALC_EXRIGHTS_FORWARD};
    // Other values, 0 and 7 alike, leave both words clear.
    default:
        return {};
    }
}

int ExRightsProfileValue(uint32_t calcFlags)
{
    if (calcFlags & CALC_EXRIGHTS_BACKWARD)
        return -1;
    if (calcFlags & CALC_EXRIGHTS_FORWARD)
        return 1;
    return 0;
}

ExRightsBits GetExRightsBits() { return g_bits; }
void SetExRightsBits(ExRightsBits bits) { g_bits = bits; }
