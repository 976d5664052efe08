#pragma once
// Small records shared by the figures and their engine.

#include <cstdint>

#include "platform/base/CString.h"

// One bar slot: its x pixel and a per-slot integer.
struct BarSlot {
    float x = 0.0f;
    int32_t value = 0;
};

// A point in data coordinates.
struct DataPoint {
    double bar = 0.0;
    double value = 0.0;
};

// What a tip shows: its title, its text and an extra line.
struct ChartTipText {
    CString title;
    CString text;
    CString extra;
};
