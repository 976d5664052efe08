#pragma once
// The ex-rights mode of charts and calculations: the profile integer
// "除权设置" of section "system" (-1 backward, 1 forward, anything else none),
// held at run time as two option bits of the public data and two
// calculation flags, and written back at shut-down.

#include <cstdint>

// Option bits of the public data's option word.
constexpr uint32_t OPTION_EXRIGHTS_ON = 0x40000;
constexpr uint32_t OPTION_EXRIGHTS_FORWARD = 0x80000;
// Calculation flags.
constexpr uint32_t CALC_EXRIGHTS_BACKWARD = 0x20000;
constexpr uint32_t CALC_EXRIGHTS_FORWARD = 0x40000;

struct ExRightsBits {
    uint32_t options = 0;  // OPTION_EXRIGHTS_* set
    uint32_t calc = 0;     // CALC_EXRIGHTS_* set
};

// The bits a profile value stands for.
ExRightsBits ExRightsBitsFromProfile(int value);
// The profile value the calculation flags stand for (backward wins).
int ExRightsProfileValue(uint32_t calcFlags);

// The program's current bits (start-up reads them, settings change them).
ExRightsBits GetExRightsBits();
void SetExRightsBits(ExRightsBits bits);
