#pragma once
// The ex-rights mode of charts and calculations: the profile integer
// "除权设置" of section "system" (-1 forward, 1 backward, anything else none).
// At run time it is one state: the two ex-rights bits of the public data's
// option word and the two flags of the formula calculation options, which
// the ex-rights commands switch and the views read. Start-up sets that state
// from the profile and shut-down writes it back, so the mode a user picks
// is the one the next start shows.

#include <cstdint>

#include "frames/FunctionCommands.h"

struct ExRightsBits {
    uint32_t options = 0;  // DISPLAY_EXRIGHTS_* set in the option word
    uint32_t calc = 0;     // CALC_EXRIGHTS_* set in the calculation options
};

// The bits a profile value stands for.
ExRightsBits ExRightsBitsFromProfile(int value);
// The profile value the calculation flags stand for (forward wins).
int ExRightsProfileValue(uint32_t calcFlags);

// Sets the program's ex-rights state from a profile value.
void ApplyExRightsProfileValue(int value);
// The profile value of the program's ex-rights state as it stands now.
int CurrentExRightsProfileValue();
