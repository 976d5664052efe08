#pragma once
// Unpacked(record.field) hands a field of a packed record to an assertion by
// value. The assertions bind their operands to references, and a reference
// to a field that sits at a misaligned address is undefined behaviour.

template <class T>
constexpr T Unpacked(T value)
{
    return value;
}
